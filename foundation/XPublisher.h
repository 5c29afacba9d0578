// The global publisher: carries numbered events from the subjects that registered them to the
// observers subscribed to one type of one subject, synchronously, in the posting thread.
#pragma once

#include <atomic>

#include "XBase.h"
#include "XMap.h"
#include "XVector.h"

class XEVENT;
class XMUTEX;
class XOBSERVER;
class XSUBJECT;

// One subscription: an observer of one event type of one subject, numbered in the order the publisher
// made its subscriptions.
class XPUBLISHERENTRY
{
public:
  XPUBLISHERENTRY(uint32_t type, XSUBJECT* subject, XOBSERVER* observer, uint64_t serial);
  virtual ~XPUBLISHERENTRY();

  uint32_t GetType() const { return type; }
  XSUBJECT* GetSubject() const { return subject; }
  XOBSERVER* GetObserver() const { return observer; }
  uint64_t GetSerial() const { return serial; }

private:
  void Clean();

  uint32_t type;
  XSUBJECT* subject;
  XOBSERVER* observer;
  uint64_t serial;
};

class XPUBLISHER
{
public:
  // The publisher, created on first use; null only when that allocation fails.
  static XPUBLISHER* GetInstance();
  // Deletes the publisher; false when there was none.
  static bool DelInstance();

  XPUBLISHER(const XPUBLISHER&) = delete;
  XPUBLISHER& operator=(const XPUBLISHER&) = delete;

  // While inactive nothing is delivered; active from construction on.
  bool IsActive() const { return active; }
  void SetActive(bool active) { this->active = active; }
  // True while at least one PublishEvent call is delivering.
  bool IsPublishing() const { return publishing > 0; }

  // False when this pair of type and subject is already registered.
  bool RegisterEvent(uint32_t type, XSUBJECT* subject);
  // Removes the pair and every subscription to it; false when it was not registered.
  bool DeRegisterEvent(uint32_t type, XSUBJECT* subject);
  // Frees every registration and deletes every subscription.
  bool DeRegisterAllEvents();
  // False for a null subject or observer, an unregistered pair or a repeated subscription.
  bool SubscribeEvent(uint32_t type, XSUBJECT* subject, XOBSERVER* observer);
  // Removes the subscription with exactly these values; false when there is none.
  bool UnSubscribeEvent(uint32_t type, XSUBJECT* subject, XOBSERVER* observer);
  // Calls every observer subscribed to the event's type from the given subject when the call begins, in
  // subscription order, with no lock held; false when inactive or when nobody is subscribed.
  //
  // A handler may delete the publisher (DelInstance), the subject (which deregisters its types first),
  // itself or any other observer (each unsubscribing first), or subscribe and unsubscribe anyone: an
  // observer is called only while the subscription it had when the call began is still there, so that
  // one subscribed meanwhile (even at the address of one that went) waits for the next event; and once
  // the publisher went, the call stops, touching nothing of it, and answers true.
  bool PublishEvent(XEVENT* event, XSUBJECT* subject);

private:
  XPUBLISHER();
  virtual ~XPUBLISHER();

  void Clean();
  void Lock();
  void UnLock();
  // Position of the registration or subscription, -1 when absent; the caller holds the lock.
  int FindRegistration(uint32_t type, XSUBJECT* subject);
  int FindSubscription(uint32_t type, XSUBJECT* subject, XOBSERVER* observer);

  // Whether the publisher made with that number is still the one there is: a handler may have deleted
  // it, and another may stand at its address.
  static bool IsAlive(const XPUBLISHER* publisher, uint64_t serial);

  static XPUBLISHER* instance;
  // The number the next publisher made takes.
  static std::atomic<uint64_t> nextserial;

  const uint64_t serial;
  // The number the next subscription takes, under the lock.
  uint64_t nextsubscription;
  std::atomic<bool> active;
  // A count, so that a handler that posts again does not clear it for the delivery around it.
  std::atomic<int> publishing;
  XMUTEX* mutex;
  XMAP<uint32_t, XSUBJECT*> registeredevents;
  XVECTOR<XPUBLISHERENTRY*> subscriptions;
};
