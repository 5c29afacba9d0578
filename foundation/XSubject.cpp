/*
 * Forwards a subject's event calls to the publisher with the subject itself as the source; without
 * a publisher each call answers false.
 */
#include "XSubject.h"

#include "XPublisher.h"

bool XSUBJECT::RegisterEvent(uint32_t type)
{
  const XPUBLISHER::HOLD hold;
  XPUBLISHER* publisher = hold.Get();
  return publisher && publisher->RegisterEvent(type, this);
}

bool XSUBJECT::DeRegisterEvent(uint32_t type)
{
  const XPUBLISHER::HOLD hold;
  XPUBLISHER* publisher = hold.Get();
  return publisher && publisher->DeRegisterEvent(type, this);
}

bool XSUBJECT::PostEvent(XEVENT* event)
{
  // Stays in scope until PublishEvent has returned.
  const XPUBLISHER::HOLD hold;
  XPUBLISHER* publisher = hold.Get();
  return publisher && publisher->PublishEvent(event, this);
}
