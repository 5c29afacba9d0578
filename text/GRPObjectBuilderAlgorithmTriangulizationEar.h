// Fills one closed contour (clockwise, y up) with triangles by ear clipping: a convex vertex whose
// triangle with its neighbours holds no other vertex is cut off, until the contour is used up. A
// contour left without an ear is cured (repeated and flat points dropped, twists cut, split along a
// diagonal) before it is given up.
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
  // True when the candidate is a convex (or straight) vertex whose triangle holds no other point of
  // the list; the clipping makes the same test through its grid of the points.
  bool IsEar(const XVECTOR<GRPPOINT*>& points, GRPPOINT* candidate);

  // Only the sign of z counts: positive faces +z, otherwise -z.
  GRPVECTOR normal;
  float zoffset;

private:
  void Clean();
};
