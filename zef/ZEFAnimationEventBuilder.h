// One milestone of a stack: its type, inactive flag, passes, frame range and parameter.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFANIMATION_EVENT_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPANIMATIONSTACKMILESTONE.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPANIMATIONSTACK that owns the milestone; the milestone keeps the active state
  // it was written with (a notify milestone is always active).
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
