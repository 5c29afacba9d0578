// One key of an INI file section: its name and its value.
#pragma once

#include "XString.h"

class XFILEINIKEY
{
public:
  XFILEINIKEY() = default;
  virtual ~XFILEINIKEY() = default;

  XSTRING& GetKey() { return key; }
  const XSTRING& GetKey() const { return key; }
  bool SetKey(const XSTRING& newKey) { return key.Set(newKey); }
  XSTRING& GetValue() { return value; }
  const XSTRING& GetValue() const { return value; }
  bool SetValue(const XSTRING& newValue) { return value.Set(newValue); }

private:
  XSTRING key;
  XSTRING value;
};
