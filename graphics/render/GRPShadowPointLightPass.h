// Renders the depth of the shadow-casting elements around an omnidirectional light into a cube depth
// map, one face per iteration, through a free camera of its own placed at the light.
#pragma once
#include "GRPShadowPass.h"

class GRPSHADOWPOINTLIGHTPASS : public GRPSHADOWPASS
{
public:
  // Six iterations, lights not uploaded, otherwise as the shadow pass.
  GRPSHADOWPOINTLIGHTPASS();

  // Finds the light by its stored name when none is set; with a light and a scene, makes the pass's
  // own 90-degree viewport ("OmniView") and free camera with a cube depth target of the map size (or
  // keeps those it made in the scene before), and lists the shadow casters. True, also without a light
  // (the pass then draws nothing).
  bool Ini() override;
  // Puts the camera at the light and turns it to the iteration's cube face.
  void SetupIteration() override;
  // Draws into the iteration's face of the camera's cube target, the casters placed by the face's
  // view and projection.
  void Begin() override;
  // Back-face culling again, and drawing goes back to the window.
  void End() override;
};
