// Renders the depth of the shadow-casting elements from a light into the light's depth map before the
// main pass draws; the shadow-receiving programs read that map through the scene's light upload.
//
// The light is not owned and is watched, whoever deletes it: when it goes the pass forgets it, and the
// camera and viewport it drew through when they were the light's, and lets go of its casters, so that
// it draws no shadow (one trace line while it is in a scene), as a pass whose light was never found.
// Set to another light, the pass forgets the camera and viewport of the one before as well, and sets
// itself up anew, through the new light and with its casters, before its next draw. The light stays
// the pass's when the pass leaves its scene.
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
  // Watched until it goes; one that cannot be watched (no memory) is not taken, with a trace line.
  // Another light than the pass's sets the pass up anew before its next draw; none lets go of the
  // casters too.
  void SetLight(GRPLIGHT* value) override;
  // Null once the light went.
  GRPLIGHT* GetLight() const { return light; }
  // GRPMSG_DESTROYED from the light forgets it; the rest as any pass.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // Appends every element of the scene's main pass that casts shadows and is not listed yet, in the
  // main list's order; the number of listed elements.
  uint32_t CollectShadowCasters();
  float GetShadowMapSize() const { return shadowmapsize; }

protected:
  bool Keeps(const GRPSUBJECT* subject) const override;

  // Set only through SetLight, which watches it.
  GRPLIGHT* light;
  // Pixels per side of the depth map.
  float shadowmapsize;
};
