// The process entry on Linux: the global entry object that creates the platform factories and
// singletons in a fixed order, makes the application through XAPPLICATION::Create, runs the frame
// loop (one message, one application update per iteration) and tears everything down in a fixed
// order. Beside it, the crash report: a handler for crash signals that writes what happened and the
// call stack to the application's log and ends the process.
#pragma once

#include "Main.h"
#include "XPath.h"

class XAPPLICATION;
class XLANGUAGE;
class XSYSTEM;

class LINUXMAIN : public MAIN
{
public:
  LINUXMAIN();
  ~LINUXMAIN() override;

  // The process's main function on this entry object: the executable folder, the parameters (the
  // arguments joined with blanks, then split at blanks), Ini, the frame loop and End, with the crash
  // report installed meanwhile. 0, or 1 when the start-up failed.
  int Run(int argc, char* argv[]);
  // The console form of the same: the executable folder from the first argument (none when it names
  // no folder), each further argument one parameter as it is (CreateParams of the arguments), then
  // as Run; the console-ended flag is set at the end. 0, or 1 when the start-up failed.
  int RunConsole(int argc, char* argv[]);

  // Creates the services and the application and runs the application's Ini; the executable folder
  // (may be null) becomes the root path section. False when a step fails; End still tears down.
  bool Ini(const XPATH* execPath);
  // At most one message, then one application update; false ends the loop.
  bool Update() override;
  // Tears everything down in the fixed order; true.
  bool End() override;

  // Splits the text at every blank into parameters (two blanks give an empty one); false, adding
  // nothing, for an empty text.
  bool CreateParams(const XSTRING& commandLine);
  // The second to the last argument, each read as UTF-8; true.
  bool CreateParams(int argc, char* argv[]);

  XAPPLICATION* GetApplication() const { return application; }
  XPATH* GetXPathExec() { return &xpathexec; }
  // The exit type and mode of the quit that ended the loop; 0 until one arrives.
  int32_t GetExitType() const { return exittype; }
  int32_t GetExitMode() const { return exitmode; }
  // Whether RunConsole has ended on this entry object.
  bool IsConsoleEnded() const { return consoleended; }

  // Installs the crash report for SIGSEGV, SIGBUS, SIGILL and SIGFPE, reporting through this entry;
  // false when a handler or the signal stack could not be installed. The report runs on the
  // crashing thread, on a signal stack of that thread's own: the installing thread gets one here,
  // every thread of the platform layer has its own (XLINUXSIGNALSTACK). The first thread that
  // crashes writes the one report; any other that crashes meanwhile waits, writing nothing, until
  // that report ends the process. A fault of the reporting thread during its own report ends the
  // process at once with exit code 1.
  static bool InstallExceptionReport(LINUXMAIN* entry);
  // Restores the handlers that were there before; on the thread that installed them.
  static void RemoveExceptionReport();

  // The report of a crash signal (code and fault address from the signal's information, context the
  // handler's machine context): writes the exception's name and description, the running time and
  // the call stack to the log and ends the process with exit code 1. Returns only when it writes
  // nothing: 1 without an application, 0 for a signal it does not know (sent by a process, for
  // instance), which the handler then leaves to the default action. It does only what a signal
  // handler may do: it allocates nothing and takes no lock of the allocator, so a crash inside the
  // allocator is reported as well; names it cannot demangle (LINUXDEMANGLER) are written mangled.
  int ExceptionReport(int signal, int code, const void* address, void* context);
  // The name and description of a crash signal with that code; false when it has none. A fault on
  // the edge of the crashing thread's stack is a stack overflow.
  static bool GetExceptionText(int signal, int code, bool onStackEdge, const char*& name,
                               const char*& description);
  // The lines of the last report, each ended by CR LF.
  static const char* GetCrashText();

private:
  void Clean();
  // Ini with the folder (none when empty), the frame loop and End, with the crash report installed
  // meanwhile; 0, or 1 when the start-up failed.
  int RunFrom(const XPATH& folder);

  XSYSTEM* system;
  XLANGUAGE* language;
  XPATH xpathexec;
  XAPPLICATION* application;
  int32_t exittype;
  int32_t exitmode;
  bool consoleended;
};

// Restarts (1), logs off (2) or powers off (3) the computer: not supported, since a program must not
// do that to the machine it runs on. False.
bool ShutDownSystem(int32_t mode);

// The program's main function: Run on the one global entry object.
int LinuxMain(int argc, char* argv[]);
// The console program's main function: RunConsole on the same global entry object.
int MainConsole(int argc, char* argv[]);
