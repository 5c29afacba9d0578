#include "XLinuxConsole.h"

#include "XString.h"
#include "XTrace.h"

#include <cstdio>      // Required for: fwrite(), fflush(), snprintf()
#include <memory>      // Required for: std::unique_ptr
#include <sys/ioctl.h> // Required for: ioctl(FIONREAD)
#include <termios.h>   // Required for: tcgetattr(), tcsetattr()
#include <unistd.h>    // Required for: isatty(), read()

XLINUXCONSOLE::XLINUXCONSOLE()
{
  Clean();
}

XLINUXCONSOLE::~XLINUXCONSOLE()
{
  if (savedInputMode)
  {
    tcsetattr(STDIN_FILENO, TCSANOW, savedInputMode);
    delete savedInputMode;
  }
  Clean();
}

void XLINUXCONSOLE::Clean()
{
  savedInputMode = nullptr;
  keyModeTried = false;
}

bool XLINUXCONSOLE::GetSize(int32_t& width, int32_t& height)
{
  width = 0;
  height = 0;
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXCONSOLE::GetSize: not supported on a terminal"));
  return false;
}

bool XLINUXCONSOLE::SetSize(int32_t, int32_t)
{
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXCONSOLE::SetSize: not supported on a terminal"));
  return false;
}

bool XLINUXCONSOLE::Maximize()
{
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXCONSOLE::Maximize: not supported on a terminal"));
  return false;
}

bool XLINUXCONSOLE::Minimize()
{
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXCONSOLE::Minimize: not supported on a terminal"));
  return false;
}

bool XLINUXCONSOLE::Hide()
{
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("XLINUXCONSOLE::Hide: not supported on a terminal"));
  return false;
}

bool XLINUXCONSOLE::Show()
{
  return isatty(STDOUT_FILENO) == 1;
}

bool XLINUXCONSOLE::Print(const XCHAR* text)
{
  if (!text || !text[0])
  {
    return false;
  }
  XSTRING string(text);
  int size = string.GetUTF8Size();
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size + 1]);
  if (!bytes)
  {
    return false;
  }
  int count = 0;
  if (!string.ConvertToUTF8(bytes.get(), count))
  {
    return false;
  }
  return WriteOutput(reinterpret_cast<const char*>(bytes.get()), static_cast<size_t>(count));
}

bool XLINUXCONSOLE::Clear()
{
  if (IsHidden() || isatty(STDOUT_FILENO) != 1)
  {
    return false;
  }
  static const char clear[] = "\x1b[2J\x1b[H";
  return WriteOutput(clear, sizeof(clear) - 1);
}

bool XLINUXCONSOLE::IsKeyWaiting()
{
  EnterKeyMode();
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0;
}

int32_t XLINUXCONSOLE::ReadKey()
{
  if (!IsKeyWaiting())
  {
    return 0;
  }
  unsigned char key = 0;
  if (read(STDIN_FILENO, &key, 1) != 1)
  {
    return 0;
  }
  return key;
}

bool XLINUXCONSOLE::SetCursorPosition(int32_t x, int32_t y)
{
  if (x < 0 || y < 0 || isatty(STDOUT_FILENO) != 1)
  {
    return false;
  }
  // Terminal rows and columns count from 1.
  char move[32];
  int size = snprintf(move, sizeof(move), "\x1b[%d;%dH", y + 1, x + 1);
  return size > 0 && WriteOutput(move, static_cast<size_t>(size));
}

void XLINUXCONSOLE::EnterKeyMode()
{
  if (keyModeTried)
  {
    return;
  }
  keyModeTried = true;
  termios mode;
  if (isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &mode) != 0)
  {
    return;
  }
  savedInputMode = new (std::nothrow) termios(mode);
  if (!savedInputMode)
  {
    return;
  }
  // Keys arrive one by one without Enter and without being echoed; reads still block for
  // other readers of standard input, the console reads only what is waiting.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0)
  {
    delete savedInputMode;
    savedInputMode = nullptr;
  }
}

bool XLINUXCONSOLE::WriteOutput(const char* bytes, size_t size)
{
  // Through the C stream, so the text keeps its place among other output of the process.
  bool written = fwrite(bytes, 1, size, stdout) == size;
  return fflush(stdout) == 0 && written;
}
