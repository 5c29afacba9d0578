/*
 * Answers 2D questions about points and segments using x and y alone. SegmentsCross decides from
 * the turning directions of point triples and falls back on the box test for collinear ones.
 * SegmentIntersection computes the crossing itself and then uses the same box test to keep it
 * within the first segment.
 */
#include "GRPPoint.h"

#include <algorithm>
#include <cmath>

GRPPOINT::GRPPOINT()
{
  Clear();
}

GRPPOINT::GRPPOINT(float xvalue, float yvalue, float zvalue, int32_t tagvalue)
    : tag(tagvalue), x(xvalue), y(yvalue), z(zvalue), w(0.0f)
{
}

GRPPOINT::GRPPOINT(const GRPPOINT* other) : tag(other->tag), x(other->x), y(other->y), z(other->z), w(0.0f) {}

void GRPPOINT::Clear()
{
  tag = 0;
  x = 0.0f;
  y = 0.0f;
  z = 0.0f;
  w = 0.0f;
}

GRPPOINT GRPPOINT::Sub(const GRPPOINT& other) const
{
  return GRPPOINT(x - other.x, y - other.y, z - other.z);
}

bool OnSegment(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r)
{
  return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
         q.y >= std::min(p.y, r.y);
}

bool SegmentIntersection(const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3, const GRPPOINT& p4,
                         GRPPOINT& out)
{
  // Cross product of the two directions: 0 when they are parallel or a segment has no length,
  // which would make the divisions below fail.
  const float d = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
  if (d == 0.0f)
    return false;

  const float a = p1.x * p2.y - p1.y * p2.x;
  const float b = p3.x * p4.y - p3.y * p4.x;
  // Example: (0,0)-(2,2) and (0,2)-(2,0) give d = -8, a = 0 and b = -4, so x and y are both -8 /
  // -8 = 1.
  out.x = ((p3.x - p4.x) * a - (p1.x - p2.x) * b) / d;
  out.y = ((p3.y - p4.y) * a - (p1.y - p2.y) * b) / d;
  return OnSegment(p1, out, p2);
}

namespace
{
// 0 collinear, 1 clockwise, 2 counter-clockwise.
int Orientation(const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r)
{
  const float value = (q.y - p.y) * (r.x - q.x) - (q.x - p.x) * (r.y - q.y);
  if (value == 0.0f)
    return 0;
  return (value > 0.0f) ? 1 : 2;
}
} // namespace

bool SegmentsCross(const GRPPOINT& p1, const GRPPOINT& p2, const GRPPOINT& p3, const GRPPOINT& p4)
{
  const int o1 = Orientation(p1, p2, p3);
  const int o2 = Orientation(p1, p2, p4);
  const int o3 = Orientation(p3, p4, p1);
  const int o4 = Orientation(p3, p4, p2);

  if (o1 != o2 && o3 != o4)
    return true;
  if (o1 == 0 && OnSegment(p1, p3, p2))
    return true;
  if (o2 == 0 && OnSegment(p1, p4, p2))
    return true;
  if (o3 == 0 && OnSegment(p3, p1, p4))
    return true;
  return o4 == 0 && OnSegment(p3, p2, p4);
}

float GetAngle2D(const GRPPOINT& a, const GRPPOINT& b)
{
  // Radians to degrees; atan2 answers -180 to 180, so straight down comes as -90 and becomes 270.
  float angle = std::atan2(b.y - a.y, b.x - a.x) * 57.295776f;
  if (angle < 0.0f)
    angle += 360.0f;
  return angle;
}
