// One overlay of a logic controller: the stack it plays, its status, the stacks during which it may
// act, its accepted and rejected ids and the statuses it gives the overlays it links.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFLOGIC_OVERLAY_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is an AI::OVERLAY; its status goes as its low byte.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the AI::CONTROLLER, which takes the overlay under its stack id; the file's id
  // becomes its identifier. A stack id the controller holds already fails the section.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
