/*
 * Holds a plane as a normal and as four coefficients; a point lies on it when its dot product with
 * the normal equals d.
 */
#include "GRPPlane.h"

#include <cmath>

GRPPLANE::GRPPLANE()
{
  Clean();
}

void GRPPLANE::SetPoints(const GRPVECTOR& p1, const GRPVECTOR& p2, const GRPVECTOR& p3)
{
  normal.CrossProduct(p3 - p2, p1 - p2);
  normal.Normalize();
  normal.w = 0.0f;
  a = normal.x;
  b = normal.y;
  c = normal.z;
  d = GRPVECTOR::DotProduct(normal, p2);
}

float GRPPLANE::Distance(const GRPVECTOR& point) const
{
  // With normal (0, 0, 1) and d 5, the point (0, 0, 7) gives 2 and the origin -5.
  return GRPVECTOR::DotProduct(normal, point) - static_cast<float>(d);
}

void GRPPLANE::Normalize()
{
  const double length = std::sqrt(a * a + b * b + c * c);
  if (length == 0.0)
    return;
  a /= length;
  b /= length;
  c /= length;
  d /= length;
}

void GRPPLANE::Clean()
{
  a = 0.0;
  b = 0.0;
  c = 0.0;
  d = 0.0;
  normal.Set(0.0f, 0.0f, 0.0f, 0.0f);
}
