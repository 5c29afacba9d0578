// Growable array of the framework: grows by a fixed step, allows duplicates unless told not to,
// and never deletes what its pointer elements point to unless asked with DeleteContents.
#pragma once

#include "XRevision.h"

#include <cstdint>
#include <new>
#include <type_traits>

template <class T> class XVECTOR
{
public:
  XVECTOR() { Clean(); }

  // A copy owns its own storage: elements are copied, the settings kept.
  XVECTOR(const XVECTOR& other)
  {
    Clean();
    CopyFrom(other);
  }

  XVECTOR& operator=(const XVECTOR& other)
  {
    if (this != &other)
    {
      DeleteAll();
      CopyFrom(other);
    }
    return *this;
  }

  virtual ~XVECTOR()
  {
    DeleteAll();
    Clean();
  }

  // Appends the element; false when duplicates are refused and an equal one is present,
  // or when the storage cannot grow.
  // Calls out to nothing: the list's own storage; an override touches no element's code.
  virtual bool Add(T element)
  {
    if (!multi && Find(element) != -1)
    {
      return false;
    }
    if (!Grow())
    {
      return false;
    }
    data[size] = element;
    size++;
    revision.Step();
    return true;
  }

  // Stores the element at index, moving the later ones up; an index past the end appends.
  bool Insert(uint32_t index, T element)
  {
    if (index > size)
    {
      index = size;
    }
    if (!Add(element))
    {
      return false;
    }
    for (uint32_t position = size - 1; position > index; position--)
    {
      data[position] = data[position - 1];
    }
    data[index] = element;
    return true;
  }

  // Overwrites an existing slot; no duplicate test.
  bool Set(uint32_t index, T element)
  {
    if (index >= size)
    {
      return false;
    }
    data[index] = element;
    revision.Step();
    return true;
  }

  // The element at index, or a zero (null) element when there is none.
  T Get(uint32_t index) const
  {
    if (!data || index >= size)
    {
      return T{};
    }
    return data[index];
  }

  // The element at index without any range test: the caller guarantees index < size.
  T FastGet(uint32_t index) const { return data[index]; }

  T GetLast() const { return size ? Get(size - 1) : T{}; }
  uint32_t GetSize() const { return size; }
  uint32_t GetCapacity() const { return capacity; }
  bool IsEmpty() const { return size == 0; }

  // Position of the last equal element, searching from the end; -1 when absent.
  int32_t Find(T element) const
  {
    if (!data)
    {
      return -1;
    }
    for (uint32_t position = size; position > 0; position--)
    {
      if (data[position - 1] == element)
      {
        return static_cast<int32_t>(position - 1);
      }
    }
    return -1;
  }

  // Removes the first equal element, searching from the front.
  // Calls out to nothing: the list's own storage; an override touches no element's code.
  virtual bool Delete(T element)
  {
    if (!data)
    {
      return false;
    }
    for (uint32_t position = 0; position < size; position++)
    {
      if (data[position] == element)
      {
        MoveDown(position);
        size--;
        return true;
      }
    }
    return false;
  }

  // Calls out to nothing: the list's own storage; an override touches no element's code.
  virtual bool DeleteIndex(uint32_t index)
  {
    if (!data || index >= size)
    {
      return false;
    }
    MoveDown(index);
    size--;
    return true;
  }

  // Removes the last element; false when the vector is empty.
  bool DeleteLast()
  {
    if (!data || size == 0)
    {
      return false;
    }
    return DeleteIndex(size - 1);
  }

  // Frees the storage (not what pointer elements point to).
  bool DeleteAll()
  {
    if (!data)
    {
      return false;
    }
    delete[] data;
    data = nullptr;
    size = 0;
    capacity = 0;
    revision.Step();
    return true;
  }

  // Deletes every non-null object the elements point to and empties the vector; the storage stays.
  // Each object must be listed once: use DeleteContentsOnce otherwise.
  bool DeleteContents()
  {
    static_assert(std::is_pointer_v<T>, "DeleteContents needs pointer elements");
    if (size == 0)
    {
      return false;
    }
    for (uint32_t position = 0; position < size; position++)
    {
      T object = data[position];
      if (object)
      {
        data[position] = nullptr;
        delete object;
      }
    }
    size = 0;
    revision.Step();
    return true;
  }

  // As DeleteContents, but an object listed several times is deleted once.
  bool DeleteContentsOnce()
  {
    static_assert(std::is_pointer_v<T>, "DeleteContentsOnce needs pointer elements");
    if (size == 0)
    {
      return false;
    }
    for (uint32_t position = 0; position < size; position++)
    {
      T object = data[position];
      if (object)
      {
        data[position] = nullptr;
        for (uint32_t later = position + 1; later < size; later++)
        {
          if (data[later] == object)
          {
            data[later] = nullptr;
          }
        }
        delete object;
      }
    }
    size = 0;
    revision.Step();
    return true;
  }

  void SetIsMulti(bool flag) { multi = flag; }

  // Changes once for every change of the elements; see XRevision.h.
  uint64_t GetRevision() const { return revision.Get(); }

  // Number of slots added each time the storage is full; 0 counts as 1.
  void SetStep(uint32_t newStep) { step = newStep ? newStep : 1; }

protected:
  // Makes room for one more element: step more slots when full. Leaves the vector as it was on failure.
  bool Grow()
  {
    if (size < capacity)
    {
      return true;
    }
    const uint64_t slots = static_cast<uint64_t>(size) + step;
    if (slots > UINT32_MAX || slots * sizeof(T) >= (static_cast<uint64_t>(1) << 32))
    {
      return false;
    }
    T* block = new (std::nothrow) T[slots];
    if (!block)
    {
      return false;
    }
    for (uint32_t position = 0; position < size; position++)
    {
      block[position] = data[position];
    }
    delete[] data;
    data = block;
    capacity = static_cast<uint32_t>(slots);
    return true;
  }

  // Closes the gap at index by moving the later elements down one place; the freed last slot
  // is reset so it keeps no stale copy.
  bool MoveDown(uint32_t index)
  {
    if (size == 0 || index > size - 1)
    {
      return false;
    }
    for (uint32_t position = index; position + 1 < size; position++)
    {
      data[position] = data[position + 1];
    }
    data[size - 1] = T{};
    revision.Step();
    return true;
  }

private:
  void Clean()
  {
    multi = true;
    step = 10;
    size = 0;
    capacity = 0;
    data = nullptr;
  }

  // Fills an empty vector with copies of the other's elements and settings. On allocation failure
  // the settings are kept and the vector stays empty.
  void CopyFrom(const XVECTOR& other)
  {
    multi = other.multi;
    step = other.step;
    if (other.size == 0)
    {
      return;
    }
    T* block = new (std::nothrow) T[other.size];
    if (!block)
    {
      return;
    }
    for (uint32_t position = 0; position < other.size; position++)
    {
      block[position] = other.data[position];
    }
    data = block;
    size = other.size;
    capacity = other.size;
  }

  bool multi;
  uint32_t step;
  uint32_t size;
  uint32_t capacity;
  T* data;
  XREVISION revision;
};
