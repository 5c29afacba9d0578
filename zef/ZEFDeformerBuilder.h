// The morph deformer of an element, followed by one SUBDEFORMER section per morph target. The targets'
// positions travel in the mesh's morph layers.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFDEFORMER_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPDEFORMER with at most 255 targets.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPELEMENT that takes the deformer once its targets were read.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
