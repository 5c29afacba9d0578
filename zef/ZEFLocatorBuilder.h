// One scene-graph node of an object, its members in the node's own order, followed by a DATA section
// with its user properties. Its parent, material and user properties are link records.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFLOCATOR_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPNODE (a camera or light in the node list too).
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPOBJECT the node joins; a node that a cluster names as its bone is made a skin
  // limb.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
