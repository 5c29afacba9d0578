// Base of the engine's named objects: the 64-bit identifier the scene loaders link objects by, a
// name, and the class tag the constructors store (scene writers choose a section type by it).
#pragma once

#include "XFString.h"

// Class tags the constructors store; a scene writer picks a section type by them, and the animation
// control treats element and node targets apart.
enum GRPNAMEDCLASSTAG : int32_t
{
  GRPNAMEDCLASSTAG_NONE = 0,
  GRPNAMEDCLASSTAG_ANIMATIONCURVE = 2,
  GRPNAMEDCLASSTAG_ANIMATIONNODE = 4,
  GRPNAMEDCLASSTAG_ANIMATIONSTACK = 5,
  GRPNAMEDCLASSTAG_SUBDEFORMER = 7, // morph targets
  GRPNAMEDCLASSTAG_ELEMENT = 8,
  GRPNAMEDCLASSTAG_INTERFACEANIMABLE = 9,
  GRPNAMEDCLASSTAG_SKINCLUSTER = 11,
  GRPNAMEDCLASSTAG_SKINPOSE = 12,
  GRPNAMEDCLASSTAG_SKIN = 13,
  GRPNAMEDCLASSTAG_MATERIAL = 16,
  GRPNAMEDCLASSTAG_NODE = 18,
  GRPNAMEDCLASSTAG_TEXTCONTAINER = 19,
  GRPNAMEDCLASSTAG_CAMERA = 21,
  GRPNAMEDCLASSTAG_LIGHT = 22,
};

// Calls out to nothing: an override stores or answers the name or GUID it holds.
class GRPNAMED
{
public:
  GRPNAMED();
  // As the default constructor, then the name from the text.
  explicit GRPNAMED(const XCHAR* name);
  virtual ~GRPNAMED();
  GRPNAMED(const GRPNAMED&) = delete;
  GRPNAMED& operator=(const GRPNAMED&) = delete;

  // 0 means none; nothing checks that identifiers are unique.
  virtual uint64_t GetGUID();
  virtual void SetGUID(uint64_t value);
  // The name string itself: callers read it and may change it in place.
  virtual XFSTRING* GetName();
  // XSTRING set rules: null empties the name and answers false, an empty text empties it and answers
  // true, a failed allocation answers false.
  virtual bool SetName(const XCHAR* text);

  int32_t GetClassTag() const { return classtag; }

  // GUID and class tag to 0; the name stays.
  void Clean();

protected:
  void SetClassTag(int32_t value) { classtag = value; }

private:
  alignas(8) uint64_t guid;
  XFSTRING name;
  int32_t classtag;
};
