// The background pass drawing the sky-box program through the scene's current camera.
#pragma once
#include "GRPBackgroundPass.h"

class GRPSKYBOXPASS : public GRPBACKGROUNDPASS
{
public:
  // Named "skybox".
  GRPSKYBOXPASS();

  // The background set-up, then the plane draws with "Skybox".
  bool Ini() override;
  // No camera of its own: the sky turns with the scene's current camera.
  void CreateCamera(int32_t) override {}
};
