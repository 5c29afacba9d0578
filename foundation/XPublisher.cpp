#include "XPublisher.h"

#include <new>

#include "XEvent.h"
#include "XFactory.h"
#include "XMutex.h"
#include "XObserver.h"
#include "XTrace.h"

XPUBLISHER* XPUBLISHER::instance = nullptr;
std::atomic<uint64_t> XPUBLISHER::nextserial{1};

XPUBLISHERENTRY::XPUBLISHERENTRY(uint32_t type, XSUBJECT* subject, XOBSERVER* observer, uint64_t serial)
{
  Clean();
  this->type = type;
  this->subject = subject;
  this->observer = observer;
  this->serial = serial;
}

XPUBLISHERENTRY::~XPUBLISHERENTRY()
{
  Clean();
}

void XPUBLISHERENTRY::Clean()
{
  type = 0;
  subject = nullptr;
  observer = nullptr;
  serial = 0;
}

XPUBLISHER* XPUBLISHER::GetInstance()
{
  if (!instance)
    instance = new (std::nothrow) XPUBLISHER();
  return instance;
}

bool XPUBLISHER::DelInstance()
{
  if (!instance)
    return false;
  delete instance;
  instance = nullptr;
  return true;
}

bool XPUBLISHER::IsAlive(const XPUBLISHER* publisher, uint64_t serial)
{
  return instance == publisher && instance->serial == serial;
}

XPUBLISHER::XPUBLISHER() : serial(nextserial++)
{
  Clean();
  // Several subjects may register one type, and one subject several types.
  registeredevents.SetIsMulti(true);
  XFACTORY* factory = XFACTORY::GetInstance();
  if (factory)
    mutex = factory->CreateMutex();
}

XPUBLISHER::~XPUBLISHER()
{
  DeRegisterAllEvents();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (mutex && factory)
    factory->DeleteMutex(mutex);
  Clean();
}

void XPUBLISHER::Clean()
{
  nextsubscription = 0;
  active = true;
  publishing = 0;
  mutex = nullptr;
}

void XPUBLISHER::Lock()
{
  if (mutex)
    mutex->Lock();
}

void XPUBLISHER::UnLock()
{
  if (mutex)
    mutex->UnLock();
}

int XPUBLISHER::FindRegistration(uint32_t type, XSUBJECT* subject)
{
  for (uint32_t index = 0; index < registeredevents.GetSize(); index++)
  {
    if (registeredevents.GetKey(index) == type && registeredevents.GetElement(index) == subject)
      return static_cast<int>(index);
  }
  return -1;
}

int XPUBLISHER::FindSubscription(uint32_t type, XSUBJECT* subject, XOBSERVER* observer)
{
  for (uint32_t index = 0; index < subscriptions.GetSize(); index++)
  {
    XPUBLISHERENTRY* entry = subscriptions.FastGet(index);
    if (entry->GetType() == type && entry->GetSubject() == subject && entry->GetObserver() == observer)
      return static_cast<int>(index);
  }
  return -1;
}

bool XPUBLISHER::RegisterEvent(uint32_t type, XSUBJECT* subject)
{
  Lock();
  bool result = false;
  if (FindRegistration(type, subject) < 0)
    result = registeredevents.Add(type, subject);
  UnLock();
  return result;
}

bool XPUBLISHER::DeRegisterEvent(uint32_t type, XSUBJECT* subject)
{
  Lock();
  bool result = false;
  if (FindRegistration(type, subject) >= 0)
  {
    result = registeredevents.Delete(type, subject);
    uint32_t index = 0;
    while (index < subscriptions.GetSize())
    {
      XPUBLISHERENTRY* entry = subscriptions.FastGet(index);
      if (entry->GetType() == type && entry->GetSubject() == subject)
      {
        subscriptions.DeleteIndex(index);
        delete entry;
      }
      else
        index++;
    }
  }
  UnLock();
  return result;
}

bool XPUBLISHER::DeRegisterAllEvents()
{
  Lock();
  registeredevents.DeleteAll();
  subscriptions.DeleteContents();
  subscriptions.DeleteAll();
  UnLock();
  return true;
}

bool XPUBLISHER::SubscribeEvent(uint32_t type, XSUBJECT* subject, XOBSERVER* observer)
{
  if (!subject || !observer)
    return false;
  Lock();
  bool result = false;
  if (FindRegistration(type, subject) >= 0 && FindSubscription(type, subject, observer) < 0)
  {
    XPUBLISHERENTRY* entry = new (std::nothrow) XPUBLISHERENTRY(type, subject, observer, nextsubscription++);
    if (entry)
    {
      result = subscriptions.Add(entry);
      if (!result)
        delete entry;
    }
    if (!result)
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XPUBLISHER::SubscribeEvent : not enough memory"));
  }
  UnLock();
  return result;
}

bool XPUBLISHER::UnSubscribeEvent(uint32_t type, XSUBJECT* subject, XOBSERVER* observer)
{
  Lock();
  int index = FindSubscription(type, subject, observer);
  XPUBLISHERENTRY* entry = nullptr;
  if (index >= 0)
  {
    entry = subscriptions.FastGet(static_cast<uint32_t>(index));
    subscriptions.DeleteIndex(static_cast<uint32_t>(index));
  }
  UnLock();
  delete entry;
  return entry != nullptr;
}

bool XPUBLISHER::PublishEvent(XEVENT* event, XSUBJECT* subject)
{
  if (!active || !event)
    return false;

  publishing++;

  // The subscriptions of the moment, called after the lock is released: a handler may change them, or
  // delete the publisher.
  const uint32_t type = event->GetType();
  XVECTOR<XOBSERVER*> observers;
  XVECTOR<uint64_t> serials;
  bool complete = true;
  Lock();
  for (uint32_t index = 0; index < subscriptions.GetSize() && complete; index++)
  {
    XPUBLISHERENTRY* entry = subscriptions.FastGet(index);
    if (entry->GetType() == type && entry->GetSubject() == subject)
      complete = observers.Add(entry->GetObserver()) && serials.Add(entry->GetSerial());
  }
  UnLock();

  // Delivering to part of the subscribers only would pass for success.
  if (!complete)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XPUBLISHER::PublishEvent : not enough memory"));
  if (!complete || observers.IsEmpty())
  {
    publishing--;
    return false;
  }

  const uint64_t self = serial;
  for (uint32_t index = 0; index < observers.GetSize(); index++)
  {
    XOBSERVER* observer = observers.FastGet(index);
    // An earlier handler may have unsubscribed (and deleted) an observer of the snapshot, and subscribed
    // another at its address.
    Lock();
    const int found = FindSubscription(type, subject, observer);
    const bool subscribed = found >= 0 && subscriptions.FastGet(static_cast<uint32_t>(found))->GetSerial() ==
                                              serials.FastGet(index);
    UnLock();
    if (!subscribed)
      continue;
    observer->HandleEvent(event);
    if (!IsAlive(this, self))
      return true;
  }

  publishing--;
  return true;
}
