// One vertex of a glyph outline as the font file gives it, in font units: a move, a line, or the end
// of a quadratic or cubic curve with its control points.
#pragma once

#include <cstdint>

// The vertex kinds, as the outline library numbers them.
enum GRPFILETTFVERTEXTYPE : uint8_t
{
  GRPFILETTFVERTEXTYPE_MOVE = 1,
  GRPFILETTFVERTEXTYPE_LINE = 2,
  GRPFILETTFVERTEXTYPE_QUADRATIC = 3,
  GRPFILETTFVERTEXTYPE_CUBIC = 4,
};

class GRPFILETTFGLYPHVERTEX
{
public:
  uint8_t type = 0;
  // The end point.
  float x = 0.0f;
  float y = 0.0f;
  // The control point of a quadratic, the first control point of a cubic.
  float cx = 0.0f;
  float cy = 0.0f;
  // The second control point of a cubic.
  float cx1 = 0.0f;
  float cy1 = 0.0f;
};
