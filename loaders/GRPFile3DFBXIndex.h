// The target object's parts as the FBX build looks them up: its nodes, cameras, lights and elements by
// name, answering as the object's own finders do (the last listed part of the name), and whether a
// part is listed already. The object's finders walk their whole list, so a lookup for each model made
// the build of a scene grow with the square of its models; here a lookup and a listing cost the same
// whatever the object holds.
//
// The index is true only while every change to the object's lists goes through it: it is built from
// the object when the build starts, and the reader lists what it makes through it, each part named
// before it is listed. Nothing else changes the object while it is built (it is in no scene then), and
// the build neither deletes nor renames what the object lists.
#pragma once

#include "XString.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class GRPCAMERA;
class GRPELEMENT;
class GRPLIGHT;
class GRPNAMED;
class GRPNODE;
class GRPOBJECT;

class GRPFILE3DFBXINDEX
{
public:
  // Indexes what the object lists now, in list order; null only forgets.
  void Build(GRPOBJECT* target);
  void Clear();

  // The last listed part whose name is the text; null when none (or for a null text).
  GRPNODE* FindNode(const XCHAR* name) const;
  GRPCAMERA* FindCamera(const XCHAR* name) const;
  GRPLIGHT* FindLight(const XCHAR* name) const;
  GRPELEMENT* FindElement(const XCHAR* name) const;
  bool HoldsElement(GRPELEMENT* element) const;

  // A new node of the object's own, given the name (null keeps a new node's default) before it is
  // indexed; null when the object cannot list it.
  GRPNODE* CreateNode(const XCHAR* name);
  // Lists the node in the object; false when the list refuses it.
  bool AddNode(GRPNODE* node);
  // Lists each in the object unless it is listed there already.
  void AddNodeOnce(GRPNODE* node);
  void AddLightOnce(GRPLIGHT* light);
  void AddCameraOnce(GRPCAMERA* camera);
  // Lists the element in the object (which observes it); false when the list refuses it.
  bool AddElement(GRPELEMENT* element);

private:
  struct NAMEHASH
  {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
  };

  // One list of the object: the last part of each name, and every part listed.
  template <class T> class PARTS
  {
  public:
    // A later part of a name stands in front of the earlier ones, as in the list.
    void Add(T* part);
    T* Find(const XCHAR* name) const;
    bool Holds(T* part) const { return listed.count(part) != 0; }
    void Clear();

  private:
    std::unordered_map<std::u16string, T*, NAMEHASH, std::equal_to<>> last;
    std::unordered_set<T*> listed;
  };

  GRPOBJECT* object = nullptr;
  PARTS<GRPNODE> nodes;
  PARTS<GRPCAMERA> cameras;
  PARTS<GRPLIGHT> lights;
  PARTS<GRPELEMENT> elements;
};
