// One loaded object: its name and the counts of its children, which follow it in this order: a
// locator per node (the root node first), an element per element whose mesh came from a scene file,
// a camera per camera, a light per light, and its animation logic.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFOBJECT_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPOBJECT.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // Fills the file's object (made when none was handed over): every OBJECT section of a file goes into
  // the one object. The first locator becomes the root of an object that has none; an object without
  // locators gets a new root node.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
