#include "GRPHighDinamicRangePass.h"

#include "GRPOpenGLState.h"
#include "GRPScene.h"
#include "GRPTexture.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <new>

GRPHIGHDINAMICRANGEPASS::GRPHIGHDINAMICRANGEPASS() : framebuffer(0), colourtexture(0), depthrenderbuffer(0) {}

GRPHIGHDINAMICRANGEPASS::~GRPHIGHDINAMICRANGEPASS()
{
  ReleaseTarget();
}

void GRPHIGHDINAMICRANGEPASS::Begin()
{
  StencilOff();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  Clear();
  GRPPASS::Begin();
}

void GRPHIGHDINAMICRANGEPASS::End()
{
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GRPPASS::End();
}

void GRPHIGHDINAMICRANGEPASS::SetViewport(GRPVIEWPORT* value)
{
  GRPPASS::SetViewport(value);
  uint32_t width = 0;
  uint32_t height = 0;
  if (!GetTargetSize(value, XT("GRPHIGHDINAMICRANGEPASS::SetViewport"), width, height))
    return;
  GRPTEXTURE* made = new (std::nothrow) GRPTEXTURE();
  if (!made)
    return;
  // Counted as uploaded, so that no one makes it an RGBA8 texture of its own: the GL texture comes
  // from CreateRenderTarget. Four channels of two bytes.
  made->CreateEmpty(width, height, 2, 4, 0);
  made->SetCubeMap(false);
  WrapTexture(made, XT("GRPHIGHDINAMICRANGEPASS::SetViewport"));
}

bool GRPHIGHDINAMICRANGEPASS::CreateRenderTarget()
{
  GRPVIEWPORT* view = viewport ? viewport : (scene ? scene->GetCurrentViewport() : nullptr);
  uint32_t width = 0;
  uint32_t height = 0;
  if (!GetTargetSize(view, XT("GRPHIGHDINAMICRANGEPASS::CreateRenderTarget"), width, height))
    return false;
  if (!texture)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPHIGHDINAMICRANGEPASS::CreateRenderTarget: no texture"));
    return false;
  }
  ReleaseTarget();
  const GLsizei w = static_cast<GLsizei>(width);
  const GLsizei h = static_cast<GLsizei>(height);

  glGenFramebuffers(1, &framebuffer);
  GLuint name = 0;
  glGenTextures(1, &name);
  colourtexture = name;
  GRPOPENGLSTATE::BindTexture(0, GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The texture object owns the name from now on; an earlier target's name goes.
  texture->DeleteHandles();
  texture->GetHandles().Add(name);

  glGenRenderbuffers(1, &depthrenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, depthrenderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);

  // The half-float texture made above, not whatever the texture object would make of itself.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthrenderbuffer);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Bound or not, drawing goes back to the window: an incomplete framebuffer left bound would swallow
  // every later pass.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPHIGHDINAMICRANGEPASS::CreateRenderTarget: framebuffer incomplete (0x%x)"),
                       static_cast<int32_t>(status));
    return false;
  }
  return true;
}

void GRPHIGHDINAMICRANGEPASS::ReleaseTarget()
{
  if (framebuffer)
    glDeleteFramebuffers(1, &framebuffer);
  if (depthrenderbuffer)
    glDeleteRenderbuffers(1, &depthrenderbuffer);
  framebuffer = 0;
  depthrenderbuffer = 0;
  colourtexture = 0;
}
