// One glyph's outline copied out of the font file: its index and its vertices in outline order.
#pragma once

#include "GRPFileTTFGlyphVertex.h"

#include <cstdint>
#include <vector>

class GRPFILETTFGLYPH
{
public:
  int32_t index = 0;
  std::vector<GRPFILETTFGLYPHVERTEX> vertices;
};
