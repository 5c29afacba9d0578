// One layer of a stack: its times and loop mode, followed by its ANIMATION_CURVE sections and then its
// ANIMATION_NODE sections.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFANIMATION_LAYER_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPANIMATIONLAYER.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPANIMATIONSTACK that owns the layer; the layer starts inactive (the stack
  // activates it by its default flag) and its state is not read.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
