// One drawable element: its rendering settings, then its mesh (unless it uses another element's), its
// morph deformer and its skin. Its node, a mesh it shares and its program are link records.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFELEMENT_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPELEMENT whose mesh came from a scene file.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPOBJECT the element joins once its mesh, deformer and skin were read.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
