#include "XPublisher.h"

#include <algorithm>
#include <functional>
#include <new>

#include "XEvent.h"
#include "XObserver.h"
#include "XTrace.h"

// One subscription: an observer of the pair its channel stands for.
struct XPUBLISHER::ENTRY
{
  XOBSERVER* observer;
  // Unsubscribed: a hole that walks skip, freed once no walk of the channel is left.
  bool removed = false;
  // Calls of the observer through this subscription in progress, on every thread.
  uint32_t calls = 0;
};

// The subscriptions of one pair of type and subject, in the order they were made.
struct XPUBLISHER::CHANNEL
{
  uint32_t type;
  const XSUBJECT* subject;
  bool registered = true;
  std::vector<ENTRY*> entries;
  // Subscriptions not removed.
  uint32_t live = 0;
  // Walks in the channel (publications, and unsubscriptions waiting for a call of one of its entries):
  // while there is one, entries stay where they are.
  uint32_t walks = 0;
  bool holes = false;
};

// What the calling thread is delivering: one for each publication in progress on it, innermost first.
struct XPUBLISHER::DELIVERY
{
  explicit DELIVERY(const XPUBLISHER* publisher) : publisher(publisher), outer(innermost)
  {
    innermost = this;
  }
  ~DELIVERY() { innermost = outer; }
  DELIVERY(const DELIVERY&) = delete;
  DELIVERY& operator=(const DELIVERY&) = delete;

  static thread_local DELIVERY* innermost;
  const XPUBLISHER* const publisher;
  // The subscription being called, null between calls.
  const ENTRY* entry = nullptr;
  DELIVERY* const outer;
};

thread_local XPUBLISHER::DELIVERY* XPUBLISHER::DELIVERY::innermost = nullptr;

std::atomic<XPUBLISHER*> XPUBLISHER::instance{nullptr};
std::atomic<uint64_t> XPUBLISHER::nextserial{1};

namespace
{
// Serialises the making of the publisher.
std::mutex making;
// The holds in progress, in two slots: a deletion moves the holds that begin after it to the other slot,
// and waits for those of its own slot. Each thread counts its own, which a deletion it makes itself does
// not wait for.
std::atomic<uint64_t> generation{0};
std::atomic<uint32_t> holds[2];
thread_local uint32_t ownholds[2];
// Deletions waiting for holds: only then does the end of a hold wake anyone.
std::atomic<uint32_t> deleters{0};
// Threads waiting for calls of other threads: deletions and unsubscriptions.
std::atomic<uint32_t> waiters{0};
} // namespace

XPUBLISHER::HOLD::HOLD()
{
  for (;;)
  {
    const uint64_t seen = generation.load();
    slot = static_cast<uint32_t>(seen & 1);
    holds[slot].fetch_add(1);
    // A deletion that moved on meanwhile may not count this hold: it goes to the new slot.
    if (generation.load() == seen)
      break;
    holds[slot].fetch_sub(1);
    if (deleters.load() > 0)
      holds[slot].notify_all();
  }
  ownholds[slot]++;
  publisher = GetInstance();
}

XPUBLISHER::HOLD::~HOLD()
{
  ownholds[slot]--;
  holds[slot].fetch_sub(1);
  if (deleters.load() > 0)
    holds[slot].notify_all();
}

size_t XPUBLISHER::PAIRHASH::operator()(const std::pair<uint32_t, const XSUBJECT*>& pair) const
{
  return std::hash<const XSUBJECT*>()(pair.second) ^
         (static_cast<size_t>(pair.first) * 0x9E3779B97F4A7C15ull);
}

XPUBLISHER* XPUBLISHER::GetInstance()
{
  XPUBLISHER* publisher = instance.load();
  if (publisher)
    return publisher;
  const std::lock_guard<std::mutex> hold(making);
  publisher = instance.load();
  if (!publisher)
  {
    publisher = new (std::nothrow) XPUBLISHER();
    instance.store(publisher);
  }
  return publisher;
}

bool XPUBLISHER::DelInstance()
{
  XPUBLISHER* going = instance.exchange(nullptr);
  if (!going)
    return false;
  // Holds that begin from now on go to the other slot: they find no publisher, or a new one.
  const uint32_t slot = static_cast<uint32_t>(generation.fetch_add(1) & 1);
  {
    const std::lock_guard<std::mutex> hold(going->mutex);
    going->ending = true;
    going->delivered.notify_all();
  }
  deleters.fetch_add(1);
  waiters.fetch_add(1);
  for (uint32_t count = holds[slot].load(); count > ownholds[slot]; count = holds[slot].load())
    holds[slot].wait(count);
  waiters.fetch_sub(1);
  deleters.fetch_sub(1);
  delete going;
  return true;
}

uint32_t XPUBLISHER::GetWaitingCount()
{
  return waiters.load();
}

bool XPUBLISHER::IsAlive(const XPUBLISHER* publisher, uint64_t serial)
{
  const XPUBLISHER* current = instance.load();
  return current == publisher && current->serial == serial;
}

XPUBLISHER::XPUBLISHER() : serial(nextserial++), active(true), publishing(0), ending(false) {}

XPUBLISHER::~XPUBLISHER()
{
  // Walks of this thread still in a channel stop touching nothing, and those of other threads have
  // ended: every channel goes.
  for (auto& [pair, channel] : channels)
  {
    for (ENTRY* entry : channel->entries)
      delete entry;
    delete channel;
  }
}

bool XPUBLISHER::IsPublishing() const
{
  const std::lock_guard<std::mutex> hold(mutex);
  return publishing > 0;
}

XPUBLISHER::CHANNEL* XPUBLISHER::Find(uint32_t type, const XSUBJECT* subject)
{
  const auto found = channels.find({type, subject});
  return found == channels.end() ? nullptr : found->second;
}

void XPUBLISHER::Unregister(CHANNEL* channel)
{
  channel->registered = false;
  for (ENTRY* entry : channel->entries)
    entry->removed = true;
  channel->live = 0;
  channel->holes = !channel->entries.empty();
  if (channel->walks == 0)
    Tidy(channel);
}

void XPUBLISHER::EndWalk(CHANNEL* channel)
{
  if (--channel->walks == 0)
    Tidy(channel);
}

void XPUBLISHER::Tidy(CHANNEL* channel)
{
  if (channel->holes)
  {
    const auto kept = std::remove_if(channel->entries.begin(), channel->entries.end(),
                                     [](ENTRY* entry)
                                     {
                                       if (!entry->removed)
                                         return false;
                                       delete entry;
                                       return true;
                                     });
    channel->entries.erase(kept, channel->entries.end());
    channel->holes = false;
  }
  if (!channel->registered && channel->entries.empty())
  {
    channels.erase({channel->type, channel->subject});
    delete channel;
  }
}

uint32_t XPUBLISHER::CallsOfThisThread(const ENTRY* entry) const
{
  uint32_t count = 0;
  for (const DELIVERY* delivery = DELIVERY::innermost; delivery; delivery = delivery->outer)
    count += delivery->publisher == this && delivery->entry == entry;
  return count;
}

bool XPUBLISHER::RegisterEvent(uint32_t type, XSUBJECT* subject)
{
  const std::lock_guard<std::mutex> hold(mutex);
  if (CHANNEL* channel = Find(type, subject))
  {
    // Unregistered while a walk is in it: registered again, the walk's holes stay holes.
    if (channel->registered)
      return false;
    channel->registered = true;
    return true;
  }
  CHANNEL* channel = new (std::nothrow) CHANNEL();
  if (!channel)
    return false;
  channel->type = type;
  channel->subject = subject;
  channels.emplace(std::make_pair(type, static_cast<const XSUBJECT*>(subject)), channel);
  return true;
}

bool XPUBLISHER::DeRegisterEvent(uint32_t type, XSUBJECT* subject)
{
  const std::lock_guard<std::mutex> hold(mutex);
  CHANNEL* channel = Find(type, subject);
  if (!channel || !channel->registered)
    return false;
  Unregister(channel);
  return true;
}

bool XPUBLISHER::DeRegisterAllEvents()
{
  const std::lock_guard<std::mutex> hold(mutex);
  // Collected first: unregistering may erase from the map.
  std::vector<CHANNEL*> all;
  all.reserve(channels.size());
  for (const auto& [pair, channel] : channels)
    all.push_back(channel);
  for (CHANNEL* channel : all)
    Unregister(channel);
  return true;
}

bool XPUBLISHER::SubscribeEvent(uint32_t type, XSUBJECT* subject, XOBSERVER* observer)
{
  if (!subject || !observer)
    return false;
  const std::lock_guard<std::mutex> hold(mutex);
  CHANNEL* channel = Find(type, subject);
  if (!channel || !channel->registered)
    return false;
  for (const ENTRY* entry : channel->entries)
    if (entry->observer == observer && !entry->removed)
      return false;
  ENTRY* entry = new (std::nothrow) ENTRY{observer};
  if (!entry)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XPUBLISHER::SubscribeEvent : not enough memory"));
    return false;
  }
  channel->entries.push_back(entry);
  channel->live++;
  return true;
}

bool XPUBLISHER::UnSubscribeEvent(uint32_t type, XSUBJECT* subject, XOBSERVER* observer)
{
  std::unique_lock<std::mutex> hold(mutex);
  CHANNEL* channel = Find(type, subject);
  if (!channel)
    return false;
  const auto found =
      std::find_if(channel->entries.begin(), channel->entries.end(),
                   [observer](const ENTRY* entry) { return entry->observer == observer && !entry->removed; });
  if (found == channel->entries.end())
    return false;
  ENTRY* entry = *found;
  entry->removed = true;
  channel->live--;
  channel->holes = true;
  // Another thread may be calling it: this waits for those calls, as a walk of the channel, so that the
  // entry stays where it is meanwhile.
  const uint32_t own = CallsOfThisThread(entry);
  if (entry->calls > own && !ending)
  {
    channel->walks++;
    waiters.fetch_add(1);
    delivered.wait(hold, [this, entry, own]() { return entry->calls <= own || ending; });
    waiters.fetch_sub(1);
    EndWalk(channel);
  }
  else if (channel->walks == 0)
  {
    // No walk keeps the hole: it is closed now.
    Tidy(channel);
  }
  return true;
}

bool XPUBLISHER::PublishEvent(XEVENT* event, XSUBJECT* subject)
{
  if (!active || !event)
    return false;
  const uint32_t type = event->GetType();
  const uint64_t self = serial;
  DELIVERY delivery(this);
  std::unique_lock<std::mutex> hold(mutex);
  CHANNEL* channel = Find(type, subject);
  if (!channel || channel->live == 0)
    return false;
  publishing++;
  channel->walks++;
  // Those subscribed from now on wait for the next event.
  const size_t end = channel->entries.size();
  for (size_t index = 0; index < end; index++)
  {
    ENTRY* entry = channel->entries[index];
    if (entry->removed)
      continue;
    entry->calls++;
    delivery.entry = entry;
    hold.unlock();
    entry->observer->HandleEvent(event);
    // Deleted, on this thread or another: nothing of it is touched (another thread's deletion waits for
    // the hold this call is made in).
    if (!IsAlive(this, self))
      return true;
    hold.lock();
    delivery.entry = nullptr;
    // An unsubscription on another thread may wait for this call (and calls of its own thread).
    entry->calls--;
    if (entry->removed)
      delivered.notify_all();
  }
  EndWalk(channel);
  publishing--;
  return true;
}
