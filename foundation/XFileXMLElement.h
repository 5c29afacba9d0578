// One node of an XML document tree: an element with its attributes, text and children, or a
// comment, CDATA section or declaration. Owns its attributes and its whole subtree.
#pragma once

#include "XFileXMLAttribute.h"
#include "XString.h"
#include "XVector.h"

enum XFILEXMLELEMENTTYPE : int32_t
{
  XFILEXMLELEMENTTYPE_UNKNOWN = 0,
  XFILEXMLELEMENTTYPE_HEADER = 1,
  XFILEXMLELEMENTTYPE_COMMENT = 2,
  XFILEXMLELEMENTTYPE_CDATA = 3,
  XFILEXMLELEMENTTYPE_NORMAL = 4
};

class XFILEXMLELEMENT
{
public:
  XFILEXMLELEMENT();
  XFILEXMLELEMENT(const XSTRING& name, XFILEXMLELEMENTTYPE type);
  XFILEXMLELEMENT(const XCHAR* name, XFILEXMLELEMENTTYPE type);
  XFILEXMLELEMENT(const XSTRING& name, const XSTRING& value, XFILEXMLELEMENTTYPE type);
  XFILEXMLELEMENT(const XCHAR* name, const XCHAR* value, XFILEXMLELEMENTTYPE type);
  // Deletes every attribute and the whole subtree.
  virtual ~XFILEXMLELEMENT();

  XFILEXMLELEMENT(const XFILEXMLELEMENT&) = delete;
  XFILEXMLELEMENT& operator=(const XFILEXMLELEMENT&) = delete;

  XSTRING* GetName() { return &name; }
  // The setters answer false only when the text cannot be copied.
  bool SetName(const XSTRING& text);
  bool SetName(const XCHAR* text);

  // The element's text; for a comment or CDATA node, its content.
  XSTRING* GetValue() { return &value; }
  bool SetValue(const XSTRING& text);
  bool SetValue(const XCHAR* text);

  XFILEXMLELEMENTTYPE GetType() const { return type; }
  bool SetType(XFILEXMLELEMENTTYPE newType);

  // The parent; null for the root.
  XFILEXMLELEMENT* GetFather() const { return father; }
  bool SetFather(XFILEXMLELEMENT* element);

  // Appends a new attribute, also when one of that name exists; null when it cannot be made.
  XFILEXMLATTRIBUTE* AddAttribute(const XSTRING& attributeName, const XSTRING& attributeValue);
  XFILEXMLATTRIBUTE* AddAttribute(const XCHAR* attributeName, const XCHAR* attributeValue);
  int GetAttributeCount() const { return static_cast<int>(attributes.GetSize()); }
  // Null out of range.
  XFILEXMLATTRIBUTE* GetAttribute(int index) const;
  // The value of the first attribute with exactly that name (case counts); null when none.
  const XCHAR* GetAttributeValue(const XSTRING& attributeName) const;
  const XCHAR* GetAttributeValue(const XCHAR* attributeName) const;
  // Copies that value; false when there is no such attribute.
  bool GetAttributeValue(const XSTRING& attributeName, XSTRING& out) const;
  bool GetAttributeValue(const XCHAR* attributeName, XSTRING& out) const;
  // The value read as a number or yes/no; 0 or false when the attribute is absent.
  int32_t GetAttributeInt(const XCHAR* attributeName) const;
  bool GetAttributeBool(const XCHAR* attributeName) const;
  double GetAttributeFloat(const XCHAR* attributeName) const;
  // Removes and deletes the attribute; false when there is none at the index.
  bool DeleteAttribute(int index);
  // False when there were none.
  bool DeleteAllAttributes();

  // A new empty child (type unknown); null when it cannot be made.
  XFILEXMLELEMENT* AddChild();
  // A new element child; null when it cannot be made.
  XFILEXMLELEMENT* AddChild(const XSTRING& childName);
  XFILEXMLELEMENT* AddChild(const XCHAR* childName);
  XFILEXMLELEMENT* AddChild(const XSTRING& childName, const XSTRING& childValue);
  XFILEXMLELEMENT* AddChild(const XCHAR* childName, const XCHAR* childValue);
  int GetChildCount() const { return static_cast<int>(children.GetSize()); }
  // Null out of range.
  XFILEXMLELEMENT* GetChild(int index) const;
  // Removes and deletes the child with its subtree; false when there is none at the index.
  bool DeleteChild(int index);
  // False when there were none.
  bool DeleteAllChildren();

private:
  // The document detaches an element that becomes its new root.
  friend class XFILEXML;

  void Clean();
  // Takes the child out of the list without deleting it; its father becomes null. False when
  // it is not a child of this element.
  bool ReleaseChild(XFILEXMLELEMENT* child);
  // Appends an owned child; deletes it and answers null when the list cannot grow.
  XFILEXMLELEMENT* AppendChild(XFILEXMLELEMENT* child);

  XFILEXMLELEMENTTYPE type;
  XFILEXMLELEMENT* father;
  XSTRING name;
  XVECTOR<XFILEXMLATTRIBUTE*> attributes;
  XSTRING value;
  XVECTOR<XFILEXMLELEMENT*> children;
};
