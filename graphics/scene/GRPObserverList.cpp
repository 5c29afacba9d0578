/*
 * Keeps observers in a plain list that is searched directly while short. When an addition brings
 * it to 64 entries, a map from observer to place is built and kept until the list is cleared, even
 * if it shrinks. From then on a removal writes null in the list instead of shifting entries, which
 * keeps the mapped places right, and compaction later closes the gaps and renumbers the map.
 */
#include "GRPObserverList.h"

namespace
{
// From this many observers on, the list keeps the place of each.
constexpr uint32_t GRPOBSERVERLIST_INDEXEDOBSERVERS = 64;
} // namespace

GRPOBSERVERLIST::GRPOBSERVERLIST() : gaps(0), removals(0)
{
  list.SetIsMulti(true);
}

bool GRPOBSERVERLIST::Add(GRPOBSERVER* observer)
{
  // The list grows by half its size at a time: a node with thousands of children is not copied for
  // each new one.
  list.SetStep(list.GetSize() / 2 + 10);
  if (!list.Add(observer))
    return false;
  const uint32_t size = list.GetSize();
  if (places)
  {
    places->emplace(observer, size - 1);
    return true;
  }
  if (size < GRPOBSERVERLIST_INDEXEDOBSERVERS)
    return true;
  places = std::make_unique<std::unordered_map<const GRPOBSERVER*, uint32_t>>();
  places->reserve(size * 2);
  for (uint32_t index = 0; index < size; index++)
    places->emplace(list.FastGet(index), index);
  return true;
}

uint32_t GRPOBSERVERLIST::PlaceOf(const GRPOBSERVER* observer) const
{
  if (places)
  {
    const auto found = places->find(observer);
    return found == places->end() ? list.GetSize() : found->second;
  }
  // Null is answered as not listed, so a gap is never taken for an observer.
  const int32_t found = observer ? list.Find(const_cast<GRPOBSERVER*>(observer)) : -1;
  return found == -1 ? list.GetSize() : static_cast<uint32_t>(found);
}

bool GRPOBSERVERLIST::Holds(const GRPOBSERVER* observer) const
{
  return PlaceOf(observer) != list.GetSize();
}

bool GRPOBSERVERLIST::Remove(const GRPOBSERVER* observer)
{
  const uint32_t place = PlaceOf(observer);
  if (place == list.GetSize())
    return false;
  removals++;
  if (!places)
  {
    // A short list closes up at once.
    list.DeleteIndex(place);
    return true;
  }
  places->erase(observer);
  list.Set(place, nullptr);
  gaps++;
  // With 64 entries, the 33rd removal makes the gaps exceed 32 and compacts the list to 31.
  if (GetCount() == 0)
    Clear();
  else if (gaps > list.GetSize() / 2)
    Compact();
  return true;
}

GRPOBSERVER* GRPOBSERVERLIST::TakeLast()
{
  while (!list.IsEmpty())
  {
    GRPOBSERVER* observer = list.GetLast();
    list.DeleteLast();
    if (!observer)
    {
      // A gap at the end is dropped without counting as a removal.
      gaps--;
      continue;
    }
    removals++;
    if (places)
      places->erase(observer);
    if (GetCount() == 0)
      Clear();
    return observer;
  }
  return nullptr;
}

void GRPOBSERVERLIST::CopyTo(GRPOBSERVER** to) const
{
  uint32_t copied = 0;
  for (uint32_t index = 0; index < list.GetSize(); index++)
  {
    if (GRPOBSERVER* observer = list.FastGet(index))
      to[copied++] = observer;
  }
}

XVECTOR<GRPOBSERVER*>& GRPOBSERVERLIST::Compact()
{
  // Gaps exist only while the map does, so the map can be used below without a test.
  if (!gaps)
    return list;
  uint32_t kept = 0;
  for (uint32_t index = 0; index < list.GetSize(); index++)
  {
    GRPOBSERVER* observer = list.FastGet(index);
    if (!observer)
      continue;
    // The write place never passes the read place, so no unread entry is overwritten.
    list.Set(kept, observer);
    (*places)[observer] = kept;
    kept++;
  }
  while (list.GetSize() > kept)
    list.DeleteLast();
  gaps = 0;
  return list;
}

void GRPOBSERVERLIST::Clear()
{
  // Removing the last observer of a mapped list raises this twice; the number serves for
  // comparison, not as a count.
  removals++;
  list.DeleteAll();
  places.reset();
  gaps = 0;
}
