// The global publisher: carries numbered events from the subjects that registered them to the
// observers subscribed to one type of one subject, synchronously, in the posting thread.
//
// Threads: any thread may register, subscribe, unsubscribe and publish; the publisher's lock is held for
// a few instructions at a time, never across a call of an observer.
// - GetInstance is safe on any thread: the first use makes the one publisher, once.
// - A call that comes through XSUBJECT or XOBSERVER holds the publisher (HOLD), and DelInstance on
//   another thread waits until every such call in progress has returned: the publications among them
//   call no further observer once the deletion began. On its own thread (from a handler) it waits for
//   none of its own: those publications stop where they are, touching nothing of it. A pointer taken
//   with GetInstance and kept, or used on another thread outside a hold, is its user's to stop using
//   before the publisher may go (the application deletes it last, after its threads).
// - UnSubscribeEvent returns once no other thread is calling the observer through that subscription:
//   at once when the only call in progress is the calling thread's own (a handler unsubscribing
//   itself), and at once when the publisher is being deleted. So an observer unsubscribed on one thread
//   may be deleted there while another publishes to it. The wait does not end for a stop asked of the
//   calling thread: what follows it (the observer's deletion) must not meet a call in progress, and the
//   call it waits for ends on its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "XBase.h"

class XEVENT;
class XOBSERVER;
class XSUBJECT;

class XPUBLISHER
{
public:
  // The publisher, created on first use; null only when that allocation fails. Any thread.
  static XPUBLISHER* GetInstance();
  // Deletes the publisher; false when there was none. Any thread: it waits for the calls holding it on
  // other threads (see above).
  static bool DelInstance();

  // How many threads wait in the publisher for calls on other threads to end: unsubscriptions for a
  // call of their observer, deletions for the calls that hold the publisher. Any thread.
  static uint32_t GetWaitingCount();

  // One call of the publisher, on one thread, that DelInstance on another thread waits for. XSUBJECT
  // and XOBSERVER make each of their calls inside one; it lives on the stack of that call.
  class HOLD
  {
  public:
    HOLD();
    ~HOLD();
    HOLD(const HOLD&) = delete;
    HOLD& operator=(const HOLD&) = delete;

    // The publisher, made on first use; null only without memory.
    XPUBLISHER* Get() const { return publisher; }

  private:
    uint32_t slot;
    XPUBLISHER* publisher;
  };

  XPUBLISHER(const XPUBLISHER&) = delete;
  XPUBLISHER& operator=(const XPUBLISHER&) = delete;

  // While inactive nothing is delivered; active from construction on.
  bool IsActive() const { return active; }
  void SetActive(bool active) { this->active = active; }
  // True while at least one PublishEvent call is delivering.
  bool IsPublishing() const;

  // False when this pair of type and subject is already registered.
  bool RegisterEvent(uint32_t type, XSUBJECT* subject);
  // Removes the pair and every subscription to it; false when it was not registered.
  bool DeRegisterEvent(uint32_t type, XSUBJECT* subject);
  // Frees every registration and deletes every subscription.
  bool DeRegisterAllEvents();
  // False for a null subject or observer, an unregistered pair, a repeated subscription or no memory.
  bool SubscribeEvent(uint32_t type, XSUBJECT* subject, XOBSERVER* observer);
  // Removes the subscription with exactly these values, then waits for its calls on other threads (see
  // above); false when there is none.
  bool UnSubscribeEvent(uint32_t type, XSUBJECT* subject, XOBSERVER* observer);
  // Calls every observer subscribed to the event's type from the given subject when the call begins, in
  // subscription order, with no lock held; false when inactive or when nobody is subscribed.
  //
  // A handler may delete the publisher (DelInstance), the subject (which deregisters its types first),
  // itself or any other observer (each unsubscribing first), or subscribe and unsubscribe anyone: an
  // observer is called only while the subscription it had when the call began is still there, so that
  // one subscribed meanwhile (even at the address of one that went) waits for the next event; and once
  // the publisher went, the call stops, touching nothing of it, and answers true.
  //
  // Its cost is linear in the subscribers it calls, whatever else is subscribed, with no allocation:
  // the subscriptions of a pair are kept together, found by the pair, and walked in place. What leaves
  // during a walk leaves a hole that walks skip, closed once no walk of the pair is left; what joins is
  // appended past the end the walk took when it began.
  bool PublishEvent(XEVENT* event, XSUBJECT* subject);

private:
  struct ENTRY;
  struct CHANNEL;
  struct DELIVERY;
  struct PAIRHASH
  {
    size_t operator()(const std::pair<uint32_t, const XSUBJECT*>& pair) const;
  };

  XPUBLISHER();
  virtual ~XPUBLISHER();

  // Under the lock: the pair's subscriptions, null when none were ever kept.
  CHANNEL* Find(uint32_t type, const XSUBJECT* subject);
  // Under the lock: marks every subscription of the channel gone and the pair unregistered; frees the
  // channel unless a walk is in it (the last walk does).
  void Unregister(CHANNEL* channel);
  // Under the lock: one walk of the channel ended; the last one tidies it.
  void EndWalk(CHANNEL* channel);
  // Under the lock, no walk in the channel: closes its holes, and frees it once it is left without
  // registration and subscriptions.
  void Tidy(CHANNEL* channel);
  // Under the lock: how many of the calls in progress of the subscription are the calling thread's.
  uint32_t CallsOfThisThread(const ENTRY* entry) const;

  // Whether the publisher made with that number is still the one there is: a handler may have deleted
  // it, and another may stand at its address.
  static bool IsAlive(const XPUBLISHER* publisher, uint64_t serial);

  static std::atomic<XPUBLISHER*> instance;
  // The number the next publisher made takes.
  static std::atomic<uint64_t> nextserial;

  const uint64_t serial;
  std::atomic<bool> active;
  mutable std::mutex mutex;
  // Woken when a call of a subscription that someone unsubscribed ends, and when the deletion begins.
  std::condition_variable delivered;
  // Under the lock: the PublishEvent calls delivering; the deletion has begun.
  int publishing;
  bool ending;
  std::unordered_map<std::pair<uint32_t, const XSUBJECT*>, CHANNEL*, PAIRHASH> channels;
};
