// The bind pose of one node of a skin: the node id it was made with, its bind matrix, and a link
// record to the node.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFSKINPOSE_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPSKINPOSE.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPSKIN; the pose belongs to the loaded object (see ZEFPARTSKEEPER).
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
