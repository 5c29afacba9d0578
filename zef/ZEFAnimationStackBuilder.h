// One animation take: its id in the control, times, speed, loop mode and default active flag, followed
// by its ANIMATION_LAYER sections and then its ANIMATION_EVENT (milestone) sections.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFANIMATION_STACK_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPANIMATIONSTACK. Milestones of derived kinds (sound listeners) are not written.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The stack joins the control of the file's object under its id; an id the control holds already
  // fails the section.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
