// A walk over a list of the animation (a control's stacks, a stack's layers, a layer's nodes, a node's
// further or linked targets) whose every step calls out: a value set or a publication may reach code
// that takes any element off the list and deletes it, or adds one. The walk visits the elements the
// list held when it began, each at most once, in the list's order or backwards, and passes over one the
// list no longer holds at its turn (whoever deletes an element takes it off its list first, so no
// element that went is visited); an element added meanwhile waits for the next walk. It ends after as
// many steps as the list then held, whatever the calls do to the list.
#pragma once

#include "GRPWatch.h"
#include "XMap.h"
#include "XVector.h"

#include <cstdint>
#include <utility>
#include <vector>

template <class LIST> class GRPANIMATIONWALK
{
  template <class ELEMENT> static ELEMENT At(const XVECTOR<ELEMENT>& list, uint32_t index)
  {
    return list.Get(index);
  }
  template <class KEY, class ELEMENT> static ELEMENT At(const XMAP<KEY, ELEMENT>& list, uint32_t index)
  {
    return list.GetElement(index);
  }

public:
  using ELEMENT = decltype(At(std::declval<const LIST&>(), 0u));

  GRPANIMATIONWALK(const LIST& list, bool backwards) : list(list)
  {
    const uint32_t size = list.GetSize();
    entries.reserve(size);
    for (uint32_t step = 0; step < size; step++)
    {
      const uint32_t index = backwards ? size - 1 - step : step;
      entries.push_back({At(list, index), index});
    }
  }
  GRPANIMATIONWALK(const GRPANIMATIONWALK&) = delete;
  GRPANIMATIONWALK& operator=(const GRPANIMATIONWALK&) = delete;

  // The next element the list still holds; null after the last. The list's owner must still be there:
  // the caller looks at its watch on the owner first.
  ELEMENT Next()
  {
    while (position < entries.size())
    {
      const ENTRY& entry = entries[position++];
      if (entry.element && IsListed(entry))
      {
        return entry.element;
      }
    }
    return nullptr;
  }

  // Calls `call` on each element the walk visits while the list's owner is there; false once a call
  // deleted the owner, after which neither the walk nor the caller may touch the list.
  template <class CALL> bool CallEach(const GRPWATCHABLE* owner, CALL call)
  {
    const GRPWATCH watch(owner);
    while (ELEMENT element = Next())
    {
      call(element);
      if (watch.IsGone())
      {
        return false;
      }
    }
    return true;
  }

private:
  struct ENTRY
  {
    ELEMENT element;
    uint32_t index;
  };

  // Looked for where it stood first: a list the calls left alone costs one comparison.
  bool IsListed(const ENTRY& entry) const
  {
    if (At(list, entry.index) == entry.element)
    {
      return true;
    }
    for (uint32_t index = 0; index < list.GetSize(); index++)
    {
      if (At(list, index) == entry.element)
      {
        return true;
      }
    }
    return false;
  }

  const LIST& list;
  std::vector<ENTRY> entries;
  size_t position = 0;
};
