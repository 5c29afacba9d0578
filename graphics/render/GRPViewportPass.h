// A picture in picture: the main pass's elements drawn a second time, through a named camera, into a
// rectangle of the window over the frame.
#pragma once
#include "GRPPass.h"

class GRPVIEWPORTPASS : public GRPPASS
{
public:
  // A clone of the main pass that clears depth.
  explicit GRPVIEWPORTPASS(const XCHAR* name);

  // A perspective viewport of its own over the pass's rectangle; the scene's camera of the pass's
  // camera name when the pass has no camera (none: the scene's current camera).
  bool Ini() override;
  // Depth cleared inside the rectangle only, so the frame around it keeps its depth.
  void Begin() override;
  // Scissor off again.
  void End() override;
};
