// The screen on Linux: one top-level X11 window, full screen (borderless, at the desktop size) or
// centred at the configured client size, drawn into through GLX. Its window procedure turns a close
// request into the program's quit, and the screen keeps its window's key and button events for the
// input devices.
#pragma once

#include "GRPScreen.h"
#include "INPLinuxEventQueue.h"

#include <memory>
#include <vector>

class GRPLINUXDISPLAY;

// Xlib's and GLX's own types, declared here so that no X11 header (and its macros) reaches the users.
struct _XDisplay;
struct __GLXFBConfigRec;
struct __GLXcontextRec;
union _XEvent;

class GRPLINUXSCREEN : public GRPSCREEN
{
public:
  // X limits a window's sides to 15 bits: the largest width or height a window can have.
  static constexpr uint32_t MAXSIDE = 32767;

  // The largest width and height at which the display (of DISPLAY) shows a window whole: the
  // desktop's, at most MAXSIDE. A larger window cannot be seen whole, yet every frame draws all of it,
  // which on a software renderer takes seconds. MAXSIDE when there is no display. The caller's X
  // error handler is in place again afterwards. Answers the connection it asked through (null
  // without a display): while the caller keeps it, a screen made on that display takes the same one.
  static std::shared_ptr<GRPLINUXDISPLAY> GetLargestWindowSize(uint32_t& largestwidth,
                                                               uint32_t& largestheight);

  // Takes the connection to the display (GRPLINUXDISPLAY: the one that another holder keeps open, or
  // a new one); the screen takes the desktop's size and pixel mode GRPPROPERTYMODE_BGRA (32 bits per
  // pixel).
  GRPLINUXSCREEN();
  // Deletes the window and destroys the GL context that draws into it; the connection closes when no
  // other holder keeps it.
  ~GRPLINUXSCREEN() override;

  // The temporary window of context creation: the basic pixel format, no window procedure.
  bool Create(int32_t option) override;
  // Swaps the buffers; false without a window (or when another client destroyed it).
  bool Update() override;
  bool Delete() override;
  bool Resize(uint32_t width, uint32_t height) override;
  void ShowCursor(bool show) override;

  // Opens the window with the visual of the current pixel format (see the class comment).
  bool CreateWindowScreen();
  // Picks the basic pixel format (RGBA, double buffer, the pixel mode's colour bits, depth 16) as the
  // current one.
  bool SetBasicPixelFormat();
  // The window of the program: the current pixel format, shown, focused, with the window procedure
  // and the screen saver suspended while it exists.
  bool CreateFinalWindow();
  // Pixel formats are GLX frame-buffer configurations, named by their GLX_FBCONFIG_ID.
  void SetPixelFormatIndex(int32_t index) { pixelformatindex = index; }
  int32_t GetPixelFormatIndex() const { return pixelformatindex; }
  // The configuration with that id on this display; null when there is none.
  __GLXFBConfigRec* FindPixelFormat(int32_t index) const;

  // The X connection (Xlib's Display), null when it could not be opened; other holders of the
  // process's connection to that display may use it too.
  _XDisplay* GetDisplay() const { return display; }
  // The X window id, 0 while there is none.
  unsigned long GetWindow() const { return window; }
  // True when the keyboard focus is on the window, that is the window is the foreground window.
  bool IsForeground() const;

  // The final window's key or button events (INPLINUXEVENT_KEY, INPLINUXEVENT_BUTTON) that the server
  // sent before the request numbered `before` (Xlib's NextRequest as the caller's query was made),
  // oldest first, moved to the end of `taken`: those the message pump handed the window procedure and
  // those still in the connection's queue. The screen keeps them from the window's creation to its
  // deletion, at most INPLINUXEVENTQUEUE_CAPACITY of each kind.
  void TakeInputEvents(int32_t kind, unsigned long before, std::vector<INPLINUXEVENTQUEUE::EVENT>& taken);
  // A number that no other window a screen of the process made has had, 0 without a window: a device
  // that finds another number than at its last look sees a new window, and looks at it afresh.
  uint64_t GetWindowSerial() const { return windowserial; }

  // The GL context that draws into the final window; the screen destroys it before the display closes.
  void SetGLContext(__GLXcontextRec* context) { glcontext = context; }
  __GLXcontextRec* GetGLContext() const { return glcontext; }

  // The final window's procedure: WM_DELETE_WINDOW or the window's destruction posts a quit with exit
  // type LINUXEXITTYPE_CLOSEDBYUSER.
  static void WindowProc(void* owner, _XEvent* event);

private:
  void Clean();
  // Waits (bounded) until the window is mapped, so that it can take the focus.
  bool WaitForMap();
  // Moves the window's key and button events that the server sent before the request numbered
  // `before` out of the connection's queue into the screen's.
  void CollectInputEvents(unsigned long before);

  std::shared_ptr<GRPLINUXDISPLAY> connection;
  // The connection's Display, null without one.
  _XDisplay* display;
  unsigned long window;
  unsigned long colormap;
  unsigned long cursor;
  unsigned long blankcursor;
  unsigned long atomprotocols;
  unsigned long atomdeletewindow;
  int32_t pixelformatindex;
  bool finalwindow;
  // Set when another client destroyed the window.
  bool windowdestroyed;
  __GLXcontextRec* glcontext;
  uint64_t windowserial;
  INPLINUXEVENTQUEUE inputevents;
};
