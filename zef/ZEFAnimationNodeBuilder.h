// Which curves of a layer drive which channels of one property of one target: the target's name and
// property type, and per channel the index of its curve in the layer's curve list. The target itself
// is a link record.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFANIMATION_NODE_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPANIMATIONNODE of a layer.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPANIMATIONLAYER that owns the node and whose curves the bindings index; a
  // binding past the layer's curves binds nothing.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
