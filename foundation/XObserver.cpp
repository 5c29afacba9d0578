#include "XObserver.h"

#include "XPublisher.h"

bool XOBSERVER::SubscribeEvent(uint32_t type, XSUBJECT* subject)
{
  XPUBLISHER* publisher = XPUBLISHER::GetInstance();
  if (!publisher)
    return false;
  return publisher->SubscribeEvent(type, subject, this);
}

bool XOBSERVER::UnSubscribeEvent(uint32_t type, XSUBJECT* subject)
{
  XPUBLISHER* publisher = XPUBLISHER::GetInstance();
  if (!publisher)
    return false;
  return publisher->UnSubscribeEvent(type, subject, this);
}
