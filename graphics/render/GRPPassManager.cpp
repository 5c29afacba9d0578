#include "GRPPassManager.h"

#include "GRPBackgroundPass.h"
#include "GRPBlendingPass.h"
#include "GRPDebuggerPass.h"
#include "GRPDepthPass.h"
#include "GRPEnvironmentMapPass.h"
#include "GRPHighDinamicRangePass.h"
#include "GRPOverlayPass.h"
#include "GRPPass.h"
#include "GRPReflectionPass.h"
#include "GRPRenderTargetPass.h"
#include "GRPShadowPass.h"
#include "GRPShadowPointLightPass.h"
#include "GRPSkyBoxPass.h"
#include "GRPStencilPass.h"
#include "GRPViewportPass.h"
#include "GRPWatch.h"
#include "XGuardedInstance.h"
#include "XString.h"

#include <new>

namespace
{
// Handed over before main by the widget pass's own translation unit.
GRPPASSMAKER widgetpassmaker = nullptr;

// One row of the class table: the type name a pass is asked for by, and the maker of its class.
struct PASSCLASS
{
  const XCHAR* type;
  GRPPASS* (*make)();
};

// Looked up in this order, ignoring case; the first match is made.
const PASSCLASS PASSCLASSES[] = {
    {XT("skybox"), []() -> GRPPASS* { return new (std::nothrow) GRPSKYBOXPASS(); }},
    {XT("blending"), []() -> GRPPASS* { return new (std::nothrow) GRPBLENDINGPASS(); }},
    {XT("background"), []() -> GRPPASS* { return new (std::nothrow) GRPBACKGROUNDPASS(XT("background")); }},
    {XT("reflection"), []() -> GRPPASS* { return new (std::nothrow) GRPREFLECTIONPASS(); }},
    {XT("environment"), []() -> GRPPASS* { return new (std::nothrow) GRPENVIRONMENTMAPPASS(); }},
    {XT("shadows"), []() -> GRPPASS* { return new (std::nothrow) GRPSHADOWPASS(); }},
    {XT("pointshadows"), []() -> GRPPASS* { return new (std::nothrow) GRPSHADOWPOINTLIGHTPASS(); }},
    {XT("stencil"), []() -> GRPPASS* { return new (std::nothrow) GRPSTENCILPASS(); }},
    {XT("debug"), []() -> GRPPASS* { return new (std::nothrow) GRPDEBUGGERPASS(); }},
    {XT("viewport"), []() -> GRPPASS* { return new (std::nothrow) GRPVIEWPORTPASS(XT("background")); }},
    {XT("overlay"), []() -> GRPPASS* { return new (std::nothrow) GRPOVERLAYPASS(XT("overlay")); }},
    {XT("depth"), []() -> GRPPASS* { return new (std::nothrow) GRPDEPTHPASS(XT("depth")); }},
    {XT("offscreen"), []() -> GRPPASS* { return new (std::nothrow) GRPRENDERTARGETPASS(); }},
    {XT("hdr"), []() -> GRPPASS* { return new (std::nothrow) GRPHIGHDINAMICRANGEPASS(); }},
    {XT("widget"), []() -> GRPPASS* { return widgetpassmaker ? widgetpassmaker() : nullptr; }},
};
} // namespace

namespace
{
XGUARDEDINSTANCE<GRPPASSMANAGER> shared;
} // namespace

GRPPASSMANAGER* GRPPASSMANAGER::GetInstance()
{
  return shared.Get([]() -> GRPPASSMANAGER* { return new (std::nothrow) GRPPASSMANAGER(); });
}

void GRPPASSMANAGER::SetWidgetPassMaker(GRPPASSMAKER maker)
{
  widgetpassmaker = maker;
}

void GRPPASSMANAGER::DelInstance()
{
  shared.Delete();
}

GRPPASSMANAGER::~GRPPASSMANAGER()
{
  // A pass's end may reach an observer that deletes another listed pass, which then leaves the list:
  // each is taken off before it is deleted, the last made first, as many as were listed.
  GRPWATCH::DeleteEach(nullptr, passes.GetSize(),
                       [this]()
                       {
                         const std::lock_guard<std::mutex> hold(lock);
                         GRPPASS* pass = passes.GetLast();
                         passes.DeleteLast();
                         if (pass)
                           RemoveSubject(pass);
                         return pass;
                       });
}

bool GRPPASSMANAGER::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (code != GRPMSG_DESTROYED || !subject)
    return true;
  // Matched by address: the pass is half destroyed. Loader threads make and delete passes side by
  // side, so the link goes here, under the lock, rather than after the publication.
  const std::lock_guard<std::mutex> hold(lock);
  for (uint32_t i = passes.GetSize(); i-- > 0;)
    if (static_cast<GRPSUBJECT*>(passes.Get(i)) == subject)
      passes.DeleteIndex(i);
  RemoveSubject(subject);
  return true;
}

GRPPASS* GRPPASSMANAGER::Create(const XCHAR* type, int32_t priority)
{
  GRPPASS* pass = nullptr;
  if (type)
    // Calls out to nothing: each maker makes a new pass.
    for (const PASSCLASS& row : PASSCLASSES)
      if (XSTRING::Compare(type, row.type, true) == 0)
      {
        pass = row.make();
        break;
      }
  // A type name of no known pass class, or a class that could not be made, gives a plain pass.
  if (!pass)
    pass = new (std::nothrow) GRPPASS(XT("pass"));
  if (!pass)
    return nullptr;
  pass->SetPriority(priority);
  {
    // Watched and listed under the lock: loader threads make passes side by side.
    const std::lock_guard<std::mutex> hold(lock);
    if (SubscribeTo(pass))
    {
      if (passes.Add(pass))
        return pass;
      RemoveSubject(pass);
    }
  }
  delete pass;
  return nullptr;
}

GRPPASS* GRPPASSMANAGER::FindPass(const XCHAR* name)
{
  if (!name)
    return nullptr;
  const std::lock_guard<std::mutex> hold(lock);
  for (uint32_t i = 0; i < passes.GetSize(); i++)
    if (passes.Get(i)->GetName()->Compare(name) == 0)
      return passes.Get(i);
  return nullptr;
}
