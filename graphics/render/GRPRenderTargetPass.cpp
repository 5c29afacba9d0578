/*
 * Prepares an off-screen image and directs a pass's drawing into it. SetViewport turns the
 * viewport's size into a bitmap, then a texture, which WrapTexture pairs with a material. Ini goes
 * on to the render target only once a texture exists; Begin and End then bracket each drawing with
 * its bind and unbind.
 */
#include "GRPRenderTargetPass.h"

#include "GRPBitmap.h"
#include "GRPFactory.h"
#include "GRPMaterialLibrary.h"
#include "GRPProperties.h"
#include "GRPRenderTarget.h"
#include "GRPScene.h"
#include "GRPTexture.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <new>

GRPRENDERTARGETPASS::GRPRENDERTARGETPASS() : GRPPASS(XT("offscreen")), texture(nullptr), material(nullptr)
{
  clearmask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  // GRPSCENE::AddPass gives a clone the main pass's element list.
  clone = true;
}

void GRPRENDERTARGETPASS::Begin()
{
  StencilOff();
  if (rendertarget)
    rendertarget->Bind(0);
  // Comes after Bind, so that the clear lands in the target's image.
  Clear();
  GRPPASS::Begin();
}

void GRPRENDERTARGETPASS::End()
{
  if (rendertarget)
    rendertarget->Unbind();
  GRPPASS::End();
}

bool GRPRENDERTARGETPASS::Ini()
{
  // The base version is called so that a texture made earlier is kept; the override would make
  // another.
  GRPPASS::SetViewport(scene ? scene->GetCurrentViewport() : nullptr);
  if (!texture)
    SetViewport(viewport);
  if (!texture)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPRENDERTARGETPASS::Ini: no texture to draw into"));
    return false;
  }
  return CreateRenderTarget();
}

void GRPRENDERTARGETPASS::SetViewport(GRPVIEWPORT* value)
{
  GRPPASS::SetViewport(value);
  uint32_t width = 0;
  uint32_t height = 0;
  if (!GetTargetSize(value, XT("GRPRENDERTARGETPASS::SetViewport"), width, height))
    return;
  GRPFACTORY* factory = GRPFACTORY::GetInstance();
  GRPBITMAP* bitmap = factory ? factory->CreateBitmap(width, height, GRPPROPERTYMODE_RGBA) : nullptr;
  if (!bitmap || !bitmap->GetBuffer())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPRENDERTARGETPASS::SetViewport: no bitmap of %u x %u"), width,
                       height);
    // The factory cannot be null here, since the bitmap came from it.
    if (bitmap)
      factory->DeleteBitmap(bitmap);
    return;
  }
  GRPTEXTURE* made = new (std::nothrow) GRPTEXTURE();
  if (!made)
  {
    factory->DeleteBitmap(bitmap);
    return;
  }
  made->CreateFromBitmap(bitmap, 0);
  made->SetName(XT("RenderTarget"));
  // Failures before this call leave the former texture and material in place; a failure inside it
  // nulls both.
  WrapTexture(made, XT("GRPRENDERTARGETPASS::SetViewport"));
}

bool GRPRENDERTARGETPASS::WrapTexture(GRPTEXTURE* made, const XCHAR* caller)
{
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  material = library ? library->CreateMaterialFromTexture(made) : nullptr;
  // The library deleted the texture when it could not wrap it.
  texture = material ? made : nullptr;
  // Without a library nobody took the texture over, so it is deleted here.
  if (!library)
    delete made;
  if (!material)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s: no material for the texture"), caller);
    return false;
  }
  return true;
}
