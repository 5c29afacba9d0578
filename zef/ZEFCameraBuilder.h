// One camera of an object: its mode, vectors, aspect, clipping distances, lens values and the name of
// the node it looks at. Its transform is that of the locator with its name, whose place it takes.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFCAMERA_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPCAMERA.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPOBJECT the camera joins.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
