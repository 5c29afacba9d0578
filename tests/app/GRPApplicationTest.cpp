// The application chain without a display: the exit type, the lifecycle steps, the start-up sequence
// with its configuration file and log, and the per-frame sequence over a screen double.
#include "GRPApplication.h"
#include "GRPAnimationControl.h"
#include "GRPApplicationConfig.h"
#include "GRPContext.h"
#include "GRPFactory.h"
#include "GRPFile3D.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "GRPRenderer.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPSubject.h"
#include "INPManager.h"
#include "Ostrel.h"
#include "XLinuxFactory.h"
#include "XLinuxSystem.h"
#include "XLog.h"
#include "XPathsManager.h"
#include "XPublisher.h"
#include "XSubject.h"

#include "../foundation/ReadOnlyTestSupport.h"
#include "AppTestSupport.h"
#include "ApplicationTestSupport.h"
#include "XServerTestSupport.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>

namespace
{
// A screen that shows frames until told to fail.
class SCREENDOUBLE : public GRPSCREEN
{
public:
  bool Create(int32_t) override { return true; }
  bool Update() override
  {
    frames++;
    return !failing;
  }
  bool Delete() override { return true; }

  static inline bool failing = false;
  static inline int frames = 0;
};

// A context without GL: the renderer skips every frame as it does while a context is lost.
class CONTEXTDOUBLE : public GRPCONTEXT
{
public:
  bool IsLost() override { return true; }
};

// Screens that are doubles, contexts without GL; no screen at all while refusing.
class GRAPHICSFACTORYDOUBLE : public GRPFACTORY
{
public:
  GRPSCREEN* CreateScreen() override { return refusing ? nullptr : new SCREENDOUBLE(); }
  bool DeleteScreen(GRPSCREEN* screen) override
  {
    delete screen;
    return screen != nullptr;
  }
  GRPCONTEXT* CreateContext() override { return new CONTEXTDOUBLE(); }
  bool DeleteContext(GRPCONTEXT* context) override
  {
    delete context;
    return true;
  }
  void CreateTextureFormats() override {}

  bool refusing = false;
};

// Counts the hooks it receives; the configuration comes from the test.
class APPLICATIONDOUBLE : public GRPAPPLICATION
{
public:
  bool Configure() override
  {
    configured++;
    SetTitle(title.c_str());
    SetApplicationKey(key.c_str());
    SetResolution(640, 480);
    SetFullScreen(false);
    SetStepFlags(flags);
    return true;
  }
  bool LoadResources() override
  {
    loaded++;
    return loading;
  }
  bool OnStart() override
  {
    started++;
    return true;
  }
  bool OnUpdate() override
  {
    updates++;
    return true;
  }
  bool BeforeEnd() override { return ending; }
  bool End() override
  {
    ended++;
    return GRPAPPLICATION::End();
  }
  bool OnLoadingFinished() override
  {
    finished++;
    return true;
  }

  std::u16string title = u"Tester";
  std::u16string key = u"tester";
  uint32_t flags = GRPAPPLICATIONSTEP_LOG | GRPAPPLICATIONSTEP_CONFIG;
  bool loading = true;
  bool ending = true;
  int configured = 0;
  int loaded = 0;
  int started = 0;
  int updates = 0;
  int ended = 0;
  int finished = 0;
};

class SUBJECTDOUBLE : public GRPSUBJECT
{
public:
  explicit SUBJECTDOUBLE(int32_t subjectType) : type(subjectType) {}
  int32_t GetSubjectType() override { return type; }

private:
  int32_t type;
};

class GRPApplicationTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    XFACTORY::SetInstance(&factory);
    GRPFACTORY::SetInstance(&graphics);
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, folder.ExecPath());
    SCREENDOUBLE::failing = false;
    SCREENDOUBLE::frames = 0;
    GRPAPPLICATIONCONFIG::SetGlobalSoundActive(true);
  }
  void TearDown() override
  {
    INPMANAGER::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    XLOG::DelInstance();
    XPUBLISHER::DelInstance();
    XPATHSMANAGER::DelInstance();
    GRPFACTORY::SetInstance(nullptr);
    XFACTORY::SetInstance(nullptr);
  }

  XLINUXFACTORY factory;
  GRAPHICSFACTORYDOUBLE graphics;
  XLINUXSYSTEM system;
  XVECTOR<XSTRING*> params;
  ProgramFolder folder;
};
} // namespace

TEST(XApplicationTest, FirstRecordedExitTypeWins)
{
  struct CASE
  {
    std::vector<int32_t> types;
    int32_t expected;
  };
  const CASE cases[] = {
      {{}, 0}, {{1, 3}, 1}, {{3, 1}, 3}, {{0, 4}, 4}, {{4, 2, 3}, 4}, {{2}, 2},
  };
  for (const CASE& item : cases)
  {
    XAPPLICATION application;
    for (int32_t type : item.types)
      application.SetExitType(type);
    EXPECT_EQ(item.expected, application.GetExitType()) << item.types.size() << " types";
  }
}

TEST(XApplicationTest, FalseFrameIsClosedByUserButAFailedStartIsAnError)
{
  APPLICATIONDOUBLE application;
  // Before Ini the state is "graphics ready" and the start hook fails: a start that fails is an error.
  application.loading = false;
  EXPECT_FALSE(application.UpdateStep());
  EXPECT_EQ(XAPPLICATIONEXITTYPE_SERIOUSERROR, application.GetExitType());

  class STOPPING : public XAPPLICATION
  {
  public:
    bool Update() override { return false; }
  } stopping;
  EXPECT_FALSE(stopping.UpdateStep());
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, stopping.GetExitType());
}

TEST_F(GRPApplicationTest, IniWithoutSystemMakesNoTimer)
{
  APPLICATIONDOUBLE application;
  EXPECT_FALSE(application.Ini(nullptr, &params));
  EXPECT_EQ(nullptr, application.GetTimer());
  EXPECT_EQ(0, application.configured);
}

TEST_F(GRPApplicationTest, EndStepWithoutEndStillClearsPublisherAndTimer)
{
  APPLICATIONDOUBLE application;
  application.flags = 0;
  ASSERT_TRUE(application.Ini(&system, &params));
  ASSERT_NE(nullptr, application.GetTimer());
  XSUBJECT subject;
  ASSERT_TRUE(subject.RegisterEvent(0x7001));

  application.ending = false;
  EXPECT_FALSE(application.EndStep());
  EXPECT_EQ(0, application.ended);
  EXPECT_EQ(nullptr, application.GetTimer());
  // The registration is gone: the pair can be registered again.
  EXPECT_TRUE(subject.RegisterEvent(0x7001));
  subject.DeRegisterEvent(0x7001);
}

TEST_F(GRPApplicationTest, StartUpWritesDefaultConfigurationAndOpensLog)
{
  APPLICATIONDOUBLE application;
  ASSERT_TRUE(application.Ini(&system, &params));

  EXPECT_EQ(Upper(ConfigText("yes", 0, 0, 1280, 720, "yes", 100)), Upper(folder.Read("tester.ini")));
  // The configuration overrides what Configure set.
  EXPECT_TRUE(application.IsFullScreen());
  EXPECT_EQ(1280, application.GetResolutionX());
  EXPECT_EQ(720, application.GetResolutionY());
  EXPECT_EQ(GRPAPPLICATIONSTATE_STARTING, application.GetState());
  const std::string logpath = (folder.Resources() / "Tester.log").string();
  EXPECT_EQ(std::u16string(logpath.begin(), logpath.end()), std::u16string(application.GetLogPath().Get()));
  const std::vector<std::string> lines = folder.ReadLines("Tester.log");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find(" INFO    Generic    Initializing application ..."));

  // Without the window step frames do nothing: no start, no per-frame hook.
  for (int frame = 0; frame < 3; frame++)
    EXPECT_TRUE(application.UpdateStep());
  EXPECT_EQ(0, application.loaded);
  EXPECT_EQ(0, application.updates);
  EXPECT_EQ(GRPAPPLICATIONSTATE_STARTING, application.GetState());
  application.EndStep();
}

TEST_F(GRPApplicationTest, ConfigurationFileOverridesWindowAndSound)
{
  folder.Write("tester.ini",
               "[sound]\r\nisactive=no\r\ngeneralvolume=50\r\nextra=1\r\n[screen]\r\nisfull=no\r\n"
               "positionx=10\r\npositiony=20\r\nresolutionx=800\r\nresolutiony=600\r\n");
  APPLICATIONDOUBLE application;
  ASSERT_TRUE(application.Ini(&system, &params));

  EXPECT_FALSE(application.IsFullScreen());
  EXPECT_EQ(10, application.GetPositionX());
  EXPECT_EQ(20, application.GetPositionY());
  EXPECT_EQ(800, application.GetResolutionX());
  EXPECT_EQ(600, application.GetResolutionY());
  EXPECT_FALSE(GRPAPPLICATIONCONFIG::GetGlobalSoundActive());
  ASSERT_NE(nullptr, application.GetConfig());
  EXPECT_EQ(50, application.GetConfig()->GetGeneralVolume());
  // Written back with exactly the bound keys, screen first.
  EXPECT_EQ(Upper(ConfigText("no", 10, 20, 800, 600, "no", 50)), Upper(folder.Read("tester.ini")));
  application.EndStep();
}

TEST_F(GRPApplicationTest, FailedStartUpStepsAreSeriousErrors)
{
  struct CASE
  {
    const char* what;
    std::u16string title;
    std::u16string key;
    bool withresources;
  };
  const CASE cases[] = {
      {"empty title", u"", u"tester", true},
      // A folder where the configuration should be: it can be neither read nor made.
      {"configuration neither read nor made", u"Tester", u"folder", true},
      {"no resources folder", u"Tester", u"tester", false},
  };
  std::filesystem::create_directories(folder.Resources() / "folder.ini");
  for (const CASE& item : cases)
  {
    if (!item.withresources)
      std::filesystem::remove_all(folder.Resources());
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, folder.ExecPath());
    APPLICATIONDOUBLE application;
    application.title = item.title;
    application.key = item.key;
    EXPECT_FALSE(application.Ini(&system, &params)) << item.what;
    EXPECT_EQ(XAPPLICATIONEXITTYPE_SERIOUSERROR, application.GetExitType()) << item.what;
    application.EndStep();
    XLOG::DelInstance();
  }
}

// A window setting no window can be made with gives that setting's default, told in one line that
// names the file, the key and the value taken; the start goes on and the file is written back with
// the default, so that the next start reads it without a word. Without a display to ask, every side
// X allows is kept, and the line names that range (what a display shows is the configuration's GL
// test's to see).
TEST_F(GRPApplicationTest, UnusableWindowSizesTakeTheirDefaults)
{
  DisplayVariable withoutdisplay("");
  struct CASE
  {
    std::string key;
    std::string text;
    int32_t width;
    int32_t height;
    // What the line says of the value.
    std::string why;
  };
  const std::string nonumber = " is no 32-bit whole number; ";
  const std::string nowindow = " is no window size (1 to 32767); ";
  const CASE cases[] = {
      {"resolutionx", "wide", 1280, 480, nonumber},
      {"resolutionx", "-5", 1280, 480, nowindow},
      {"resolutionx", "0", 1280, 480, nowindow},
      {"resolutionx", "100000", 1280, 480, nowindow},
      {"resolutionx", "32768", 1280, 480, nowindow},
      {"resolutionx", std::string(1000000, '9'), 1280, 480, nonumber},
      {"resolutiony", "0", 640, 720, nowindow},
      // The largest side a window can have is kept.
      {"resolutionx", "32767", 32767, 480, ""},
  };
  const std::string file = (folder.Resources() / "tester.ini").string();
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.key + "=" + item.text.substr(0, 20));
    const std::string width = item.key == "resolutionx" ? item.text : "640";
    const std::string height = item.key == "resolutiony" ? item.text : "480";
    folder.Write("tester.ini",
                 "[screen]\r\nisfull=no\r\nresolutionx=" + width + "\r\nresolutiony=" + height + "\r\n");
    for (int start = 0; start < 2; start++)
    {
      XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, folder.ExecPath());
      TraceCapture trace;
      APPLICATIONDOUBLE application;
      ASSERT_TRUE(application.Ini(&system, &params));
      EXPECT_EQ(item.width, application.GetResolutionX());
      EXPECT_EQ(item.height, application.GetResolutionY());
      EXPECT_FALSE(application.IsFullScreen());
      std::vector<std::string> told;
      // Beside the log's path and its echo.
      for (const std::string& line : trace.GetLines())
      {
        if (line.rfind("Log path: ", 0) != 0 && line.rfind("[Log] ", 0) != 0)
          told.push_back(line.substr(0, 300));
      }
      const bool usable = item.width != 1280 && item.height != 720;
      if (start == 0 && !usable)
      {
        ASSERT_EQ(1u, told.size()) << ::testing::PrintToString(told);
        EXPECT_NE(std::string::npos, told[0].find("[" + file + "] " + item.key + "=")) << told[0];
        EXPECT_NE(std::string::npos,
                  told[0].find(item.why +
                               std::to_string(item.key == "resolutionx" ? item.width : item.height) +
                               " is taken instead"))
            << told[0];
      }
      else
      {
        EXPECT_TRUE(told.empty()) << ::testing::PrintToString(told);
      }
      EXPECT_EQ(Upper(ConfigText("no", 0, 0, item.width, item.height, "yes", 100)),
                Upper(folder.Read("tester.ini")));
      application.EndStep();
      XLOG::DelInstance();
    }
  }
}

// A configuration that is there but cannot be read holds settings the start must not replace: it
// stops the start with one line naming the file and why, and the file stays as it was.
TEST_F(GRPApplicationTest, AConfigurationThatCannotBeReadStopsTheStartInOneLine)
{
  struct CASE
  {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* cause;
  };
  const CASE cases[] = {
      {"a folder", [](const std::filesystem::path& path) { std::filesystem::create_directories(path); },
       "it is a folder"},
      {"a FIFO", [](const std::filesystem::path& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); },
       "it is not a regular file"},
      {"no permission to read",
       [](const std::filesystem::path& path)
       {
         std::ofstream(path) << "[screen]\r\nresolutionx=800\r\n";
         std::filesystem::permissions(path, std::filesystem::perms::owner_write);
       },
       "there is no permission to read it"},
  };
  const std::filesystem::path path = folder.Resources() / "tester.ini";
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.what);
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, folder.ExecPath());
    std::filesystem::remove_all(path);
    item.make(path);
    {
      readonlytest::WITHOUTOVERRIDE guard;
      ASSERT_TRUE(guard.IsActive());
      TraceCapture trace;
      APPLICATIONDOUBLE application;
      EXPECT_FALSE(application.Ini(&system, &params));
      EXPECT_EQ(XAPPLICATIONEXITTYPE_SERIOUSERROR, application.GetExitType());
      const std::vector<std::string> lines = trace.GetLines();
      ASSERT_EQ(1u, lines.size()) << ::testing::PrintToString(lines);
      EXPECT_EQ("GRPAPPLICATION::LoadConfig: [" + path.string() +
                    "] the configuration cannot be read: " + item.cause,
                lines[0]);
      application.EndStep();
    }
    XLOG::DelInstance();
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  EXPECT_EQ("[screen]\r\nresolutionx=800\r\n", folder.Read("tester.ini"));
}

// Resources installed where the program cannot write (for every user, or on a read-only medium): it
// starts with the settings of its configuration, or with the defaults when there is none, says once
// that the configuration cannot be written (or made) and once that it has no log, and leaves the
// folder as it was.
TEST_F(GRPApplicationTest, ReadOnlyResourcesStartWithTheirSettings)
{
  struct CASE
  {
    const char* what;
    std::string settings; // empty: no configuration file
    bool full;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    bool sound;
  };
  const CASE cases[] = {
      {"with its configuration",
       "[screen]\r\nisfull=no\r\npositionx=10\r\npositiony=20\r\nresolutionx=800\r\nresolutiony=600\r\n"
       "[sound]\r\nisactive=no\r\n",
       false, 10, 20, 800, 600, false},
      {"without a configuration", "", true, 0, 0, 1280, 720, true},
  };
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.what);
    GRPAPPLICATIONCONFIG::SetGlobalSoundActive(!item.sound);
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, folder.ExecPath());
    std::filesystem::remove(folder.Resources() / "tester.ini");
    if (!item.settings.empty())
      folder.Write("tester.ini", item.settings);
    ASSERT_TRUE(readonlytest::SetReadOnly(folder.Resources(), true));
    {
      readonlytest::WITHOUTOVERRIDE guard;
      ASSERT_TRUE(guard.IsActive());
      TraceCapture trace;
      APPLICATIONDOUBLE application;
      ASSERT_TRUE(application.Ini(&system, &params));
      EXPECT_EQ(XAPPLICATIONEXITTYPE_NONE, application.GetExitType());
      EXPECT_EQ(item.full, application.IsFullScreen());
      EXPECT_EQ(item.x, application.GetPositionX());
      EXPECT_EQ(item.y, application.GetPositionY());
      EXPECT_EQ(item.width, application.GetResolutionX());
      EXPECT_EQ(item.height, application.GetResolutionY());
      EXPECT_EQ(item.sound, GRPAPPLICATIONCONFIG::GetGlobalSoundActive());
      EXPECT_FALSE(XLOG::GetInstance()->IsActive());
      EXPECT_TRUE(application.GetLogPath().IsEmpty());
      // One line for the configuration, one for the log, beside the log's path.
      std::vector<std::string> lines = trace.GetLines();
      const auto starting = [&lines](const char* text)
      {
        return std::count_if(lines.begin(), lines.end(),
                             [text](const std::string& line) { return line.rfind(text, 0) == 0; });
      };
      EXPECT_EQ(1, starting("XFILECONFIG::Save: "));
      EXPECT_EQ(1, starting("GRPAPPLICATION::IniLog: "));
      std::string all;
      for (const std::string& line : lines)
        all += line + "\n";
      EXPECT_EQ(lines.size(), 3u) << all;
      application.EndStep();
    }
    ASSERT_TRUE(readonlytest::SetReadOnly(folder.Resources(), false));
    EXPECT_EQ(item.settings, folder.Read("tester.ini"));
    EXPECT_EQ(!item.settings.empty(), folder.Exists("tester.ini"));
    EXPECT_FALSE(folder.Exists("Tester.log"));
    XLOG::DelInstance();
  }
}

// A log that cannot be written leaves the program without a log, told in one line.
TEST_F(GRPApplicationTest, ALogThatCannotBeWrittenIsToldOnceAndTheProgramRuns)
{
  std::filesystem::create_directories(folder.Resources() / "Tester.log");
  TraceCapture trace;
  APPLICATIONDOUBLE application;
  ASSERT_TRUE(application.Ini(&system, &params));
  EXPECT_FALSE(XLOG::GetInstance()->IsActive());
  EXPECT_EQ(Upper(ConfigText("yes", 0, 0, 1280, 720, "yes", 100)), Upper(folder.Read("tester.ini")));
  std::vector<std::string> lines = trace.GetLines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(0u, lines[0].rfind("Log path: ", 0)) << lines[0];
  EXPECT_EQ(0u, lines[1].rfind("GRPAPPLICATION::IniLog: ", 0)) << lines[1];
  application.EndStep();
}

TEST_F(GRPApplicationTest, EmptyKeySkipsConfiguration)
{
  APPLICATIONDOUBLE application;
  application.key = u"";
  ASSERT_TRUE(application.Ini(&system, &params));
  EXPECT_EQ(nullptr, application.GetConfig());
  EXPECT_FALSE(application.IsFullScreen());
  EXPECT_EQ(640, application.GetResolutionX());
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Resources()))
    files += entry.path().extension() == ".ini" ? 1 : 0;
  EXPECT_EQ(0, files);
  application.EndStep();
}

TEST_F(GRPApplicationTest, EndLogsTheLineOfTheExitType)
{
  struct CASE
  {
    int32_t type;
    const char* line;
  };
  const CASE cases[] = {
      {0, "ERROR   General    No information closing."},
      {1, "ERROR   General    Application closed by a serious error."},
      {2, "INFO    General    Completed application."},
      {3, "INFO    General    Application closed by user."},
      {4, "WARNING General    Application closed by S.O. shutdown."},
  };
  for (const CASE& item : cases)
  {
    std::filesystem::remove(folder.Resources() / "Tester.log");
    // The previous start made the resources folder the root.
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, folder.ExecPath());
    {
      APPLICATIONDOUBLE application;
      application.flags = GRPAPPLICATIONSTEP_LOG;
      ASSERT_TRUE(application.Ini(&system, &params));
      application.SetExitType(item.type);
      EXPECT_TRUE(application.EndStep());
    }
    XLOG::DelInstance();
    const std::vector<std::string> lines = folder.ReadLines("Tester.log");
    ASSERT_EQ(3u, lines.size()) << item.type;
    EXPECT_NE(std::string::npos, lines[1].find(item.line)) << lines[1];
    EXPECT_NE(std::string::npos, lines[2].find("INFO    General    Closing the application ...")) << lines[2];
  }
}

TEST_F(GRPApplicationTest, FirstFrameStartsAndTheHookRunsFromTheSecond)
{
  APPLICATIONDOUBLE application;
  application.key = u"";
  application.flags = GRPAPPLICATIONSTEP_SCREEN;
  ASSERT_TRUE(application.Ini(&system, &params));
  ASSERT_NE(nullptr, application.GetScreen());
  ASSERT_NE(nullptr, application.GetContext());
  EXPECT_EQ(application.GetScreen(), application.GetContext()->GetScreen());
  // The renderer holds the main scene, set up with its main pass and viewport.
  ASSERT_NE(nullptr, application.GetRenderer());
  ASSERT_NE(nullptr, application.GetMainScene());
  EXPECT_EQ(application.GetMainScene(), application.GetRenderer()->GetScene(0));
  EXPECT_EQ(application.GetRenderer(), application.GetMainScene()->GetRenderer());
  EXPECT_EQ(0, application.GetMainScene()->GetName()->Compare(u"MainScene"));
  EXPECT_NE(nullptr, application.GetMainScene()->GetMainPass());
  EXPECT_EQ(application.GetScreen(), application.GetMainScene()->GetScreen());
  EXPECT_EQ(GRPAPPLICATIONSTATE_READY, application.GetState());
  // Windowed: the screen takes the configured size.
  EXPECT_EQ(640u, application.GetScreen()->GetWidth());
  EXPECT_EQ(480u, application.GetScreen()->GetHeight());

  EXPECT_TRUE(application.UpdateStep());
  EXPECT_EQ(1, application.loaded);
  EXPECT_EQ(1, application.started);
  EXPECT_EQ(0, application.updates);
  EXPECT_EQ(0, SCREENDOUBLE::frames);
  EXPECT_EQ(GRPAPPLICATIONSTATE_RUNNING, application.GetState());

  EXPECT_TRUE(application.UpdateStep());
  EXPECT_TRUE(application.UpdateStep());
  EXPECT_EQ(1, application.loaded);
  EXPECT_EQ(2, application.updates);
  EXPECT_EQ(2, SCREENDOUBLE::frames);

  // A window that cannot show its frame is an error; the per-frame hook does not run.
  SCREENDOUBLE::failing = true;
  EXPECT_FALSE(application.UpdateStep());
  EXPECT_EQ(2, application.updates);
  EXPECT_EQ(XAPPLICATIONEXITTYPE_SERIOUSERROR, application.GetExitType());
  EXPECT_FALSE(application.UpdateStep());
  EXPECT_TRUE(application.EndStep());
  EXPECT_EQ(nullptr, application.GetRenderer());
  EXPECT_EQ(nullptr, application.GetMainScene());
  EXPECT_EQ(nullptr, application.GetScreen());
  EXPECT_EQ(nullptr, application.GetContext());
}

TEST_F(GRPApplicationTest, FailedStartIsASeriousError)
{
  APPLICATIONDOUBLE application;
  application.key = u"";
  application.flags = GRPAPPLICATIONSTEP_SCREEN | GRPAPPLICATIONSTEP_LOG;
  application.loading = false;
  ASSERT_TRUE(application.Ini(&system, &params));
  EXPECT_FALSE(application.UpdateStep());
  EXPECT_EQ(0, application.started);
  EXPECT_EQ(XAPPLICATIONEXITTYPE_SERIOUSERROR, application.GetExitType());
  application.EndStep();
  XLOG::DelInstance();
  EXPECT_NE(-1, FindLine(folder.ReadLines("Tester.log"),
                         "ERROR   General    Application closed by a serious error."));
}

TEST_F(GRPApplicationTest, MissingScreenIsLogged)
{
  graphics.refusing = true;
  APPLICATIONDOUBLE application;
  application.key = u"";
  application.flags = GRPAPPLICATIONSTEP_SCREEN | GRPAPPLICATIONSTEP_LOG;
  EXPECT_FALSE(application.Ini(&system, &params));
  application.EndStep();
  XLOG::DelInstance();
  const std::vector<std::string> lines = folder.ReadLines("Tester.log");
  EXPECT_NE(-1, FindLine(lines, "ERROR   Generic    Could not initialize the screen ..."));
  EXPECT_NE(-1, FindLine(lines, "ERROR   General    Application closed by a serious error."));
}

// The resource step at a subfolder of the root the application started with: each call starts again
// from that first root, never from the subfolder of the call before; without a subfolder the root is
// that first root itself. Without a root at the first call, the roots stay relative to the current
// folder.
TEST_F(GRPApplicationTest, ResourcesAtASubfolderOfTheFirstRoot)
{
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  const auto section = [paths](XPATHSMANAGERSECTIONTYPE type)
  {
    XSTRING path;
    paths->GetPathOfSection(type, path);
    const std::u16string text(path.Get());
    return std::string(text.begin(), text.end());
  };
  const auto library = []()
  {
    const XPATH path = GRPMATERIALLIBRARY::GetInstance()->GetPath();
    const std::u16string text(path.Get());
    return std::string(text.begin(), text.end());
  };
  struct CALL
  {
    const XCHAR* subfolder;
    std::string root;
  };
  struct CASE
  {
    const char* what;
    bool rooted;
    std::vector<CALL> calls;
  };
  const std::string first = folder.Root().string() + "/";
  const CASE cases[] = {
      {"a root at the first call",
       true,
       {{XT("level1"), first + "level1/"},
        {XT("level2"), first + "level2/"},
        {nullptr, first},
        {XT("resources"), first + "resources/"}}},
      {"no root at the first call",
       false,
       {{XT("a"), "a/"}, {XT("b"), "b/"}, {nullptr, ""}, {XT("c"), "c/"}}},
  };
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.what);
    paths->DeleteAllSections();
    if (item.rooted)
    {
      ASSERT_TRUE(paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XPATH(first.c_str())));
    }
    APPLICATIONDOUBLE application;
    for (const CALL& call : item.calls)
    {
      SCOPED_TRACE(call.root);
      EXPECT_TRUE(application.IniResourcesAt(call.subfolder));
      EXPECT_EQ(call.root, section(XPATHSMANAGERSECTIONTYPE_ROOT));
      EXPECT_EQ(call.root + "graphics/", section(XPATHSMANAGERSECTIONTYPE_GRAPHICS));
      EXPECT_EQ(call.root + "fonts/", section(XPATHSMANAGERSECTIONTYPE_FONTS));
      EXPECT_EQ(call.root + "sounds/", section(XPATHSMANAGERSECTIONTYPE_SOUNDS));
      EXPECT_EQ(call.root + "graphics/", library());
    }
  }
}

// The loading-finished slot is the application's to replace: a subclass that replaces it gets the
// notification in place of the hook, and the slot of the base calls the hook.
TEST_F(GRPApplicationTest, LoadingFinishedGoesThroughItsSlot)
{
  class SLOTAPPLICATION : public APPLICATIONDOUBLE
  {
  public:
    bool NotifyLoadingFinished() override
    {
      slot++;
      return forward ? GRPAPPLICATION::NotifyLoadingFinished() : true;
    }
    bool forward = false;
    int slot = 0;
  };
  for (const bool forward : {false, true})
  {
    SLOTAPPLICATION application;
    application.forward = forward;
    SUBJECTDOUBLE loader(GRPSUBJECTTYPE_LOADER);
    SUBJECTDOUBLE task(GRPSUBJECTTYPE_FILE3D);
    ASSERT_TRUE(loader.AddObserver(&application));
    ASSERT_TRUE(task.AddObserver(&application));
    loader.Publish(GRPMSG_LOADED);
    task.Publish(GRPMSG_LOADED);
    loader.Publish(GRPMSG_FINISHED);
    EXPECT_EQ(1, application.slot) << forward;
    EXPECT_EQ(forward ? 1 : 0, application.finished) << forward;
    loader.RemoveObserver(&application);
    task.RemoveObserver(&application);
  }
}

TEST_F(GRPApplicationTest, LoaderNotificationsReachTheirHooks)
{
  struct CASE
  {
    int32_t code;
    int32_t type;
    int32_t exittype;
    int finished;
  };
  const CASE cases[] = {
      {GRPMSG_FINISHED, GRPSUBJECTTYPE_FILE3D, XAPPLICATIONEXITTYPE_SERIOUSERROR, 0},
      {GRPMSG_FINISHED, GRPSUBJECTTYPE_LOADER, 0, 0},
      {GRPMSG_LOADED, GRPSUBJECTTYPE_LOADER, 0, 1},
      {GRPMSG_LOADED, GRPSUBJECTTYPE_FILE3D, 0, 0},
  };
  for (const CASE& item : cases)
  {
    APPLICATIONDOUBLE application;
    SUBJECTDOUBLE subject(item.type);
    ASSERT_TRUE(subject.AddObserver(&application));
    subject.Publish(item.code);
    EXPECT_EQ(item.exittype, application.GetExitType()) << item.code << " from " << item.type;
    EXPECT_EQ(item.finished, application.finished) << item.code << " from " << item.type;
    subject.RemoveObserver(&application);
  }
}

TEST_F(GRPApplicationTest, EngineApplicationConfiguresItsWindowAndOutputsToTheLog)
{
  OSTREL engine;
  EXPECT_EQ(GRPAPPLICATIONSTEP_LOG | GRPAPPLICATIONSTEP_SCREEN | GRPAPPLICATIONSTEP_CONFIG |
                GRPAPPLICATIONSTEP_INPUTDEVICES,
            engine.GetStepFlags());
  ASSERT_TRUE(engine.Configure());
  EXPECT_EQ(u"Ostrel Engine", std::u16string(engine.GetTitle()->Get()));
  EXPECT_EQ(u"ostrel", std::u16string(engine.GetApplicationKey()->Get()));
  EXPECT_FALSE(engine.IsFullScreen());
  EXPECT_EQ(640, engine.GetResolutionX());
  EXPECT_EQ(480, engine.GetResolutionY());

  XLOG* log = XLOG::GetInstance();
  const XPATH path((folder.Resources() / "engine.log").string().c_str());
  ASSERT_TRUE(log->Ini(path, XT("engine")));
  // Text from outside stays text: a format character in an argument is printed as it is.
  EXPECT_FALSE(engine.Output(XT("Loaded %s in %d ms"), XT("skin %d.fbx"), 12));
  XLOG::DelInstance();
  const std::vector<std::string> lines = folder.ReadLines("engine.log");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("INFO    General    Loaded skin %d.fbx in 12 ms"));
}

TEST_F(GRPApplicationTest, LoadObjectReadsTheGraphicsFolderAndKeepsASuppliedObject)
{
  // Sections lie below the root, the program folder here.
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, XPATH("resources/graphics/"));
  GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH((folder.Resources() / "graphics").string().c_str()));
  for (const char* name : {"skin.fbx", "skin.png"})
    std::filesystem::copy_file(std::filesystem::path(OSTREL_RESOURCES) / "graphics" / name,
                               folder.Resources() / "graphics" / name);

  // The engine's form needs no main scene; the stack goes under the id given.
  OSTREL engine;
  std::unique_ptr<GRPOBJECT> object(engine.LoadObject(nullptr, XT("skin.fbx"), GRPFILE3D_LOADFLAG_ALL, 63, 4));
  ASSERT_TRUE(object);
  EXPECT_NE(nullptr, object->GetAnimationControl()->GetStack(4));
  EXPECT_EQ(1u, object->GetElements()->GetSize());

  // A file that does not load: null, and a supplied object stays the caller's.
  GRPOBJECT supplied;
  EXPECT_EQ(nullptr, engine.LoadObject(&supplied, XT("absent.fbx"), GRPFILE3D_LOADFLAG_ALL, 0, 0));
  EXPECT_EQ(nullptr, engine.LoadObject(nullptr, XT("absent.fbx"), GRPFILE3D_LOADFLAG_ALL, 0, 0));

  // The graphic application's form needs the main scene.
  APPLICATIONDOUBLE application;
  EXPECT_EQ(nullptr, application.LoadObject(nullptr, XT("skin.fbx"), GRPFILE3D_LOADFLAG_ALL, 0, 0));
}
