// Map of the framework: a key vector without duplicates beside a value vector, kept in insertion
// order and searched linearly from the end; meant for the small collections of an engine object.
#pragma once

#include "XVector.h"

template <class K, class V> class XMAP
{
public:
  XMAP()
  {
    keys.SetIsMulti(false);
    values.SetIsMulti(true);
  }
  XMAP(const XMAP& other) = default;
  XMAP& operator=(const XMAP& other) = default;
  virtual ~XMAP() = default;

  // Appends the entry; false when the key is refused (a duplicate while keys are unique) or the
  // storage cannot grow, leaving the map as it was.
  bool Add(K key, V value)
  {
    if (!keys.Add(key))
    {
      return false;
    }
    if (!values.Add(value))
    {
      keys.DeleteLast();
      return false;
    }
    return true;
  }

  // The value of the last entry with that key; zero (null) when absent.
  V Get(K key) const
  {
    const int32_t index = keys.Find(key);
    if (index == -1)
    {
      return V{};
    }
    return values.Get(static_cast<uint32_t>(index));
  }

  // Replaces the value of the last entry with that key; false when absent.
  bool Set(K key, V value)
  {
    const int32_t index = keys.Find(key);
    if (index == -1)
    {
      return false;
    }
    return values.Set(static_cast<uint32_t>(index), value);
  }

  K GetKey(uint32_t index) const { return keys.Get(index); }
  V GetElement(uint32_t index) const { return values.Get(index); }
  uint32_t GetSize() const { return keys.GetSize(); }
  // Changes whenever an entry does: every change of the entries changes the values' vector.
  uint64_t GetRevision() const { return values.GetRevision(); }

  // Removes the last entry with that key, its value with it.
  bool Delete(K key)
  {
    const int32_t index = keys.Find(key);
    if (index == -1)
    {
      return false;
    }
    keys.DeleteIndex(static_cast<uint32_t>(index));
    values.DeleteIndex(static_cast<uint32_t>(index));
    return true;
  }

  // Removes every entry holding both this key and this value; true when one at least was removed.
  bool Delete(K key, V value)
  {
    bool removed = false;
    uint32_t index = 0;
    while (index < keys.GetSize())
    {
      if (keys.FastGet(index) == key && values.FastGet(index) == value)
      {
        keys.DeleteIndex(index);
        values.DeleteIndex(index);
        removed = true;
      }
      else
      {
        index++;
      }
    }
    return removed;
  }

  // Frees the storage of both vectors (not what pointer keys or values point to).
  bool DeleteAll()
  {
    if (!keys.DeleteAll())
    {
      return false;
    }
    return values.DeleteAll();
  }

  // Delete the objects that pointer keys or values point to, emptying that vector. An owner calls
  // both (or follows one with DeleteAll) so that keys and values stay paired.
  bool DeleteKeyContents() { return keys.DeleteContents(); }
  bool DeleteElementContents() { return values.DeleteContents(); }

  // Whether several entries may share a key (the publisher allows it). Values may always repeat:
  // two keys can name the same object.
  void SetIsMulti(bool flag) { keys.SetIsMulti(flag); }

  void SetStep(uint32_t step)
  {
    keys.SetStep(step);
    values.SetStep(step);
  }

private:
  XVECTOR<K> keys;
  XVECTOR<V> values;
};
