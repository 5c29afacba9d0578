// The bounding box as elements and outlines construct it: a GRPAABB with the unit corners by default,
// or corners and widget layout values from twelve floats.
#pragma once

#include "GRPAABB.h"

class GRPBB : public GRPAABB
{
public:
  // Corners (0, 0, 0) and (1, 1, 1).
  GRPBB();
  // Minimum x and y, maximum x and y, then extents[3] to extents[6], then firstfour[1], firstfour[2],
  // firstfour[0] and firstfour[3]. The z corners stay 0 and 1.
  GRPBB(float minx, float miny, float maxx, float maxy, float e3, float e4, float e5, float e6, float f1,
        float f2, float f0, float f3);
  GRPBB(const GRPBB& other) = default;
  GRPBB& operator=(const GRPBB& other) = default;
  ~GRPBB() override;

  // The unit corners and the value 0; the rest keeps what it holds.
  void Clean();

  int32_t value;
};
