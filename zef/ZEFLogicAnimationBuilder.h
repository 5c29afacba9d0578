// One step of a logic state's track: the stack it plays, its loops, milestone, start and end flags and
// acceptance. The stacks that play along with it travel as link records, by stack id.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFLOGIC_ANIMATION_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is an AI::ANIMATION. The field after the milestone index holds its done flag. Each
  // attached step gives a link record from this step's stack id to its own; their loops, milestones
  // and flags are not written.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the AI::STATE, whose track takes the step; the step is listed by its stack id for
  // the link phase.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
