// Axis-aligned bounding box that elements, loaded objects, outlines and widgets embed: the two corners,
// the extents, and float groups the widget layout keeps for its box model. While fixed, the owners
// leave it as it is.
#pragma once

#include "GRPPoint.h"

class GRPAABB
{
public:
  // Everything 0.
  GRPAABB();
  GRPAABB(const GRPAABB& other) = default;
  GRPAABB& operator=(const GRPAABB& other) = default;
  // Runs Clean again.
  virtual ~GRPAABB();

  // Both corners at the point, extents 0.
  void SetCorners(float x, float y, float z);
  // Grows the corners to hold the point and recomputes the extents.
  void Include(float x, float y, float z);
  // Extents = maximum - minimum per axis.
  void UpdateExtents();

  // Corners, every float and the fixed flag to 0.
  void Clean();

  GRPPOINT minpoint;
  GRPPOINT maxpoint;
  // 0 to 2: the extents along x, y and z; the rest belongs to the widget layout.
  float extents[9];
  // Widget layout values; nothing here reads them.
  float firstfour[4];
  float secondfour[4];
  float lastnine[9];
  float single;
  // While set, whoever recomputes the box from its contents leaves it alone.
  bool fixed;
};
