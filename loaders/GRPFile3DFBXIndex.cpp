/*
 * Mirrors an object's four part lists in hash tables, so finding a part by name or asking whether
 * it is listed needs no walk of those lists. Build empties the tables and fills them from the
 * object in list order. After that a part is offered to the object first and entered here once the
 * object has taken it, so a refused part is not found. Names are copied as keys on entry, so a
 * part needs its final name by then. Without an object, creating and adding fail.
 */
#include "GRPFile3DFBXIndex.h"

#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPLight.h"
#include "GRPNode.h"
#include "GRPObject.h"

namespace
{
// The whole name, as the object's finders compare it.
std::u16string_view Key(GRPNAMED* part)
{
  // Unnamed parts share the empty key, so an empty text finds the last of them.
  const XFSTRING* name = part->GetName();
  return name->GetSize() ? std::u16string_view(name->Get(), static_cast<size_t>(name->GetSize()))
                         : std::u16string_view();
}

template <class T> void IndexList(XVECTOR<T*>* list, auto& parts)
{
  for (uint32_t index = 0; index < list->GetSize(); index++)
    parts.Add(list->FastGet(index));
}
} // namespace

template <class T> void GRPFILE3DFBXINDEX::PARTS<T>::Add(T* part)
{
  if (!part)
    return;
  // Kept apart from the names: when two parts are both called "Box", the lookup gives the second,
  // but Holds still answers true for the first.
  listed.insert(part);
  const std::u16string_view key = Key(part);
  const auto found = last.find(key);
  if (found == last.end())
    last.emplace(std::u16string(key), part);
  else
    found->second = part;
}

template <class T> T* GRPFILE3DFBXINDEX::PARTS<T>::Find(const XCHAR* name) const
{
  // A view measures its text up to the terminator, so it cannot be built from null.
  if (!name)
    return nullptr;
  const auto found = last.find(std::u16string_view(name));
  return found == last.end() ? nullptr : found->second;
}

template <class T> void GRPFILE3DFBXINDEX::PARTS<T>::Clear()
{
  last.clear();
  listed.clear();
}

void GRPFILE3DFBXINDEX::Build(GRPOBJECT* target)
{
  Clear();
  object = target;
  if (!object)
    return;
  IndexList(object->GetNodes(), nodes);
  IndexList(object->GetCameras(), cameras);
  IndexList(object->GetLights(), lights);
  IndexList(object->GetElements(), elements);
}

void GRPFILE3DFBXINDEX::Clear()
{
  object = nullptr;
  nodes.Clear();
  cameras.Clear();
  lights.Clear();
  elements.Clear();
}

GRPNODE* GRPFILE3DFBXINDEX::FindNode(const XCHAR* name) const
{
  return nodes.Find(name);
}

GRPCAMERA* GRPFILE3DFBXINDEX::FindCamera(const XCHAR* name) const
{
  return cameras.Find(name);
}

GRPLIGHT* GRPFILE3DFBXINDEX::FindLight(const XCHAR* name) const
{
  return lights.Find(name);
}

GRPELEMENT* GRPFILE3DFBXINDEX::FindElement(const XCHAR* name) const
{
  return elements.Find(name);
}

bool GRPFILE3DFBXINDEX::HoldsElement(GRPELEMENT* element) const
{
  return elements.Holds(element);
}

GRPNODE* GRPFILE3DFBXINDEX::CreateNode(const XCHAR* name)
{
  GRPNODE* created = object ? object->CreateNode() : nullptr;
  if (!created)
    return nullptr;
  if (name)
    created->SetName(name);
  nodes.Add(created);
  return created;
}

bool GRPFILE3DFBXINDEX::AddNode(GRPNODE* node)
{
  if (!object || !object->AddNode(node))
    return false;
  nodes.Add(node);
  return true;
}

void GRPFILE3DFBXINDEX::AddNodeOnce(GRPNODE* node)
{
  // A refused node stays out of the index, so a later call offers it to the object again.
  if (node && !nodes.Holds(node))
    AddNode(node);
}

void GRPFILE3DFBXINDEX::AddLightOnce(GRPLIGHT* light)
{
  if (object && light && !lights.Holds(light) && object->AddLight(light))
    lights.Add(light);
}

void GRPFILE3DFBXINDEX::AddCameraOnce(GRPCAMERA* camera)
{
  if (object && camera && !cameras.Holds(camera) && object->AddCamera(camera))
    cameras.Add(camera);
}

bool GRPFILE3DFBXINDEX::AddElement(GRPELEMENT* element)
{
  if (!object || !object->AddElement(element))
    return false;
  elements.Add(element);
  return true;
}
