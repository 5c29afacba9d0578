// The process entry's message queue on Linux: the program's own quit requests (in-process only, so no
// other client can post one) and the X events of its windows, taken at most one per frame and handed to
// the procedure of the window they belong to. SIGTERM and SIGHUP, the end of the user's session, become
// a quit in the frame loop.
#pragma once

#include <deque>
#include <vector>

#include "XBase.h"

struct _XDisplay;
union _XEvent;

// Receives the X events of one window; owner is the pointer the window was added with.
using LINUXWINDOWPROC = void (*)(void* owner, _XEvent* event);

// Exit types the platform posts itself: a close request, and the end of the user's session.
constexpr int32_t LINUXEXITTYPE_CLOSEDBYUSER = 3;
constexpr int32_t LINUXEXITTYPE_SESSIONEND = 4;

class LINUXMESSAGEPUMP
{
public:
  // The queue, created on first use; null only when that allocation fails.
  static LINUXMESSAGEPUMP* GetInstance();
  // Deletes the queue (restoring the signal handlers); false when there was none.
  static bool DelInstance();

  LINUXMESSAGEPUMP(const LINUXMESSAGEPUMP&) = delete;
  LINUXMESSAGEPUMP& operator=(const LINUXMESSAGEPUMP&) = delete;

  // Turns SIGTERM and SIGHUP into a quit with exit type LINUXEXITTYPE_SESSIONEND and mode 0; false when a
  // handler could not be installed.
  bool Ini();
  // Restores the signal handlers that were there before Ini.
  bool End();

  // Queues a quit: the exit type in the low four bits, a mode in the high 16 bits.
  void PostQuitMessage(uint32_t param);
  // The window's events go to the procedure until the window is removed; events of other windows are
  // discarded. The owner is borrowed: it removes its window before it goes (a screen does as it
  // deletes its window). False for a null display or procedure, or a window already added.
  bool AddWindow(_XDisplay* display, unsigned long window, LINUXWINDOWPROC procedure, void* owner);
  bool RemoveWindow(_XDisplay* display, unsigned long window);

  // Removes at most one message and handles it: a quit records its exit type and mode when no exit type
  // was recorded before and its own is not 0; an X event goes to its window's procedure, which may add or
  // remove windows (its own among them) or delete the queue: nothing of the queue is read after it. False
  // when nothing was waiting.
  bool Update();

  // The first exit type that was not 0, and the mode that came with it; 0 until one arrives.
  int32_t GetExitType() const { return exittype; }
  int32_t GetExitMode() const { return exitmode; }

private:
  LINUXMESSAGEPUMP();
  ~LINUXMESSAGEPUMP();

  void Clean();
  bool HandleXEvent();

  struct WINDOW
  {
    _XDisplay* display;
    unsigned long window;
    LINUXWINDOWPROC procedure;
    void* owner;
  };

  static LINUXMESSAGEPUMP* instance;

  std::deque<uint32_t> quits;
  std::vector<WINDOW> windows;
  int32_t exittype;
  int32_t exitmode;
  bool signalsinstalled;
};
