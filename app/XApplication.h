// Root of the application class chain: the parameters and system object the process entry hands
// over, the running-time timer, the title, the exit type (why the program ended; the first reason
// recorded wins) and the lifecycle hooks that the entry drives.
#pragma once

#include <atomic>
#include <string>

#include "XObserver.h"
#include "XString.h"
#include "XVector.h"

class MAIN;
class XSYSTEM;
class XTIMER;

// Why the program ended.
enum XAPPLICATIONEXITTYPE : int32_t
{
  XAPPLICATIONEXITTYPE_NONE = 0,
  XAPPLICATIONEXITTYPE_SERIOUSERROR = 1,
  XAPPLICATIONEXITTYPE_COMPLETED = 2,
  XAPPLICATIONEXITTYPE_CLOSEDBYUSER = 3,
  XAPPLICATIONEXITTYPE_SOSHUTDOWN = 4,
};

class XAPPLICATION : public XOBSERVER
{
public:
  XAPPLICATION();
  ~XAPPLICATION() override;
  XAPPLICATION(const XAPPLICATION&) = delete;
  XAPPLICATION& operator=(const XAPPLICATION&) = delete;

  // Defined once by the program: its application, or null when it cannot be made.
  static XAPPLICATION* Create();

  // Publisher events; none is handled here.
  void HandleEvent(XEVENT* event) override;
  // Keeps the system object and the parameters, makes and resets the timer, then IniApplication and
  // StartApplication. False without a platform factory or system object, or when a step fails
  // (recorded as a serious error).
  virtual bool Ini(XSYSTEM* system, XVECTOR<XSTRING*>* params);
  virtual bool IniApplication();
  virtual bool StartApplication();
  // The per-frame work.
  virtual bool Update();
  virtual bool BeforeEnd();
  virtual bool End();

  // Update; a false result records exit type XAPPLICATIONEXITTYPE_CLOSEDBYUSER and is returned.
  bool UpdateStep();
  // BeforeEnd and, when it agrees, End; then the publisher forgets every event and subscription and
  // the timer is deleted. The result of BeforeEnd or End.
  bool EndStep();
  // Starts a new instance of the program (the executable folder and the title in lower case) and
  // records this one as completed, ending it; false when the program could not be started.
  bool Restart(bool flag);

  // Stores the type only while none is recorded: the first reason wins. Any thread.
  void SetExitType(int32_t type);
  int32_t GetExitType() const { return exittype.load(); }

  void SetTitle(const XCHAR* text) { title.Set(text); }
  XSTRING* GetTitle() { return &title; }
  void SetMain(MAIN* entry) { owner = entry; }
  MAIN* GetMain() const { return owner; }
  XTIMER* GetTimer() const { return timer; }
  XSYSTEM* GetSystem() const { return system; }
  XVECTOR<XSTRING*>* GetParams() const { return params; }

  // The application's log file once it is open; empty before.
  const XSTRING& GetLogPath() const { return logpath; }
  // The same path as the file layer hands it to the system (UTF-8), made when the path is set, so
  // that the crash report opens the log without converting anything; empty before.
  const char* GetLogSystemPath() const { return logsystempath.c_str(); }

protected:
  // Makes the timer and keeps the entry's objects: the first steps of Ini.
  bool IniBase(XSYSTEM* newSystem, XVECTOR<XSTRING*>* newParams);
  // Keeps the path in both forms.
  void SetLogPath(const XSTRING& path);

private:
  void Clean();

  XVECTOR<XSTRING*>* params;
  XSYSTEM* system;
  MAIN* owner;
  XTIMER* timer;
  std::atomic<int32_t> exittype;
  XSTRING title;
  XSTRING logpath;
  std::string logsystempath;
};
