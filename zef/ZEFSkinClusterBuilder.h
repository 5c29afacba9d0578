// One bone of a skin: the control points it moves with their weights, its two bind matrices, and link
// records to its limb nodes.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFSKINCLUSTER_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPSKINCLUSTER.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPSKIN; the cluster belongs to the loaded object (see ZEFPARTSKEEPER).
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
