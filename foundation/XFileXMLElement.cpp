/*
 * Builds, searches and takes apart the nodes of an XML tree. The AddChild overloads all meet in
 * AppendChild, which stores the new node and sets its father, and the lookups by attribute name
 * all meet in one linear search. A node owns what its two lists point at; only ReleaseChild hands
 * a child over without deleting it. Lists are widened just before an Add, and a lookup that finds
 * nothing answers null, zero or false.
 */
#include "XFileXMLElement.h"

#include <new>

namespace
{
// Lists grow by at least their own size, so that a document with a million siblings or
// attributes is built in linear time rather than by steps of ten slots.
template <class T> void WidenStep(XVECTOR<T>& list)
{
  // Has to run before Add, while the list is still full: a full list of 20 gets a step of 20, so
  // the next growth makes room for 40. Lists under 10 entries keep the step they have.
  if (list.GetSize() >= 10 && list.GetSize() == list.GetCapacity())
  {
    list.SetStep(list.GetSize());
  }
}
} // namespace

XFILEXMLELEMENT::XFILEXMLELEMENT()
{
  // Clean comes first in the constructors because type and father have no initial value of their
  // own.
  Clean();
}

XFILEXMLELEMENT::XFILEXMLELEMENT(const XSTRING& name, XFILEXMLELEMENTTYPE type)
{
  Clean();
  SetName(name);
  SetType(type);
}

XFILEXMLELEMENT::XFILEXMLELEMENT(const XCHAR* name, XFILEXMLELEMENTTYPE type)
{
  Clean();
  SetName(name);
  SetType(type);
}

XFILEXMLELEMENT::XFILEXMLELEMENT(const XSTRING& name, const XSTRING& value, XFILEXMLELEMENTTYPE type)
{
  Clean();
  SetName(name);
  SetValue(value);
  SetType(type);
}

XFILEXMLELEMENT::XFILEXMLELEMENT(const XCHAR* name, const XCHAR* value, XFILEXMLELEMENTTYPE type)
{
  Clean();
  SetName(name);
  SetValue(value);
  SetType(type);
}

XFILEXMLELEMENT::~XFILEXMLELEMENT()
{
  // Clean does not delete what the lists point at, so both lists are emptied before it runs.
  DeleteAllAttributes();
  DeleteAllChildren();
  Clean();
}

bool XFILEXMLELEMENT::SetName(const XSTRING& text)
{
  return name.Set(text);
}

bool XFILEXMLELEMENT::SetName(const XCHAR* text)
{
  // A null text empties it.
  return name.Set(text) || !text;
}

bool XFILEXMLELEMENT::SetValue(const XSTRING& text)
{
  return value.Set(text);
}

bool XFILEXMLELEMENT::SetValue(const XCHAR* text)
{
  // A null text empties it.
  return value.Set(text) || !text;
}

bool XFILEXMLELEMENT::SetType(XFILEXMLELEMENTTYPE newType)
{
  type = newType;
  return true;
}

// Sets only the back pointer: the element's list of children is not touched, and ownership stays
// where it was.
bool XFILEXMLELEMENT::SetFather(XFILEXMLELEMENT* element)
{
  father = element;
  return true;
}

XFILEXMLATTRIBUTE* XFILEXMLELEMENT::AddAttribute(const XSTRING& attributeName, const XSTRING& attributeValue)
{
  return AddAttribute(attributeName.Get(), attributeValue.Get());
}

XFILEXMLATTRIBUTE* XFILEXMLELEMENT::AddAttribute(const XCHAR* attributeName, const XCHAR* attributeValue)
{
  XFILEXMLATTRIBUTE* attribute = new (std::nothrow) XFILEXMLATTRIBUTE();
  if (!attribute)
  {
    return nullptr;
  }
  WidenStep(attributes);
  // Add comes last, so after any failure the attribute is not in the list and can be deleted
  // without leaving a dangling entry.
  if (!attribute->SetName(attributeName) || !attribute->SetValue(attributeValue) || !attributes.Add(attribute))
  {
    delete attribute;
    return nullptr;
  }
  return attribute;
}

XFILEXMLATTRIBUTE* XFILEXMLELEMENT::GetAttribute(int index) const
{
  // Without this test the cast would turn -1 into 4294967295.
  if (index < 0)
  {
    return nullptr;
  }
  return attributes.Get(static_cast<uint32_t>(index));
}

const XCHAR* XFILEXMLELEMENT::GetAttributeValue(const XSTRING& attributeName) const
{
  return GetAttributeValue(attributeName.Get());
}

const XCHAR* XFILEXMLELEMENT::GetAttributeValue(const XCHAR* attributeName) const
{
  if (!attributeName)
  {
    return nullptr;
  }
  // AddAttribute allows repeated names; the search runs from the front, so the earliest one hides
  // the later ones.
  for (uint32_t index = 0; index < attributes.GetSize(); index++)
  {
    XFILEXMLATTRIBUTE* attribute = attributes.FastGet(index);
    if (attribute && !attribute->GetName()->Compare(attributeName))
    {
      return attribute->GetValue()->Get();
    }
  }
  return nullptr;
}

bool XFILEXMLELEMENT::GetAttributeValue(const XSTRING& attributeName, XSTRING& out) const
{
  return GetAttributeValue(attributeName.Get(), out);
}

bool XFILEXMLELEMENT::GetAttributeValue(const XCHAR* attributeName, XSTRING& out) const
{
  const XCHAR* found = GetAttributeValue(attributeName);
  if (!found)
  {
    return false;
  }
  // Written only after a match, so a default placed in out beforehand survives a missing
  // attribute.
  out.Set(found);
  return true;
}

int32_t XFILEXMLELEMENT::GetAttributeInt(const XCHAR* attributeName) const
{
  const XCHAR* found = GetAttributeValue(attributeName);
  // An absent attribute and one holding 0 give the same answer; GetAttributeValue tells them
  // apart.
  return found ? XSTRING(found).ConvertToInt() : 0;
}

bool XFILEXMLELEMENT::GetAttributeBool(const XCHAR* attributeName) const
{
  const XCHAR* found = GetAttributeValue(attributeName);
  return found ? XSTRING(found).ConvertToBoolean() : false;
}

double XFILEXMLELEMENT::GetAttributeFloat(const XCHAR* attributeName) const
{
  const XCHAR* found = GetAttributeValue(attributeName);
  return found ? XSTRING(found).ConvertToDouble() : 0.0;
}

bool XFILEXMLELEMENT::DeleteAttribute(int index)
{
  XFILEXMLATTRIBUTE* attribute = GetAttribute(index);
  if (!attribute)
  {
    return false;
  }
  attributes.DeleteIndex(static_cast<uint32_t>(index));
  delete attribute;
  return true;
}

bool XFILEXMLELEMENT::DeleteAllAttributes()
{
  if (attributes.IsEmpty())
  {
    return false;
  }
  // The objects are deleted while the list still holds their pointers; dropping the slots first
  // would leak them.
  attributes.DeleteContents();
  attributes.DeleteAll();
  return true;
}

XFILEXMLELEMENT* XFILEXMLELEMENT::AddChild()
{
  // When the allocation fails, AppendChild receives null and passes it on.
  return AppendChild(new (std::nothrow) XFILEXMLELEMENT());
}

XFILEXMLELEMENT* XFILEXMLELEMENT::AddChild(const XSTRING& childName)
{
  return AddChild(childName.Get());
}

XFILEXMLELEMENT* XFILEXMLELEMENT::AddChild(const XCHAR* childName)
{
  return AppendChild(new (std::nothrow) XFILEXMLELEMENT(childName, XFILEXMLELEMENTTYPE_NORMAL));
}

XFILEXMLELEMENT* XFILEXMLELEMENT::AddChild(const XSTRING& childName, const XSTRING& childValue)
{
  return AddChild(childName.Get(), childValue.Get());
}

XFILEXMLELEMENT* XFILEXMLELEMENT::AddChild(const XCHAR* childName, const XCHAR* childValue)
{
  return AppendChild(new (std::nothrow) XFILEXMLELEMENT(childName, childValue, XFILEXMLELEMENTTYPE_NORMAL));
}

XFILEXMLELEMENT* XFILEXMLELEMENT::GetChild(int index) const
{
  if (index < 0)
  {
    return nullptr;
  }
  return children.Get(static_cast<uint32_t>(index));
}

bool XFILEXMLELEMENT::DeleteChild(int index)
{
  XFILEXMLELEMENT* child = GetChild(index);
  if (!child)
  {
    return false;
  }
  // The slot goes first, so the list never holds a pointer to a deleted child.
  children.DeleteIndex(static_cast<uint32_t>(index));
  delete child;
  return true;
}

bool XFILEXMLELEMENT::DeleteAllChildren()
{
  if (children.IsEmpty())
  {
    return false;
  }
  // The subtree is taken apart with a list of pending nodes instead of one destructor call per
  // level, so that the depth of a tree never depends on the size of the stack.
  XVECTOR<XFILEXMLELEMENT*> pending;
  for (uint32_t index = 0; index < children.GetSize(); index++)
  {
    WidenStep(pending);
    if (!pending.Add(children.FastGet(index)))
    {
      // With no room in pending the node is deleted at once, and its destructor deals with its
      // subtree. The stale slot is dropped by DeleteAll below.
      delete children.FastGet(index);
    }
  }
  children.DeleteAll();
  while (!pending.IsEmpty())
  {
    // Works from the end of the list. With children one and two, where two has a child three: two
    // is taken and three added, two is deleted, then three, then one.
    XFILEXMLELEMENT* element = pending.GetLast();
    pending.DeleteLast();
    for (uint32_t index = 0; index < element->children.GetSize(); index++)
    {
      WidenStep(pending);
      if (!pending.Add(element->children.FastGet(index)))
      {
        delete element->children.FastGet(index);
      }
    }
    // These children now belong to pending. Left in the list, they would be deleted by the
    // element's destructor as well.
    element->children.DeleteAll();
    delete element;
  }
  return true;
}

bool XFILEXMLELEMENT::ReleaseChild(XFILEXMLELEMENT* child)
{
  const int32_t index = child ? children.Find(child) : -1;
  if (index < 0)
  {
    return false;
  }
  children.DeleteIndex(static_cast<uint32_t>(index));
  // The child keeps its own subtree, and the caller now has to delete it or give it a new owner.
  child->father = nullptr;
  return true;
}

void XFILEXMLELEMENT::Clean()
{
  type = XFILEXMLELEMENTTYPE_UNKNOWN;
  father = nullptr;
  name.FreeBuffer();
  value.FreeBuffer();
}

XFILEXMLELEMENT* XFILEXMLELEMENT::AppendChild(XFILEXMLELEMENT* child)
{
  if (!child)
  {
    return nullptr;
  }
  WidenStep(children);
  // The child is owned from the moment of the call, so a failed Add must delete it here; the
  // callers keep no other pointer to it.
  if (!children.Add(child))
  {
    delete child;
    return nullptr;
  }
  child->father = this;
  return child;
}
