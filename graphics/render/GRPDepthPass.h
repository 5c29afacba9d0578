// A depth pre-pass over the main pass's elements; it turns the main pass into an equal-depth pass
// without depth writes, so the main pass shades only the nearest fragment of each pixel.
#pragma once
#include "GRPPass.h"

class GRPDEPTHPASS : public GRPPASS
{
public:
  // A clone of the main pass that clears depth and draws with "Basic".
  explicit GRPDEPTHPASS(const XCHAR* name);

  // The scene's main pass draws colour with GL_EQUAL and no depth writes from now on; not undone.
  bool Ini() override;
  // Depth written with GL_LESS through the pass program.
  void Begin() override;
  // The GL left in the main pass's equal-depth state.
  void End() override;
};
