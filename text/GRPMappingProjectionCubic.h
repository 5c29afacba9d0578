// Box projection: each vertex takes its place within the element's bounding box along the two axes
// of the box face its normal points at most.
#pragma once

#include "GRPMappingProjection.h"

class GRPMAPPINGPROJECTIONCUBIC : public GRPMAPPINGPROJECTION
{
public:
  // Coordinates 0 to 1 across the box; (0, 0) for a normal without one strictly largest component,
  // and 0 along an axis of the box without extent. False without a mesh.
  bool Project(GRPELEMENT* element) override;
};
