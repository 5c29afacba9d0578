// The animation logic of an object: its name and its LOGIC_CONTROLLER sections, in the logic's order.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFLOGIC_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is an AI::LOGIC; more than 255 controllers do not fit the section's count.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPOBJECT being read, whose logic the new one replaces (the old one deleted).
  // The controllers read before a failing one stay with the new logic.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
