/*
 * Passes construction on to XSTRING; assigning raw text goes through Set and answers this string,
 * so assignments can be chained.
 */
#include "XFString.h"

XFSTRING::XFSTRING() = default;

XFSTRING::XFSTRING(const XSTRING& other) : XSTRING(other) {}

XFSTRING::XFSTRING(int size) : XSTRING(size) {}

XFSTRING::XFSTRING(const char* text) : XSTRING(text) {}

XFSTRING::XFSTRING(const XCHAR* text) : XSTRING(text) {}

XFSTRING::~XFSTRING() = default;

XFSTRING& XFSTRING::operator=(const XCHAR* text)
{
  Set(text);
  return *this;
}
