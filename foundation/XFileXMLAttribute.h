// One attribute of an XML element or of the document's declaration: a name and its text value.
#pragma once

#include "XString.h"

class XFILEXMLATTRIBUTE
{
public:
  XFILEXMLATTRIBUTE();
  explicit XFILEXMLATTRIBUTE(const XSTRING& name);
  explicit XFILEXMLATTRIBUTE(const XCHAR* name);
  XFILEXMLATTRIBUTE(const XSTRING& name, const XSTRING& value);
  XFILEXMLATTRIBUTE(const XCHAR* name, const XCHAR* value);
  virtual ~XFILEXMLATTRIBUTE();

  XFILEXMLATTRIBUTE(const XFILEXMLATTRIBUTE&) = delete;
  XFILEXMLATTRIBUTE& operator=(const XFILEXMLATTRIBUTE&) = delete;

  XSTRING* GetName() { return &name; }
  // The setters answer false only when the text cannot be copied.
  bool SetName(const XSTRING& text);
  bool SetName(const XCHAR* text);

  XSTRING* GetValue() { return &value; }
  bool SetValue(const XSTRING& text);
  bool SetValue(const XCHAR* text);

private:
  void Clean();

  XSTRING name;
  XSTRING value;
};
