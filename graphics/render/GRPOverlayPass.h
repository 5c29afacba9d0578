// A textured plane in a rectangle of the screen, drawn twice a frame: blended where its mask is dark,
// then into the stencil where its mask is light, leaving a stencil test that keeps the passes after it
// inside that mask.
#pragma once
#include "GRPBackgroundPass.h"

class GRPOVERLAYPASS : public GRPBACKGROUNDPASS
{
public:
  // Priority GRPPASSPRIORITY_FIRST, two iterations, no clear, lights not uploaded, the plane drawn with
  // "Overlay".
  explicit GRPOVERLAYPASS(const XCHAR* name);

  // Iteration 0: "Mask" blended, no depth test; iteration 1: "Overlay" writing 1 into the cleared
  // stencil, no colour.
  void Begin() override;
  // After iteration 1: depth test with GL_LESS, and the stencil equal to 1 for what follows.
  void End() override;
  // An orthographic viewport of its own over the pass's rectangle; the plane with the pass's material,
  // or else the library's material of the pass's material name; the pass's own camera.
  bool Ini() override;
};
