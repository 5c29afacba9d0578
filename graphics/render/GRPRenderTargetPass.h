// A pass that draws the main pass's elements a second time into a texture instead of the window, so
// that a material can show the scene: the texture and its material live in the material library.
#pragma once
#include "GRPPass.h"

class GRPRENDERTARGETPASS : public GRPPASS
{
public:
  // Named "offscreen"; clears colour, depth and stencil; a clone of the main pass.
  GRPRENDERTARGETPASS();
  // The texture and the material stay the material library's, the render target the scene's.
  ~GRPRENDERTARGETPASS() override = default;

  // Draws into the render target: stencil test off, the target bound, cleared.
  void Begin() override;
  // Drawing goes back to the window.
  void End() override;
  // The viewport becomes the scene's current one; a pass that never got a viewport takes that one for
  // its texture too. Then the render target. False, traced, when either cannot be made.
  bool Ini() override;
  // A texture named "RenderTarget" of the viewport's window size (an RGBA bitmap) wrapped in a
  // material of the library. Without a viewport of a usable size nothing is made (traced).
  void SetViewport(GRPVIEWPORT* value) override;
  GRPMATERIAL* GetMaterial() override { return material; }
  GRPTEXTURE* GetTexture() override { return texture; }

protected:
  // The material library takes the texture over and wraps it: false, with no texture left, when it
  // cannot make the material.
  bool WrapTexture(GRPTEXTURE* made, const XCHAR* caller);

  GRPTEXTURE* texture;
  GRPMATERIAL* material;
};
