// The game as a program: started on the test's display from a folder of its own with the title images
// beside it, it draws the title and the flame over the city backdrop, ends on a close request or at the end
// of the session and says why in its log; its call stacks can be named.
#include "ProgramTestSupport.h"

using namespace programtest;

namespace
{
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// The image file scaled to the window's size by ImageMagick, as the full-screen plane shows it.
PICTURE Decode(const std::filesystem::path& file)
{
  const std::string command = "convert-im6.q16 '" + file.string() + "' -resize " + std::to_string(WIDTH) +
                              "x" + std::to_string(HEIGHT) + "! -depth 8 rgba:-";
  PICTURE picture;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return picture;
  uint8_t buffer[65536];
  size_t count = 0;
  while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    picture.bytes.insert(picture.bytes.end(), buffer, buffer + count);
  pclose(pipe);
  return picture;
}

class FistgaleProgramGLTest : public ProgramTest
{
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    ASSERT_TRUE(gametest::CopyTitleImages(folder));
    ASSERT_TRUE(gametest::CopyGameSounds(folder));
    gametest::WriteWindowConfig(folder);
  }

  // Starts the game and waits for its window showing the title after the failed load; the window.
  Window StartToTitle(const std::vector<std::string>& replaced = {})
  {
    Start(replaced);
    Window window = 0;
    EXPECT_TRUE(gametest::WaitFor([&] { return (window = FindGameWindow(display)) != 0; }, PATIENCE))
        << OutputTail();
    // Without the fighters' descriptions the load thread fails, and the title stays up without time.
    EXPECT_TRUE(gametest::WaitFor([&] { return LogHas("INFO    General    Failed:brute.xml"); }, PATIENCE))
        << OutputTail();
    return window;
  }
};
} // namespace

TEST_F(FistgaleProgramGLTest, DrawsTheTitleAndEndsOnCloseRequest)
{
  // Without sound the load fails within a few frames and the title's time stops; at which frame
  // depends on when the load thread runs, and nothing below depends on that frame.
  gametest::WriteWindowConfig(folder, false);
  const Window window = StartToTitle();
  ASSERT_NE(0u, window);

  // The title stands still once the load has failed: two frames in a row read the same, and they are
  // not blank.
  PICTURE shot;
  PICTURE previous;
  const bool steady = gametest::WaitFor(
      [&]
      {
        previous = shot;
        shot = Screenshot(display, window);
        return !shot.IsEmpty() && shot.bytes == previous.bytes &&
               Brightness(shot.At(WIDTH / 2, HEIGHT / 2)) > 0;
      },
      PATIENCE);
  ASSERT_TRUE(steady) << OutputTail();

  const PICTURE backdrops = Decode(gametest::RepositoryGraphics() / "city.jpg");
  const PICTURE title = Decode(gametest::RepositoryGraphics() / "fistgale.png");
  ASSERT_FALSE(backdrops.IsEmpty());
  ASSERT_FALSE(title.IsEmpty());

  // Where the title is opaque it covers everything. Elsewhere the flame only adds light to the night
  // city, it burns somewhere, and away from it the city shows as it is. How much of the picture the
  // flame takes depends on the frame it stopped at (from a quarter to nearly all of it): the shares
  // asked for hold at every frame.
  int opaque = 0;
  int opaquematch = 0;
  int clear = 0;
  int atleastcity = 0;
  int city = 0;
  int burning = 0;
  for (int y = 0; y < HEIGHT; y += 4)
  {
    for (int x = 0; x < WIDTH; x += 4)
    {
      const PIXEL expected = title.At(x, y);
      const PIXEL pixel = shot.At(x, y);
      if (expected[3] == 255)
      {
        opaque++;
        opaquematch += Near(pixel, expected, 24) ? 1 : 0;
      }
      else if (expected[3] == 0)
      {
        const PIXEL backdrop = backdrops.At(x, y);
        clear++;
        city += Near(pixel, backdrop, 24) ? 1 : 0;
        burning += Brightness(pixel) > Brightness(backdrop) + 150 ? 1 : 0;
        atleastcity +=
            (pixel[0] >= backdrop[0] - 24 && pixel[1] >= backdrop[1] - 24 && pixel[2] >= backdrop[2] - 24)
                ? 1
                : 0;
      }
    }
  }
  ASSERT_GT(opaque, 100);
  ASSERT_GT(clear, 1000);
  EXPECT_GE(opaquematch * 10, opaque * 9) << opaquematch << " of " << opaque;
  EXPECT_GE(atleastcity * 100, clear * 98) << atleastcity << " of " << clear;
  EXPECT_GE(city * 20, clear) << city << " of " << clear;
  EXPECT_GE(burning * 10, clear) << burning << " of " << clear;

  SendCloseRequest(window);
  const int status = WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status << OutputTail();
  EXPECT_EQ(0, WEXITSTATUS(status)) << OutputTail();

  const std::vector<std::string> lines = folder.ReadLines("Fistgale.log");
  const int initialising = FindLine(lines, "INFO    Generic    Initializing application ...");
  const int loading = FindLine(lines, "INFO    General    Loading Sound");
  const int overlay = FindLine(lines, "INFO    General    CreateOverlay");
  const int success = FindLine(lines, "INFO    General    ...Success");
  const int failed = FindLine(lines, "INFO    General    Failed:brute.xml");
  const int closed = FindLine(lines, "INFO    General    Application closed by user.");
  const int closing = FindLine(lines, "INFO    General    Closing the application ...");
  EXPECT_EQ(0, initialising);
  EXPECT_LT(initialising, loading);
  EXPECT_EQ(loading + 1, overlay);
  EXPECT_LT(overlay, success);
  EXPECT_LT(loading, failed);
  EXPECT_LT(failed, closed);
  EXPECT_EQ(closed + 1, closing);
  EXPECT_EQ(static_cast<int>(lines.size()) - 1, closing);
  // The configuration is written back with the window the test asked for.
  EXPECT_EQ(Upper(ConfigText("no", 0, 0, WIDTH, HEIGHT, "no", 100)), Upper(folder.Read("fistgale.ini")));
}

TEST_F(FistgaleProgramGLTest, SessionEndIsLoggedAsShutDown)
{
  ASSERT_NE(0u, StartToTitle());
  ASSERT_EQ(0, kill(child, SIGTERM));
  const int status = WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status << OutputTail();
  EXPECT_EQ(0, WEXITSTATUS(status)) << OutputTail();
  const std::vector<std::string> lines = folder.ReadLines("Fistgale.log");
  EXPECT_NE(-1, FindLine(lines, "WARNING General    Application closed by S.O. shutdown."));
  EXPECT_EQ(-1, FindLine(lines, "closed by user"));
  EXPECT_NE(-1, FindLine(lines, "INFO    General    Closing the application ..."));
}

TEST_F(FistgaleProgramGLTest, WithoutAudioDeviceTheGameRunsSilentAndSaysSoOnce)
{
  // openal-soft given an output that does not exist opens no device, as on a machine without sound.
  ASSERT_NE(0u, StartToTitle({"ALSOFT_DRIVERS=nosuchdriver"}));
  SendCloseRequest(FindGameWindow(display));
  const int status = WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status << OutputTail();
  EXPECT_EQ(0, WEXITSTATUS(status)) << OutputTail();

  const std::vector<std::string> lines = folder.ReadLines("Fistgale.log");
  int said = 0;
  for (const std::string& line : lines)
    said += line.find("No audio device: the program runs without sound.") != std::string::npos ? 1 : 0;
  EXPECT_EQ(1, said);
  // The sounds load as ever (nothing failed before the fighters), and no play complains.
  EXPECT_EQ(-1, FindLine(lines, "...Failed"));
  EXPECT_NE(-1, FindLine(lines, "INFO    General    Failed:brute.xml"));
  EXPECT_EQ(std::string::npos, Output().find("No available Source"));
}

TEST_F(FistgaleProgramGLTest, WithoutResourcesItSaysWhereItLookedAndFails)
{
  // The game three folders below the program folder, which holds no resources: neither place has
  // them.
  const std::filesystem::path nested = folder.Root() / "bin" / "x" / "y";
  std::filesystem::create_directories(nested);
  std::filesystem::rename(program, nested / "fistgale");
  program = nested / "fistgale";
  std::filesystem::remove_all(folder.Resources());
  Start();
  const int status = WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status << OutputTail();
  EXPECT_NE(0, WEXITSTATUS(status));
  // The engine's search says it, once.
  const std::string said = "XPATHSMANAGER::AdjustRootPathDefault: no resources folder found: looked in " +
                           (nested / "resources").string() + " and " + folder.Resources().string() + "\n";
  const std::string output = Output();
  const size_t at = output.find(said);
  EXPECT_NE(std::string::npos, at) << output;
  EXPECT_EQ(std::string::npos, output.find("no resources folder found", at + said.size())) << output;
  EXPECT_FALSE(std::filesystem::exists(folder.Resources()));
}

TEST(FistgaleProgramTest, CrashReportCanNameTheGameFunctions)
{
  // The crash report names a frame's function only through the dynamic symbol table.
  const std::string command = std::string("nm -DC --defined-only '") + OSTREL_GAME_PROGRAM + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string symbols;
  char buffer[4096];
  size_t count = 0;
  while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    symbols.append(buffer, count);
  EXPECT_EQ(0, pclose(pipe));
  for (const char* name :
       {"FISTGALE::OnUpdate()", "FISTGALE::LoadThread(void*)", "XAPPLICATION::Create()", "main"})
    EXPECT_NE(std::string::npos, symbols.find(name)) << name;
}

TEST(FistgaleProgramTest, WindowLookupsSurviveAWindowThatIsGone)
{
  // Another client's window of the game's class and size, found, then destroyed by that client.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, display);
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, other);
  const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, WIDTH, HEIGHT, 0, 0, 0);
  char name[] = "fistgale";
  char type[] = "LINUXScreen";
  XClassHint hint = {name, type};
  XSetClassHint(other, window, &hint);
  XMapWindow(other, window);
  XSync(other, False);
  EXPECT_TRUE(gametest::WaitFor([&] { return FindGameWindow(display) == window; }, PATIENCE));
  XDestroyWindow(other, window);
  XSync(other, False);

  // Each lookup of the gone window answers nothing, and the test program goes on.
  EXPECT_FALSE(IsGameWindow(display, window));
  EXPECT_TRUE(Screenshot(display, window).IsEmpty());
  EXPECT_EQ(0u, FindGameWindow(display));
  SendCloseRequest(window);
  XCloseDisplay(other);
  XCloseDisplay(display);
}
