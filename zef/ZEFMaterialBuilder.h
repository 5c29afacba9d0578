// One material of the material library: its surface values. Its texture layers are link records
// (the texture unit as the link kind).
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFMATERIAL_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPMATERIAL whose name has at most 77 characters (the size field is one byte).
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The new material joins the material library. Its shading-model name is not stored: it reads back
  // with the default.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
