// The objects of one kind that a ZEF read has built, each with the id it had in the file, in the order
// read. The link phase finds them by that id; the list never owns them.
#pragma once

#include <cstdint>
#include <vector>

template <class T> class ZEFWORKLIST
{
public:
  void Add(uint32_t id, T* object) { entries.push_back(ENTRY{id, object}); }
  // The first or the last object read with the id; null when none.
  T* FindFirst(uint32_t id) const
  {
    for (const ENTRY& entry : entries)
      if (entry.id == id)
        return entry.object;
    return nullptr;
  }
  T* FindLast(uint32_t id) const
  {
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
      if (entry->id == id)
        return entry->object;
    return nullptr;
  }
  // Takes the first entry of the object off the list; false when absent.
  bool Remove(const T* object)
  {
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
      if (entry->object == object)
      {
        entries.erase(entry);
        return true;
      }
    return false;
  }
  uint32_t GetSize() const { return static_cast<uint32_t>(entries.size()); }
  uint32_t GetID(uint32_t index) const { return entries[index].id; }
  T* Get(uint32_t index) const { return entries[index].object; }
  void Clear() { entries.clear(); }

private:
  struct ENTRY
  {
    uint32_t id;
    T* object;
  };
  std::vector<ENTRY> entries;
};
