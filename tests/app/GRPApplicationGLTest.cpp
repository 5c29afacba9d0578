// The whole application chain in a real window: the entry starts the engine application, which
// writes its configuration back, opens the window, renders frames through its renderer until a close
// request, the end of the session or a failure ends it, logs why and takes the renderer down before
// the window.
#include "GRPApplicationConfig.h"
#include "GRPLinuxScreen.h"
#include "GRPRenderer.h"
#include "GRPScene.h"
#include "INPDevice.h"
#include "INPManager.h"
#include "LinuxMessagePump.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationStack.h"
#include "GRPElement.h"
#include "GRPObject.h"
#include "GRPSkin.h"
#include "Ostrel.h"

#include "ApplicationTestSupport.h"
#include "GLTestSupport.h"
#include "XClientTestSupport.h"
#include "XServerTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>

#include <atomic>

namespace
{
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// What the engine application does on its frame number "frame".
enum class ACTION
{
  CLOSEWINDOW, // a close request from another client, as a window manager sends it
  ENDSESSION,  // SIGTERM, as at log-out
  QUIT,        // the program's own quit with exit type 3
};

struct SCRIPT
{
  ACTION action = ACTION::CLOSEWINDOW;
  int frame = 3;
  // What the frames saw.
  int frames = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool devices = false;
  // A corner and the middle of the window as the last frame showed them, and the renderer's clear
  // colour then.
  unsigned long pixel = ~0ul;
  unsigned long middle = ~0ul;
  GRPCOLOR clearcolour;
  // The model the engine loaded: in the main scene, skinned, its stack 1 active.
  uint32_t objects = 0;
  bool skinned = false;
  bool stackactive = false;
  // Whether that frame ends the main scene first, which deletes the model, and whether the engine
  // still names a model afterwards.
  bool endscene = false;
  bool modelnamed = false;
  // Which call deletes the main scene (the renderer's, which a program may delete) on that frame, and
  // whether the frames after it named one.
  enum class DELETER
  {
    NONE,
    DEVICE, // the update of an input device the program added, before the frame draws
    HOOK,   // the program's per-frame hook, once it has run
  } deletescene = DELETER::NONE;
  bool scenenamedafter = false;
  // Whether the start also loads the model again through a loading screen, and the frames counted
  // only once that load has finished.
  bool loadscene = false;
  // What the final hook saw: renderer, main scene, screen and context all gone.
  bool endedclean = false;
  // Whether the application asks for a window no window can be, once its configuration is read (which
  // itself gives only sizes a window can have).
  bool impossiblewindow = false;
  // Whether the application reads its configuration once more when it has read it, and the window
  // mode ("isfull") its file says by then, written into the file before that read (empty: as it was).
  bool readconfigagain = false;
  std::string fullagain;
  std::filesystem::path configfile;
} script;

// Set on the load thread when the loading screen reports the end of its load.
std::atomic<bool> sceneloaded{false};

// The pixel of the window as the X server shows it after the last buffer swap, as 0xRRGGBB; read
// through a connection of its own, apart from the GL.
unsigned long ShownPixel(unsigned long window, int x, int y)
{
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return ~0ul;
  unsigned long pixel = ~0ul;
  XImage* image = nullptr;
  {
    XErrorGuard guard(display);
    image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  }
  if (image)
  {
    pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixel;
}

// Deletes a scene of the renderer as a program would: taken off the renderer's list first.
void DeleteRenderersScene(GRPRENDERER* renderer, GRPSCENE* scene)
{
  renderer->GetScenes()->Delete(scene);
  delete scene;
}

// An input device whose first update deletes the renderer's scene it was given.
class SCENEDELETER : public INPDEVICE
{
public:
  SCENEDELETER(GRPRENDERER* renderer, GRPSCENE* scene) : renderer(renderer), scene(scene)
  {
    SetType(3);
    SetEnabled(true);
  }
  bool SetScreen(GRPSCREEN*) override { return true; }
  bool Update() override
  {
    if (scene)
      DeleteRenderersScene(renderer, scene);
    scene = nullptr;
    return true;
  }

private:
  GRPRENDERER* renderer;
  GRPSCENE* scene;
};

class ENGINEDOUBLE : public OSTREL
{
public:
  bool OnConfigLoaded() override
  {
    if (script.impossiblewindow)
      SetResolution(0, -5);
    if (script.readconfigagain)
    {
      script.readconfigagain = false;
      if (!script.fullagain.empty())
      {
        std::ofstream file(script.configfile, std::ios::binary | std::ios::trunc);
        file << "[screen]\r\nisfull=" << script.fullagain << "\r\nresolutionx=200\r\nresolutiony=100\r\n";
      }
      if (!LoadConfig())
        return false;
    }
    return OSTREL::OnConfigLoaded();
  }
  bool OnStart() override
  {
    if (script.loadscene && !LoadScene(XT("skin.fbx"), XT("skin.png"), XT("LoadingBar")))
      return false;
    return OSTREL::OnStart();
  }
  bool OnLoadingFinished() override
  {
    sceneloaded = true;
    return OSTREL::OnLoadingFinished();
  }
  bool OnUpdate() override
  {
    if (script.loadscene && !sceneloaded)
      return OSTREL::OnUpdate();
    script.frames++;
    if (script.frames == script.frame)
    {
      script.width = GetScreen()->GetWidth();
      script.height = GetScreen()->GetHeight();
      script.devices = GetKeyboard() && GetMouse() && INPMANAGER::GetInstance()->GetNumberDevices() == 2;
      const unsigned long window = static_cast<GRPLINUXSCREEN*>(GetScreen())->GetWindow();
      script.pixel = ShownPixel(window, 1, 1);
      script.middle = ShownPixel(window, static_cast<int>(script.width / 2), static_cast<int>(script.height / 2));
      if (script.endscene)
        GetMainScene()->End();
      script.objects = GetMainScene() ? GetMainScene()->GetObjects()->GetSize() : 0;
      script.modelnamed = GetCurrentObject() != nullptr;
      if (GRPOBJECT* model = GetCurrentObject())
      {
        script.skinned = model->GetElements()->GetSize() == 1 && model->GetElements()->Get(0)->GetSkin();
        script.stackactive = model->GetAnimationControl()->IsStackActive(1);
      }
      if (GetRenderer())
        script.clearcolour = GetRenderer()->GetClearColor();
      switch (script.action)
      {
      case ACTION::CLOSEWINDOW:
        SendCloseRequest(static_cast<GRPLINUXSCREEN*>(GetScreen())->GetWindow());
        break;
      case ACTION::ENDSESSION:
        raise(SIGTERM);
        break;
      case ACTION::QUIT:
        LINUXMESSAGEPUMP::GetInstance()->PostQuitMessage(LINUXEXITTYPE_CLOSEDBYUSER);
        break;
      }
    }
    // The first frame deletes the scene, or has the second delete it as it updates the input devices; the
    // frames up to the close request run without it.
    if (script.frames == 1 && script.deletescene == SCRIPT::DELETER::DEVICE)
      INPMANAGER::GetInstance()->AddDevice(new SCENEDELETER(GetRenderer(), GetMainScene()));
    if (script.frames > 1 && script.deletescene != SCRIPT::DELETER::NONE && GetMainScene())
      script.scenenamedafter = true;
    const bool going = OSTREL::OnUpdate();
    if (script.frames == 1 && script.deletescene == SCRIPT::DELETER::HOOK)
      DeleteRenderersScene(GetRenderer(), GetMainScene());
    return going;
  }
  bool OnEnd() override
  {
    script.endedclean = !GetRenderer() && !GetMainScene() && !GetScreen() && !GetContext();
    return OSTREL::OnEnd();
  }
};

// Runs the entry as the program's main function does; the exit type the application recorded.
int32_t RunEngine(const ProgramFolder& folder, bool& started)
{
  // Far more frames than any message needs to arrive.
  int frames = 0;
  return RunEntry(folder, started, [&frames] { return ++frames < 5000; });
}

class GRPApplicationGLTest : public ::testing::Test
{
protected:
  // The engine application shows the model of its resources.
  void SetUp() override
  {
    script = SCRIPT();
    sceneloaded = false;
    for (const char* name : {"skin.fbx", "skin.png"})
      std::filesystem::copy_file(std::filesystem::path(OSTREL_RESOURCES) / "graphics" / name,
                                 folder.Resources() / "graphics" / name);
  }

  ProgramFolder folder;
};
} // namespace

XAPPLICATION* XAPPLICATION::Create()
{
  return new ENGINEDOUBLE();
}

// Under AddressSanitizer the run's end also holds the application to deleting its scenes before its
// screen: the main scene lists a viewport on the screen and takes it off at its end, so a screen
// deleted first would be read after it went.
TEST_F(GRPApplicationGLTest, CloseRequestEndsWithClosedByUser)
{
  folder.Write("ostrel.ini", "[screen]\r\nisfull=no\r\nresolutionx=320\r\nresolutiony=240\r\n");
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
  ASSERT_TRUE(started);
  EXPECT_GE(script.frames, script.frame);
  EXPECT_EQ(320u, script.width);
  EXPECT_EQ(240u, script.height);
  EXPECT_TRUE(script.devices);
  // The engine's frames are cleared to its dark grey by the renderer: 0.2 of 255.
  EXPECT_FLOAT_EQ(0.2f, script.clearcolour.GetRed());
  EXPECT_EQ(0x333333ul, script.pixel);
  EXPECT_TRUE(script.endedclean);
  // The model drawn over the clear colour in the middle of the window.
  EXPECT_EQ(1u, script.objects);
  EXPECT_TRUE(script.skinned);
  EXPECT_TRUE(script.stackactive);
  EXPECT_NE(0x333333ul, script.middle);

  // Written back with every key, the file's own values kept.
  EXPECT_EQ(Upper(ConfigText("no", 0, 0, 320, 240, "yes", 100)), Upper(folder.Read("ostrel.ini")));
  const std::vector<std::string> lines = folder.ReadLines("Ostrel Engine.log");
  const int initialising = FindLine(lines, "INFO    Generic    Initializing application ...");
  const int closed = FindLine(lines, "INFO    General    Application closed by user.");
  const int closing = FindLine(lines, "INFO    General    Closing the application ...");
  EXPECT_EQ(0, initialising);
  EXPECT_LT(initialising, closed);
  EXPECT_EQ(closed + 1, closing);
  EXPECT_EQ(static_cast<int>(lines.size()) - 1, closing);
}

// The model belongs to the main scene: a program that empties the scene deletes it, and the engine
// names no model from then on.
TEST_F(GRPApplicationGLTest, TheModelDeletedWithItsSceneIsForgotten)
{
  folder.Write("ostrel.ini", "[screen]\r\nisfull=no\r\nresolutionx=200\r\nresolutiony=100\r\n");
  script.endscene = true;
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
  ASSERT_TRUE(started);
  EXPECT_EQ(0u, script.objects);
  EXPECT_FALSE(script.modelnamed);
  EXPECT_FALSE(script.skinned);
  EXPECT_TRUE(script.endedclean);
}

// The main scene is its renderer's, and a call the frame makes may delete it: a device's update before
// the frame draws, or the program's own hook. The engine forgets it (the model went with it) before it
// would draw it or hand it to a hook, and the frames after it run on without a scene until the close
// request.
TEST_F(GRPApplicationGLTest, TheMainSceneDeletedByACallOfTheFrameIsForgotten)
{
  for (const SCRIPT::DELETER deleter : {SCRIPT::DELETER::DEVICE, SCRIPT::DELETER::HOOK})
  {
    SCOPED_TRACE(deleter == SCRIPT::DELETER::DEVICE ? "a device's update" : "the per-frame hook");
    folder.Write("ostrel.ini", "[screen]\r\nisfull=no\r\nresolutionx=200\r\nresolutiony=100\r\n");
    script = SCRIPT();
    script.deletescene = deleter;
    bool started = false;
    EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
    ASSERT_TRUE(started);
    EXPECT_GE(script.frames, script.frame);
    EXPECT_FALSE(script.scenenamedafter);
    EXPECT_EQ(0u, script.objects);
    EXPECT_FALSE(script.modelnamed);
    EXPECT_TRUE(script.endedclean);
  }
}

TEST_F(GRPApplicationGLTest, SessionEndEndsWithShutDownType)
{
  folder.Write("ostrel.ini", "[screen]\r\nisfull=no\r\nresolutionx=200\r\nresolutiony=100\r\n");
  script.action = ACTION::ENDSESSION;
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_SOSHUTDOWN, RunEngine(folder, started));
  ASSERT_TRUE(started);
  const std::vector<std::string> lines = folder.ReadLines("Ostrel Engine.log");
  EXPECT_NE(-1, FindLine(lines, "WARNING General    Application closed by S.O. shutdown."));
  EXPECT_EQ(-1, FindLine(lines, "closed by user"));
}

TEST_F(GRPApplicationGLTest, WithoutConfigurationRunsFullScreenAtDesktopSize)
{
  script.action = ACTION::QUIT;
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
  ASSERT_TRUE(started);
  EXPECT_EQ(Upper(ConfigText("yes", 0, 0, 1280, 720, "yes", 100)), Upper(folder.Read("ostrel.ini")));

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, display);
  EXPECT_EQ(static_cast<uint32_t>(DisplayWidth(display, DefaultScreen(display))), script.width);
  EXPECT_EQ(static_cast<uint32_t>(DisplayHeight(display, DefaultScreen(display))), script.height);
  XCloseDisplay(display);
}

// Full screen shows the desktop whatever sizes the configuration gives: the line that tells the
// window's size names the desktop's, which the window has.
TEST_F(GRPApplicationGLTest, FullScreenTellsTheSizeOfTheDesktop)
{
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, display);
  const int width = DisplayWidth(display, DefaultScreen(display));
  const int height = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
  const std::string told =
      "FULLSCREEN ScreenX " + std::to_string(width) + " ScreenY " + std::to_string(height);
  // No configuration (the defaults, 1280 x 720), and sides far beyond the desktop.
  for (const std::string& configuration :
       {std::string(), std::string("[screen]\r\nisfull=yes\r\nresolutionx=16384\r\nresolutiony=16384\r\n")})
  {
    SCOPED_TRACE(configuration.empty() ? "no configuration" : configuration);
    std::filesystem::remove(folder.Resources() / "ostrel.ini");
    if (!configuration.empty())
      folder.Write("ostrel.ini", configuration);
    script = SCRIPT();
    script.action = ACTION::QUIT;
    TraceCapture trace;
    bool started = false;
    EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
    ASSERT_TRUE(started);
    EXPECT_EQ(static_cast<uint32_t>(width), script.width);
    EXPECT_EQ(static_cast<uint32_t>(height), script.height);
    std::vector<std::string> lines;
    for (const std::string& line : trace.GetLines())
    {
      if (line.find("FULLSCREEN") != std::string::npos)
        lines.push_back(line);
    }
    EXPECT_EQ(std::vector<std::string>{told}, lines);
  }
}

TEST_F(GRPApplicationGLTest, LoadingScreenLoadsASceneOnItsThreadAndHandsItToTheMainScene)
{
  folder.Write("ostrel.ini", "[screen]\r\nisfull=no\r\nresolutionx=200\r\nresolutiony=100\r\n");
  script.loadscene = true;
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
  ASSERT_TRUE(started);
  EXPECT_TRUE(sceneloaded);
  EXPECT_GE(script.frames, script.frame);
  // The model of the resource step and the one the loading screen brought.
  EXPECT_EQ(2u, script.objects);
}

TEST_F(GRPApplicationGLTest, MissingModelEndsTheFirstFrame)
{
  folder.Write("ostrel.ini", "[screen]\r\nisfull=no\r\nresolutionx=200\r\nresolutiony=100\r\n");
  std::filesystem::remove(folder.Resources() / "graphics" / "skin.fbx");
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_SERIOUSERROR, RunEngine(folder, started));
  ASSERT_TRUE(started);
  EXPECT_EQ(0, script.frames);
}

// A window that cannot be made fails the start as a serious error. The engine then runs again in the
// same process: nothing the failed start made outlives its end (the material library of its resource
// step held a lock of the platform factory that its end deleted), and the second start runs and ends
// clean.
TEST_F(GRPApplicationGLTest, WindowThatCannotBeMadeIsASeriousError)
{
  folder.Write("ostrel.ini", "[screen]\r\nisfull=no\r\nresolutionx=200\r\nresolutiony=100\r\n");
  script.impossiblewindow = true;
  bool started = true;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_SERIOUSERROR, RunEngine(folder, started));
  EXPECT_FALSE(started);
  EXPECT_EQ(0, script.frames);
  const std::vector<std::string> lines = folder.ReadLines("Ostrel Engine.log");
  EXPECT_NE(-1, FindLine(lines, "ERROR   Generic    Could not initialize the Graphics Context ..."));
  EXPECT_NE(-1, FindLine(lines, "ERROR   General    Application closed by a serious error."));
  EXPECT_EQ(-1, FindLine(lines, "closed by user"));

  script = SCRIPT();
  script.action = ACTION::QUIT;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
  EXPECT_TRUE(started);
  EXPECT_GE(script.frames, script.frame);
  EXPECT_TRUE(script.endedclean);
}

// A server started without -noreset resets when its last client leaves, refusing connections
// meanwhile, or ends then when told to (-terminate). A windowed start checks the desktop's size
// before it makes its window: it lets no connection go between the two, so that it starts wherever
// a full-screen start does, also when it reads its configuration again in either window mode. Each
// start has a fresh server: the one before has reset or ended once the start before left it.
TEST_F(GRPApplicationGLTest, StartsOnServersThatResetOrEndWhenTheirLastClientLeaves)
{
  struct SERVERCASE
  {
    XSERVERLASTCLIENT lastclient;
    std::string full;
    int starts;
    // The configuration read twice before the window, the second time with "isfull" as this says
    // (null: read once).
    const char* fullagain;
  };
  // The start is what counts here: without the model its first frame ends the program.
  std::filesystem::remove(folder.Resources() / "graphics" / "skin.fbx");
  for (const SERVERCASE& item : {SERVERCASE{XSERVERLASTCLIENT::ENDS, "no", 3, nullptr},
                                 SERVERCASE{XSERVERLASTCLIENT::ENDS, "no", 1, "no"},
                                 SERVERCASE{XSERVERLASTCLIENT::ENDS, "no", 1, "yes"},
                                 SERVERCASE{XSERVERLASTCLIENT::ENDS, "yes", 1, "no"},
                                 SERVERCASE{XSERVERLASTCLIENT::ENDS, "yes", 1, "yes"},
                                 SERVERCASE{XSERVERLASTCLIENT::ENDS, "yes", 1, nullptr},
                                 SERVERCASE{XSERVERLASTCLIENT::RESETS, "no", 4, nullptr}})
  {
    SCOPED_TRACE(std::string(item.lastclient == XSERVERLASTCLIENT::ENDS ? "ends" : "resets") +
                 ", isfull=" + item.full + (item.fullagain ? std::string(", then ") + item.fullagain : ""));
    folder.Write("ostrel.ini",
                 "[screen]\r\nisfull=" + item.full + "\r\nresolutionx=200\r\nresolutiony=100\r\n");
    int failed = 0;
    for (int start = 0; start < item.starts; start++)
    {
      script = SCRIPT();
      script.readconfigagain = item.fullagain != nullptr;
      script.fullagain = item.fullagain ? item.fullagain : "";
      script.configfile = folder.Resources() / "ostrel.ini";
      OwnXServer server("640x480x24", {}, item.lastclient);
      ASSERT_FALSE(server.GetName().empty()) << "Xvfb could not be started";
      DisplayVariable own(server.GetName());
      bool started = false;
      RunEngine(folder, started);
      if (!started)
        failed++;
    }
    EXPECT_EQ(0, failed) << failed << " of " << item.starts << " starts failed";
  }
}
