// Side walls of an extruded outline: a band of quads between the contour at z 0 and the same
// contour moved along z by the depth, in sections, with flat or smoothed normals.
#pragma once

#include "GRPObjectBuilderAlgorithm.h"

class GRPOBJECTBUILDERALGORITHMEXTRUDE : public GRPOBJECTBUILDERALGORITHM
{
public:
  explicit GRPOBJECTBUILDERALGORITHMEXTRUDE(GRPOBJECTBUILDER* builder);

  // A new element "Extruded shape" with two faces per contour edge and section (the edge from the
  // closing anchor back to the first is not built: it has no length); null without a builder or
  // when the element cannot be made.
  GRPELEMENT* Execute(GRPSHAPE* shape) override;

  // Total z extent of the wall.
  float depth;
  int sections;
  // Smooth normals from the contour edges instead of flat face normals.
  bool unify;
  // Negates x and y of the smooth normals.
  bool reverse;

private:
  void Clean();
};
