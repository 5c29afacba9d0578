// A walk over a list whose steps call out: a publication, a virtual a caller may override, a handler or
// a value set may reach code that deletes or ends the list's owner, takes any element off the list and
// deletes it, adds one, moves one to another owner, or gives the owner another list.
//
// The walk takes the elements the list holds when it begins, then visits each of them at most once, in
// the list's order or backwards, and only while the owner is there and its list (read again from the
// owner at every step) still holds the element: whoever deletes an element takes it off its list first,
// so no element that went is visited, and one moved to another owner is left to it. An element added
// meanwhile waits for the next walk. So a walk ends after at most as many steps as the list held when it
// began, whatever the calls do, and keeps nothing of the list (no node, no index) across a call.
//
// Whether the list still holds an element is answered at once while the list has not changed since the
// walk began (its revision), and otherwise from a set of what it holds, made again once for each change.
//
// With the owner's mutex, the walk reads the list under it and calls out without it, so that no lock is
// held across a call: the owner and its mutex may go in the call.
#pragma once

#include "GRPWatch.h"
#include "XList.h"
#include "XMap.h"
#include "XMutexLock.h"
#include "XVector.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>

class GRPWATCHABLE;

template <class LIST> class GRPWALK
{
  template <class T> static T ElementOf(const XVECTOR<T>&);
  template <class K, class T> static T ElementOf(const XMAP<K, T>&);
  template <class T> static T ElementOf(const XLIST<T>&);

public:
  using ELEMENT = decltype(ElementOf(std::declval<const LIST&>()));
  // The owner's list as it is now; null when it holds none, which ends the walk.
  using SOURCE = std::function<const LIST*()>;

  GRPWALK(const GRPWATCHABLE* owner, SOURCE source, bool backwards = false, XMUTEX* mutex = nullptr)
      : watch(owner), source(std::move(source)), mutex(mutex)
  {
    XMUTEXLOCK lock(this->mutex);
    const LIST* list = this->source();
    if (!list)
      return;
    if (list->GetSize() > INLINE)
    {
      heapentries = std::make_unique<ELEMENT[]>(list->GetSize());
      entries = heapentries.get();
    }
    ForEach(*list, [this](ELEMENT element) { entries[count++] = element; });
    if (backwards)
      std::reverse(entries, entries + count);
    walked = list;
    revision = list->GetRevision();
  }
  // Over a list that lives as long as its owner.
  GRPWALK(const GRPWATCHABLE* owner, const LIST& list, bool backwards = false, XMUTEX* mutex = nullptr)
      : GRPWALK(owner, [held = &list]() { return held; }, backwards, mutex)
  {
  }
  GRPWALK(const GRPWALK&) = delete;
  GRPWALK& operator=(const GRPWALK&) = delete;

  // The next element the owner's list still holds; null after the last, once the owner went, or when
  // the owner holds no list.
  ELEMENT Next()
  {
    if (watch.IsGone())
      return ELEMENT{};
    XMUTEXLOCK lock(mutex);
    const LIST* list = source();
    if (!list)
      position = count;
    while (position < count)
    {
      const ELEMENT element = entries[position++];
      if (element && IsListed(*list, element))
        return element;
    }
    return ELEMENT{};
  }

  // True once the owner was deleted: neither the walk nor its caller may touch it then.
  bool IsOwnerGone() const { return watch.IsGone(); }

  // Calls `call` on each element the walk visits; false once a call deleted the owner.
  template <class CALL> bool CallEach(CALL call)
  {
    while (ELEMENT element = Next())
      call(element);
    return !watch.IsGone();
  }

private:
  template <class T, class CALL> static void ForEach(const XVECTOR<T>& list, CALL call)
  {
    // Calls out to nothing: it only copies the list or fills the set of what it holds.
    for (uint32_t index = 0; index < list.GetSize(); index++)
      call(list.FastGet(index));
  }
  template <class K, class T, class CALL> static void ForEach(const XMAP<K, T>& list, CALL call)
  {
    // Calls out to nothing: it only copies the list or fills the set of what it holds.
    for (uint32_t index = 0; index < list.GetSize(); index++)
      call(list.GetElement(index));
  }
  template <class T, class CALL> static void ForEach(const XLIST<T>& list, CALL call)
  {
    // Calls out to nothing: it only copies the list or fills the set of what it holds.
    for (XLISTDATA<T>* node = list.GetFirstNode(); node; node = node->GetNext())
      call(node->GetData());
  }

  bool IsListed(const LIST& list, ELEMENT element)
  {
    // Revisions never repeat between lists, so a list the owner made in place of the walked one (at
    // its address or not) is never taken for it.
    if (&list == walked && list.GetRevision() == revision)
      return true;
    if (&list != listed || list.GetRevision() != listedrevision)
    {
      if (!members)
        members = std::make_unique<std::unordered_set<ELEMENT>>();
      members->clear();
      ForEach(list, [this](ELEMENT held) { members->insert(held); });
      listed = &list;
      listedrevision = list.GetRevision();
    }
    return members->count(element) != 0;
  }

  GRPWATCH watch;
  const SOURCE source;
  XMUTEX* const mutex;
  // The elements the walk began with: the short lists most walks go over are kept on the stack. The
  // rest of a walk is kept small too, since walks over children stand in every level of a recursion
  // down a tree, and each byte there is a byte of stack a level.
  static constexpr size_t INLINE = 16;
  ELEMENT inlineentries[INLINE] = {};
  std::unique_ptr<ELEMENT[]> heapentries;
  ELEMENT* entries = inlineentries;
  size_t count = 0;
  size_t position = 0;
  // The list the walk began on and its revision then.
  const LIST* walked = nullptr;
  uint64_t revision = 0;
  // What the list held when last asked after a change; made only once the list changed.
  std::unique_ptr<std::unordered_set<ELEMENT>> members;
  const LIST* listed = nullptr;
  uint64_t listedrevision = 0;
};
