/*
 * Keeps text properties as pairs of heap strings the map points to and this class frees. Add
 * copies its input before storing it; CopyFrom goes through Add, and the destructor through Clear.
 */
#include "GRPUserDataContainer.h"

#include <new>

GRPUSERDATACONTAINER::~GRPUSERDATACONTAINER()
{
  Clear();
}

void GRPUSERDATACONTAINER::Clear()
{
  // The strings go before DeleteAll, while the map still has the pointers to them.
  userdata.DeleteKeyContents();
  userdata.DeleteElementContents();
  userdata.DeleteAll();
}

uint32_t GRPUSERDATACONTAINER::GetCount() const
{
  return userdata.GetSize();
}

XSTRING* GRPUSERDATACONTAINER::Get(const XCHAR* key) const
{
  if (!key)
  {
    return nullptr;
  }
  for (uint32_t index = 0; index < userdata.GetSize(); index++)
  {
    XSTRING* candidate = userdata.GetKey(index);
    if (candidate && candidate->Compare(key, false) == 0)
    {
      return userdata.GetElement(index);
    }
  }
  return nullptr;
}

void GRPUSERDATACONTAINER::Add(const XCHAR* key, const XCHAR* value)
{
  if (!key || !value)
  {
    return;
  }
  // Copying first leaves the old entry intact on failure, and lets value point into the very text
  // being replaced.
  XSTRING* valuecopy = new (std::nothrow) XSTRING();
  if (!valuecopy || !valuecopy->Set(value))
  {
    delete valuecopy;
    return;
  }
  for (uint32_t index = 0; index < userdata.GetSize(); index++)
  {
    XSTRING* candidate = userdata.GetKey(index);
    if (candidate && candidate->Compare(key, false) == 0)
    {
      delete userdata.GetElement(index);
      userdata.Set(candidate, valuecopy);
      return;
    }
  }
  XSTRING* keycopy = new (std::nothrow) XSTRING();
  if (!keycopy || !keycopy->Set(key) || !userdata.Add(keycopy, valuecopy))
  {
    // Ownership passes only when the map accepts the pair, so both copies are freed here; deleting
    // null is harmless.
    delete keycopy;
    delete valuecopy;
  }
}

void GRPUSERDATACONTAINER::CopyFrom(const GRPUSERDATACONTAINER& other)
{
  // Clearing first would destroy the entries to be copied.
  if (&other == this)
  {
    return;
  }
  Clear();
  for (uint32_t index = 0; index < other.userdata.GetSize(); index++)
  {
    const XSTRING* key = other.userdata.GetKey(index);
    const XSTRING* value = other.userdata.GetElement(index);
    if (key && value)
    {
      Add(key->Get(), value->Get());
    }
  }
}
