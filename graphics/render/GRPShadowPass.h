// Renders the depth of the shadow-casting elements from a light into the light's depth map before the
// main pass draws; the shadow-receiving programs read that map through the scene's light upload.
#pragma once
#include "GRPPass.h"

#include <cstdint>

class GRPLIGHT;

class GRPSHADOWPASS : public GRPPASS
{
public:
  // Named "shadowpass": priority GRPPASSPRIORITY_DEPTHMAPS, depth only through the "LSP" program, depth
  // cleared each frame.
  GRPSHADOWPASS();

  // No light and a 512-pixel map.
  void Clean() override;
  // Finds the light by its stored name when none is set; with a light, gives it a square depth target of
  // the map size (512 times the light's viewport scale), draws through the light and its viewport, and
  // lists the main pass's shadow casters. True, also without a light (the pass then draws nothing).
  bool Ini() override;
  // Draws into the light's depth target, made at its default size when the light has none.
  void Begin() override;
  // Back-face culling again, and drawing goes back to the window.
  void End() override;
  void SetLight(GRPLIGHT* value) override { light = value; }
  GRPLIGHT* GetLight() const { return light; }

  // Appends every element of the scene's main pass that casts shadows and is not listed yet, in the
  // main list's order; the number of listed elements.
  uint32_t CollectShadowCasters();
  float GetShadowMapSize() const { return shadowmapsize; }

protected:
  GRPLIGHT* light;
  // Pixels per side of the depth map.
  float shadowmapsize;
};
