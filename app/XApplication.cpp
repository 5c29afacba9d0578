/*
 * Carries an application through start, frames and end, around hooks that succeed by default. Ini
 * stores what the entry hands over, makes the timer and calls the two start hooks; UpdateStep and
 * EndStep wrap the later ones. The exit type ties the steps together, as a failing start hook or
 * update records its reason there.
 */
#include "XApplication.h"

#include "XFactory.h"
#include "XLinuxFile.h"
#include "XPathsManager.h"
#include "XPublisher.h"
#include "XSystem.h"
#include "XTimer.h"

XAPPLICATION::XAPPLICATION()
{
  Clean();
}

XAPPLICATION::~XAPPLICATION()
{
  Clean();
}

void XAPPLICATION::HandleEvent(XEVENT*) {}

bool XAPPLICATION::Ini(XSYSTEM* newSystem, XVECTOR<XSTRING*>* newParams)
{
  if (!IniBase(newSystem, newParams))
    return false;
  if (!IniApplication() || !StartApplication())
  {
    SetExitType(XAPPLICATIONEXITTYPE_SERIOUSERROR);
    return false;
  }
  return true;
}

bool XAPPLICATION::IniApplication()
{
  return true;
}

bool XAPPLICATION::StartApplication()
{
  return true;
}

bool XAPPLICATION::Update()
{
  return true;
}

bool XAPPLICATION::BeforeEnd()
{
  return true;
}

bool XAPPLICATION::End()
{
  return true;
}

bool XAPPLICATION::UpdateStep()
{
  if (Update())
    return true;
  SetExitType(XAPPLICATIONEXITTYPE_CLOSEDBYUSER);
  return false;
}

bool XAPPLICATION::EndStep()
{
  bool result = BeforeEnd();
  if (result)
    result = End();

  // Reached whatever the hooks returned, so a refusal by BeforeEnd skips End but not this cleanup.
  XPUBLISHER* publisher = XPUBLISHER::GetInstance();
  if (publisher)
    publisher->DeRegisterAllEvents();

  if (timer)
  {
    XFACTORY* factory = XFACTORY::GetInstance();
    if (factory)
      factory->DeleteTimer(timer);
    timer = nullptr;
  }
  return result;
}

bool XAPPLICATION::Restart(bool flag)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  // The launch uses a system object of its own, deleted below, not the one the entry handed over.
  XSYSTEM* launcher = factory ? factory->CreateSystem() : nullptr;
  if (!launcher)
    return false;

  // Linux programs have no extension: the program is the executable folder and the lower-case title.
  XSTRING name(title);
  name.ToLowerCase();
  XSTRING path;
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  // No separator is inserted, so the folder must already end with one; a title "Ostrel Engine"
  // gives the file name "ostrel engine".
  path.Format(XT("%s%s"), paths ? paths->GetAppExecPath()->Get() : XT(""), name.Get());

  // A plain store, unlike SetExitType, so it replaces a reason recorded earlier.
  exittype.store(XAPPLICATIONEXITTYPE_COMPLETED);
  End();
  const bool started = launcher->ExecuteApplication(path.Get(), nullptr, flag);
  factory->DeleteSystem(launcher);
  return started;
}

void XAPPLICATION::SetExitType(int32_t type)
{
  // The exchange succeeds only while the value is still NONE: after type 1, a later 3 changes
  // nothing.
  int32_t expected = XAPPLICATIONEXITTYPE_NONE;
  exittype.compare_exchange_strong(expected, type);
}

bool XAPPLICATION::IniBase(XSYSTEM* newSystem, XVECTOR<XSTRING*>* newParams)
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (!factory || !newSystem)
    return false;
  system = newSystem;
  params = newParams;
  timer = factory->CreateTimer();
  if (!timer)
    return false;
  timer->Reset();
  return true;
}

void XAPPLICATION::SetLogPath(const XSTRING& path)
{
  logpath.Set(path);
  // A path the system cannot be given (a lone surrogate) leaves the report without a log.
  if (!XLINUXFILE::ToNativeName(path.Get(), logsystempath))
    logsystempath.clear();
}

// Only forgets the pointers; the timer is deleted in EndStep, which therefore has to run before
// destruction.
void XAPPLICATION::Clean()
{
  params = nullptr;
  system = nullptr;
  owner = nullptr;
  timer = nullptr;
  exittype.store(XAPPLICATIONEXITTYPE_NONE);
}
