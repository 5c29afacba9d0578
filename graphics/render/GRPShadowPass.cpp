#include "GRPShadowPass.h"

#include "GRPLight.h"
#include "GRPOpenGLState.h"
#include "GRPRenderTarget.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPViewport.h"
#include "XTrace.h"

#include <GL/glew.h>

namespace
{
constexpr float SHADOWMAPSIDE = 512.0f;
// Beyond what a GL texture can be made of here; a light scaled past it keeps the plain size.
constexpr float LARGESTSIDE = 16384.0f;
} // namespace

GRPSHADOWPASS::GRPSHADOWPASS() : GRPPASS(XT("shadowpass"))
{
  Clean();
  GRPPASS::Clear();
  renderstate =
      GRPPASSSTATE_DEPTHTEST | GRPPASSSTATE_DEPTHWRITE | GRPPASSSTATE_COLORWRITE | GRPPASSSTATE_CULLING;
  culling = true;
  cullmode = GRPOPENGLSTATE_CULL_BACK;
  depthwrite = true;
  depthtest = true;
  usepassprogram = true;
  uploadlights = true;
  program = GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("LSP");
  priority = GRPPASSPRIORITY_DEPTHMAPS;
  clearmask = GL_DEPTH_BUFFER_BIT;
  passtype = GRPPASSTYPE_SHADOW;
}

void GRPSHADOWPASS::Clean()
{
  light = nullptr;
  shadowmapsize = SHADOWMAPSIDE;
}

bool GRPSHADOWPASS::Ini()
{
  if (!light)
  {
    XSTRING name;
    name.Set(lightname);
    SetLightByName(name.Get());
  }
  if (!light)
    return true;

  const float scaled = SHADOWMAPSIDE * light->GetViewportScale();
  shadowmapsize = scaled >= 1.0f && scaled <= LARGESTSIDE ? scaled : SHADOWMAPSIDE;
  if (shadowmapsize != scaled)
    XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("GRPSHADOWPASS::Ini: shadow map side %f out of range"),
                       static_cast<double>(scaled));

  // The pass draws through the light's own viewport, so the light already holds it: taking it again
  // would scale its window a second time.
  viewport = light->GetViewport();
  viewport->SetWindowSize(shadowmapsize, shadowmapsize);
  viewport->SetPosition(0.0f, 0.0f);
  viewport->SetSize(1.0f, 1.0f);
  const int32_t side = static_cast<int32_t>(shadowmapsize);
  light->CreateDepthRenderTarget(side, side);
  camera = light;

  if (light->GetType() == GRPLIGHT_TYPE_POINT)
  {
    light->SetRotation(0.0f, 0.0f, 0.0f);
    light->GetInterestPosition()->Set(0.0f, 0.0f, 1.0f);
    light->GRPNODE::Update();
    light->UpdateWorldMatrix();
    light->Update();
  }
  CollectShadowCasters();
  return true;
}

void GRPSHADOWPASS::Begin()
{
  if (!light)
    return;
  // The default target is bound as soon as it is made: drawing this frame into the window would
  // leave the casters' silhouettes on the screen.
  if (!light->GetRenderTarget())
    light->CreateShadowTarget();
  if (GRPRENDERTARGET* target = light->GetRenderTarget())
    target->Bind(currentiteration);
  GRPPASS::Begin();
}

void GRPSHADOWPASS::End()
{
  if (!light)
    return;
  GRPOPENGLSTATE::SetCulling(true, GRPOPENGLSTATE_CULL_BACK);
  if (GRPRENDERTARGET* target = light->GetRenderTarget())
    target->Unbind();
}

uint32_t GRPSHADOWPASS::CollectShadowCasters()
{
  if (!elementlist)
    return 0;
  GRPPASS* main = scene ? scene->GetMainPass() : nullptr;
  GRPELEMENTLIST* mainlist = main ? main->GetElementList() : nullptr;
  // A second Ini, after the pass joined a scene again, must not list the casters twice: each would
  // be drawn twice every frame.
  if (mainlist && mainlist != elementlist)
    for (XLISTDATA<GRPELEMENT*>* node = mainlist->GetFirstNode(); node; node = node->GetNext())
      if (node->GetData()->GetCastsShadows() && elementlist->Find(node->GetData()) == -1)
        elementlist->Add(node->GetData());
  return elementlist->GetSize();
}
