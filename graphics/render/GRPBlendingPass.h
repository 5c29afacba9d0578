// Takes the transparent elements away from the scene's main pass and draws them after it, alpha-blended
// and without depth writes.
#pragma once
#include "GRPPass.h"

#include <cstdint>

class GRPBLENDINGPASS : public GRPPASS
{
public:
  // Named "blending": priority GRPPASSPRIORITY_BLENDING, blend mode GRPBLENDINGMODE_ALPHA,
  // depth test with GL_LESS and no depth writes, each element with its own program.
  GRPBLENDINGPASS();

  void Clean() override {}
  // Moves the transparent elements here and gives each "SDF", or "STX" when its node's material has
  // texture layers; a skinned or morphed element keeps its own program, which does the deformation.
  // True.
  bool Ini() override;
  // Blending on and depth writes off, then the base Begin.
  void Begin() override;
  // Blending off and depth writes on, applied, so later passes start so.
  void End() override;

  // Appends the transparent elements of the main pass, in its order, and removes them from it; 0 for a
  // pass sharing another's list, else the number of listed elements.
  uint32_t CollectTransparent();
};
