// The user properties of one node: key and value texts in the container's order.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFDATA_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPUSERDATACONTAINER.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // A section with entries gives the file a container of them, which the node's link copies; one
  // without entries gives nothing.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
