// One named section of an INI file: its keys in the order they were added, and an enumeration
// cursor over them. Key names are compared ignoring the case of ASCII letters.
#pragma once

#include "XFileINIKey.h"
#include "XString.h"
#include "XVector.h"

class XFILEINISECTION
{
public:
  XFILEINISECTION();
  virtual ~XFILEINISECTION();
  XFILEINISECTION(const XFILEINISECTION&) = delete;
  XFILEINISECTION& operator=(const XFILEINISECTION&) = delete;

  const XSTRING& GetName() const { return name; }
  bool SetName(const XSTRING& newName) { return name.Set(newName); }

  // The first key of that name; null when none.
  XFILEINIKEY* FindKey(const XSTRING& key) const;
  // Copies the value of the key; false (value untouched) when it is missing.
  bool GetValue(const XSTRING& key, XSTRING& value) const;
  // Sets the value of the key, whose name then takes the given spelling, or appends a new key;
  // false only when a new key cannot be made.
  bool SetValue(const XSTRING& key, const XSTRING& value);
  bool DeleteKey(const XSTRING& key);
  int32_t GetKeyCount() const { return static_cast<int32_t>(keys.GetSize()); }

  // Copies the key at the enumeration cursor and moves the cursor on; false at the end.
  bool GetNextKey(XSTRING& key, XSTRING& value);
  bool ResetEnumeration();

  // Empties the name, resets the enumeration and deletes every key.
  void Clean();

private:
  // The INI reader's parse keeps its own index of the names, so it appends without a search.
  friend class XFILEINI;
  // Appends a key the caller knows to be missing; null when it cannot be made.
  XFILEINIKEY* AppendKey(const XSTRING& key, const XSTRING& value);

  XSTRING name;
  XVECTOR<XFILEINIKEY*> keys;
  int32_t enumerationIndex;
};
