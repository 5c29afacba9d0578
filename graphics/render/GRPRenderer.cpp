#include "GRPRenderer.h"

#include "GRPBitmap.h"
#include "GRPContext.h"
#include "GRPElement.h"
#include "GRPFactory.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPMatrix.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPObjectBuilder.h"
#include "GRPOpenGLState.h"
#include "GRPPassManager.h"
#include "GRPRenderTarget.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPTexture.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <new>

namespace
{
// Pixel mode of the post-processing images: RGBA, 8 bits a channel.
constexpr int32_t POSTIMAGEMODE = 8;

// The render target's image: a texture of the screen's size named name, registered in the material
// library as a material of the same name (the library owns it), attached to the target. False when any
// of it cannot be made.
bool AttachImage(GRPRENDERTARGET* target, const XCHAR* name, uint32_t width, uint32_t height)
{
  GRPFACTORY* factory = GRPFACTORY::GetInstance();
  GRPBITMAP* bitmap = factory ? factory->CreateBitmap(width, height, POSTIMAGEMODE) : nullptr;
  if (!bitmap)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPRENDERER::IniPostProcessing: no bitmap for %s"), name);
    return false;
  }
  GRPTEXTURE* texture = new (std::nothrow) GRPTEXTURE();
  if (!texture)
  {
    factory->DeleteBitmap(bitmap);
    return false;
  }
  texture->CreateFromBitmap(bitmap, 0);
  texture->SetName(name);
  if (!GRPMATERIALLIBRARY::GetInstance()->CreateMaterialFromTexture(texture))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPRENDERER::IniPostProcessing: no material %s"), name);
    return false;
  }
  const bool created = target->Create(texture, GL_COLOR_ATTACHMENT0);
  target->Unbind();
  return created;
}
} // namespace

GRPRENDERER::GRPRENDERER(GRPSCREEN* screenvalue, GRPCONTEXT* contextvalue, bool postprocessingvalue)
{
  Clean();
  if (GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance())
    builder->Ini();
  screen = screenvalue;
  context = contextvalue;
  postprocessing = postprocessingvalue;
  GRPSHADERLIBRARY::GetInstance();
}

GRPRENDERER::~GRPRENDERER()
{
  // The plane hangs on a node of the first scene: it goes before the scenes.
  ReleasePostProcessing();
  // Each scene is taken off the list (every entry: the same scene may be listed twice), then deleted:
  // its end may reach an observer that deletes another listed scene, which leaves the list itself.
  GRPWATCH::DeleteEach(nullptr, scenes.GetSize(),
                       [this]() -> GRPSCENE*
                       {
                         GRPSCENE* scene = scenes.IsEmpty() ? nullptr : scenes.GetLast();
                         if (!scene)
                           return nullptr;
                         ForgetScene(scene);
                         scene->SetRenderer(nullptr);
                         return scene;
                       });
  scenes.DeleteAll();
  GRPMATERIALLIBRARY::DelInstance();
  GRPSHADERLIBRARY::DelInstance();
  GRPPASSMANAGER::DelInstance();
  GRPOBJECTBUILDER::DelInstance();
}

void GRPRENDERER::Clean()
{
  clearmask = 0;
  screen = nullptr;
  context = nullptr;
  clearcolor = GRPCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
  postprocessing = false;
  toggle = false;
  ping = nullptr;
  pong = nullptr;
  postobject = nullptr;
}

void GRPRENDERER::AddScene(GRPSCENE* scene)
{
  if (!scene)
    return;
  scenes.Add(scene);
  scene->SetRenderer(this);
}

void GRPRENDERER::ForgetScene(GRPSCENE* scene)
{
  while (scenes.Delete(scene))
  {
  }
}

GRPSCENE* GRPRENDERER::GetScene(uint32_t index) const
{
  return index < scenes.GetSize() ? scenes.Get(index) : nullptr;
}

bool GRPRENDERER::Ini()
{
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("GRPRENDERER::Ini()"));
  if (GRPFACTORY* factory = GRPFACTORY::GetInstance())
    factory->CreateTextureFormats();
  if (GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance())
    library->Ini();

  GRPWALK<XVECTOR<GRPSCENE*>> walk(this, scenes);
  while (GRPSCENE* scene = walk.Next())
  {
    GRPWATCH setup(scene);
    if (!scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA | GRPSCENESETUP_VIEWPORT) &&
        !setup.IsGone())
      return false;
  }
  if (walk.IsOwnerGone())
    return false;
  if (postprocessing && !IniPostProcessing())
    return false;

  SetClearColor(GRPCOLOR(0.1f, 0.1f, 0.1f, 1.0f));
  SetClearMask(GRPRENDERER_CLEARMASK);
  Clear();
  return true;
}

bool GRPRENDERER::IniPostProcessing()
{
  toggle = false;
  GRPSCENE* first = GetScene(0);
  if (!screen || !first)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPRENDERER::IniPostProcessing: no screen or scene"));
    return false;
  }
  const uint32_t width = screen->GetWidth();
  const uint32_t height = screen->GetHeight();
  ping = new (std::nothrow) GRPRENDERTARGET(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!ping)
    return false;
  pong = new (std::nothrow) GRPRENDERTARGET(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!pong)
    return false;
  if (!AttachImage(ping, XT("Ping"), width, height) || !AttachImage(pong, XT("Pong"), width, height))
    return false;

  postobject = new (std::nothrow) GRPOBJECT();
  if (!postobject)
    return false;
  GRPNODE* node = first->CreateNode();
  if (!node)
    return false;
  postobject->SetNode(node);
  GRPMATERIAL* material = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(XT("Ping"));
  postobject->SetMaterial(material);
  node->SetMaterial(material);
  node->UpdateLocalMatrix();

  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPELEMENT* plane = builder ? builder->CreatePlane(1, false) : nullptr;
  if (!plane)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPRENDERER::IniPostProcessing: no plane"));
    return false;
  }
  plane->SetNode(node);
  plane->SetParent(node);
  node->SetPosition(0.0f, 0.0f, -10.0f);
  postobject->AddElement(plane);
  postobject->SetProgram(GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("PST"));
  return true;
}

void GRPRENDERER::Render()
{
  GRPFRAMESTATISTICS::StartFrame();
  if (context && context->IsLost())
    return;

  // Only a finished set-up draws off screen: the step that shows the image comes with the plane.
  GRPRENDERTARGET* target = postprocessing && postobject ? (toggle ? pong : ping) : nullptr;
  if (target)
  {
    target->Bind(0);
    Clear();
  }
  SetClearMask(GRPRENDERER_CLEARMASK);
  Clear();

  GRPWALK<XVECTOR<GRPSCENE*>> walk(this, scenes);
  while (GRPSCENE* scene = walk.Next())
    scene->Render();
  if (walk.IsOwnerGone())
    return;

  // A scene's frame may have ended the renderer, with its post-processing.
  if (target && postobject)
  {
    target->Unbind();
    Clear();
    PostProcess();
    toggle = !toggle;
  }
}

void GRPRENDERER::PostProcess()
{
  GRPELEMENT* plane = postobject->GetElements()->Get(0);
  if (!plane)
    return;
  // The image drawn in the previous frame.
  GRPMATERIAL* image = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(toggle ? XT("Ping") : XT("Pong"));
  postobject->SetMaterial(image);
  if (GRPNODE* node = postobject->GetNode())
    node->SetMaterial(image);

  GRPSHADERPROGRAM* program = plane->GetProgram();
  GRPSHADERPROGRAM::Use(program);
  // Every built-in program declares iResolution a vec2: integers would be refused by the GL.
  if (program && program->IsLinked() && program->GetLocations().resolution != -1 && screen)
    glUniform2f(program->GetLocations().resolution, static_cast<float>(screen->GetWidth()),
                static_cast<float>(screen->GetHeight()));

  GRPMATRIX identity(1);
  GRPMATRIX projection(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, -3.0f, 0.0f, 0.0f,
                       0.0f, 1.0f);
  GRPOPENGLSTATE::SetDepthTest(false);
  plane->UpdateMatrices(identity, identity, projection);
  plane->Draw(&identity, &identity, &projection);
  GRPOPENGLSTATE::SetDepthTest(true);
}

void GRPRENDERER::ResetScenes()
{
  GRPWALK<XVECTOR<GRPSCENE*>> walk(this, scenes);
  while (GRPSCENE* scene = walk.Next())
    scene->Reset();
}

void GRPRENDERER::End()
{
  if (postprocessing)
    ReleasePostProcessing();
  GRPWALK<XVECTOR<GRPSCENE*>> walk(this, scenes);
  while (GRPSCENE* scene = walk.Next())
    scene->End();
}

void GRPRENDERER::ReleasePostProcessing()
{
  delete ping;
  delete pong;
  delete postobject;
  ping = nullptr;
  pong = nullptr;
  postobject = nullptr;
}

void GRPRENDERER::SetClearColor(GRPCOLOR colour)
{
  clearcolor = colour;
  GRPOPENGLSTATE::SetClearColor(clearcolor.GetRed(), clearcolor.GetGreen(), clearcolor.GetBlue(),
                                clearcolor.GetAlpha());
}

void GRPRENDERER::Clear()
{
  // glClear honours the scissor and the write masks, which a pass of the last frame may have closed.
  GRPOPENGLSTATE::SetScissor(false, 0, 0, 0, 0);
  if (clearmask & GL_COLOR_BUFFER_BIT)
    GRPOPENGLSTATE::SetColorMask(true, true, true, true, true);
  if (clearmask & GL_DEPTH_BUFFER_BIT)
    GRPOPENGLSTATE::SetDepthWrite(true);
  if (clearmask & GL_STENCIL_BUFFER_BIT)
    GRPOPENGLSTATE::SetStencilMask(0xFF);
  GRPOPENGLSTATE::Clear(clearmask);
}
