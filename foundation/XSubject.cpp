#include "XSubject.h"

#include "XPublisher.h"

bool XSUBJECT::RegisterEvent(uint32_t type)
{
  XPUBLISHER* publisher = XPUBLISHER::GetInstance();
  if (!publisher)
    return false;
  return publisher->RegisterEvent(type, this);
}

bool XSUBJECT::DeRegisterEvent(uint32_t type)
{
  XPUBLISHER* publisher = XPUBLISHER::GetInstance();
  if (!publisher)
    return false;
  return publisher->DeRegisterEvent(type, this);
}

bool XSUBJECT::PostEvent(XEVENT* event)
{
  XPUBLISHER* publisher = XPUBLISHER::GetInstance();
  if (!publisher)
    return false;
  return publisher->PublishEvent(event, this);
}
