#include "LinuxMain.h"

#include "GRPFactory.h"
#include "GRPLinuxFactory.h"
#include "INPFactory.h"
#include "INPLinuxFactory.h"
#include "INPManager.h"
#include "LinuxDemangler.h"
#include "LinuxMessagePump.h"
#include "SNDFactory.h"
#include "SNDLinuxFactory.h"
#include "XApplication.h"
#include "XBuffer.h"
#include "XLanguage.h"
#include "XLinuxFactory.h"
#include "XLinuxSignalStack.h"
#include "XLinuxSleep.h"
#include "XLinuxSystem.h"
#include "XLog.h"
#include "XPathsManager.h"
#include "XPublisher.h"
#include "XTimer.h"
#include "XTrace.h"

#include <dlfcn.h>    // Required for: dladdr
#include <execinfo.h> // Required for: backtrace
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new> // Required for: std::nothrow

namespace
{
LINUXMAIN linuxmain;

// ---- Crash report state, all prepared before a crash: the handler allocates nothing of its own ----

constexpr int CRASHSIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int CRASHSIGNALCOUNT = sizeof(CRASHSIGNALS) / sizeof(CRASHSIGNALS[0]);
constexpr int MAXFRAMES = 64;
constexpr size_t CRASHTEXTSIZE = 32 * 1024;
constexpr size_t LINESIZE = 1024;

LINUXMAIN* reportentry = nullptr;
bool reportinstalled = false;
struct sigaction previousactions[CRASHSIGNALCOUNT];
// A stack overflow leaves no stack to report on: the handler runs on a signal stack of the crashing
// thread's own, this one on the installing thread.
XLINUXSIGNALSTACK* signalstack = nullptr;
// The thread that crashed first, 0 before: it alone writes the report, into the one set of buffers.
std::atomic<pid_t> reportingthread{0};
// Local time minus UTC, in seconds, taken when the report is installed.
long utcoffset = 0;
char crashtext[CRASHTEXTSIZE];
size_t crashtextsize = 0;
int logfile = -1;
// A frame's function name, readable: the C++ library's demangler allocates, which a crash inside the
// allocator (a broken heap, its lock held) would turn into a hang.
char functionname[LINESIZE];

// One line built in place: text, numbers and padding, cut at the buffer's end.
class CRASHLINE
{
public:
  CRASHLINE() { text[0] = 0; }
  void Add(const char* part)
  {
    for (; part && *part && size < LINESIZE - 1; part++)
      text[size++] = *part;
    text[size] = 0;
  }
  void AddCharacter(char character, size_t count = 1)
  {
    for (; count && size < LINESIZE - 1; count--)
      text[size++] = character;
    text[size] = 0;
  }
  // Left-aligned in at least width columns.
  void AddPadded(const char* part, size_t width)
  {
    const size_t start = size;
    Add(part);
    if (size - start < width)
      AddCharacter(' ', width - (size - start));
  }
  // Right-aligned in at least width columns, filled with the pad character.
  void AddNumber(uint64_t value, size_t width, char pad, unsigned base = 10)
  {
    char digits[24];
    size_t count = 0;
    do
    {
      digits[count++] = "0123456789ABCDEF"[value % base];
      value /= base;
    } while (value && count < sizeof(digits));
    if (count < width)
      AddCharacter(pad, width - count);
    while (count)
      AddCharacter(digits[--count]);
  }
  const char* Get() const { return text; }
  size_t GetSize() const { return size; }

private:
  char text[LINESIZE];
  size_t size = 0;
};

void WriteAll(int descriptor, const char* text, size_t size)
{
  while (size)
  {
    const ssize_t written = write(descriptor, text, size);
    if (written <= 0)
      return;
    text += written;
    size -= static_cast<size_t>(written);
  }
}

// The calendar date of a day count since 1970-01-01.
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayofera = static_cast<unsigned>(days - era * 146097);
  const unsigned yearofera = (dayofera - dayofera / 1460 + dayofera / 36524 - dayofera / 146096) / 365;
  const unsigned dayofyear = dayofera - (365 * yearofera + yearofera / 4 - yearofera / 100);
  const unsigned monthindex = (5 * dayofyear + 2) / 153;
  day = dayofyear - (153 * monthindex + 2) / 5 + 1;
  month = monthindex < 10 ? monthindex + 3 : monthindex - 9;
  year = static_cast<int64_t>(yearofera) + era * 400 + (month <= 2 ? 1 : 0);
}

// The log's entry head: "dd/mm/yyyy hh:mm:ss", the level and the section in their columns.
void AddEntryHead(CRASHLINE& line, bool error, const char* section)
{
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t local = static_cast<int64_t>(now.tv_sec) + utcoffset;
  int64_t days = local / 86400;
  int64_t seconds = local % 86400;
  if (seconds < 0)
  {
    seconds += 86400;
    days--;
  }
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, year, month, day);
  line.AddNumber(day, 2, '0');
  line.Add("/");
  line.AddNumber(month, 2, '0');
  line.Add("/");
  line.AddNumber(static_cast<uint64_t>(year), 4, '0');
  line.Add(" ");
  line.AddNumber(static_cast<uint64_t>(seconds / 3600), 2, '0');
  line.Add(":");
  line.AddNumber(static_cast<uint64_t>(seconds / 60 % 60), 2, '0');
  line.Add(":");
  line.AddNumber(static_cast<uint64_t>(seconds % 60), 2, '0');
  line.Add(" ");
  line.AddPadded(error ? "ERROR" : "WARNING", 8);
  // The log cuts a section to its column.
  char cut[11] = {};
  strncpy(cut, section, 10);
  line.AddPadded(cut, 10);
}

// Writes one report line to the log (as an entry of that section, or as a continuation line without
// one) and to standard error, and appends it to the crash text.
void WriteCrashLine(bool error, const char* section, const CRASHLINE& message)
{
  CRASHLINE line;
  if (section)
    AddEntryHead(line, error, section);
  else
    line.AddCharacter(' ', 38);
  line.Add(" ");
  line.Add(message.Get());
  line.Add("\r\n");
  if (logfile >= 0)
    WriteAll(logfile, line.Get(), line.GetSize());
  WriteAll(STDERR_FILENO, line.Get(), line.GetSize());

  const size_t size = message.GetSize();
  if (crashtextsize + size + 3 <= CRASHTEXTSIZE)
  {
    memcpy(crashtext + crashtextsize, message.Get(), size);
    crashtextsize += size;
    memcpy(crashtext + crashtextsize, "\r\n", 3);
    crashtextsize += 2;
  }
}

// One line for a start-up step that failed, naming what it was making. The log is not open yet: the
// trace writes it to standard error.
bool StartUpFailed(const XCHAR* resource, const XCHAR* what)
{
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("LINUXMAIN::Ini: [%s] %s"), resource, what);
  return false;
}

constexpr const XCHAR* NOMEMORY = XT("no memory to make it");

// The handler and the report are left out of AddressSanitizer's instrumentation in a sanitized build:
// before a call that does not return (_exit), it reads the thread's stack bounds, which allocates.
__attribute__((no_sanitize_address)) void OnCrashSignal(int signal, siginfo_t* info, void* context)
{
  const pid_t self = gettid();
  pid_t owner = 0;
  if (!reportingthread.compare_exchange_strong(owner, self))
  {
    // The report itself faulted (a walk of a damaged stack, for instance): nobody else will end the
    // process, and anything more could fault again. What it wrote so far is in the log already.
    if (owner == self)
      _exit(1);
    // Another thread crashed first and is writing the report: this one waits, writing nothing, until
    // that report ends the process.
    for (;;)
      pause();
  }
  LINUXMAIN* entry = reportentry;
  const int result = entry ? entry->ExceptionReport(signal, info ? info->si_code : 0,
                                                    info ? info->si_addr : nullptr, context)
                           : 0;
  if (result == 1)
    _exit(1);
  // Not a crash the report knows: the default action ends the process when the handler returns (the
  // faulting instruction runs again, or the pending signal is delivered).
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (info && info->si_code <= 0)
    raise(signal);
}

// The program counter of the interrupted code, 0 when this platform's context is not read.
uintptr_t GetFaultAddress(void* context)
{
#if defined(__x86_64__)
  const ucontext_t* machine = static_cast<const ucontext_t*>(context);
  return machine ? static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]) : 0;
#elif defined(__aarch64__)
  const ucontext_t* machine = static_cast<const ucontext_t*>(context);
  return machine ? static_cast<uintptr_t>(machine->uc_mcontext.pc) : 0;
#else
  (void)context;
  return 0;
#endif
}
} // namespace

LINUXMAIN::LINUXMAIN()
{
  Clean();
}

LINUXMAIN::~LINUXMAIN()
{
  Clean();
}

int LINUXMAIN::Run(int argc, char* argv[])
{
  char executable[PATH_MAX] = {};
  const ssize_t size = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
  XPATH folder;
  if (size > 0)
  {
    folder.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(executable), static_cast<int>(size));
    folder.SetOnlyDriveAndPath();
  }

  // One command line of the arguments, split again at its blanks.
  XSTRING commandline;
  for (int index = 1; index < argc; index++)
  {
    XSTRING argument;
    argument.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(argv[index]),
                             static_cast<int>(strlen(argv[index])));
    if (index > 1)
      commandline.Add(XCHAR(' '));
    commandline.Add(argument);
  }
  CreateParams(commandline);
  return RunFrom(folder);
}

int LINUXMAIN::RunConsole(int argc, char* argv[])
{
  XPATH folder;
  if (argc > 0 && argv && argv[0])
  {
    folder.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(argv[0]), static_cast<int>(strlen(argv[0])));
    folder.SetOnlyDriveAndPath();
  }
  CreateParams(argc, argv);
  const int code = RunFrom(folder);
  consoleended = true;
  return code;
}

int LINUXMAIN::RunFrom(const XPATH& folder)
{
  int code = 0;
  InstallExceptionReport(this);
  if (Ini(folder.IsEmpty() ? nullptr : &folder))
  {
    while (Update())
    {
    }
  }
  else
  {
    code = 1;
  }
  if (!End())
    code = 1;
  RemoveExceptionReport();
  return code;
}

bool LINUXMAIN::Ini(const XPATH* execPath)
{
  XFACTORY* factory = new (std::nothrow) XLINUXFACTORY();
  if (!factory)
    return StartUpFailed(XT("platform factory"), NOMEMORY);
  XFACTORY::SetInstance(factory);

  XSLEEP* sleep = new (std::nothrow) XLINUXSLEEP();
  if (!sleep)
    return StartUpFailed(XT("sleep"), NOMEMORY);
  XSLEEP::SetInstance(sleep);

  if (execPath)
  {
    xpathexec.Set(*execPath);
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    if (paths)
    {
      paths->GetAppExecPath()->Set(*execPath);
      paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, *execPath);
    }
  }

  system = new (std::nothrow) XLINUXSYSTEM();
  if (!system)
    return StartUpFailed(XT("system"), NOMEMORY);
  factory->SetHardwareLittleEndian(system->HardwareUseLittleEndian() ? 1 : 0);
  XBUFFER::SetHardwareUseLittleEndian(factory->GetHardwareLittleEndian() != 0);

  language = new (std::nothrow) XLANGUAGE();
  if (!language)
    return StartUpFailed(XT("language"), NOMEMORY);

  GRPFACTORY* graphics = new (std::nothrow) GRPLINUXFACTORY();
  if (!graphics)
    return StartUpFailed(XT("graphics factory"), NOMEMORY);
  GRPFACTORY::SetInstance(graphics);

  // Opens the audio device and starts the stream thread; without a device the program runs silent.
  SNDFACTORY* sound = new (std::nothrow) SNDLINUXFACTORY();
  if (!sound)
    return StartUpFailed(XT("sound factory"), NOMEMORY);
  SNDFACTORY::SetInstance(sound);
  sound->Ini();

  INPFACTORY* input = new (std::nothrow) INPLINUXFACTORY();
  if (!input)
    return StartUpFailed(XT("input factory"), NOMEMORY);
  INPFACTORY::SetInstance(input);

  // Close requests and the end of the session arrive through the message queue.
  LINUXMESSAGEPUMP* pump = LINUXMESSAGEPUMP::GetInstance();
  if (!pump)
    return StartUpFailed(XT("message pump"), NOMEMORY);
  if (!pump->Ini())
    return StartUpFailed(XT("message pump"), XT("the SIGTERM and SIGHUP handlers could not be installed"));

  application = XAPPLICATION::Create();
  if (!application)
    return StartUpFailed(XT("application"), XT("the program made none"));
  application->SetMain(this);
  // The application's own steps name their cause, in the one line a failed start-up writes.
  return application->Ini(system, &params);
}

bool LINUXMAIN::Update()
{
  if (!application)
    return false;

  LINUXMESSAGEPUMP* pump = LINUXMESSAGEPUMP::GetInstance();
  if (pump && pump->Update() && pump->GetExitType())
  {
    exittype = pump->GetExitType();
    exitmode = pump->GetExitMode();
    application->SetExitType(exittype);
  }

  if (application->GetExitType())
    return false;
  return application->UpdateStep();
}

bool LINUXMAIN::End()
{
  INPFACTORY::DelInstance();
  INPMANAGER::DelInstance();

  SNDFACTORY* sound = SNDFACTORY::GetInstance();
  if (sound)
    sound->End();

  if (application)
    application->EndStep();

  GRPFACTORY* graphics = GRPFACTORY::GetInstance();
  GRPFACTORY::SetInstance(nullptr);
  delete graphics;

  // The stream thread ends, sources and buffers are freed, the device closes.
  SNDFACTORY::DelInstance();

  delete application;
  application = nullptr;
  // The window it listened to is gone with the application.
  LINUXMESSAGEPUMP::DelInstance();

  delete language;
  language = nullptr;
  delete system;
  system = nullptr;

  XPUBLISHER::DelInstance();
  XPATHSMANAGER::DelInstance();
  XLOG::DelInstance();

  XSLEEP* sleep = XSLEEP::GetInstance();
  XSLEEP::SetInstance(nullptr);
  delete sleep;
  XFACTORY* factory = XFACTORY::GetInstance();
  XFACTORY::SetInstance(nullptr);
  delete factory;

  xpathexec.Empty();
  DeleteParams();

  if (exittype == XAPPLICATIONEXITTYPE_SOSHUTDOWN)
    ShutDownSystem(exitmode);
  return true;
}

bool LINUXMAIN::CreateParams(const XSTRING& commandLine)
{
  const int size = commandLine.GetSize();
  if (!size)
    return false;
  const XCHAR* text = commandLine.Get();
  int start = 0;
  for (int index = 0; index <= size; index++)
  {
    if (index == size || text[index] == XCHAR(' '))
    {
      XSTRING* param = new (std::nothrow) XSTRING(text + start, index - start);
      if (param && !params.Add(param))
        delete param;
      start = index + 1;
    }
  }
  return true;
}

bool LINUXMAIN::CreateParams(int argc, char* argv[])
{
  for (int index = 1; index < argc; index++)
  {
    XSTRING* param = new (std::nothrow) XSTRING();
    if (!param)
      continue;
    param->ConvertFromUTF8(reinterpret_cast<const uint8_t*>(argv[index]),
                           static_cast<int>(strlen(argv[index])));
    if (!params.Add(param))
      delete param;
  }
  return true;
}

bool LINUXMAIN::InstallExceptionReport(LINUXMAIN* entry)
{
  if (!entry)
    return false;
  reportentry = entry;
  if (reportinstalled)
    return true;

  // The unwinder loads its library on first use: that happens now, not in a crash.
  void* warmup[2];
  backtrace(warmup, 2);

  const time_t now = time(nullptr);
  tm local = {};
  if (localtime_r(&now, &local))
    utcoffset = local.tm_gmtoff;

  // The threads of the platform layer make their own; this thread gets one here.
  signalstack = new (std::nothrow) XLINUXSIGNALSTACK();
  if (!signalstack || !signalstack->IsSet())
  {
    delete signalstack;
    signalstack = nullptr;
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("LINUXMAIN::InstallExceptionReport: no signal stack"));
    return false;
  }

  struct sigaction action = {};
  action.sa_sigaction = OnCrashSignal;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: a fault of the report with the very signal it reports comes back to the handler too,
  // which ends the process with 1, rather than the kernel killing it by that signal.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (int index = 0; index < CRASHSIGNALCOUNT; index++)
  {
    if (sigaction(CRASHSIGNALS[index], &action, &previousactions[index]) != 0)
    {
      for (int installed = 0; installed < index; installed++)
        sigaction(CRASHSIGNALS[installed], &previousactions[installed], nullptr);
      delete signalstack;
      signalstack = nullptr;
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("LINUXMAIN::InstallExceptionReport: signal %d has no handler"),
                         CRASHSIGNALS[index]);
      return false;
    }
  }
  reportinstalled = true;
  return true;
}

void LINUXMAIN::RemoveExceptionReport()
{
  if (reportinstalled)
  {
    for (int index = 0; index < CRASHSIGNALCOUNT; index++)
      sigaction(CRASHSIGNALS[index], &previousactions[index], nullptr);
    delete signalstack;
    signalstack = nullptr;
    reportinstalled = false;
  }
  reportentry = nullptr;
}

__attribute__((no_sanitize_address)) int LINUXMAIN::ExceptionReport(int signal, int code, const void* address,
                                                                    void* context)
{
  crashtextsize = 0;
  crashtext[0] = 0;
  if (!application)
    return 1;

  const bool onstackedge = signal == SIGSEGV && XLINUXSIGNALSTACK::IsStackOverflow(address);
  const char* name = nullptr;
  const char* description = nullptr;
  if (!GetExceptionText(signal, code, onstackedge, name, description))
    return 0;

  const char* logpath = application->GetLogSystemPath();
  logfile = *logpath ? open(logpath, O_WRONLY | O_APPEND | O_CLOEXEC) : -1;

  CRASHLINE line;
  line.Add(name);
  line.Add(": ");
  line.Add(description);
  WriteCrashLine(true, "EXCEPTION", line);

  const XTIMER* timer = application->GetTimer();
  if (timer)
  {
    const uint64_t seconds = timer->GetMeasureMicroSeconds() / 1000000;
    CRASHLINE working;
    working.Add("Time working: ");
    working.AddNumber(seconds / 3600, 2, '0');
    working.Add(":");
    working.AddNumber(seconds / 60 % 60, 2, '0');
    working.Add(":");
    working.AddNumber(seconds % 60, 2, '0');
    working.Add(".");
    WriteCrashLine(false, nullptr, working);
  }

  CRASHLINE header;
  header.Add("Stack trace: ");
  WriteCrashLine(true, nullptr, header);

  void* frames[MAXFRAMES];
  const int count = backtrace(frames, MAXFRAMES);
  // The walk starts in this handler: the report starts at the interrupted instruction.
  const uintptr_t interrupted = GetFaultAddress(context);
  int first = 0;
  for (int index = 0; interrupted && index < count; index++)
  {
    if (reinterpret_cast<uintptr_t>(frames[index]) == interrupted)
    {
      first = index;
      break;
    }
  }
  for (int index = first; index < count; index++)
  {
    const uintptr_t frame = reinterpret_cast<uintptr_t>(frames[index]);
    if (!frame)
      continue;
    Dl_info symbol = {};
    const char* function = "(function-name not available)";
    if (dladdr(frames[index], &symbol) && symbol.dli_sname)
    {
      function = LINUXDEMANGLER::Demangle(symbol.dli_sname, functionname, sizeof(functionname))
                     ? functionname
                     : symbol.dli_sname;
    }
    CRASHLINE entry;
    entry.AddNumber(frame & 0xFFFFFFFFu, 8, '0', 16);
    entry.Add("  ");
    entry.AddPadded(function, 48);
    entry.Add(" (");
    entry.AddNumber(0, 6, ' ');
    entry.Add(") ");
    entry.AddPadded("(filename not available)", 64);
    WriteCrashLine(true, nullptr, entry);
  }

  if (logfile >= 0)
    close(logfile);
  // Exit handlers and destructors would run on whatever state the crash left.
  _exit(1);
}

bool LINUXMAIN::GetExceptionText(int signal, int code, bool onStackEdge, const char*& name,
                                 const char*& description)
{
  struct EXCEPTIONTEXT
  {
    const char* name;
    const char* description;
  };
  static const EXCEPTIONTEXT ACCESSVIOLATION = {
      "ACCESS VIOLATION", "Read from or write to a virtual address for which it does not have access."};
  static const EXCEPTIONTEXT INPAGEERROR = {
      "IN PAGE ERROR",
      "Tries to access a page that is not present, and the system is unable to load the page."};
  static const EXCEPTIONTEXT ILLEGALINSTRUCTION = {"ILLEGAL INSTRUCTION",
                                                   "Tries to execute an invalid instruction."};
  static const EXCEPTIONTEXT ARRAYBOUNDSEXCEEDED = {"ARRAY BOUNDS EXCEEDED",
                                                    "Access an array element that is out of bounds"};
  static const EXCEPTIONTEXT FLTDIVIDEBYZERO = {
      "FLT DIVIDE BY ZERO", "Divide a floating point value by a floating point divisor of 0 (zero)."};
  static const EXCEPTIONTEXT FLTINEXACTRESULT = {
      "FLT INEXACT RESULT",
      "A floating point operation cannot be represented exactly as a decimal fraction."};
  static const EXCEPTIONTEXT FLTINVALIDOPERATION = {"FLT INVALID OPERATION",
                                                    "A floating point exception (not defined)."};
  static const EXCEPTIONTEXT FLTOVERFLOW = {"FLT OVERFLOW",
                                            "The exponent of a floating point operation is greater "
                                            "than the magnitude allowed by the corresponding type."};
  static const EXCEPTIONTEXT FLTUNDERFLOW = {"FLT UNDERFLOW",
                                             "The exponent of a floating point operation is less "
                                             "than the magnitude allowed by the corresponding type."};
  static const EXCEPTIONTEXT INTDIVIDEBYZERO = {"INT DIVIDE BY ZERO",
                                                "Divide an integer value by an integer divisor of 0 (zero)."};
  static const EXCEPTIONTEXT INTOVERFLOW = {"INT OVERFLOW",
                                            "The result of an integer operation creates a value that "
                                            "is too large to be held by the destination register."};
  static const EXCEPTIONTEXT PRIVINSTRUCTION = {
      "PRIV INSTRUCTION",
      "Execute an instruction with an operation that is not allowed in the current computer mode."};
  static const EXCEPTIONTEXT STACKOVERFLOW = {"STACK OVERFLOW", "Stack overflow"};
  static const EXCEPTIONTEXT DATATYPEMISALIGNMENT = {
      "DATATYPE MISALIGNMENT",
      "Read or write data that is misaligned on hardware that does not provide alignment."};

  // Codes above 0 come from the kernel; a signal sent by a process (0 or below) is no crash.
  const EXCEPTIONTEXT* text = nullptr;
  if (code > 0)
  {
    switch (signal)
    {
    case SIGSEGV:
      text = onStackEdge ? &STACKOVERFLOW : &ACCESSVIOLATION;
      break;
    case SIGBUS:
      text = code == BUS_ADRALN ? &DATATYPEMISALIGNMENT : &INPAGEERROR;
      break;
    case SIGILL:
      text = (code == ILL_PRVOPC || code == ILL_PRVREG) ? &PRIVINSTRUCTION : &ILLEGALINSTRUCTION;
      break;
    case SIGFPE:
      switch (code)
      {
      case FPE_INTDIV:
        text = &INTDIVIDEBYZERO;
        break;
      case FPE_INTOVF:
        text = &INTOVERFLOW;
        break;
      case FPE_FLTDIV:
        text = &FLTDIVIDEBYZERO;
        break;
      case FPE_FLTOVF:
        text = &FLTOVERFLOW;
        break;
      case FPE_FLTUND:
        text = &FLTUNDERFLOW;
        break;
      case FPE_FLTRES:
        text = &FLTINEXACTRESULT;
        break;
      case FPE_FLTINV:
        text = &FLTINVALIDOPERATION;
        break;
      case FPE_FLTSUB:
        text = &ARRAYBOUNDSEXCEEDED;
        break;
      default:
        break;
      }
      break;
    default:
      break;
    }
  }
  if (!text)
    return false;
  name = text->name;
  description = text->description;
  return true;
}

const char* LINUXMAIN::GetCrashText()
{
  return crashtext;
}

void LINUXMAIN::Clean()
{
  system = nullptr;
  language = nullptr;
  application = nullptr;
  exittype = 0;
  exitmode = 0;
  consoleended = false;
}

bool ShutDownSystem(int32_t mode)
{
  if (mode == 0)
    return false;
  XTRACE::PrintLevel(
      XTRACELEVEL_NOTICE,
      XT("ShutDownSystem: shutting down, rebooting or logging off the computer (mode %d) is not supported"),
      mode);
  return false;
}

int LinuxMain(int argc, char* argv[])
{
  return linuxmain.Run(argc, argv);
}

int MainConsole(int argc, char* argv[])
{
  return linuxmain.RunConsole(argc, argv);
}
