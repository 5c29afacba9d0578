// A point with a tag, held in lists and passed by pointer (outlines, control points, contours), and
// the 2D segment functions that work on x and y of points.
#pragma once

#include "XBase.h"

class GRPPOINT
{
public:
  // Tag 0 and every coordinate 0.
  GRPPOINT();
  // The given values; w is 0.
  GRPPOINT(float x, float y, float z, int32_t tag = 0);
  GRPPOINT(const GRPPOINT& other) = default;
  // The curve code's copy: tag, x, y and z; w is 0.
  explicit GRPPOINT(const GRPPOINT* other);
  GRPPOINT& operator=(const GRPPOINT& other) = default;
  virtual ~GRPPOINT() = default;

  // Tag and coordinates to 0.
  void Clear();
  // (x - other.x, y - other.y, z - other.z), tag 0.
  GRPPOINT Sub(const GRPPOINT& other) const;

  // Carried along with the point; nothing here reads it.
  int32_t tag;
  float x;
  float y;
  float z;
  float w;
};

// True when q lies in the axis-aligned box spanned by p and r, borders included; whether q is on the
// line through them is not tested (callers pass collinear points).
bool OnSegment(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r);

// Crossing of the line through p1 and p2 with the line through p3 and p4, written into x and y of
// out; false for parallel lines (out untouched) and when the crossing is outside the segment p1-p2.
// The second segment is not tested.
bool SegmentIntersection(const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3, const GRPPOINT& p4,
                         GRPPOINT& out);

// True when the segments p1-p2 and p3-p4 cross or touch.
bool SegmentsCross(const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3, const GRPPOINT& p4);

// Angle of the direction from a to b in degrees, 0 to 360.
float GetAngle2D(const GRPPOINT& a, const GRPPOINT& b);
