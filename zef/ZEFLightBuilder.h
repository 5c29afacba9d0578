// One light of an object: its type, intensity, attenuations, colours, cone and shadow values. Its
// transform is that of the node with its name.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFLIGHT_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPLIGHT.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPOBJECT the light joins.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
