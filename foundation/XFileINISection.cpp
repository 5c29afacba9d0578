/*
 * Stores keys as separately allocated objects in insertion order and finds them by a linear
 * search. FindKey does the matching for GetValue, SetValue and DeleteKey, so these agree on which
 * key a name means. SetValue turns to AppendKey when the search fails. GetNextKey walks the same
 * list by position, with a cursor that ResetEnumeration and Clean put back to zero.
 */
#include "XFileINISection.h"

#include <new> // Required for: std::nothrow

XFILEINISECTION::XFILEINISECTION()
{
  Clean();
}

XFILEINISECTION::~XFILEINISECTION()
{
  Clean();
}

void XFILEINISECTION::Clean()
{
  name.Empty();
  enumerationIndex = 0;
  // The objects are freed while the list still holds their pointers; DeleteAll then drops the
  // pointers.
  keys.DeleteContents();
  keys.DeleteAll();
}

XFILEINIKEY* XFILEINISECTION::FindKey(const XSTRING& key) const
{
  for (uint32_t index = 0; index < keys.GetSize(); index++)
  {
    XFILEINIKEY* candidate = keys.Get(index);
    // Compare gives zero for equal names.
    if (candidate && !candidate->GetKey().Compare(key, true))
    {
      return candidate;
    }
  }
  return nullptr;
}

bool XFILEINISECTION::GetValue(const XSTRING& key, XSTRING& value) const
{
  const XFILEINIKEY* found = FindKey(key);
  if (!found)
  {
    return false;
  }
  value.Set(found->GetValue());
  return true;
}

bool XFILEINISECTION::SetValue(const XSTRING& key, const XSTRING& value)
{
  XFILEINIKEY* found = FindKey(key);
  if (found)
  {
    found->SetKey(key);
    found->SetValue(value);
    return true;
  }
  return AppendKey(key, value) != nullptr;
}

bool XFILEINISECTION::DeleteKey(const XSTRING& key)
{
  XFILEINIKEY* found = FindKey(key);
  if (!found)
  {
    return false;
  }
  // Unlinked before it is freed, so the list keeps no dead pointer.
  keys.Delete(found);
  delete found;
  return true;
}

bool XFILEINISECTION::GetNextKey(XSTRING& key, XSTRING& value)
{
  const XFILEINIKEY* current = keys.Get(static_cast<uint32_t>(enumerationIndex));
  if (!current)
  {
    return false;
  }
  key.Set(current->GetKey());
  value.Set(current->GetValue());
  enumerationIndex++;
  return true;
}

bool XFILEINISECTION::ResetEnumeration()
{
  enumerationIndex = 0;
  return true;
}

XFILEINIKEY* XFILEINISECTION::AppendKey(const XSTRING& key, const XSTRING& value)
{
  XFILEINIKEY* added = new (std::nothrow) XFILEINIKEY();
  if (!added)
  {
    return nullptr;
  }
  // Growing by half the count keeps a section of many keys from copying the list every ten.
  keys.SetStep(keys.GetSize() / 2 + 10);
  // Until Add succeeds the new key belongs to this method, which frees it on failure.
  if (!added->SetKey(key) || !added->SetValue(value) || !keys.Add(added))
  {
    delete added;
    return nullptr;
  }
  return added;
}
