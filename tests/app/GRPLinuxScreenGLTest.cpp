// The X11 window of the screen, read back through a second connection as another client sees it:
// placement and size, title, full screen, close requests, X errors and the screen saver.
#include "GRPLinuxDisplay.h"
#include "GRPLinuxFactory.h"
#include "GRPLinuxScreen.h"
#include "GRPXEvent.h"
#include "LinuxMessagePump.h"
#include "XObserver.h"
#include "XPublisher.h"

#include "GLTestSupport.h"
#include "XServerTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <dlfcn.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

std::vector<bool> suspensions;

int PassOverXError(Display*, XErrorEvent*)
{
  return 0;
}
} // namespace

// Records what the engine asks of the screen saver, then passes it on.
extern "C" void XScreenSaverSuspend(Display* display, Bool suspend)
{
  suspensions.push_back(suspend == True);
  using SUSPEND = void (*)(Display*, Bool);
  void* symbol = dlsym(RTLD_NEXT, "XScreenSaverSuspend");
  SUSPEND real = nullptr;
  std::memcpy(&real, &symbol, sizeof(real));
  if (real)
    real(display, suspend);
}

namespace
{
class SizeObserver : public XOBSERVER
{
public:
  void HandleEvent(XEVENT* event) override
  {
    GRPXEVENT* sized = static_cast<GRPXEVENT*>(event);
    sizes.emplace_back(sized->GetWidth(), sized->GetHeight());
  }

  std::vector<std::pair<int32_t, int32_t>> sizes;
};

class GRPLinuxScreenGLTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    suspensions.clear();
    observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr) << "no X display";
    desktopwidth = DisplayWidth(observer, DefaultScreen(observer));
    desktopheight = DisplayHeight(observer, DefaultScreen(observer));
    screen = static_cast<GRPLINUXSCREEN*>(factory.CreateScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetDisplay(), nullptr);
  }

  void TearDown() override
  {
    factory.DeleteScreen(screen);
    if (observer)
      XCloseDisplay(observer);
    LINUXMESSAGEPUMP::DelInstance();
    XPUBLISHER::DelInstance();
  }

  // The final window with the basic pixel format, as a context would make it.
  bool CreateFinal() { return screen->SetBasicPixelFormat() && screen->CreateFinalWindow(); }

  // A property of the window as another client reads it; empty when it is not set.
  std::vector<unsigned char> ReadProperty(const char* name, Atom* type = nullptr, int* format = nullptr)
  {
    const Atom property = XInternAtom(observer, name, False);
    Atom actualtype = None;
    int actualformat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> bytes;
    if (XGetWindowProperty(observer, screen->GetWindow(), property, 0, 1024, False, AnyPropertyType,
                           &actualtype, &actualformat, &count, &after, &data) == Success &&
        data)
    {
      const size_t unit = actualformat == 32 ? sizeof(long) : static_cast<size_t>(actualformat / 8);
      bytes.assign(data, data + count * unit);
    }
    if (data)
      XFree(data);
    if (type)
      *type = actualtype;
    if (format)
      *format = actualformat;
    return bytes;
  }

  // Runs the message pump until a quit was recorded, for at most a minute (a hang, not a slow machine).
  bool PumpUntilQuit()
  {
    LINUXMESSAGEPUMP* pump = LINUXMESSAGEPUMP::GetInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pump->GetExitType() == 0 && std::chrono::steady_clock::now() < deadline)
    {
      if (!pump->Update())
      {
        pollfd connection = {ConnectionNumber(screen->GetDisplay()), POLLIN, 0};
        poll(&connection, 1, 10);
      }
    }
    return pump->GetExitType() != 0;
  }

  // Takes every waiting message, then reports whether a quit was recorded.
  bool DrainAndCheckQuit()
  {
    LINUXMESSAGEPUMP* pump = LINUXMESSAGEPUMP::GetInstance();
    XSync(screen->GetDisplay(), False);
    while (pump->Update())
    {
    }
    return pump->GetExitType() != 0;
  }

  void SendProtocolMessage(Window target, const char* protocol)
  {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(observer, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(observer, protocol, False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(observer, target, False, NoEventMask, &event);
    XSync(observer, False);
  }

  GRPLINUXFACTORY factory;
  GRPLINUXSCREEN* screen = nullptr;
  Display* observer = nullptr;
  int desktopwidth = 0;
  int desktopheight = 0;
};
} // namespace

TEST_F(GRPLinuxScreenGLTest, NewScreenIsAsLargeAsTheDesktopWithThirtyTwoBitPixels)
{
  EXPECT_EQ(screen->GetWidth(), static_cast<uint32_t>(desktopwidth));
  EXPECT_EQ(screen->GetHeight(), static_cast<uint32_t>(desktopheight));
  EXPECT_EQ(screen->GetMode(), GRPPROPERTYMODE_BGRA);
  EXPECT_EQ(screen->GetBitsPerPixel(), 32);
  EXPECT_FLOAT_EQ(screen->GetDPI(), 96.0f);
  EXPECT_FALSE(screen->IsCreated());
  EXPECT_FALSE(screen->IsFullScreen());
  EXPECT_EQ(screen->GetHandle(), nullptr);
}

TEST_F(GRPLinuxScreenGLTest, WindowIsCentredAtTheRequestedClientSizeWithoutTitle)
{
  SizeObserver sizes;
  ASSERT_TRUE(sizes.SubscribeEvent(GRPSCREENEVENT_RESIZED, screen));
  // The stored position does not move a window.
  screen->SetPosition(5, 7);
  screen->SetWidth(800);
  screen->SetHeight(600);
  ASSERT_TRUE(CreateFinal());

  EXPECT_TRUE(screen->IsCreated());
  ASSERT_NE(screen->GetWindow(), 0ul);
  EXPECT_EQ(screen->GetHandle(), reinterpret_cast<void*>(static_cast<uintptr_t>(screen->GetWindow())));

  XWindowAttributes attributes = {};
  ASSERT_TRUE(XGetWindowAttributes(observer, screen->GetWindow(), &attributes));
  EXPECT_EQ(attributes.width, 800);
  EXPECT_EQ(attributes.height, 600);
  EXPECT_EQ(attributes.map_state, IsViewable);
  int x = -1;
  int y = -1;
  Window child = None;
  ASSERT_TRUE(XTranslateCoordinates(observer, screen->GetWindow(), DefaultRootWindow(observer), 0, 0, &x, &y,
                                    &child));
  EXPECT_EQ(x, (desktopwidth - 800) / 2);
  EXPECT_EQ(y, (desktopheight - 600) / 2);

  EXPECT_TRUE(ReadProperty("WM_NAME").empty());
  EXPECT_TRUE(ReadProperty("_NET_WM_NAME").empty());
  const std::vector<unsigned char> windowclass = ReadProperty("WM_CLASS");
  const char expected[] = "LINUXScreen\0LINUXScreen";
  EXPECT_EQ(std::string(windowclass.begin(), windowclass.end()), std::string(expected, sizeof(expected)));

  // The size read back is stored and announced.
  EXPECT_EQ(screen->GetWidth(), 800u);
  EXPECT_EQ(screen->GetHeight(), 600u);
  ASSERT_EQ(sizes.sizes.size(), 1u);
  EXPECT_EQ(sizes.sizes[0], std::make_pair(800, 600));
  EXPECT_TRUE(sizes.UnSubscribeEvent(GRPSCREENEVENT_RESIZED, screen));

  // It has the focus: the keyboard sees it as the foreground window.
  EXPECT_TRUE(screen->IsForeground());
}

TEST_F(GRPLinuxScreenGLTest, FullScreenIsABorderlessWindowAtTheDesktopSize)
{
  screen->SetFullScreen(true);
  ASSERT_TRUE(CreateFinal());

  XWindowAttributes attributes = {};
  ASSERT_TRUE(XGetWindowAttributes(observer, screen->GetWindow(), &attributes));
  EXPECT_EQ(attributes.width, desktopwidth);
  EXPECT_EQ(attributes.height, desktopheight);
  EXPECT_EQ(attributes.border_width, 0);
  int x = -1;
  int y = -1;
  Window child = None;
  ASSERT_TRUE(XTranslateCoordinates(observer, screen->GetWindow(), DefaultRootWindow(observer), 0, 0, &x, &y,
                                    &child));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // No decorations, and a window manager is asked to keep it full screen.
  Atom type = None;
  int format = 0;
  const std::vector<unsigned char> motif = ReadProperty("_MOTIF_WM_HINTS", &type, &format);
  ASSERT_EQ(motif.size(), 5 * sizeof(long));
  long hints[5] = {};
  std::memcpy(hints, motif.data(), sizeof(hints));
  EXPECT_EQ(hints[0] & 2, 2) << "the decorations field is not in use";
  EXPECT_EQ(hints[2], 0) << "decorations";
  const std::vector<unsigned char> state = ReadProperty("_NET_WM_STATE", &type, &format);
  ASSERT_EQ(state.size(), sizeof(long));
  long atom = 0;
  std::memcpy(&atom, state.data(), sizeof(atom));
  EXPECT_EQ(static_cast<Atom>(atom), XInternAtom(observer, "_NET_WM_STATE_FULLSCREEN", False));
  EXPECT_TRUE(ReadProperty("WM_NAME").empty());
}

TEST_F(GRPLinuxScreenGLTest, FullScreenAtAnotherSizeThanTheDesktopIsRefused)
{
  TraceCapture trace;
  screen->SetFullScreen(true);
  screen->SetWidth(640);
  screen->SetHeight(480);
  EXPECT_FALSE(CreateFinal());
  EXPECT_TRUE(trace.Contains("GRPLINUXSCREEN::CreateWindowScreen"));
  EXPECT_TRUE(trace.Contains("not supported"));
  EXPECT_FALSE(screen->IsCreated());
  EXPECT_EQ(screen->GetWindow(), 0ul);
}

TEST_F(GRPLinuxScreenGLTest, ImpossibleWindowSizesAreRefusedBeforeXSeesThem)
{
  const std::pair<uint32_t, uint32_t> sizes[] = {{0, 600}, {800, 0}, {32768, 100}, {100, 0xFFFFFFFFu}};
  for (const auto& size : sizes)
  {
    TraceCapture trace;
    screen->SetWidth(size.first);
    screen->SetHeight(size.second);
    EXPECT_FALSE(CreateFinal()) << size.first << " x " << size.second;
    EXPECT_TRUE(trace.Contains("GRPLINUXSCREEN::CreateWindowScreen"));
    EXPECT_FALSE(trace.Contains("X error"));
    EXPECT_EQ(screen->GetWindow(), 0ul);
  }
}

// The largest window the display shows whole is the desktop; without a display, every side X allows.
// Either way the check leaves the X error handler in place that it found.
TEST_F(GRPLinuxScreenGLTest, TheLargestWindowShownWholeIsTheDesktop)
{
  const uint32_t most = GRPLINUXSCREEN::MAXSIDE;
  struct CASE
  {
    const char* what;
    std::string display;
    uint32_t largestwidth;
    uint32_t largestheight;
  };
  const CASE cases[] = {
      {"the test's display", getenv("DISPLAY"), static_cast<uint32_t>(desktopwidth),
       static_cast<uint32_t>(desktopheight)},
      {"no display", "", most, most},
  };
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.what);
    DisplayVariable variable(item.display);
    const XErrorHandler previous = XSetErrorHandler(PassOverXError);
    uint32_t largestwidth = 0;
    uint32_t largestheight = 0;
    GRPLINUXSCREEN::GetLargestWindowSize(largestwidth, largestheight);
    EXPECT_EQ(&PassOverXError, XSetErrorHandler(previous));
    EXPECT_EQ(item.largestwidth, largestwidth);
    EXPECT_EQ(item.largestheight, largestheight);
  }
}

// A screen made while the window-size check's connection is kept takes that connection, so that a
// server that ends (or resets) when its last client leaves stays as it is between the two; a screen
// of another display than the kept connection's opens its own. The connection closes once its last
// holder lets it go, and such a server then ends.
TEST_F(GRPLinuxScreenGLTest, AScreenTakesTheConnectionThatTheSizeCheckKeeps)
{
  OwnXServer server("640x480x24", {}, XSERVERLASTCLIENT::ENDS);
  ASSERT_FALSE(server.GetName().empty()) << "Xvfb could not be started";
  OwnXServer other("320x240x24", {}, XSERVERLASTCLIENT::ENDS);
  ASSERT_FALSE(other.GetName().empty()) << "Xvfb could not be started";
  DisplayVariable own(server.GetName());
  uint32_t largestwidth = 0;
  uint32_t largestheight = 0;
  std::shared_ptr<GRPLINUXDISPLAY> check = GRPLINUXSCREEN::GetLargestWindowSize(largestwidth, largestheight);
  ASSERT_NE(nullptr, check);
  EXPECT_EQ(640u, largestwidth);
  EXPECT_EQ(480u, largestheight);

  GRPLINUXSCREEN* shared = static_cast<GRPLINUXSCREEN*>(factory.CreateScreen());
  EXPECT_EQ(check->Get(), shared->GetDisplay());
  EXPECT_EQ(640u, shared->GetWidth());
  {
    DisplayVariable elsewhere(other.GetName());
    GRPLINUXSCREEN* apart = static_cast<GRPLINUXSCREEN*>(factory.CreateScreen());
    ASSERT_NE(nullptr, apart->GetDisplay());
    EXPECT_NE(check->Get(), apart->GetDisplay());
    EXPECT_EQ(320u, apart->GetWidth());
    factory.DeleteScreen(apart);
  }

  // The screen keeps the connection on its own once the check lets it go, and opens its window on it.
  check.reset();
  shared->SetWidth(200);
  shared->SetHeight(100);
  EXPECT_TRUE(shared->SetBasicPixelFormat() && shared->CreateFinalWindow());
  factory.DeleteScreen(shared);
  EXPECT_TRUE(server.WaitForEnd(60000)) << "the connection stayed open after its last holder went";
  EXPECT_TRUE(other.WaitForEnd(60000)) << "the other screen's connection stayed open";
}

TEST_F(GRPLinuxScreenGLTest, CloseRequestFromAnotherClientBecomesQuitWithExitTypeThree)
{
  screen->SetWidth(320);
  screen->SetHeight(240);
  ASSERT_TRUE(CreateFinal());
  // WM_PROTOCOLS names WM_DELETE_WINDOW, so a window manager sends the request instead of killing us.
  const std::vector<unsigned char> protocols = ReadProperty("WM_PROTOCOLS");
  ASSERT_EQ(protocols.size(), sizeof(long));
  long protocol = 0;
  std::memcpy(&protocol, protocols.data(), sizeof(protocol));
  EXPECT_EQ(static_cast<Atom>(protocol), XInternAtom(observer, "WM_DELETE_WINDOW", False));

  // Another protocol message does not close it.
  SendProtocolMessage(screen->GetWindow(), "WM_TAKE_FOCUS");
  EXPECT_FALSE(DrainAndCheckQuit());

  SendProtocolMessage(screen->GetWindow(), "WM_DELETE_WINDOW");
  ASSERT_TRUE(PumpUntilQuit());
  EXPECT_EQ(LINUXMESSAGEPUMP::GetInstance()->GetExitType(), 3);
  EXPECT_EQ(LINUXMESSAGEPUMP::GetInstance()->GetExitMode(), 0);
}

TEST_F(GRPLinuxScreenGLTest, WindowDestroyedByAnotherClientBecomesQuitWithExitTypeThree)
{
  TraceCapture trace;
  screen->SetWidth(320);
  screen->SetHeight(240);
  ASSERT_TRUE(CreateFinal());
  XDestroyWindow(observer, screen->GetWindow());
  XSync(observer, False);
  ASSERT_TRUE(PumpUntilQuit());
  EXPECT_EQ(LINUXMESSAGEPUMP::GetInstance()->GetExitType(), 3);
  // Nothing is drawn into or destroyed a second time.
  EXPECT_FALSE(screen->Update());
  EXPECT_TRUE(screen->Delete());
  XSync(screen->GetDisplay(), False);
  EXPECT_TRUE(trace.GetLines().empty());
}

TEST_F(GRPLinuxScreenGLTest, TemporaryWindowIsNeitherShownNorClosedByRequests)
{
  screen->SetWidth(320);
  screen->SetHeight(240);
  ASSERT_TRUE(screen->Create(0));
  XWindowAttributes attributes = {};
  ASSERT_TRUE(XGetWindowAttributes(observer, screen->GetWindow(), &attributes));
  EXPECT_EQ(attributes.map_state, IsUnmapped);
  SendProtocolMessage(screen->GetWindow(), "WM_DELETE_WINDOW");
  EXPECT_FALSE(DrainAndCheckQuit());
  EXPECT_TRUE(suspensions.empty()) << "the screen saver was touched for the temporary window";
}

TEST_F(GRPLinuxScreenGLTest, ScreenSaverIsSuspendedWhileTheFinalWindowExists)
{
  screen->SetWidth(320);
  screen->SetHeight(240);
  ASSERT_TRUE(CreateFinal());
  ASSERT_EQ(suspensions, std::vector<bool>{true});
  EXPECT_TRUE(screen->Delete());
  EXPECT_EQ(suspensions, (std::vector<bool>{true, false}));
  EXPECT_FALSE(screen->IsCreated());
  EXPECT_FALSE(screen->Update());
}

TEST_F(GRPLinuxScreenGLTest, XErrorGoesToTheTraceAndTheProcessGoesOn)
{
  TraceCapture trace;
  XWindowAttributes attributes = {};
  // An id no client owns.
  EXPECT_FALSE(XGetWindowAttributes(screen->GetDisplay(), 0x7FFFFFF0ul, &attributes));
  ASSERT_TRUE(trace.Contains("X error"));
  EXPECT_TRUE(trace.Contains("BadWindow"));
  EXPECT_TRUE(trace.Contains("0x7ffffff0"));

  // The connection still works.
  screen->SetWidth(100);
  screen->SetHeight(100);
  EXPECT_TRUE(CreateFinal());
}

TEST_F(GRPLinuxScreenGLTest, ResizeChangesTheClientSizeAndAnnouncesIt)
{
  screen->SetWidth(320);
  screen->SetHeight(240);
  ASSERT_TRUE(CreateFinal());
  SizeObserver sizes;
  ASSERT_TRUE(sizes.SubscribeEvent(GRPSCREENEVENT_RESIZED, screen));

  EXPECT_TRUE(screen->Resize(400, 300));
  XSync(screen->GetDisplay(), False);
  XWindowAttributes attributes = {};
  ASSERT_TRUE(XGetWindowAttributes(observer, screen->GetWindow(), &attributes));
  EXPECT_EQ(attributes.width, 400);
  EXPECT_EQ(attributes.height, 300);
  EXPECT_EQ(screen->GetWidth(), 400u);
  ASSERT_EQ(sizes.sizes.size(), 1u);
  EXPECT_EQ(sizes.sizes[0], std::make_pair(400, 300));

  TraceCapture trace;
  EXPECT_FALSE(screen->Resize(0, 300));
  EXPECT_FALSE(trace.Contains("X error"));
  EXPECT_EQ(screen->GetWidth(), 400u);
  EXPECT_TRUE(sizes.UnSubscribeEvent(GRPSCREENEVENT_RESIZED, screen));
}

TEST_F(GRPLinuxScreenGLTest, CursorCanBeHiddenAndShownAgain)
{
  screen->SetWidth(320);
  screen->SetHeight(240);
  ASSERT_TRUE(CreateFinal());
  TraceCapture trace;
  screen->ShowCursor(false);
  screen->ShowCursor(false);
  screen->ShowCursor(true);
  XSync(screen->GetDisplay(), False);
  EXPECT_TRUE(trace.GetLines().empty());
}
