// Tests on points of the plane (x and y of points, in double precision) shared by the ear clipping
// and the hole bridging: turns, touching segments, angles between directions.
#pragma once

#include "GRPPoint.h"

#include <algorithm>
#include <cmath>

namespace grpplane
{
inline bool SamePlace(const GRPPOINT& a, const GRPPOINT& b)
{
  return a.x == b.x && a.y == b.y;
}

// Twice the signed area of (o, a, b): positive when they turn left (counter-clockwise, y up).
inline double Cross(double ox, double oy, double ax, double ay, double bx, double by)
{
  return (ax - ox) * (by - oy) - (ay - oy) * (bx - ox);
}

inline double Cross(const GRPPOINT& o, const GRPPOINT& a, const GRPPOINT& b)
{
  return Cross(o.x, o.y, a.x, a.y, b.x, b.y);
}

// 1 for a left turn, -1 for a right turn, 0 for a straight line.
inline int Side(const GRPPOINT& o, const GRPPOINT& a, const GRPPOINT& b)
{
  const double cross = Cross(o, a, b);
  return (cross > 0.0) - (cross < 0.0);
}

// Whether q, known to lie on the line through a and b, lies within their box.
inline bool WithinBox(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& q)
{
  return q.x >= std::min(a.x, b.x) && q.x <= std::max(a.x, b.x) && q.y >= std::min(a.y, b.y) &&
         q.y <= std::max(a.y, b.y);
}

// Whether q, known to lie on the line through a and b, lies between them, at neither end.
inline bool Between(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& q)
{
  return !SamePlace(q, a) && !SamePlace(q, b) && WithinBox(a, b, q);
}

// Whether the segments a-b and c-d have any point in common.
inline bool Touch(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c, const GRPPOINT& d)
{
  const int s1 = Side(a, b, c), s2 = Side(a, b, d), s3 = Side(c, d, a), s4 = Side(c, d, b);
  if (s1 * s2 < 0 && s3 * s4 < 0)
  {
    return true;
  }
  return (s1 == 0 && WithinBox(a, b, c)) || (s2 == 0 && WithinBox(a, b, d)) || (s3 == 0 && WithinBox(c, d, a)) ||
         (s4 == 0 && WithinBox(c, d, b));
}

// Whether the segment a-b is blocked by the edge c-d: they touch anywhere but at a shared end, or
// they share an end and run along each other from it.
inline bool Blocks(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c, const GRPPOINT& d)
{
  const bool ca = SamePlace(c, a), cb = SamePlace(c, b), da = SamePlace(d, a), db = SamePlace(d, b);
  if (!ca && !cb && !da && !db)
  {
    return Touch(a, b, c, d);
  }
  if ((ca && db) || (cb && da))
  {
    return true;
  }
  // One shared end s; the edge goes on to o, the segment to t.
  const GRPPOINT& s = ca || cb ? c : d;
  const GRPPOINT& o = ca || cb ? d : c;
  const GRPPOINT& t = SamePlace(s, a) ? b : a;
  return !SamePlace(s, o) && Side(s, t, o) == 0 &&
         (double(t.x) - s.x) * (double(o.x) - s.x) + (double(t.y) - s.y) * (double(o.y) - s.y) > 0.0;
}

// Counter-clockwise angle in [0, 2 pi) from the direction (ux, uy) to the direction (vx, vy).
inline double TurnAngle(double ux, double uy, double vx, double vy)
{
  const double angle = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  return angle < 0.0 ? angle + 2.0 * M_PI : angle;
}
} // namespace grpplane
