// One plane of a viewing volume: the normal and the distance d along it, so that a point's signed
// distance is normal . point - d (positive on the side the normal points to). The coefficients a, b,
// c and d of the plane equation are kept beside them.
#pragma once

#include "GRPVector.h"

class GRPPLANE
{
public:
  GRPPLANE();

  // The plane through the three points, its normal normalised ((p3 - p2) x (p1 - p2)) and d the
  // normal's dot product with p2.
  void SetPoints(const GRPVECTOR& p1, const GRPVECTOR& p2, const GRPVECTOR& p3);
  float Distance(const GRPVECTOR& point) const;
  // Divides a, b, c and d by the length of (a, b, c); nothing for a zero normal.
  void Normalize();

  void Clean();

  double a;
  double b;
  double c;
  double d;
  GRPVECTOR normal;
};
