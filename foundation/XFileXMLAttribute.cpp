/*
 * Holds a name and a value in two strings of its own, which the constructors fill through the same
 * setters that callers use.
 */
#include "XFileXMLAttribute.h"

XFILEXMLATTRIBUTE::XFILEXMLATTRIBUTE()
{
  Clean();
}

XFILEXMLATTRIBUTE::XFILEXMLATTRIBUTE(const XSTRING& name)
{
  Clean();
  SetName(name);
}

XFILEXMLATTRIBUTE::XFILEXMLATTRIBUTE(const XCHAR* name)
{
  Clean();
  SetName(name);
}

XFILEXMLATTRIBUTE::XFILEXMLATTRIBUTE(const XSTRING& name, const XSTRING& value)
{
  Clean();
  SetName(name);
  SetValue(value);
}

XFILEXMLATTRIBUTE::XFILEXMLATTRIBUTE(const XCHAR* name, const XCHAR* value)
{
  Clean();
  SetName(name);
  SetValue(value);
}

XFILEXMLATTRIBUTE::~XFILEXMLATTRIBUTE()
{
  Clean();
}

bool XFILEXMLATTRIBUTE::SetName(const XSTRING& text)
{
  return name.Set(text);
}

// Set gets the text even when it is null; the second test then turns the answer into true, so null
// counts as success.
bool XFILEXMLATTRIBUTE::SetName(const XCHAR* text)
{
  // A null text empties it.
  return name.Set(text) || !text;
}

bool XFILEXMLATTRIBUTE::SetValue(const XSTRING& text)
{
  return value.Set(text);
}

bool XFILEXMLATTRIBUTE::SetValue(const XCHAR* text)
{
  // A null text empties it.
  return value.Set(text) || !text;
}

// Shared by the constructors, before their setters run, and the destructor.
void XFILEXMLATTRIBUTE::Clean()
{
  name.FreeBuffer();
  value.FreeBuffer();
}
