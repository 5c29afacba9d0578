// One morph target of a deformer: its name. Its weight is animated through animation nodes.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFSUBDEFORMER_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPSUBDEFORMER.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPDEFORMER, which keeps its targets by id: an id it holds already fails.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
