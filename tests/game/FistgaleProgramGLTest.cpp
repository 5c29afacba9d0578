// The game as a program: started on the test's display from a folder of its own with the title images
// beside it, it draws the title and the flame over the city backdrop, ends on a close request or at the end
// of the session and says why in its log; its call stacks can be named.
#include "../app/GLTestSupport.h"
#include "GameTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace
{
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

using PIXEL = std::array<int, 4>;

// An image of WIDTH x HEIGHT pixels, top row first, red, green, blue and alpha 0 to 255.
struct PICTURE
{
  std::vector<uint8_t> bytes;
  bool IsEmpty() const { return bytes.size() != static_cast<size_t>(WIDTH * HEIGHT * 4); }
  PIXEL At(int x, int y) const
  {
    const size_t at = (static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)) * 4;
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
  }
};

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

// The window's pixels read back from the X server; empty when it cannot be read.
PICTURE Screenshot(Display* display, Window window)
{
  PICTURE picture;
  XImage* image = XGetImage(display, window, 0, 0, WIDTH, HEIGHT, AllPlanes, ZPixmap);
  if (!image)
    return picture;
  auto channel = [](unsigned long pixel, unsigned long mask)
  {
    int shift = 0;
    while (mask && !(mask & 1))
    {
      mask >>= 1;
      shift++;
    }
    return static_cast<uint8_t>((pixel >> shift) & mask);
  };
  picture.bytes.reserve(static_cast<size_t>(WIDTH * HEIGHT * 4));
  for (int y = 0; y < HEIGHT; y++)
  {
    for (int x = 0; x < WIDTH; x++)
    {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.bytes.push_back(channel(pixel, image->red_mask));
      picture.bytes.push_back(channel(pixel, image->green_mask));
      picture.bytes.push_back(channel(pixel, image->blue_mask));
      picture.bytes.push_back(255);
    }
  }
  XDestroyImage(image);
  return picture;
}

bool Near(const PIXEL& a, const PIXEL& b, int tolerance)
{
  for (int c = 0; c < 3; c++)
  {
    if (std::abs(a[c] - b[c]) > tolerance)
      return false;
  }
  return true;
}

int Brightness(const PIXEL& pixel)
{
  return pixel[0] + pixel[1] + pixel[2];
}

// The mapped game window: the one viewable window of the screen's class; 0 while there is none.
Window FindGameWindow(Display* display)
{
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return 0;
  for (unsigned int index = 0; index < count && !found; index++)
  {
    XClassHint hint = {};
    XWindowAttributes attributes = {};
    if (XGetClassHint(display, children[index], &hint))
    {
      if (hint.res_class && !strcmp(hint.res_class, "LINUXScreen") &&
          XGetWindowAttributes(display, children[index], &attributes) && attributes.map_state == IsViewable &&
          attributes.width == WIDTH && attributes.height == HEIGHT)
        found = children[index];
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
  }
  XFree(children);
  return found;
}

class FistgaleProgramGLTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    ASSERT_TRUE(gametest::CopyTitleImages(folder));
    ASSERT_TRUE(gametest::CopyGameSounds(folder));
    gametest::WriteWindowConfig(folder);
    std::error_code error;
    std::filesystem::copy_file(OSTREL_GAME_PROGRAM, folder.Root() / "fistgale", error);
    ASSERT_FALSE(error) << error.message();
  }

  void TearDown() override
  {
    // A game the test did not see end is ended here.
    if (child > 0)
    {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (display)
      XCloseDisplay(display);
  }

  // Starts the copied program with its output in "output.txt" of the folder; a variable given
  // ("NAME=value") replaces the one of the test's environment.
  void Start(const std::string& replaced = "")
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (folder.Root() / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    // The GL driver unloads itself at the end and leaves blocks that LeakSanitizer cannot place; the
    // game's own leaks are the in-process tests' to find.
    std::vector<std::string> variables;
    const std::string replacedname = replaced.substr(0, replaced.find('=') + 1);
    for (char** variable = environ; *variable; variable++)
    {
      if (strncmp(*variable, "ASAN_OPTIONS=", 13) &&
          (replacedname.empty() || strncmp(*variable, replacedname.c_str(), replacedname.size())))
        variables.push_back(*variable);
    }
    if (!replaced.empty())
      variables.push_back(replaced);
    const char* asan = getenv("ASAN_OPTIONS");
    variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& variable : variables)
      envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string program = (folder.Root() / "fistgale").string();
    char* argv[] = {program.data(), nullptr};
    const int result = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(0, result) << strerror(result);
  }

  bool LogHas(const std::string& text) const
  {
    return FindLine(folder.ReadLines("Fistgale.log"), text) != -1;
  }

  // Waits for the game's end; its exit status, -1 when it did not end within a minute.
  int WaitForEnd()
  {
    int status = -1;
    const bool ended = gametest::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended)
      return -1;
    child = 0;
    return status;
  }

  std::string Output() const
  {
    std::ifstream in(folder.Root() / "output.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Starts the game and waits for its window showing the title after the failed load; the window.
  Window StartToTitle(const std::string& replaced = "")
  {
    Start(replaced);
    Window window = 0;
    EXPECT_TRUE(gametest::WaitFor([&] { return (window = FindGameWindow(display)) != 0; })) << Output();
    // Without scene loaders the load thread fails, and the title stays up without time.
    EXPECT_TRUE(gametest::WaitFor([&] { return LogHas("INFO    General    Failed:brute.xml"); })) << Output();
    return window;
  }

  ProgramFolder folder;
  Display* display = nullptr;
  pid_t child = 0;
};
} // namespace

TEST_F(FistgaleProgramGLTest, DrawsTheTitleAndEndsOnCloseRequest)
{
  // Without sound the load fails at once, so the title's time stops at the same frame on every run.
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
      });
  ASSERT_TRUE(steady) << Output();

  const PICTURE backdrops = Decode(gametest::RepositoryGraphics() / "city.jpg");
  const PICTURE title = Decode(gametest::RepositoryGraphics() / "fistgale.png");
  ASSERT_FALSE(backdrops.IsEmpty());
  ASSERT_FALSE(title.IsEmpty());

  // Where the title is opaque it covers everything. Elsewhere the flame only adds light to the night
  // city, and away from it the city shows as it is.
  int opaque = 0;
  int opaquematch = 0;
  int clear = 0;
  int atleastcity = 0;
  int city = 0;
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
  EXPECT_GE(city * 4, clear) << city << " of " << clear;
  // The flame makes the bottom middle brighter than the backdrop there.
  int flame = 0;
  int backdrop = 0;
  for (int x = WIDTH / 2 - 40; x < WIDTH / 2 + 40; x++)
  {
    flame += Brightness(shot.At(x, HEIGHT - 20));
    backdrop += Brightness(backdrops.At(x, HEIGHT - 20));
  }
  EXPECT_GT(flame, backdrop + 80 * 150);

  SendCloseRequest(window);
  const int status = WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status << Output();
  EXPECT_EQ(0, WEXITSTATUS(status)) << Output();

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
  ASSERT_TRUE(WIFEXITED(status)) << status << Output();
  EXPECT_EQ(0, WEXITSTATUS(status)) << Output();
  const std::vector<std::string> lines = folder.ReadLines("Fistgale.log");
  EXPECT_NE(-1, FindLine(lines, "WARNING General    Application closed by S.O. shutdown."));
  EXPECT_EQ(-1, FindLine(lines, "closed by user"));
  EXPECT_NE(-1, FindLine(lines, "INFO    General    Closing the application ..."));
}

TEST_F(FistgaleProgramGLTest, WithoutAudioDeviceTheGameRunsSilentAndSaysSoOnce)
{
  // openal-soft given an output that does not exist opens no device, as on a machine without sound.
  ASSERT_NE(0u, StartToTitle("ALSOFT_DRIVERS=nosuchdriver"));
  SendCloseRequest(FindGameWindow(display));
  const int status = WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status << Output();
  EXPECT_EQ(0, WEXITSTATUS(status)) << Output();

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
