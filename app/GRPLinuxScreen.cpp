/*
 * Opens, watches and tears down an X11 window that GLX draws into, on a connection shared with
 * other holders. A temporary window goes through Create, which picks a pixel format and then opens
 * a window with it; the program's window goes through CreateFinalWindow, which uses the format
 * chosen beforehand and also registers WindowProc with the message pump. Keys and buttons reach
 * one queue by two routes, the pump's calls to WindowProc and the direct sweep in
 * CollectInputEvents, and TakeInputEvents hands them to the devices. Delete needs the display
 * still open, so the destructor runs it before Clean lets the connection go.
 */
#include "GRPLinuxScreen.h"
#include "GRPLinuxDisplay.h"
#include "GRPOpenGLState.h"

#include "LinuxMessagePump.h"
#include "XString.h"
#include "XTrace.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/scrnsaver.h>

#include <poll.h>
#include <time.h>

#include <algorithm> // Required for: std::min
#include <climits>   // Required for: ULONG_MAX
#include <cstdint>
#include <cstdlib> // Required for: getenv
#include <cstring>

namespace
{
// How long the final window may take to appear before its creation counts as failed.
constexpr int MAPWAITMILLISECONDS = 5000;

// Every X or GLX protocol error goes to the trace; the default handler would end the process.
int OnXError(Display* display, XErrorEvent* error)
{
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof(text));
  XSTRING description;
  description.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(text), static_cast<int>(strlen(text)));
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPLINUXSCREEN: X error %d (%s), request %d.%d, resource 0x%lx"),
                     static_cast<int32_t>(error->error_code), description.Get(),
                     static_cast<int32_t>(error->request_code), static_cast<int32_t>(error->minor_code),
                     static_cast<int64_t>(error->resourceid));
  // Xlib ignores the value; returning at all is what lets the program go on after the error.
  return 0;
}

// The serial of the last window a screen made; main thread only, as the screens are.
uint64_t lastwindowserial = 0;

// The final window's events: its own life, and the keys and buttons that the input devices read.
constexpr long FINALWINDOWEVENTS = StructureNotifyMask | FocusChangeMask | ExposureMask | KeyPressMask |
                                   KeyReleaseMask | ButtonPressMask | ButtonReleaseMask;

// Which events CollectInputEvents takes out of the connection's queue.
struct INPUTFILTER
{
  Window window;
  // Exclusive limit on the event's serial: with 500, an event of serial 499 is taken and one of
  // serial 500 stays queued.
  unsigned long before;
};

// Xlib calls this for queued events while it holds the display, so it must only compare fields and
// make no Xlib call of its own.
Bool IsInputEventBefore(Display*, XEvent* event, XPointer argument)
{
  const INPUTFILTER* filter = reinterpret_cast<const INPUTFILTER*>(argument);
  const bool input = event->type == KeyPress || event->type == KeyRelease || event->type == ButtonPress ||
                     event->type == ButtonRelease;
  return input && event->xany.window == filter->window && event->xany.serial < filter->before ? True : False;
}

// Keeps a key or button event in the screen's queue; other events are not input.
void KeepInputEvent(INPLINUXEVENTQUEUE& queue, const XEvent& event)
{
  switch (event.type)
  {
  case KeyPress:
  case KeyRelease:
    // The serial is kept with the event because TakeInputEvents applies its limit again when it
    // takes from this queue.
    queue.Add(INPLINUXEVENT_KEY, {event.type == KeyPress, event.xkey.keycode, event.xany.serial});
    break;
  case ButtonPress:
  case ButtonRelease:
    queue.Add(INPLINUXEVENT_BUTTON, {event.type == ButtonPress, event.xbutton.button, event.xany.serial});
    break;
  default:
    break;
  }
}

// Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345. The monotonic clock does
// not jump when the system time is set, so a deadline built on it holds.
int64_t MonotonicMilliseconds()
{
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
} // namespace

GRPLINUXSCREEN::GRPLINUXSCREEN()
{
  // The members have no initial values of their own, and the early returns below leave the object
  // as this call sets it.
  Clean();
  // The handler is process-wide and stays in place after construction. It goes in before the first
  // request so that errors of the setup are traced too.
  XSetErrorHandler(OnXError);
  connection = GRPLINUXDISPLAY::Open();
  display = connection ? connection->Get() : nullptr;
  if (!display)
  {
    // The usual cause is a program started outside a graphical session: say which display it tried.
    const char* name = getenv("DISPLAY");
    // An empty DISPLAY counts as unset.
    if (!name || !*name)
    {
      XTRACE::PrintLevel(
          XTRACELEVEL_ERROR,
          XT("GRPLINUXSCREEN::GRPLINUXSCREEN: [DISPLAY] not set, there is no X display to open"));
      return;
    }
    XSTRING text;
    text.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(name), static_cast<int>(strlen(name)));
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPLINUXSCREEN::GRPLINUXSCREEN: [DISPLAY=%s] the X display could not be opened"),
                       text.Get());
    return;
  }
  // False makes the server create the atom if it does not exist yet. WindowProc compares close
  // messages with these two values.
  atomprotocols = XInternAtom(display, "WM_PROTOCOLS", False);
  atomdeletewindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

  const int screen = DefaultScreen(display);
  SetWidth(static_cast<uint32_t>(DisplayWidth(display, screen)));
  SetHeight(static_cast<uint32_t>(DisplayHeight(display, screen)));
  SetMode(GRPPROPERTYMODE_BGRA);
  SetImageField(0);
}

GRPLINUXSCREEN::~GRPLINUXSCREEN()
{
  // The context belongs to the display, so it must go while the connection is still held; Clean
  // below may close it.
  if (display && glcontext)
  {
    // Releasing it first matters because GLX puts off destroying a context for as long as it is
    // current.
    if (glXGetCurrentContext() == glcontext)
      glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, glcontext);
    GRPOPENGLSTATE::ForgetContext();
  }
  // Needs the display and the window id, both of which Clean wipes.
  Delete();
  // The connection goes with its last holder.
  Clean();
}

std::shared_ptr<GRPLINUXDISPLAY> GRPLINUXSCREEN::GetLargestWindowSize(uint32_t& largestwidth,
                                                                      uint32_t& largestheight)
{
  // These values stand when no display opens, so the caller gets usable limits in either case.
  largestwidth = MAXSIDE;
  largestheight = MAXSIDE;
  // The check runs before there is a screen, on behalf of whoever asks: their handler comes back.
  const XErrorHandler previous = XSetErrorHandler(OnXError);
  std::shared_ptr<GRPLINUXDISPLAY> connection = GRPLINUXDISPLAY::Open();
  if (connection)
  {
    Display* display = connection->Get();
    const int screen = DefaultScreen(display);
    // A desktop 3840 wide gives 3840; one 40000 wide would give 32767.
    largestwidth = std::min(MAXSIDE, static_cast<uint32_t>(DisplayWidth(display, screen)));
    largestheight = std::min(MAXSIDE, static_cast<uint32_t>(DisplayHeight(display, screen)));
  }
  XSetErrorHandler(previous);
  return connection;
}

bool GRPLINUXSCREEN::Create(int32_t)
{
  // The order matters: this stores the format's id in pixelformatindex, which CreateWindowScreen
  // looks up.
  if (!SetBasicPixelFormat())
    return false;
  return CreateWindowScreen();
}

bool GRPLINUXSCREEN::Update()
{
  if (!display || !window || windowdestroyed)
    return false;
  glXSwapBuffers(display, window);
  return true;
}

bool GRPLINUXSCREEN::Delete()
{
  // Without a window only the fields below are reset, so a repeated call releases nothing twice.
  if (display && window)
  {
    if (finalwindow)
    {
      // The pump was given a bare pointer to this screen, so the registration must end before the
      // window and the screen do.
      LINUXMESSAGEPUMP* pump = LINUXMESSAGEPUMP::GetInstance();
      if (pump)
        pump->RemoveWindow(display, window);
      int eventbase = 0;
      int errorbase = 0;
      if (XScreenSaverQueryExtension(display, &eventbase, &errorbase))
        XScreenSaverSuspend(display, False);
    }
    // A context left current on a destroyed window would draw into nothing.
    if (glXGetCurrentDisplay() == display && glXGetCurrentDrawable() == window)
      glXMakeCurrent(display, None, nullptr);

    // Destroying a window that is already gone would only raise an X error. The colormap and the
    // cursors are separate server resources and are freed in both cases.
    if (!windowdestroyed)
      XDestroyWindow(display, window);
    if (colormap)
      XFreeColormap(display, colormap);
    if (cursor)
      XFreeCursor(display, cursor);
    if (blankcursor)
      XFreeCursor(display, blankcursor);
    // Waits until the server has handled the requests above, so that their errors arrive now and
    // not during later work.
    XSync(display, False);
  }
  // The connection, the atoms, the GL context and the pixel format index are kept: the same screen
  // can open another window with the format already chosen.
  window = 0;
  colormap = 0;
  cursor = 0;
  blankcursor = 0;
  finalwindow = false;
  windowdestroyed = false;
  windowserial = 0;
  inputevents.Clear();
  SetHandle(nullptr);
  SetCreated(false);
  return true;
}

bool GRPLINUXSCREEN::Resize(uint32_t width, uint32_t height)
{
  // X refuses a side of 0, and the upper limit keeps the sides within what a window can have.
  if (width == 0 || height == 0 || width > MAXSIDE || height > MAXSIDE)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPLINUXSCREEN::Resize: a window of %u x %u is not possible"),
                       width, height);
    return false;
  }
  if (display && window)
  {
    // Without a window this is skipped and only SetSize runs.
    XResizeWindow(display, window, width, height);
    XFlush(display);
  }
  return SetSize(width, height);
}

void GRPLINUXSCREEN::ShowCursor(bool show)
{
  if (!display || !window)
    return;
  if (show)
  {
    XDefineCursor(display, window, cursor);
  }
  else
  {
    // Made at the first hide and reused until Delete frees it. The single bit serves as shape and
    // mask; a mask bit of 0 draws nothing, so the pointer vanishes over the window.
    if (!blankcursor)
    {
      static const char empty[1] = {0};
      Pixmap pixmap = XCreateBitmapFromData(display, window, empty, 1, 1);
      XColor black = {};
      blankcursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
      XFreePixmap(display, pixmap);
    }
    XDefineCursor(display, window, blankcursor);
  }
  // No reply is awaited here, so without the flush the change could sit in Xlib's buffer.
  XFlush(display);
}

bool GRPLINUXSCREEN::CreateWindowScreen()
{
  if (!display)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPLINUXSCREEN::CreateWindowScreen: there is no X display"));
    return false;
  }
  // Opening a second window would overwrite the ids of the first, which could then no longer be
  // freed; Delete has to come first.
  if (window)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPLINUXSCREEN::CreateWindowScreen: the screen has a window already"));
    return false;
  }

  const int screen = DefaultScreen(display);
  const int desktopwidth = DisplayWidth(display, screen);
  const int desktopheight = DisplayHeight(display, screen);
  const uint32_t width = GetWidth();
  const uint32_t height = GetHeight();
  int x = 0;
  int y = 0;
  if (IsFullScreen())
  {
    // Full screen keeps the desktop's display mode: switching modes is not supported.
    if (width != static_cast<uint32_t>(desktopwidth) || height != static_cast<uint32_t>(desktopheight))
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPLINUXSCREEN::CreateWindowScreen: full screen at %u x %u needs a display mode "
                            "switch from %d x %d, which is not supported"),
                         width, height, desktopwidth, desktopheight);
      return false;
    }
  }
  else
  {
    if (width == 0 || height == 0 || width > MAXSIDE || height > MAXSIDE)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("GRPLINUXSCREEN::CreateWindowScreen: a window of %u x %u is not possible"), width,
                         height);
      return false;
    }
    // Centred on the desktop; the stored position does not move it.
    x = (desktopwidth - static_cast<int>(width)) >> 1;
    // With a desktop 1080 high, a window of 600 starts at 240 and one of 1200 at -60, so it sticks
    // out equally above and below.
    y = (desktopheight - static_cast<int>(height)) >> 1;
  }

  // The index is an id, not a position in a list, so the configuration is looked up again here. An
  // index of 0, or an id this display does not have, ends in the error below.
  GLXFBConfig config = FindPixelFormat(pixelformatindex);
  XVisualInfo* visual = config ? glXGetVisualFromFBConfig(display, config) : nullptr;
  if (!visual)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPLINUXSCREEN::CreateWindowScreen: pixel format %d has no X visual"),
                       pixelformatindex);
    return false;
  }

  const Window root = RootWindow(display, screen);
  // The chosen visual may differ from the root window's, and X refuses a window whose colormap was
  // made for another visual.
  colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  cursor = XCreateFontCursor(display, XC_left_ptr);

  XSetWindowAttributes attributes = {};
  attributes.colormap = colormap;
  attributes.background_pixel = BlackPixel(display, screen);
  // Set explicitly because the default copies the parent's border, which fails when the window's
  // depth differs from the root's.
  attributes.border_pixel = 0;
  attributes.cursor = cursor;
  // Only the window's own life: the final window adds the keys and buttons (CreateFinalWindow).
  attributes.event_mask = StructureNotifyMask | FocusChangeMask | ExposureMask;
  window = XCreateWindow(display, root, x, y, width, height, 0, visual->depth, InputOutput, visual->visual,
                         CWColormap | CWBackPixel | CWBorderPixel | CWCursor | CWEventMask, &attributes);
  XFree(visual);

  // No title: WM_NAME and _NET_WM_NAME stay unset.
  char classname[] = "LINUXScreen";
  // The hint's fields are plain char pointers, hence the local array instead of a string literal.
  // One text serves as both instance and class name.
  XClassHint classhint = {classname, classname};
  XSetClassHint(display, window, &classhint);

  XSizeHints sizehints = {};
  // Marking position and size as the user's choice asks the window manager to keep them instead of
  // placing the window itself.
  sizehints.flags = USPosition | USSize | PPosition | PSize;
  sizehints.x = x;
  sizehints.y = y;
  sizehints.width = static_cast<int>(width);
  sizehints.height = static_cast<int>(height);
  XSetWMNormalHints(display, window, &sizehints);

  if (IsFullScreen())
  {
    // No decorations, and the window manager (if any) keeps it over the whole desktop.
    const long motifhints[5] = {2, 0, 0, 0, 0};
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // Properties of format 32 are passed as an array of long, even where long has 64 bits; an
    // array of 32-bit integers would be misread.
    XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motifhints), 5);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Written directly because the window is not mapped yet; the window manager reads the property
    // when the window is mapped.
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullscreen), 1);
  }

  // Errors of the creation arrive asynchronously: a window that cannot be read back was not made.
  XWindowAttributes created = {};
  XSync(display, False);
  // The window id proves nothing: Xlib hands it out before the server has seen the request, so it
  // is nonzero even when the creation failed.
  if (!XGetWindowAttributes(display, window, &created))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPLINUXSCREEN::CreateWindowScreen: the window could not be created"));
    Delete();
    return false;
  }

  // The handle is the X id carried in a pointer, not an address that can be read.
  SetHandle(reinterpret_cast<void*>(static_cast<uintptr_t>(window)));
  SetCreated(true);
  // Counted up before use, so the first window gets 1 and 0 stays free to mean no window.
  // Temporary windows use up numbers too.
  windowserial = ++lastwindowserial;
  // Takes over the size the server reports. In full screen the size already equals the desktop's,
  // as checked above.
  if (!IsFullScreen())
    SetSize(static_cast<uint32_t>(created.width), static_cast<uint32_t>(created.height));
  return true;
}

bool GRPLINUXSCREEN::SetBasicPixelFormat()
{
  if (!display)
    return false;
  // clang-format off
  const int attributes[] = {
    GLX_X_RENDERABLE,  True,
    GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
    GLX_RENDER_TYPE,   GLX_RGBA_BIT,
    GLX_DOUBLEBUFFER,  True,
    GLX_BUFFER_SIZE,   GetBitsPerPixel(),
    GLX_DEPTH_SIZE,    16,
    GLX_LEVEL,         0,
    None};
  // clang-format on
  int count = 0;
  // The list comes best match first, so the first entry is used. The buffer and depth sizes asked
  // for are minimums: a depth of 24 also satisfies 16.
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  int id = 0;
  if (configs && count > 0)
    glXGetFBConfigAttrib(display, configs[0], GLX_FBCONFIG_ID, &id);
  if (configs)
    XFree(configs);
  // Covers an empty list and a failed query alike; the earlier pixelformatindex then stays as it
  // was.
  if (id == 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Unable to find a suitable pixel format!!"));
    return false;
  }
  pixelformatindex = id;
  return true;
}

bool GRPLINUXSCREEN::CreateFinalWindow()
{
  if (!CreateWindowScreen())
    return false;

  // Set before the steps that can fail, so that Delete also takes the window back from the pump.
  finalwindow = true;
  // Replaces the mask given at creation instead of adding to it, which is why FINALWINDOWEVENTS
  // names those first three events again.
  XSelectInput(display, window, FINALWINDOWEVENTS);
  // With this protocol set, the window manager sends a message on close, which WindowProc answers,
  // instead of cutting the connection.
  XSetWMProtocols(display, window, &atomdeletewindow, 1);
  LINUXMESSAGEPUMP* pump = LINUXMESSAGEPUMP::GetInstance();
  if (pump)
    pump->AddWindow(display, window, WindowProc, this);

  XMapRaised(display, window);
  if (!WaitForMap())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPLINUXSCREEN::CreateFinalWindow: the window was not shown"));
    Delete();
    return false;
  }
  // X refuses the focus to a window that is not viewable, hence the wait before it.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);

  int eventbase = 0;
  int errorbase = 0;
  if (XScreenSaverQueryExtension(display, &eventbase, &errorbase))
    XScreenSaverSuspend(display, True);
  XSync(display, False);
  return true;
}

GLXFBConfig GRPLINUXSCREEN::FindPixelFormat(int32_t index) const
{
  if (!display || index == 0)
    return nullptr;
  // Given an id, GLX ignores other attributes, so the id alone picks the configuration.
  const int attributes[] = {GLX_FBCONFIG_ID, index, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  GLXFBConfig config = (configs && count > 0) ? configs[0] : nullptr;
  // Frees only the list; the configuration handle copied out of it stays valid.
  if (configs)
    XFree(configs);
  return config;
}

bool GRPLINUXSCREEN::IsForeground() const
{
  if (!display || !window)
    return false;
  Window focus = 0;
  int revert = 0;
  // Asks the server and waits for its reply, so each call costs a round trip.
  XGetInputFocus(display, &focus, &revert);
  return focus == window;
}

void GRPLINUXSCREEN::TakeInputEvents(int32_t kind, unsigned long before,
                                     std::vector<INPLINUXEVENTQUEUE::EVENT>& taken)
{
  // Collecting first adds what still waits in Xlib's queue behind what WindowProc stored earlier,
  // which keeps the oldest first. The keyboard calls this after XQueryKeymap: waiting for that
  // reply has already read in the events sent before it.
  CollectInputEvents(before);
  inputevents.Take(kind, before, taken);
}

void GRPLINUXSCREEN::CollectInputEvents(unsigned long before)
{
  if (!display || !window || !finalwindow)
    return;
  INPUTFILTER filter = {window, before};
  XEvent event;
  // Returns at once when nothing matches. Events that do not match stay in the connection's queue,
  // in order, for the pump.
  while (XCheckIfEvent(display, &event, IsInputEventBefore, reinterpret_cast<XPointer>(&filter)))
    KeepInputEvent(inputevents, event);
}

void GRPLINUXSCREEN::WindowProc(void* owner, XEvent* event)
{
  GRPLINUXSCREEN* screen = static_cast<GRPLINUXSCREEN*>(owner);
  if (!screen || !event)
    return;

  if (event->type == KeyPress || event->type == KeyRelease || event->type == ButtonPress ||
      event->type == ButtonRelease)
  {
    // Keys and buttons wait for the devices. Those behind it in the connection's queue go with it: the
    // pump hands over one event a frame, which a held key's repeats would outrun.
    if (event->xany.window == screen->window)
    {
      // The event at hand goes in before those queued behind it, so presses and releases keep
      // their order.
      KeepInputEvent(screen->inputevents, *event);
      screen->CollectInputEvents(ULONG_MAX);
    }
    return;
  }

  bool close = false;
  if (event->type == ClientMessage)
  {
    const XClientMessageEvent& message = event->xclient;
    // The format is tested before the data is read as long values; the first of them names the
    // protocol.
    close = message.message_type == screen->atomprotocols && message.format == 32 &&
            static_cast<Atom>(message.data.l[0]) == screen->atomdeletewindow;
  }
  else if (event->type == DestroyNotify && event->xdestroywindow.window == screen->window)
  {
    // Another client destroyed the window: nothing is left to draw into or to destroy.
    screen->windowdestroyed = true;
    close = true;
  }

  if (close)
  {
    // The window stays as it is here: only a quit is posted, and releasing the resources is left
    // to Delete.
    LINUXMESSAGEPUMP* pump = LINUXMESSAGEPUMP::GetInstance();
    if (pump)
      pump->PostQuitMessage(LINUXEXITTYPE_CLOSEDBYUSER);
  }
}

void GRPLINUXSCREEN::Clean()
{
  // Only forgets, without freeing a window, cursor or context, so those must be released
  // beforehand. The display pointer is borrowed from the connection and is cleared along with it.
  connection.reset();
  display = nullptr;
  window = 0;
  colormap = 0;
  cursor = 0;
  blankcursor = 0;
  atomprotocols = 0;
  atomdeletewindow = 0;
  pixelformatindex = 0;
  finalwindow = false;
  windowdestroyed = false;
  glcontext = nullptr;
  windowserial = 0;
  inputevents.Clear();
}

bool GRPLINUXSCREEN::WaitForMap()
{
  const int64_t deadline = MonotonicMilliseconds() + MAPWAITMILLISECONDS;
  XEvent event;
  // Takes only this window's MapNotify out of the queue and leaves other events to the pump. When
  // it finds none it also flushes, which sends the map request on its way.
  while (!XCheckTypedWindowEvent(display, window, MapNotify, &event))
  {
    const int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0)
      return false;
    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    // Sleeps until data arrives, for at most 10 ms: with 3 ms left it waits 3, with 400 left it
    // waits 10. An early return does no harm, as the loop checks the event and the deadline again.
    poll(&connection, 1, static_cast<int>(left < 10 ? left : 10));
  }
  return true;
}
