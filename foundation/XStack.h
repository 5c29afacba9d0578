// Stack of the framework on a vector: the last element is the top. Never deletes what pointer
// elements point to unless asked with DeleteContents.
#pragma once

#include "XVector.h"

template <class T> class XSTACK
{
public:
  XSTACK() = default;
  XSTACK(const XSTACK& other) = default;
  XSTACK& operator=(const XSTACK& other) = default;
  virtual ~XSTACK() = default;

  // Pushes the element on top.
  bool Add(T element) { return vector.Add(element); }
  // The top element; zero (null) when empty.
  T GetLast() const { return vector.GetLast(); }
  // The element at a position counted from the bottom; zero (null) out of range.
  T Get(uint32_t index) const { return vector.Get(index); }
  uint32_t GetSize() const { return vector.GetSize(); }
  bool IsEmpty() const { return vector.IsEmpty(); }
  // Removes the first (lowest) equal element.
  bool Delete(T element) { return vector.Delete(element); }
  // Removes the top element; false when empty.
  bool DeleteLast() { return vector.DeleteLast(); }
  bool DeleteAll() { return vector.DeleteAll(); }
  bool DeleteContents() { return vector.DeleteContents(); }

private:
  XVECTOR<T> vector;
};
