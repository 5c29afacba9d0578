// The process entry without a window: parameters, creation and teardown of the services, quits from
// the message queue, the line a failed start-up writes to standard error, and the crash report
// written by a crashing child process.
#include "LinuxMain.h"
#include "GRPApplication.h"
#include "GRPFactory.h"
#include "INPFactory.h"
#include "LinuxMessagePump.h"
#include "XApplication.h"
#include "XFactory.h"
#include "XLinuxFile.h"
#include "XLog.h"
#include "XPathsManager.h"
#include "XSleep.h"
#include "XThread.h"

#include "AppTestSupport.h"
#include "ApplicationTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <regex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator calls the hooks installed here at every allocation and release.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onallocation)(const volatile void*, size_t),
                                                         void (*onrelease)(const volatile void*));
#endif

namespace
{
// What XAPPLICATION::Create makes for the next test.
enum class MADE
{
  NOTHING,
  APPLICATION,
  // The graphic application with its configuration, log and window steps.
  GRAPHICAPPLICATION,
  // An application that ends at its third frame.
  ENDINGAPPLICATION,
};
MADE made = MADE::NOTHING;
// The log the application opens (UTF-8), empty for none.
std::string logfile;

class APPLICATIONDOUBLE : public XAPPLICATION
{
public:
  bool IniApplication() override
  {
    if (logfile.empty())
      return true;
    // As the file layer reads a name: a character outside the BMP becomes a surrogate pair.
    XSTRING name;
    XLINUXFILE::FromNativeName(logfile.c_str(), name);
    const XPATH path(name);
    if (!XLOG::GetInstance()->Ini(path, XT("crash")))
      return false;
    SetLogPath(path);
    return true;
  }
  bool Update() override
  {
    frames++;
    return true;
  }
  int frames = 0;
};

// What the last ending application was given: its parameters and the root folder at its start.
std::vector<std::u16string> givenparams;
std::string givenroot;

class ENDINGAPPLICATIONDOUBLE : public XAPPLICATION
{
public:
  bool IniApplication() override
  {
    givenparams.clear();
    for (uint32_t index = 0; index < GetParams()->GetSize(); index++)
      givenparams.push_back(GetParams()->Get(index)->Get());
    XSTRING root;
    XPATHSMANAGER::GetInstance()->GetPathOfSection(XPATHSMANAGERSECTIONTYPE_ROOT, root);
    const std::u16string text(root.Get());
    givenroot = std::string(text.begin(), text.end());
    return true;
  }
  bool Update() override { return ++frames < 3; }
  int frames = 0;
};

class GRAPHICAPPLICATIONDOUBLE : public GRPAPPLICATION
{
public:
  bool Configure() override
  {
    SetTitle(XT("Tester"));
    SetApplicationKey(XT("tester"));
    SetResolution(640, 480);
    SetFullScreen(false);
    SetStepFlags(GRPAPPLICATIONSTEP_CONFIG | GRPAPPLICATIONSTEP_LOG | GRPAPPLICATIONSTEP_SCREEN);
    return true;
  }
};

std::vector<std::string> Params(const LINUXMAIN& entry)
{
  std::vector<std::string> out;
  XVECTOR<XSTRING*>* params = const_cast<LINUXMAIN&>(entry).GetParams();
  for (uint32_t index = 0; index < params->GetSize(); index++)
  {
    const std::u16string text(params->Get(index)->Get());
    out.push_back(std::string(text.begin(), text.end()));
  }
  return out;
}
} // namespace

XAPPLICATION* XAPPLICATION::Create()
{
  switch (made)
  {
  case MADE::APPLICATION:
    return new APPLICATIONDOUBLE();
  case MADE::GRAPHICAPPLICATION:
    return new GRAPHICAPPLICATIONDOUBLE();
  case MADE::ENDINGAPPLICATION:
    return new ENDINGAPPLICATIONDOUBLE();
  default:
    return nullptr;
  }
}

// Crash sites the report must name: external, not inlined, so that the stack shows them.
extern "C++" __attribute__((noinline)) void WriteIntoProtectedPage()
{
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

__attribute__((noinline)) void ExecuteInvalidInstruction()
{
  __builtin_trap();
}

#if defined(__x86_64__)
// The hardware's own division, which the sanitizers do not see coming.
__attribute__((noinline)) int DivideSevenBy(int divisor)
{
  int quotient = 7;
  asm volatile("cltd; idivl %1" : "+a"(quotient) : "r"(divisor) : "edx", "cc");
  return quotient;
}

// The stack and frame pointers moved into a page nobody may read, then a crash: an illegal instruction,
// or a write through that stack pointer. The report's walk of the call stack reads the damaged stack and
// faults on the reporting thread itself.
__attribute__((noinline)) void TrapOnADamagedStack()
{
  char* page = static_cast<char*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  asm volatile("mov %0, %%rsp; mov %0, %%rbp; ud2" : : "r"(page + 2048));
}

__attribute__((noinline)) void WriteOnADamagedStack()
{
  char* page = static_cast<char*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  asm volatile("mov %0, %%rsp; mov %0, %%rbp; movl $1, (%%rsp)" : : "r"(page + 2048) : "memory");
}
#endif

// The allocator as a crash inside it leaves it: once broken, the next allocation of the thread that
// broke it faults inside the allocation, and every allocation after that waits for a lock nobody
// gives back.
std::atomic<bool> allocatorbroken{false};
std::atomic<bool> allocatorcrashed{false};
pthread_t breakingthread;

__attribute__((noinline)) void CrashInsideAllocation(const volatile void*, size_t)
{
  if (!allocatorbroken.load())
    return;
  if (pthread_equal(pthread_self(), breakingthread) && !allocatorcrashed.exchange(true))
    WriteIntoProtectedPage();
  for (;;)
    pause();
}

void OnRelease(const volatile void*) {}

__attribute__((noinline)) void AllocateWhileTheAllocatorBreaks()
{
  breakingthread = pthread_self();
  allocatorbroken.store(true);
  void* volatile block = malloc(64);
  free(block);
}

// Calls itself without end; the depth test only keeps the compiler from seeing that.
__attribute__((noinline)) int RecurseWithoutEnd(int depth)
{
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth >= 0)
    return RecurseWithoutEnd(depth + 1) + frame[0];
  return frame[0];
}

// A thread of the platform layer running the function; the main thread then waits for the crash
// to end the process.
void CrashOnWorkerThreads(XTHREADFUNCTION function, int count)
{
  for (int index = 0; index < count; index++)
  {
    XTHREAD* thread = XFACTORY::GetInstance()->CreateThread(0, XT("CRASHING"), function, nullptr);
    if (!thread || !thread->Ini(true))
      _exit(3);
  }
  for (;;)
    pause();
}

void RecurseOnAWorkerThread()
{
  CrashOnWorkerThreads([](void*) { RecurseWithoutEnd(0); }, 1);
}

// The threads are all past the barrier before any of them writes: their crashes come together.
constexpr int CRASHINGTHREADS = 4;
void CrashWorkerThreadsAtOnce()
{
  static std::barrier<> meeting(CRASHINGTHREADS);
  CrashOnWorkerThreads(
      [](void*)
      {
        meeting.arrive_and_wait();
        WriteIntoProtectedPage();
      },
      CRASHINGTHREADS);
}

// How many of the lines hold the text.
size_t CountLines(const std::vector<std::string>& lines, const std::string& text)
{
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                           [&text](const std::string& line)
                                           { return line.find(text) != std::string::npos; }));
}

class LinuxMainTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    made = MADE::APPLICATION;
    logfile.clear();
  }
  void TearDown() override { made = MADE::NOTHING; }

  ProgramFolder folder;
};

TEST(LinuxMainParamsTest, CommandLineSplitsAtEveryBlank)
{
  struct CASE
  {
    std::u16string line;
    bool result;
    std::vector<std::string> params;
  };
  const CASE cases[] = {
      {u"", false, {}},
      {u"one", true, {"one"}},
      {u"one  two", true, {"one", "", "two"}},
      {u" one", true, {"", "one"}},
      {u"one ", true, {"one", ""}},
      {u"\"a b\"\tc", true, {"\"a", "b\"\tc"}},
  };
  for (const CASE& item : cases)
  {
    LINUXMAIN entry;
    EXPECT_EQ(item.result, entry.CreateParams(XSTRING(item.line.c_str())));
    EXPECT_EQ(item.params, Params(entry)) << std::string(item.line.begin(), item.line.end());
    entry.DeleteParams();
  }
}

TEST(LinuxMainParamsTest, ArgumentsFromTheSecondOn)
{
  LINUXMAIN entry;
  char program[] = "fistgale";
  char first[] = "-w";
  char second[] = "caf\xc3\xa9 noir";
  char* argv[] = {program, first, second};
  EXPECT_TRUE(entry.CreateParams(3, argv));
  ASSERT_EQ(2u, entry.GetParams()->GetSize());
  EXPECT_EQ(u"-w", std::u16string(entry.GetParams()->Get(0)->Get()));
  EXPECT_EQ(u"caf\u00e9 noir", std::u16string(entry.GetParams()->Get(1)->Get()));
  entry.DeleteParams();
}

TEST_F(LinuxMainTest, FailedApplicationCreationTearsDownAndExitsWithOne)
{
  made = MADE::NOTHING;
  LINUXMAIN entry;
  char program[] = "fistgale";
  char* argv[] = {program};
  EXPECT_EQ(1, entry.Run(1, argv));
  EXPECT_EQ(nullptr, XFACTORY::GetInstance());
  EXPECT_EQ(nullptr, XSLEEP::GetInstance());
  EXPECT_EQ(nullptr, GRPFACTORY::GetInstance());
  EXPECT_EQ(nullptr, INPFACTORY::GetInstance());
  EXPECT_EQ(nullptr, entry.GetApplication());
}

// The console entry: the executable folder from the first argument, each further argument one
// parameter as it is, then the start, the frames and the end; 0 after a run, 1 when the start failed,
// with everything torn down either way.
TEST_F(LinuxMainTest, ConsoleEntryRunsTheProgramOnTheArgumentsItIsGiven)
{
  const std::string program = folder.Root().string() + "/fistgale";
  char first[] = "-w";
  char second[] = "caf\xc3\xa9 noir";
  std::vector<char> name(program.begin(), program.end());
  name.push_back(0);
  char* argv[] = {name.data(), first, second};

  made = MADE::ENDINGAPPLICATION;
  givenparams.clear();
  givenroot.clear();
  EXPECT_EQ(0, MainConsole(3, argv));
  EXPECT_EQ((std::vector<std::u16string>{XT("-w"), XT("caf\u00e9 noir")}), givenparams);
  EXPECT_EQ(folder.Root().string() + "/", givenroot);
  EXPECT_EQ(nullptr, XFACTORY::GetInstance());
  EXPECT_EQ(nullptr, GRPFACTORY::GetInstance());

  made = MADE::NOTHING;
  EXPECT_EQ(1, MainConsole(3, argv));
  EXPECT_EQ(nullptr, XFACTORY::GetInstance());
  EXPECT_EQ(nullptr, INPFACTORY::GetInstance());

  // The flag the console entry sets once it has ended, on an entry object of the test's own.
  for (const MADE kind : {MADE::ENDINGAPPLICATION, MADE::NOTHING})
  {
    made = kind;
    LINUXMAIN entry;
    EXPECT_FALSE(entry.IsConsoleEnded());
    EXPECT_EQ(kind == MADE::NOTHING ? 1 : 0, entry.RunConsole(3, argv));
    EXPECT_TRUE(entry.IsConsoleEnded());
    EXPECT_TRUE(entry.GetParams()->IsEmpty());
  }
}

TEST_F(LinuxMainTest, QuitsEndTheLoopAndTheFirstTypeStays)
{
  LINUXMAIN entry;
  const XPATH exec = folder.ExecPath();
  ASSERT_TRUE(entry.Ini(&exec));
  APPLICATIONDOUBLE* application = static_cast<APPLICATIONDOUBLE*>(entry.GetApplication());
  ASSERT_NE(nullptr, application);
  LINUXMESSAGEPUMP* pump = LINUXMESSAGEPUMP::GetInstance();
  ASSERT_NE(nullptr, pump);

  EXPECT_TRUE(entry.Update());
  // A quit without an exit type does not end the loop.
  pump->PostQuitMessage(0);
  EXPECT_TRUE(entry.Update());
  EXPECT_EQ(2, application->frames);
  pump->PostQuitMessage(LINUXEXITTYPE_CLOSEDBYUSER | (2u << 16));
  pump->PostQuitMessage(LINUXEXITTYPE_SESSIONEND);
  EXPECT_FALSE(entry.Update());
  EXPECT_FALSE(entry.Update());
  EXPECT_EQ(2, application->frames);
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, application->GetExitType());
  EXPECT_EQ(LINUXEXITTYPE_CLOSEDBYUSER, entry.GetExitType());
  EXPECT_EQ(2, entry.GetExitMode());
  EXPECT_TRUE(entry.End());
  EXPECT_EQ(nullptr, XFACTORY::GetInstance());
}

TEST_F(LinuxMainTest, SessionEndSignalIsExitTypeFourWithoutShutDown)
{
  LINUXMAIN entry;
  const XPATH exec = folder.ExecPath();
  ASSERT_TRUE(entry.Ini(&exec));
  EXPECT_TRUE(entry.Update());
  raise(SIGTERM);
  EXPECT_FALSE(entry.Update());
  EXPECT_EQ(XAPPLICATIONEXITTYPE_SOSHUTDOWN, entry.GetApplication()->GetExitType());
  EXPECT_EQ(0, entry.GetExitMode());
  TraceCapture trace;
  EXPECT_TRUE(entry.End());
  EXPECT_FALSE(trace.Contains("ShutDownSystem"));
}

// A start-up that fails ends with one line on standard error that names its cause, and the exit code
// the program gives a failed start-up; the child process keeps the failure away from this one.
TEST_F(LinuxMainTest, FailedStartUpNamesItsCauseOnStandardError)
{
  struct CASE
  {
    const char* what;
    MADE kind;
    bool withdisplay;
    bool unreadableini;
    bool withresources;
    const char* cause;
    // Whether the cause is the only line.
    bool alone;
  };
  const CASE cases[] = {
      {"no application", MADE::NOTHING, true, false, true,
       "LINUXMAIN::Ini: [application] the program made none", true},
      {"no display", MADE::GRAPHICAPPLICATION, false, false, true,
       "GRPLINUXSCREEN::GRPLINUXSCREEN: [DISPLAY] not set, there is no X display to open", false},
      // Preceded by the file's folder.
      {"unreadable INI", MADE::GRAPHICAPPLICATION, true, true, true,
       "/resources/tester.ini] the configuration cannot be read: it is a folder", true},
      // Followed by the two folders looked in.
      {"no resources folder", MADE::GRAPHICAPPLICATION, true, false, false,
       "XPATHSMANAGER::AdjustRootPathDefault: no resources folder found: looked in ", true},
  };
  for (const CASE& item : cases)
  {
    ProgramFolder program;
    // A folder where the file should be: neither read nor made, even by root.
    if (item.unreadableini)
      std::filesystem::create_directories(program.Resources() / "tester.ini");
    std::string cause = item.cause;
    if (!item.withresources)
    {
      std::filesystem::remove_all(program.Resources());
      cause += program.Resources().string() + " and " +
               (program.Root() / "../../../resources").lexically_normal().string();
    }
    const std::string errors = (program.Root() / "stderr.txt").string();
    made = item.kind;

    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
      const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (file < 0 || dup2(file, STDERR_FILENO) < 0)
        _exit(3);
      if (!item.withdisplay)
        unsetenv("DISPLAY");
      LINUXMAIN entry;
      const XPATH exec = program.ExecPath();
      const int code = entry.Ini(&exec) ? 0 : 1;
      entry.End();
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0)) << item.what;
    ASSERT_TRUE(WIFEXITED(status)) << item.what;
    EXPECT_EQ(1, WEXITSTATUS(status)) << item.what;

    std::ifstream in(errors);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    int causes = 0;
    for (const std::string& line : lines)
      causes += line.find(cause) != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, causes) << item.what << ": " << ::testing::PrintToString(lines);
    // The engine's own lines name their class and method; the sound libraries may add theirs.
    const auto own = std::count_if(lines.begin(), lines.end(),
                                   [](const std::string& line)
                                   { return std::regex_search(line, std::regex("^[A-Z0-9]+::[A-Za-z]+")); });
    if (item.alone)
    {
      EXPECT_EQ(1, own) << item.what << ": " << ::testing::PrintToString(lines);
    }
  }
}

TEST(ShutDownSystemTest, RefusedForEveryMode)
{
  for (int32_t mode = 0; mode <= 3; mode++)
  {
    TraceCapture trace;
    EXPECT_FALSE(ShutDownSystem(mode));
    EXPECT_EQ(mode != 0, trace.Contains("not supported")) << mode;
  }
}

TEST(ExceptionTextTest, CrashSignalsByCode)
{
  struct CASE
  {
    int signal;
    int code;
    bool stackedge;
    const char* name;
  };
  const CASE cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, "ACCESS VIOLATION"},
      {SIGSEGV, SEGV_ACCERR, false, "ACCESS VIOLATION"},
      {SIGSEGV, SI_KERNEL, false, "ACCESS VIOLATION"},
      {SIGSEGV, SEGV_MAPERR, true, "STACK OVERFLOW"},
      {SIGBUS, BUS_ADRERR, false, "IN PAGE ERROR"},
      {SIGBUS, BUS_ADRALN, false, "DATATYPE MISALIGNMENT"},
      {SIGILL, ILL_ILLOPN, false, "ILLEGAL INSTRUCTION"},
      {SIGILL, ILL_PRVOPC, false, "PRIV INSTRUCTION"},
      {SIGFPE, FPE_INTDIV, false, "INT DIVIDE BY ZERO"},
      {SIGFPE, FPE_INTOVF, false, "INT OVERFLOW"},
      {SIGFPE, FPE_FLTDIV, false, "FLT DIVIDE BY ZERO"},
      {SIGFPE, FPE_FLTOVF, false, "FLT OVERFLOW"},
      {SIGFPE, FPE_FLTUND, false, "FLT UNDERFLOW"},
      {SIGFPE, FPE_FLTRES, false, "FLT INEXACT RESULT"},
      {SIGFPE, FPE_FLTINV, false, "FLT INVALID OPERATION"},
      {SIGFPE, FPE_FLTSUB, false, "ARRAY BOUNDS EXCEEDED"},
      // Sent by a process, or a code the kernel does not use for the signal: no crash to report.
      {SIGSEGV, SI_USER, false, nullptr},
      {SIGFPE, SI_TKILL, false, nullptr},
      {SIGFPE, 99, false, nullptr},
      {SIGTRAP, TRAP_BRKPT, false, nullptr},
  };
  for (const CASE& item : cases)
  {
    const char* name = nullptr;
    const char* description = nullptr;
    EXPECT_EQ(item.name != nullptr,
              LINUXMAIN::GetExceptionText(item.signal, item.code, item.stackedge, name, description))
        << item.signal << "/" << item.code;
    if (item.name)
    {
      EXPECT_STREQ(item.name, name);
      EXPECT_NE(nullptr, description);
    }
  }
}

TEST(ExceptionReportTest, NothingIsWrittenWithoutApplicationOrForUnknownSignals)
{
  LINUXMAIN entry;
  EXPECT_EQ(1, entry.ExceptionReport(SIGSEGV, SEGV_MAPERR, nullptr, nullptr));
  EXPECT_STREQ("", LINUXMAIN::GetCrashText());
}

TEST_F(LinuxMainTest, UnknownSignalIsLeftToTheDefaultAction)
{
  logfile = (folder.Resources() / "crash.log").string();
  LINUXMAIN entry;
  const XPATH exec = folder.ExecPath();
  ASSERT_TRUE(entry.Ini(&exec));
  EXPECT_EQ(0, entry.ExceptionReport(SIGSEGV, SI_USER, nullptr, nullptr));
  EXPECT_STREQ("", LINUXMAIN::GetCrashText());
  EXPECT_TRUE(entry.End());
  EXPECT_EQ(-1, FindLine(folder.ReadLines("crash.log"), "EXCEPTION"));
}

class CrashReportTest : public LinuxMainTest
{
protected:
  // Starts the entry in the child and crashes there through the function.
  template <typename CRASH> void Crash(CRASH crash)
  {
    LINUXMAIN entry;
    const XPATH exec = folder.ExecPath();
    if (!entry.Ini(&exec) || !LINUXMAIN::InstallExceptionReport(&entry))
      _exit(2);
    crash();
  }

  // Runs the function in a child, its standard error into the file, and waits for the child's end;
  // false without a child, or when it has not ended within a guard generous for any load of the
  // machine: the child hung and is killed.
  template <typename FUNCTION> bool RunChild(FUNCTION function, const std::string& errors, int& status)
  {
    const pid_t child = fork();
    if (child == -1)
    {
      ADD_FAILURE() << "no child process";
      return false;
    }
    if (child == 0)
    {
      const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (file < 0 || dup2(file, STDERR_FILENO) < 0)
        _exit(3);
      function();
      _exit(5);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == child)
      return true;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
  }
};

TEST_F(CrashReportTest, InvalidAccessWritesReportWithTheCrashingFunction)
{
  logfile = (folder.Resources() / "crash.log").string();
  EXPECT_EXIT(Crash(WriteIntoProtectedPage), ::testing::ExitedWithCode(1), "ACCESS VIOLATION");

  const std::vector<std::string> lines = folder.ReadLines("crash.log");
  const int exception = FindLine(lines, "EXCEPTION");
  ASSERT_NE(-1, exception);
  EXPECT_TRUE(std::regex_match(
      lines[exception],
      std::regex("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d ERROR   EXCEPTION  ACCESS VIOLATION: "
                 "Read from or write to a virtual address for which it does not have "
                 "access\\.")))
      << lines[exception];
  ASSERT_GT(lines.size(), static_cast<size_t>(exception + 3));
  EXPECT_TRUE(
      std::regex_match(lines[exception + 1], std::regex(" {39}Time working: \\d\\d:\\d\\d:\\d\\d\\.")))
      << lines[exception + 1];
  EXPECT_EQ(std::string(39, ' ') + "Stack trace: ", lines[exception + 2]);
  // The first frame is where the crash happened; a 24-character name takes 24 blanks to its column.
  EXPECT_TRUE(std::regex_match(lines[exception + 3],
                               std::regex(" {39}[0-9A-F]{8}  WriteIntoProtectedPage\\(\\) {24} \\(     0\\) "
                                          "\\(filename not available\\) {40}")))
      << lines[exception + 3];
  EXPECT_NE(-1, FindLine(lines, "CrashReportTest"));
}

TEST_F(CrashReportTest, IllegalInstructionIsReported)
{
  logfile = (folder.Resources() / "crash.log").string();
  EXPECT_EXIT(Crash(ExecuteInvalidInstruction), ::testing::ExitedWithCode(1),
              "ILLEGAL INSTRUCTION: Tries to execute an invalid instruction\\.");
  const std::vector<std::string> lines = folder.ReadLines("crash.log");
  EXPECT_NE(-1, FindLine(lines, "ERROR   EXCEPTION  ILLEGAL INSTRUCTION"));
  EXPECT_NE(-1, FindLine(lines, "ExecuteInvalidInstruction()"));
}

#if defined(__x86_64__)
TEST_F(CrashReportTest, IntegerDivisionByZeroIsReported)
{
  logfile = (folder.Resources() / "crash.log").string();
  EXPECT_EXIT(Crash([] { DivideSevenBy(0); }), ::testing::ExitedWithCode(1),
              "INT DIVIDE BY ZERO: Divide an integer value by an integer divisor of 0 \\(zero\\)\\.");
  EXPECT_NE(-1, FindLine(folder.ReadLines("crash.log"), "DivideSevenBy(int)"));
}
#endif

// Each thread's report runs on a signal stack of that thread's own and tells the overflow by that
// thread's stack.
TEST_F(CrashReportTest, StackOverflowIsReportedFromTheSignalStackOfTheThreadThatOverflows)
{
  struct CASE
  {
    const char* log;
    void (*crash)();
  };
  const CASE cases[] = {
      {"main.log", [] { RecurseWithoutEnd(0); }},
      {"worker.log", RecurseOnAWorkerThread},
  };
  for (const CASE& item : cases)
  {
    logfile = (folder.Resources() / item.log).string();
    EXPECT_EXIT(Crash(item.crash), ::testing::ExitedWithCode(1), "STACK OVERFLOW: Stack overflow")
        << item.log;
    const std::vector<std::string> lines = folder.ReadLines(item.log);
    EXPECT_NE(-1, FindLine(lines, "ERROR   EXCEPTION  STACK OVERFLOW: Stack overflow")) << item.log;
    EXPECT_NE(-1, FindLine(lines, "RecurseWithoutEnd(int)")) << item.log;
  }
}

// Threads that crash together give one whole report, of the first of them: the others write nothing,
// neither to the log nor to standard error.
TEST_F(CrashReportTest, ThreadsThatCrashTogetherGiveOneWholeReport)
{
  logfile = (folder.Resources() / "crash.log").string();
  const std::string errors = (folder.Resources() / "stderr.txt").string();
  EXPECT_EXIT(
      {
        const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file < 0 || dup2(file, STDERR_FILENO) < 0)
          _exit(3);
        Crash(CrashWorkerThreadsAtOnce);
      },
      ::testing::ExitedWithCode(1), "");

  for (const char* name : {"crash.log", "stderr.txt"})
  {
    const std::vector<std::string> lines = folder.ReadLines(name);
    const std::string all = ::testing::PrintToString(lines);
    EXPECT_EQ(1u, CountLines(lines, "EXCEPTION  ")) << name << ": " << all;
    EXPECT_EQ(1u, CountLines(lines, "Stack trace: ")) << name << ": " << all;
    EXPECT_EQ(1u, CountLines(lines, "WriteIntoProtectedPage()")) << name << ": " << all;
    const int exception = FindLine(lines, "ERROR   EXCEPTION  ACCESS VIOLATION");
    ASSERT_NE(-1, exception) << name << ": " << all;
    ASSERT_GT(lines.size(), static_cast<size_t>(exception + 3)) << name << ": " << all;
    EXPECT_TRUE(std::regex_match(lines[exception + 1], std::regex(" {39}Time working: .*"))) << name;
    EXPECT_EQ(std::string(39, ' ') + "Stack trace: ", lines[exception + 2]) << name;
    // Every line after the header is a frame of the one thread, the crashing function first.
    EXPECT_NE(std::string::npos, lines[exception + 3].find("WriteIntoProtectedPage()")) << name;
    for (size_t index = static_cast<size_t>(exception) + 3; index < lines.size(); index++)
    {
      EXPECT_TRUE(
          std::regex_match(lines[index], std::regex(" {39}[0-9A-F]{8}  .*\\(filename not available\\) *")))
          << name << ": " << lines[index];
    }
  }
}

// The report opens the log by the name the file layer made it with, whatever characters it holds:
// one, two, three and four bytes long in UTF-8, the last a surrogate pair in the path's text.
TEST_F(CrashReportTest, ReportReachesTheLogWhateverCharactersItsNameHolds)
{
  const char* const names[] = {"crash.log", "caf\xc3\xa9.log", "\xe6\x97\xa5.log", "u-\xf0\x9f\x98\x82.log"};
  for (const char* name : names)
  {
    logfile = (folder.Resources() / name).string();
    EXPECT_EXIT(Crash(WriteIntoProtectedPage), ::testing::ExitedWithCode(1), "ACCESS VIOLATION") << name;
    EXPECT_NE(-1, FindLine(folder.ReadLines(name), "ERROR   EXCEPTION  ACCESS VIOLATION")) << name;
  }
}

// A crash inside the allocator leaves it unusable: the report allocates nothing, so it still names the
// functions and ends the process with status 1 instead of waiting on the allocator for ever. The
// allocator's hook stands for the broken allocator; the wait for the child only guards against a hang.
TEST_F(CrashReportTest, CrashInsideTheAllocatorIsReportedWithoutAllocating)
{
#if defined(__SANITIZE_ADDRESS__)
  logfile = (folder.Resources() / "crash.log").string();
  int status = 0;
  ASSERT_TRUE(RunChild(
      [this]
      {
        if (!__sanitizer_install_malloc_and_free_hooks(CrashInsideAllocation, OnRelease))
          _exit(4);
        Crash(AllocateWhileTheAllocatorBreaks);
      },
      (folder.Root() / "stderr.txt").string(), status))
      << "the crash report hung";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(1, WEXITSTATUS(status));
  const std::vector<std::string> lines = folder.ReadLines("crash.log");
  const int exception = FindLine(lines, "ERROR   EXCEPTION  ACCESS VIOLATION");
  ASSERT_NE(-1, exception) << ::testing::PrintToString(lines);
  const int crashing = FindLine(lines, "WriteIntoProtectedPage()");
  const int hook = FindLine(lines, "CrashInsideAllocation(void const volatile*, unsigned long)");
  const int caller = FindLine(lines, "AllocateWhileTheAllocatorBreaks()");
  EXPECT_LT(exception, crashing);
  EXPECT_LT(crashing, hook);
  EXPECT_LT(hook, caller);
#else
  GTEST_SKIP()
      << "the allocator's hook that stands for a broken allocator needs AddressSanitizer's allocator";
#endif
}

#if defined(__x86_64__)
// A fault of the reporting thread during its own report (its walk of the damaged stack), whether of
// another signal than the crash it reports or of the same, ends the process at once with status 1; the
// lines written before the fault stay in the log. The wait for the child only guards against a hang.
TEST_F(CrashReportTest, FaultDuringTheReportEndsTheProcessWithOne)
{
  struct CASE
  {
    const char* log;
    void (*crash)();
    const char* exception;
  };
  const CASE cases[] = {
      {"illegal.log", TrapOnADamagedStack, "ERROR   EXCEPTION  ILLEGAL INSTRUCTION"},
      {"access.log", WriteOnADamagedStack, "ERROR   EXCEPTION  ACCESS VIOLATION"},
  };
  for (const CASE& item : cases)
  {
    logfile = (folder.Resources() / item.log).string();
    int status = 0;
    if (!RunChild([this, &item] { Crash(item.crash); }, (folder.Root() / "stderr.txt").string(), status))
    {
      ADD_FAILURE() << item.log << ": the crash report hung";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status)) << item.log << ": " << status;
    EXPECT_EQ(1, WEXITSTATUS(status)) << item.log;
    const std::vector<std::string> lines = folder.ReadLines(item.log);
    const int exception = FindLine(lines, item.exception);
    ASSERT_NE(-1, exception) << item.log << ": " << ::testing::PrintToString(lines);
    // The walk faulted before its first frame: the header is the report's last line.
    EXPECT_EQ(exception + 2, FindLine(lines, "Stack trace: ")) << item.log;
    EXPECT_EQ(static_cast<size_t>(exception + 3), lines.size())
        << item.log << ": " << ::testing::PrintToString(lines);
  }
}
#endif

TEST_F(CrashReportTest, SignalSentByAProcessEndsWithTheSignalAndNoReport)
{
  logfile = (folder.Resources() / "crash.log").string();
  EXPECT_EXIT(Crash([] { raise(SIGSEGV); }), ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(-1, FindLine(folder.ReadLines("crash.log"), "EXCEPTION"));
}
