// The skin of an element: its name and two reserved bytes, followed by one SKINPOSE section per bind
// pose and one SKINCLUSTER section per bone. Bone indices and weights travel in the mesh's layers.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFSKIN_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPSKIN with at most 255 poses and 255 clusters.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPELEMENT that takes the skin once its poses and clusters were read.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
