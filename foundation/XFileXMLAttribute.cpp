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
  name.Set(text);
  return true;
}

bool XFILEXMLATTRIBUTE::SetName(const XCHAR* text)
{
  name.Set(text);
  return true;
}

bool XFILEXMLATTRIBUTE::SetValue(const XSTRING& text)
{
  value.Set(text);
  return true;
}

bool XFILEXMLATTRIBUTE::SetValue(const XCHAR* text)
{
  value.Set(text);
  return true;
}

void XFILEXMLATTRIBUTE::Clean()
{
  name.FreeBuffer();
  value.FreeBuffer();
}
