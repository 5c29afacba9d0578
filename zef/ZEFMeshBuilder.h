// The geometry of one element: the channel list, the 16-bit indices and the faces' vertex indices,
// followed by one MESH_LAYER section per channel with the vertex values. A MESH section has a type
// byte but no size field.
#pragma once

#include "ZEFSectionBuilder.h"

class ZEFMESH_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is a GRPMESH from a scene file, with at most 65535 vertices, channels 0 to 18 listed
  // once each and faces whose vertex indices fit 16 bits.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPELEMENT that owns the mesh. Every index and face vertex index must name one of
  // the vertices the layers give. A layer that fails fails the mesh.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;
};
