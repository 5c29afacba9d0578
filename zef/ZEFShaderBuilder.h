// A shader program of the library, by name: the link phase gives an element the library's program of
// that name.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFSHADER_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPSHADERPROGRAM.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // Keeps the name with its id for the link phase.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
