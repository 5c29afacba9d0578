// Base of the engine's named objects: the 64-bit identifier the scene loaders link objects by, a
// name, and the class tag the constructors store (scene writers choose a section type by it).
#pragma once

#include "XFString.h"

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
