// The string type of object names and of the keys of the material and texture maps: an XSTRING
// with nothing of its own.
#pragma once

#include "XString.h"

class XFSTRING : public XSTRING
{
public:
  XFSTRING();
  XFSTRING(const XSTRING& other);
  // Storage for size characters, all 0.
  explicit XFSTRING(int size);
  XFSTRING(const char* text);
  XFSTRING(const XCHAR* text);
  XFSTRING(const XFSTRING& other) = default;
  ~XFSTRING() override;

  XFSTRING& operator=(const XCHAR* text);
  XFSTRING& operator=(const XFSTRING& other) = default;
};
