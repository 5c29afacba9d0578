// The FBX builder's maps from file ids to the objects made for them: insertion order is kept for the
// passes that walk a map, a lookup answers the most recent entry of an id in constant time, and a
// unique map refuses a second entry for an id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

template <class T> class FBXIDMAP
{
public:
  explicit FBXIDMAP(bool unique = false) : unique(unique) {}

  // False when the map is unique and already holds the id.
  bool Add(uint64_t id, T* value)
  {
    if (unique && latest.count(id))
      return false;
    latest[id] = entries.size();
    entries.emplace_back(id, value);
    return true;
  }
  // The most recent entry of the id, null when none.
  T* Get(uint64_t id) const
  {
    const auto found = latest.find(id);
    return found == latest.end() ? nullptr : entries[found->second].second;
  }
  // Replaces the most recent entry of the id, or adds one.
  void Set(uint64_t id, T* value)
  {
    const auto found = latest.find(id);
    if (found == latest.end())
      Add(id, value);
    else
      entries[found->second].second = value;
  }
  // Forgets the most recent entry of the id; an earlier entry of the id becomes the answer again.
  void Remove(uint64_t id)
  {
    const auto found = latest.find(id);
    if (found == latest.end())
      return;
    const size_t position = found->second;
    entries[position].second = nullptr;
    entries[position].first = 0;
    latest.erase(found);
    for (size_t index = position; index-- > 0;)
      if (entries[index].second && entries[index].first == id)
      {
        latest[id] = index;
        break;
      }
  }
  // Every entry in insertion order; forgotten entries hold null.
  const std::vector<std::pair<uint64_t, T*>>& GetEntries() const { return entries; }
  void Clear()
  {
    entries.clear();
    latest.clear();
  }

private:
  bool unique;
  std::vector<std::pair<uint64_t, T*>> entries;
  std::unordered_map<uint64_t, size_t> latest;
};
