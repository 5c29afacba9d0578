// Fills one closed contour (clockwise, y up) with triangles by ear clipping: a convex vertex whose
// triangle with its neighbours holds no other vertex is cut off, until the contour is used up. A
// contour left without an ear is cured (flat points dropped, twists cut, split along a diagonal).
// One that still cannot be filled whole (it crosses or touches itself) is cut into the loops that
// bound what it winds around clockwise, and those are filled afresh: only regions wound the other
// way are left out, and the rest is filled.
#pragma once

#include "GRPObjectBuilderAlgorithm.h"
#include "GRPPoint.h"
#include "GRPSpline.h"
#include "GRPVector.h"
#include "XVector.h"

#include <cstdint>
#include <vector>

class GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR : public GRPOBJECTBUILDERALGORITHM
{
public:
  explicit GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR(GRPOBJECTBUILDER* builder);
  // A new element whose mesh holds the triangles of contour 0, one face per ear that covers any
  // area (corners as Triangulate gives them, vertex normals along the normal's side); an empty mesh
  // for fewer than three anchors. A contour filled only in part gives the triangles found. Null when
  // nothing of the contour can be filled or the element cannot be made.
  GRPELEMENT* Execute(GRPSHAPE* shape) override;

  // Appends three new corners per triangle to corners (the caller deletes them), never three on one
  // line: the ear, then its neighbours in the winding that faces the normal's side, z raised by
  // zoffset, each point's tag its index in the contour (in the loop it was cut into, for a contour
  // cut into loops). The contour's last anchor repeats its first and is left out. False, with
  // corners as they were, for a contour that runs the wrong way; false too, with the triangles found
  // appended and a trace line, for one that can be filled only in part.
  bool Triangulate(const GRPSPLINE& contour, XVECTOR<GRPPOINT*>& corners);
  // True when the candidate is a convex (or nearly straight) vertex whose triangle holds no other
  // point of the list, but not one on the line between its neighbours; the clipping makes the same
  // test through its grid of the points.
  bool IsEar(const XVECTOR<GRPPOINT*>& points, GRPPOINT* candidate);

  // Only the sign of z counts: positive faces +z, otherwise -z.
  GRPVECTOR normal;
  float zoffset;

private:
  void Clean();
  // Appends the corners of the triangles (point numbers three a triangle) in the winding that faces
  // the normal's side; on running out of memory removes those from firstcorner on and is false.
  bool AddCorners(const std::vector<GRPPOINT>& points, const std::vector<uint32_t>& triangles,
                  XVECTOR<GRPPOINT*>& corners, uint32_t firstcorner);
};
