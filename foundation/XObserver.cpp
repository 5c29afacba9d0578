/*
 * Passes both calls, with this observer added, to the publisher taken from a hold that outlasts
 * the call; false without a publisher.
 */
#include "XObserver.h"

#include "XPublisher.h"

bool XOBSERVER::SubscribeEvent(uint32_t type, XSUBJECT* subject)
{
  const XPUBLISHER::HOLD hold;
  XPUBLISHER* publisher = hold.Get();
  return publisher && publisher->SubscribeEvent(type, subject, this);
}

bool XOBSERVER::UnSubscribeEvent(uint32_t type, XSUBJECT* subject)
{
  const XPUBLISHER::HOLD hold;
  XPUBLISHER* publisher = hold.Get();
  return publisher && publisher->UnSubscribeEvent(type, subject, this);
}
