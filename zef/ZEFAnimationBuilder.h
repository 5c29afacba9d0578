// The animation control of one object: its speed, started flag and time settings, followed by one
// ANIMATION_STACK section per stack.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFANIMATION_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is the GRPOBJECT whose control is written.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // Fills the control of the file's object.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
