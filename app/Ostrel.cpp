#include "Ostrel.h"

#include "GRPOpenGLState.h"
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
} // namespace

OSTREL::OSTREL()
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
  GRPOPENGLSTATE::SetStatisticsInterval(STATISTICSINTERVALSECONDS);
  return true;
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
  XTRACE::PrintLevel(0, XT("%s"), text.Get());
  return false;
}

void OSTREL::Clean()
{
  SetStepFlags(OSTRELSTEPS);
}
