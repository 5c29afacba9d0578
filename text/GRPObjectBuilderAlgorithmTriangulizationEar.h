// Fills one simple closed contour (clockwise, y up) with triangles by ear clipping: a convex vertex
// whose triangle with its neighbours holds no other vertex is cut off, until the contour is used up.
#pragma once

#include "GRPPoint.h"
#include "GRPSpline.h"
#include "GRPVector.h"
#include "XVector.h"

class GRPOBJECTBUILDER;

class GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR
{
public:
  explicit GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR(GRPOBJECTBUILDER* builder);
  virtual ~GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR() = default;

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

protected:
  GRPOBJECTBUILDER* builder;

private:
  void Clean();
  // The ear to cut next, or null when there is none. Tries the extreme points first, then every
  // point from the cursor onwards.
  GRPPOINT* FindEar(const XVECTOR<GRPPOINT*>& points, uint32_t& cursor);
};
