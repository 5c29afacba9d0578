// Fills one simple closed contour (clockwise, y up) with triangles by ear clipping: a convex vertex
// whose triangle with its neighbours holds no other vertex is cut off, until the contour is used up.
#pragma once

#include "GRPObjectBuilderAlgorithm.h"
#include "GRPPoint.h"
#include "GRPSpline.h"
#include "GRPVector.h"
#include "XVector.h"

class GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR : public GRPOBJECTBUILDERALGORITHM
{
public:
  explicit GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR(GRPOBJECTBUILDER* builder);
  // A new element whose mesh holds the triangles of contour 0, one face per ear (corners as
  // Triangulate gives them, vertex normals along the normal's side); an empty mesh for fewer than
  // three anchors. Null when the contour cannot be filled or the element cannot be made.
  GRPELEMENT* Execute(GRPSHAPE* shape) override;

  // Appends three new corners per triangle to corners (the caller deletes them): the ear, then its
  // neighbours in the winding that faces the normal's side, z raised by zoffset, each point's tag
  // its index in the contour. The contour's last anchor repeats its first and is left out. False,
  // with corners as they were, for a contour that runs the wrong way and, with a trace line, for
  // one that cannot be filled completely.
  bool Triangulate(const GRPSPLINE& contour, XVECTOR<GRPPOINT*>& corners);
  // True when the candidate is a convex (or straight) vertex whose triangle holds no other point.
  bool IsEar(const XVECTOR<GRPPOINT*>& points, GRPPOINT* candidate);

  // Only the sign of z counts: positive faces +z, otherwise -z.
  GRPVECTOR normal;
  float zoffset;

private:
  void Clean();
  // The ear to cut next, or null when there is none. Tries the extreme points first, then every
  // point from the cursor onwards.
  GRPPOINT* FindEar(const XVECTOR<GRPPOINT*>& points, uint32_t& cursor);
  // A vertex on the line of its two neighbours (or on one of them), or null.
  static GRPPOINT* FindFlatVertex(const XVECTOR<GRPPOINT*>& points);
};
