// List kept in the order a comparator object gives; elements of equal rank stay in insertion order
// when the comparator answers -1 for them.
#pragma once

#include "XList.h"

// Ordering of pointed-to objects for an XORDEREDLIST.
// Calls out to nothing: a comparator reads the two elements and answers their order.
template <class E> class XCOMPARATOR
{
public:
  virtual ~XCOMPARATOR() = default;

  // 1: a goes before b; 0: a must not be added at all; any other value: a goes after b.
  virtual int32_t Compare(E* a, E* b) = 0;
};

// T is a pointer type and C a comparator derived from XCOMPARATOR of the pointed-to type.
template <class T, class C> class XORDEREDLIST : public XLIST<T>
{
public:
  XORDEREDLIST() = default;
  XORDEREDLIST(const XORDEREDLIST& other) = default;
  XORDEREDLIST& operator=(const XORDEREDLIST& other) = default;
  ~XORDEREDLIST() override = default;

  // Inserts before the first node the comparator puts after the data, else appends (with the list's
  // duplicate rule); false when the comparator refuses the data.
  bool Add(T data) override
  {
    for (XLISTDATA<T>* node = this->GetFirstNode(); node; node = node->GetNext())
    {
      const int32_t result = comparator.Compare(data, node->GetData());
      if (result == 0)
      {
        return false;
      }
      if (result == 1)
      {
        return this->Insert(node, data);
      }
    }
    return XLIST<T>::Add(data);
  }

private:
  C comparator;
};
