// The whole file: header, dictionary and link records, then the shader programs, the objects, the
// materials and textures of the libraries, and one animation section per object. It has no bytes of
// its own.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFROOT_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is not used: the file gives the scene. Null when two of the scene's stacks share an id,
  // since a reader fills one object, which keeps one stack per id, with the objects of a file.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // Reads the sections in file order, moving the file's progress on by 16 after each group; stops at
  // the first section that fails.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
