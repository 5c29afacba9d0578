// Table of values looked up by name (colour names, style property names): a lookup of a name not
// yet listed adds it with the default value. The dictionary owns its entries.
#pragma once

#include "XBase.h"
#include "XList.h"
#include "XString.h"

#include <new>

// One name and its value.
template <class T> struct XDICTIONARYENTRY
{
  XSTRING name;
  T value{};
};

template <class T> class XDICTIONARY
{
public:
  XDICTIONARY() { Clean(); }

  // A copy owns copies of the entries, in the same order.
  XDICTIONARY(const XDICTIONARY& other)
  {
    Clean();
    CopyFrom(other);
  }

  XDICTIONARY& operator=(const XDICTIONARY& other)
  {
    if (this != &other)
    {
      DeleteAll();
      CopyFrom(other);
    }
    return *this;
  }

  virtual ~XDICTIONARY() { DeleteAll(); }

  // The value slot of the first entry with exactly this name (with case), adding the entry with the
  // default value first when there is none. Registration writes through it. When no entry can be
  // made (a null name, or memory runs out) the answer is a scratch slot reset to the default that
  // the dictionary does not keep.
  T& Get(const XCHAR* name)
  {
    T* found = Find(name);
    if (found)
    {
      return *found;
    }
    unlisted = T{};
    if (!name)
    {
      return unlisted;
    }
    XDICTIONARYENTRY<T>* entry = new (std::nothrow) XDICTIONARYENTRY<T>;
    if (!entry)
    {
      return unlisted;
    }
    if (!entry->name.Set(name) || !entries.Add(entry))
    {
      delete entry;
      return unlisted;
    }
    return entry->value;
  }

  // The value slot of the entry with exactly this name, or null; never adds. Lookups of names that
  // come from outside (style sheets, scene files) use it so that the table does not grow with them.
  T* Find(const XCHAR* name) const
  {
    if (!name)
    {
      return nullptr;
    }
    for (XLISTDATA<XDICTIONARYENTRY<T>*>* node = entries.GetFirstNode(); node; node = node->GetNext())
    {
      XDICTIONARYENTRY<T>* entry = node->GetData();
      if (entry->name.Compare(name, false) == 0)
      {
        return &entry->value;
      }
    }
    return nullptr;
  }

  uint32_t GetSize() const { return entries.GetSize(); }

  // The entry at a position, in the order the names were added; null out of range.
  XDICTIONARYENTRY<T>* GetEntry(uint32_t index) const { return entries.Get(index); }

  // Deletes every entry and node.
  bool DeleteAll()
  {
    entries.DeleteContents();
    return entries.DeleteAll();
  }

private:
  void Clean() { unlisted = T{}; }

  // Appends copies of the other's entries to an empty dictionary; stops (empty) when memory runs out.
  void CopyFrom(const XDICTIONARY& other)
  {
    for (XLISTDATA<XDICTIONARYENTRY<T>*>* node = other.entries.GetFirstNode(); node; node = node->GetNext())
    {
      const XDICTIONARYENTRY<T>* source = node->GetData();
      XDICTIONARYENTRY<T>* entry = new (std::nothrow) XDICTIONARYENTRY<T>;
      if (!entry || !entry->name.Set(source->name.Get()) || !entries.Add(entry))
      {
        delete entry;
        DeleteAll();
        return;
      }
      entry->value = source->value;
    }
  }

  XLIST<XDICTIONARYENTRY<T>*> entries;
  T unlisted;
};
