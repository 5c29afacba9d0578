// Doubly linked list of the framework with its node XLISTDATA; positions count from the first node
// and every search walks from there. Destroying a list frees its nodes, never what they point to.
#pragma once

#include "XRevision.h"

#include <cstdint>
#include <new>
#include <type_traits>

template <class T> class XLIST;

// One node of an XLIST: in use while it holds data.
template <class T> class XLISTDATA
{
public:
  XLISTDATA() { Clean(); }
  XLISTDATA(const XLISTDATA&) = delete;
  XLISTDATA& operator=(const XLISTDATA&) = delete;
  virtual ~XLISTDATA() = default;

  // Resets the data and the in-use flag; false when the node was not in use.
  bool Clear()
  {
    if (!inUse)
    {
      return false;
    }
    inUse = false;
    data = T{};
    return true;
  }

  bool IsInUse() const { return inUse; }
  T GetData() const { return data; }
  XLISTDATA* GetNext() const { return next; }
  XLISTDATA* GetPrevious() const { return previous; }

private:
  friend class XLIST<T>;

  void Clean()
  {
    inUse = false;
    data = T{};
    next = nullptr;
    previous = nullptr;
  }

  bool inUse;
  T data;
  XLISTDATA* next;
  XLISTDATA* previous;
};

template <class T> class XLIST
{
public:
  XLIST() { Clean(); }

  // A copy owns its own nodes holding the same data in the same order; the duplicate rule is kept.
  XLIST(const XLIST& other)
  {
    Clean();
    CopyFrom(other);
  }

  XLIST& operator=(const XLIST& other)
  {
    if (this != &other)
    {
      DeleteAll();
      CopyFrom(other);
    }
    return *this;
  }

  virtual ~XLIST() { DeleteAll(); }

  // Appends the data; false when duplicates are refused and equal data is present, or no node
  // can be allocated.
  // Calls out to nothing: the list's own storage; an override touches no element's code.
  virtual bool Add(T data)
  {
    if (!multi && Find(data) != -1)
    {
      return false;
    }
    return Append(data);
  }

  // Inserts the data before the given node of this list. A null node appends through Add (the
  // ordered add in an ordered list).
  bool Insert(XLISTDATA<T>* node, T data)
  {
    if (first && !node)
    {
      return Add(data);
    }
    if (!first)
    {
      return Append(data);
    }
    XLISTDATA<T>* added = NewNode(data);
    if (!added)
    {
      return false;
    }
    added->next = node;
    added->previous = node->previous;
    if (node->previous)
    {
      node->previous->next = added;
    }
    else
    {
      first = added;
    }
    node->previous = added;
    count++;
    revision.Step();
    return true;
  }

  // Position of the first node holding equal data; -1 when none.
  int32_t Find(T data) const
  {
    int32_t position = 0;
    for (XLISTDATA<T>* node = first; node; node = node->next, position++)
    {
      if (node->data == data)
      {
        return position;
      }
    }
    return -1;
  }

  // The data at that position, walking from the first node; zero (null) when out of range.
  T Get(uint32_t index) const
  {
    XLISTDATA<T>* node = NodeAt(index);
    return node ? node->data : T{};
  }

  // Removes the first node holding equal data.
  bool Delete(T data)
  {
    for (XLISTDATA<T>* node = first; node; node = node->next)
    {
      if (node->data == data)
      {
        Remove(node);
        return true;
      }
    }
    return false;
  }

  bool DeleteIndex(uint32_t index)
  {
    XLISTDATA<T>* node = NodeAt(index);
    if (!node)
    {
      return false;
    }
    Remove(node);
    return true;
  }

  bool DeleteLast()
  {
    if (!last)
    {
      return false;
    }
    Remove(last);
    return true;
  }

  // Deletes every node (not the data).
  bool DeleteAll()
  {
    XLISTDATA<T>* node = first;
    while (node)
    {
      XLISTDATA<T>* next = node->next;
      node->Clear();
      delete node;
      node = next;
    }
    first = nullptr;
    last = nullptr;
    count = 0;
    revision.Step();
    return true;
  }

  // Deletes the object each node points to, then every node.
  bool DeleteContents()
  {
    static_assert(std::is_pointer_v<T>, "DeleteContents needs pointer elements");
    if (!first)
    {
      return false;
    }
    XLISTDATA<T>* node = first;
    while (node)
    {
      XLISTDATA<T>* next = node->next;
      delete node->data;
      node->Clear();
      delete node;
      node = next;
    }
    first = nullptr;
    last = nullptr;
    count = 0;
    revision.Step();
    return true;
  }

  uint32_t GetSize() const { return count; }
  bool IsEmpty() const { return count == 0; }
  XLISTDATA<T>* GetFirstNode() const { return first; }
  XLISTDATA<T>* GetLastNode() const { return last; }
  void SetIsMulti(bool flag) { multi = flag; }
  // Changes once for every change of the nodes; see XRevision.h.
  uint64_t GetRevision() const { return revision.Get(); }

private:
  void Clean()
  {
    multi = true;
    count = 0;
    first = nullptr;
    last = nullptr;
  }

  static XLISTDATA<T>* NewNode(T data)
  {
    XLISTDATA<T>* node = new (std::nothrow) XLISTDATA<T>;
    if (node)
    {
      node->inUse = true;
      node->data = data;
    }
    return node;
  }

  bool Append(T data)
  {
    XLISTDATA<T>* node = NewNode(data);
    if (!node)
    {
      return false;
    }
    node->previous = last;
    if (last)
    {
      last->next = node;
    }
    else
    {
      first = node;
    }
    last = node;
    count++;
    revision.Step();
    return true;
  }

  XLISTDATA<T>* NodeAt(uint32_t index) const
  {
    if (index >= count)
    {
      return nullptr;
    }
    XLISTDATA<T>* node = first;
    while (index--)
    {
      node = node->next;
    }
    return node;
  }

  // Unlinks a node of this list, then clears and deletes it.
  void Remove(XLISTDATA<T>* node)
  {
    if (node->previous)
    {
      node->previous->next = node->next;
    }
    else
    {
      first = node->next;
    }
    if (node->next)
    {
      node->next->previous = node->previous;
    }
    else
    {
      last = node->previous;
    }
    node->Clear();
    delete node;
    count--;
    revision.Step();
  }

  // Appends copies of the other's data to an empty list; on allocation failure the list stays empty.
  void CopyFrom(const XLIST& other)
  {
    multi = other.multi;
    for (XLISTDATA<T>* node = other.first; node; node = node->next)
    {
      if (!Append(node->data))
      {
        DeleteAll();
        return;
      }
    }
  }

  bool multi;
  uint32_t count;
  XLISTDATA<T>* first;
  XLISTDATA<T>* last;
  XREVISION revision;
};
