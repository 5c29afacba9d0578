/*
 * Feeds the frame loop from two sources, quits queued inside the process and X events, with quits
 * served first. The signal handler only raises a flag; the next Update turns it into a queued
 * quit, so the deque is not touched in signal context. Update reports whether it consumed a
 * message, while the reason to stop is kept apart in the exit type and mode.
 */
#include "LinuxMessagePump.h"

#include <X11/Xlib.h>

#include <csignal>
#include <new>

namespace
{
// Set by the signal handler, read and cleared by the frame loop; nothing else is safe in a handler.
volatile sig_atomic_t sessionended = 0;

struct sigaction previousterm;
struct sigaction previoushup;

void OnSessionEnd(int)
{
  sessionended = 1;
}
} // namespace

LINUXMESSAGEPUMP* LINUXMESSAGEPUMP::instance = nullptr;

LINUXMESSAGEPUMP* LINUXMESSAGEPUMP::GetInstance()
{
  if (!instance)
    instance = new (std::nothrow) LINUXMESSAGEPUMP();
  return instance;
}

bool LINUXMESSAGEPUMP::DelInstance()
{
  if (!instance)
    return false;
  delete instance;
  instance = nullptr;
  return true;
}

LINUXMESSAGEPUMP::LINUXMESSAGEPUMP()
{
  Clean();
}

LINUXMESSAGEPUMP::~LINUXMESSAGEPUMP()
{
  End();
  Clean();
}

bool LINUXMESSAGEPUMP::Ini()
{
  if (signalsinstalled)
    return true;

  struct sigaction action = {};
  action.sa_handler = OnSessionEnd;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls that support it resume after the signal instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGTERM, &action, &previousterm) != 0)
    return false;
  // Both handlers or neither: End does nothing while signalsinstalled is false, so a SIGTERM
  // handler left behind here would not be restored later.
  if (sigaction(SIGHUP, &action, &previoushup) != 0)
  {
    sigaction(SIGTERM, &previousterm, nullptr);
    return false;
  }
  sessionended = 0;
  signalsinstalled = true;
  return true;
}

bool LINUXMESSAGEPUMP::End()
{
  if (!signalsinstalled)
    return true;
  sigaction(SIGTERM, &previousterm, nullptr);
  sigaction(SIGHUP, &previoushup, nullptr);
  signalsinstalled = false;
  return true;
}

void LINUXMESSAGEPUMP::PostQuitMessage(uint32_t param)
{
  quits.push_back(param);
}

bool LINUXMESSAGEPUMP::AddWindow(_XDisplay* display, unsigned long window, LINUXWINDOWPROC procedure,
                                 void* owner)
{
  if (!display || !procedure)
    return false;
  for (const WINDOW& entry : windows)
  {
    if (entry.display == display && entry.window == window)
      return false;
  }
  windows.push_back({display, window, procedure, owner});
  return true;
}

bool LINUXMESSAGEPUMP::RemoveWindow(_XDisplay* display, unsigned long window)
{
  for (auto entry = windows.begin(); entry != windows.end(); ++entry)
  {
    if (entry->display == display && entry->window == window)
    {
      windows.erase(entry);
      return true;
    }
  }
  return false;
}

bool LINUXMESSAGEPUMP::Update()
{
  if (sessionended)
  {
    sessionended = 0;
    PostQuitMessage(LINUXEXITTYPE_SESSIONEND);
  }

  if (!quits.empty())
  {
    const uint32_t param = quits.front();
    quits.pop_front();
    // For example, 0x00020003 gives type 3 and mode 2; bits 4 to 15 are ignored. A quit of type 0
    // is consumed without being recorded.
    const int32_t type = static_cast<int32_t>(param & 15);
    if (type != 0 && exittype == 0)
    {
      exittype = type;
      exitmode = static_cast<int32_t>(param >> 16);
    }
    return true;
  }

  return HandleXEvent();
}

bool LINUXMESSAGEPUMP::HandleXEvent()
{
  // One event from the first connection that has one waiting.
  Display* source = nullptr;
  // XNextEvent blocks on an empty queue, so it is called only for a connection where XPending
  // reported an event. Connections are asked in the order of the window list.
  for (const WINDOW& entry : windows)
  {
    if (XPending(entry.display) > 0)
    {
      source = entry.display;
      break;
    }
  }
  if (!source)
    return false;

  XEvent event;
  XNextEvent(source, &event);
  for (const WINDOW& entry : windows)
  {
    if (entry.display == source && entry.window == event.xany.window)
    {
      // A copy: the procedure may change the list.
      const WINDOW target = entry;
      target.procedure(target.owner, &event);
      break;
    }
  }
  // True even when no window matched, since the event has been taken off the connection.
  return true;
}

void LINUXMESSAGEPUMP::Clean()
{
  quits.clear();
  windows.clear();
  exittype = 0;
  exitmode = 0;
  signalsinstalled = false;
}
