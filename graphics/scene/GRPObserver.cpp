#include "GRPObserver.h"

#include "GRPSubject.h"

#include <atomic>

namespace
{
// From this many subjects on, an observer keeps the place of each.
constexpr uint32_t GRPOBSERVER_INDEXEDSUBJECTS = 64;

// Loader tasks, among others, are made on worker threads.
std::atomic<uint64_t> nextserial{0};
} // namespace

GRPOBSERVER::GRPOBSERVER() : serial(nextserial.fetch_add(1, std::memory_order_relaxed)) {}

GRPOBSERVER::~GRPOBSERVER()
{
  UnsubscribeAll();
}

uint64_t GRPOBSERVER::NextSerial()
{
  return nextserial.load(std::memory_order_relaxed);
}

bool GRPOBSERVER::SubscribeTo(GRPSUBJECT* subject)
{
  if (!subject)
  {
    return false;
  }
  return subject->AddObserver(this);
}

void GRPOBSERVER::RemoveSubject(GRPSUBJECT* subject)
{
  // A subject is listed once: AddObserver never links a pair twice.
  if (UnlistSubject(subject) && subject)
  {
    subject->Unlist(this);
  }
}

void GRPOBSERVER::UnsubscribeAll()
{
  // From the last subject, so that no entry is moved: an observer of many subjects (a controller of
  // many states) leaves them all in a time that grows with their number, not with its square.
  places.reset();
  while (!subjects.IsEmpty())
  {
    const uint32_t last = subjects.GetSize() - 1;
    GRPSUBJECT* subject = subjects.Get(last);
    // A subject lists each observer once.
    if (subject)
    {
      subject->Unlist(this);
    }
    subjects.DeleteIndex(last);
  }
  subjects.DeleteAll();
}

bool GRPOBSERVER::HoldsSubject(const GRPSUBJECT* subject) const
{
  if (places)
  {
    return places->count(subject) != 0;
  }
  for (uint32_t index = subjects.GetSize(); index > 0; index--)
  {
    if (subjects.FastGet(index - 1) == subject)
    {
      return true;
    }
  }
  return false;
}

bool GRPOBSERVER::ListSubject(GRPSUBJECT* subject)
{
  // The list grows by half its size at a time: a scene with thousands of nodes is not copied for
  // each new one.
  subjects.SetStep(subjects.GetSize() / 2 + 10);
  if (!subjects.Add(subject))
  {
    return false;
  }
  const uint32_t size = subjects.GetSize();
  if (places)
  {
    places->emplace(subject, size - 1);
  }
  else if (size >= GRPOBSERVER_INDEXEDSUBJECTS)
  {
    places = std::make_unique<std::unordered_map<const GRPSUBJECT*, uint32_t>>();
    places->reserve(size * 2);
    for (uint32_t index = 0; index < size; index++)
    {
      places->emplace(subjects.FastGet(index), index);
    }
  }
  return true;
}

bool GRPOBSERVER::UnlistSubject(const GRPSUBJECT* subject)
{
  uint32_t place = subjects.GetSize();
  if (places)
  {
    const auto found = places->find(subject);
    if (found == places->end())
    {
      return false;
    }
    place = found->second;
    places->erase(found);
  }
  else
  {
    for (uint32_t index = subjects.GetSize(); index > 0; index--)
    {
      if (subjects.FastGet(index - 1) == subject)
      {
        place = index - 1;
        break;
      }
    }
    if (place == subjects.GetSize())
    {
      return false;
    }
  }
  // The last subject fills the gap, so that nothing else moves.
  const uint32_t last = subjects.GetSize() - 1;
  if (place != last)
  {
    GRPSUBJECT* moved = subjects.FastGet(last);
    subjects.Set(place, moved);
    if (places)
    {
      (*places)[moved] = place;
    }
  }
  subjects.DeleteIndex(last);
  if (subjects.IsEmpty())
  {
    places.reset();
  }
  return true;
}
