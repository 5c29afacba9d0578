// The observers of one subject, in the order they subscribed, each listed once. Once the list is long
// (a node with thousands of children, a page with thousands of widgets) it keeps where each observer
// stands, so that one is found or taken off in a time that does not grow with the list: one taken off
// then leaves a gap, closed when the gaps make up half the list or when the list is read whole.
#pragma once

#include "XVector.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class GRPOBSERVER;

class GRPOBSERVERLIST
{
public:
  GRPOBSERVERLIST();
  GRPOBSERVERLIST(const GRPOBSERVERLIST&) = delete;
  GRPOBSERVERLIST& operator=(const GRPOBSERVERLIST&) = delete;

  // Appends; false when memory runs out. The caller lists an observer once.
  bool Add(GRPOBSERVER* observer);
  // Takes the observer off, the others keeping their order; false when it is not listed.
  bool Remove(const GRPOBSERVER* observer);
  // Takes the last observer off and answers it; null when the list is empty.
  GRPOBSERVER* TakeLast();
  // By address alone: the observer may have been deleted.
  bool Holds(const GRPOBSERVER* observer) const;
  uint32_t GetCount() const { return list.GetSize() - gaps; }
  // Raised each time an observer is taken off: while it stays the same, every observer listed at one
  // time is listed still, as the very same object.
  uint64_t GetRemovals() const { return removals; }
  // Writes the observers, in order, to the first GetCount() places of the array.
  void CopyTo(GRPOBSERVER** to) const;
  // The list without gaps.
  XVECTOR<GRPOBSERVER*>& Compact();
  // Empty, with its storage freed.
  void Clear();

private:
  // The place of a listed observer; list size when it is not listed.
  uint32_t PlaceOf(const GRPOBSERVER* observer) const;

  XVECTOR<GRPOBSERVER*> list;
  // Where each observer stands in the list, once it is long.
  std::unique_ptr<std::unordered_map<const GRPOBSERVER*, uint32_t>> places;
  // Null places left in the list by observers taken off; only while places are kept.
  uint32_t gaps;
  uint64_t removals;
};
