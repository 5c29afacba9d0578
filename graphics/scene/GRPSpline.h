// Closed 2D outline given as an ordered list of anchor points: glyph contours, procedural shapes
// and the control points of curve segments. Only x and y take part in the geometry; z is carried.
#pragma once

#include "GRPBB.h"
#include "GRPPoint.h"
#include "XVector.h"

// Anchor types: a point of the outline, the start or end of a quadratic run, the start or end of a
// cubic run, and a curve's control point. The outline itself interprets none of them.
constexpr int32_t GRPANCHORPOINT_PLAIN = 0;
constexpr int32_t GRPANCHORPOINT_QUADRATIC = 1;
constexpr int32_t GRPANCHORPOINT_CUBIC = 2;
constexpr int32_t GRPANCHORPOINT_CONTROL = 3;

// One anchor of an outline, of one of the GRPANCHORPOINT_* types.
class GRPANCHORPOINT
{
public:
  GRPANCHORPOINT();
  GRPANCHORPOINT(int32_t type, const GRPPOINT& point);

  int32_t type;
  GRPPOINT point;
};

class GRPSPLINE
{
public:
  GRPSPLINE();
  GRPSPLINE(const GRPSPLINE&) = delete;
  GRPSPLINE& operator=(const GRPSPLINE&) = delete;
  // Deletes every anchor.
  ~GRPSPLINE();

  // Appends an anchor holding a copy of the point; false when it cannot be allocated.
  bool Add(int32_t type, const GRPPOINT& point);
  // Replaces the anchors with copies of the other outline's; false (and empty) when memory runs out.
  bool CopyFrom(const GRPSPLINE& other);

  // True when twice the signed area exceeds 1e-11: counter-clockwise in a y-up frame. Fewer than
  // three anchors give false.
  bool IsCounterClockwise() const;
  // The same anchors in the opposite order.
  bool Reverse();
  // Even-odd crossing test of the point against the closed contour.
  bool IsPointInside(const GRPANCHORPOINT& point) const;
  // Ray test to x = 10000 that counts a point lying on an edge as inside.
  bool IsPointOnOrInside(const GRPPOINT& point) const;

  // Fills fractions with 0 for the first anchor and, for each further one, the length of the
  // segment from the previous anchor divided by the total length (all 0 when the total is 0).
  bool GetSegmentFractions(XVECTOR<float>& fractions) const;

  // Sets the box's corners to the minimum and maximum of the anchors' x, y and z (and its extents);
  // false, box unchanged, for an outline without anchors.
  bool UpdateBoundingBox();
  // Corners (-1, -1, 0) and (1, 1, 1) until UpdateBoundingBox; no other operation changes it.
  GRPBB* GetBoundingBox() { return &boundingbox; }

  XVECTOR<GRPANCHORPOINT*>& GetAnchors();
  const XVECTOR<GRPANCHORPOINT*>& GetAnchors() const;

  // Contour kind kept by the font code; not used here.
  int32_t tag;
  // Number of anchors of the shape's previous outline, kept by the font code; not used here.
  int32_t startIndex;

private:
  void Clean();

  GRPBB boundingbox;
  XVECTOR<GRPANCHORPOINT*> anchors;
};
