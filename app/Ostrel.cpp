#include "Ostrel.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationStack.h"
#include "GRPFile3D.h"
#include "GRPFrameStatistics.h"
#include "GRPObject.h"
#include "GRPRenderer.h"
#include "GRPScene.h"
#include "INPManager.h"
#include "XLog.h"
#include "XTrace.h"

#include <cstdarg>

namespace
{
constexpr uint32_t OSTRELSTEPS = GRPAPPLICATIONSTEP_INPUTDEVICES | GRPAPPLICATIONSTEP_LOG |
                                 GRPAPPLICATIONSTEP_SCREEN | GRPAPPLICATIONSTEP_CONFIG;
// The engine writes its frame statistics every second (the default interval is a minute).
constexpr int32_t STATISTICSINTERVALSECONDS = 1;
// The model the engine shows, read with every diagnostic of the log flags but verbose.
constexpr const XCHAR* MODELFILE = XT("skin.fbx");
constexpr uint32_t MODELLOGFLAGS = 63;
constexpr uint32_t MODELSTACK = 1;
} // namespace

OSTREL::OSTREL() : currentobject(nullptr)
{
  Clean();
}

bool OSTREL::Configure()
{
  SetIniExtraValues(0, 0, 1);
  SetTitle(XT("Ostrel Engine"));
  SetPosition(0, 0);
  SetResolution(640, 480);
  SetFullScreen(false);
  SetApplicationKey(XT("ostrel"));

  // Before the input step the manager has no devices yet; a subclass may have made them earlier.
  INPMANAGER* input = INPMANAGER::GetInstance();
  if (input)
  {
    if (!GetKeyboard())
      SetKeyboard(input->GetDevice(1));
    if (!GetMouse())
      SetMouse(input->GetDevice(2));
  }
  return true;
}

bool OSTREL::LoadResources()
{
  Clean();
  GRPFRAMESTATISTICS::SetInterval(STATISTICSINTERVALSECONDS);
  // The model's stack goes under the id that is made active below.
  GRPOBJECT* object = LoadObject(nullptr, MODELFILE, GRPFILE3D_LOADFLAG_ALL, MODELLOGFLAGS, MODELSTACK);
  if (!object)
    return false;
  object->LinkAnimations();
  GRPANIMATIONCONTROL* control = object->GetAnimationControl();
  if (control && control->GetStack(MODELSTACK))
    control->GetStack(MODELSTACK)->SetActive(true);
  GRPSCENE* scene = GetMainScene();
  if (!scene || !scene->Add(object))
  {
    delete object;
    return false;
  }
  currentobject = object;
  SubscribeTo(object);
  object->StartAnimations();
  return true;
}

GRPOBJECT* OSTREL::LoadObject(GRPOBJECT* object, const XCHAR* filename, uint32_t loadflags, uint32_t logflags,
                              int32_t stackid)
{
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Starting Load"));
  return LoadObjectFile(object, filename, loadflags, logflags, stackid);
}

bool OSTREL::OnUpdate()
{
  GRPSCENE* scene = GetMainScene();
  if (scene && scene->GetRenderer())
    scene->GetRenderer()->SetClearColor(GRPCOLOR(0.2f, 0.2f, 0.2f, 1.0f));
  return true;
}

bool OSTREL::Output(const XCHAR* format, ...)
{
  if (!format)
    return false;
  XSTRING text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatArg(format, &arguments);
  va_end(arguments);

  XLOG* log = XLOG::GetInstance();
  if (log)
    log->AddEntry(XLOGLEVEL_INFO, XT("General"), false, XT("%s"), text.Get());
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("%s"), text.Get());
  return false;
}

bool OSTREL::Notify(int32_t code, GRPSUBJECT* subject)
{
  // Matched by address: the object is half destroyed.
  if (code == GRPMSG_DESTROYED && subject && subject == static_cast<GRPSUBJECT*>(currentobject))
  {
    currentobject = nullptr;
    return true;
  }
  return GRPAPPLICATION::Notify(code, subject);
}

void OSTREL::Clean()
{
  if (currentobject)
    RemoveSubject(currentobject);
  currentobject = nullptr;
  SetStepFlags(OSTRELSTEPS);
}
