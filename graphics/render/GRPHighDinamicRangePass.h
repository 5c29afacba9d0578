// The off-screen pass drawing into a half-float RGBA texture through a framebuffer of its own, so that
// colours above 1 survive for a later tone-mapping step.
#pragma once
#include "GRPRenderTargetPass.h"

class GRPHIGHDINAMICRANGEPASS : public GRPRENDERTARGETPASS
{
public:
  GRPHIGHDINAMICRANGEPASS();
  // Deletes the framebuffer and the depth renderbuffer; the texture, with the GL texture it was given,
  // stays the material library's.
  ~GRPHIGHDINAMICRANGEPASS() override;

  // Draws into the framebuffer: stencil test off, bound, cleared.
  void Begin() override;
  // Drawing goes back to the window.
  void End() override;
  // A texture without pixels of the viewport's window size, whose GL texture the render target makes,
  // wrapped in a material of the library.
  void SetViewport(GRPVIEWPORT* value) override;
  // A GL_RGBA16F texture of the viewport's window size (else the scene's current one's), given to the
  // texture object in place of any earlier one, and a depth renderbuffer, both on the pass's
  // framebuffer. Framebuffer 0 is bound afterwards. False, traced, without a texture or a usable size,
  // or when the framebuffer is incomplete.
  bool CreateRenderTarget() override;

  uint32_t GetFramebuffer() const { return framebuffer; }
  uint32_t GetColourTexture() const { return colourtexture; }
  uint32_t GetDepthRenderbuffer() const { return depthrenderbuffer; }

private:
  // Deletes the framebuffer and the renderbuffer of an earlier target.
  void ReleaseTarget();

  uint32_t framebuffer;
  uint32_t colourtexture;
  uint32_t depthrenderbuffer;
};
