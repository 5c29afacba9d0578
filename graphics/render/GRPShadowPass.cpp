#include "GRPShadowPass.h"

#include "GRPLight.h"
#include "GRPOpenGLState.h"
#include "GRPRenderTarget.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPViewport.h"
#include "XMutexLock.h"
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
  GRPPASS::SetViewport(light->GetViewport());
  viewport->SetWindowSize(shadowmapsize, shadowmapsize);
  viewport->SetPosition(0.0f, 0.0f);
  viewport->SetSize(1.0f, 1.0f);
  const int32_t side = static_cast<int32_t>(shadowmapsize);
  light->CreateDepthRenderTarget(side, side);
  SetCamera(light);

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

void GRPSHADOWPASS::SetLight(GRPLIGHT* value)
{
  GRPLIGHT* before = light;
  if (before != value)
  {
    // What Ini took from the earlier light goes with it; Ini takes it again from the new one.
    if (before && camera == before)
      SetCamera(nullptr);
    if (before && viewport == before->GetViewport())
      viewport = nullptr;
    // Without a light the casters would be drawn into the window, as when the light goes.
    if (!value)
    {
      XMUTEXLOCK lock(mutex);
      ClearElements();
    }
    initialised = false;
  }
  light = value;
  if (Rewatch(value, before))
    return;
  light = nullptr;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPSHADOWPASS::SetLight: no memory to watch the light of %s"),
                     GetName()->Get());
}

bool GRPSHADOWPASS::Keeps(const GRPSUBJECT* subject) const
{
  return GRPPASS::Keeps(subject) || (subject && subject == static_cast<const GRPSUBJECT*>(light));
}

bool GRPSHADOWPASS::Notify(int32_t code, GRPSUBJECT* subject)
{
  // Matched by address: the light is half destroyed.
  if (code != GRPMSG_DESTROYED || !subject || subject != static_cast<GRPSUBJECT*>(light))
    return GRPPASS::Notify(code, subject);
  if (scene)
    XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                       XT("GRPSHADOWPASS::Notify: the light of %s went; no shadow is drawn"),
                       GetName()->Get());
  // The pass drew through the light and its viewport, which go with it.
  if (camera == light)
    camera = nullptr;
  if (viewport == light->GetViewport())
    viewport = nullptr;
  light = nullptr;
  XMUTEXLOCK lock(mutex);
  ClearElements();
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
