// The game's configuration as a user may leave it: a window value no window can be made with, or one
// wider or higher than the desktop, gives that setting's default, told once, and the game starts, plays
// and ends on Escape, at this start and at the next; a configuration that is there but cannot be read
// stops the start with one line naming it and why.
#include "ProgramTestSupport.h"

#include <sys/stat.h>

#include <regex>
#include <sstream>
#include <utility>
#include <vector>

using namespace programtest;

namespace
{
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

class FistgaleConfigGLTest : public ProgramTest
{
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    CopyGameResources();
  }

  void TearDown() override
  {
    Xdotool({"keyup", "space", "Escape"});
    ProgramTest::TearDown();
  }

  // Starts the game, waits for its window of that size and its title with everything loaded, starts
  // the fight and ends it with Escape; the exit status (as waitpid gives it), -1 when it did not get
  // that far.
  int PlayOnce(int width, int height)
  {
    Start();
    if (!gametest::WaitFor([&] { return FindGameWindow(display, width, height) != 0 || Ended(); },
                           PATIENCE) ||
        !gametest::WaitFor([&] { return Said("Loaded:bg.fbx") || Ended(); }, PATIENCE) || child <= 0 ||
        !StartFight([&] { return Said("Fight"); }))
      return -1;
    return EndFight();
  }

  // Whether the game has ended (its status is then lost: the test only needs to stop waiting).
  bool Ended()
  {
    if (child <= 0)
      return true;
    if (waitpid(child, nullptr, WNOHANG) != child)
      return false;
    child = 0;
    return true;
  }

  // Window settings as the file gives them, the sides the file holds after a start and the keys
  // told, each with the value taken. A window shows the sides kept; full screen shows the desktop.
  struct SIZECASE
  {
    std::string width;
    std::string height;
    int keptwidth;
    int keptheight;
    std::vector<std::pair<std::string, int>> told;
    bool full = false;
  };

  // For each case, the game started twice on a file with those window settings: each start shows the
  // window at the size expected and plays; the first tells each key that took its default in one
  // line and writes the file back with it, so the second reads it without a word.
  void ExpectTheSizesShownAtThisStartAndTheNext(const std::vector<SIZECASE>& cases)
  {
    const std::string file = (folder.Resources() / "fistgale.ini").string();
    const int desktopwidth = DisplayWidth(display, DefaultScreen(display));
    const int desktopheight = DisplayHeight(display, DefaultScreen(display));
    for (const SIZECASE& item : cases)
    {
      const std::string full = item.full ? "yes" : "no";
      SCOPED_TRACE("isfull=" + full + " resolutionx=" + item.width.substr(0, 20) +
                   " resolutiony=" + item.height);
      folder.Write("fistgale.ini", "[screen]\r\nisfull=" + full +
                                       "\r\npositionx=0\r\npositiony=0\r\nresolutionx=" + item.width +
                                       "\r\nresolutiony=" + item.height + "\r\n[sound]\r\nisactive=yes\r\n");
      for (int start = 0; start < 2; start++)
      {
        SCOPED_TRACE(start == 0 ? "first start" : "second start");
        const int status =
            item.full ? PlayOnce(desktopwidth, desktopheight) : PlayOnce(item.keptwidth, item.keptheight);
        ASSERT_NE(-1, status) << OutputTail();
        ASSERT_TRUE(WIFEXITED(status)) << status << OutputTail();
        EXPECT_EQ(0, WEXITSTATUS(status)) << OutputTail();
        std::vector<std::string> told;
        for (const std::string& line : OwnLines())
        {
          for (const auto& [key, taken] : item.told)
          {
            if (line.find("[" + file + "] " + key + "=") == std::string::npos)
              continue;
            told.push_back(key);
            EXPECT_NE(std::string::npos, line.find("; " + std::to_string(taken) + " is taken instead"))
                << line;
          }
        }
        std::vector<std::string> expected;
        for (const auto& pair : item.told)
        {
          if (start == 0)
            expected.push_back(pair.first);
        }
        EXPECT_EQ(expected, told) << ::testing::PrintToString(OwnLines());
        EXPECT_EQ(Upper(ConfigText(full, 0, 0, item.keptwidth, item.keptheight, "yes", 100)),
                  Upper(folder.Read("fistgale.ini")));
      }
    }
  }

  bool Said(const std::string& text) const { return Output().find("\n" + text) != std::string::npos; }

  // The lines of the output that the engine writes itself, which start with its class and method;
  // the sound libraries may add lines of their own.
  std::vector<std::string> OwnLines() const
  {
    std::vector<std::string> lines;
    std::istringstream in(Output());
    const std::regex own("^[A-Z0-9]+::[A-Za-z]+: ");
    for (std::string line; std::getline(in, line);)
    {
      if (std::regex_search(line, own))
        lines.push_back(line.substr(0, 300));
    }
    return lines;
  }
};
} // namespace

// A window side that is no number, is not above 0 or is more than X allows: the window takes that
// side's default, told in one line, and the file holds it.
TEST_F(FistgaleConfigGLTest, UnusableWindowValuesTakeTheirDefaultsAtThisStartAndTheNext)
{
  ExpectTheSizesShownAtThisStartAndTheNext({
      {"wide", "480", 1280, HEIGHT, {{"resolutionx", 1280}}},
      {"-5", "480", 1280, HEIGHT, {{"resolutionx", 1280}}},
      {"0", "480", 1280, HEIGHT, {{"resolutionx", 1280}}},
      {"100000", "480", 1280, HEIGHT, {{"resolutionx", 1280}}},
      {std::string(1000000, '9'), "480", 1280, HEIGHT, {{"resolutionx", 1280}}},
  });
}

// Sides X allows that are wider or higher than the desktop: a window takes that side's default in
// the same way, and the next start works.
TEST_F(FistgaleConfigGLTest, SizesTheDisplayCannotShowTakeTheirDefaultsAtThisStartAndTheNext)
{
  // The sides of the cases below that a window keeps.
  ASSERT_LE(1280, DisplayWidth(display, DefaultScreen(display)));
  ASSERT_LE(720, DisplayHeight(display, DefaultScreen(display)));
  ExpectTheSizesShownAtThisStartAndTheNext({
      {"16384", "16384", 1280, 720, {{"resolutionx", 1280}, {"resolutiony", 720}}},
      {"16383", "16383", 1280, 720, {{"resolutionx", 1280}, {"resolutiony", 720}}},
      {"1280", "16384", 1280, 720, {{"resolutiony", 720}}},
      {"32767", "32767", 1280, 720, {{"resolutionx", 1280}, {"resolutiony", 720}}},
  });
}

// The desktop's own sides are the largest a window keeps, one more is refused; full screen shows the
// desktop whatever the sides, and keeps them.
TEST_F(FistgaleConfigGLTest, TheDesktopsSidesAreTheLargestKeptAndFullScreenKeepsAnyAtThisStartAndTheNext)
{
  const int desktopwidth = DisplayWidth(display, DefaultScreen(display));
  const int desktopheight = DisplayHeight(display, DefaultScreen(display));
  ExpectTheSizesShownAtThisStartAndTheNext({
      {std::to_string(desktopwidth + 1), "480", 1280, HEIGHT, {{"resolutionx", 1280}}},
      {"640", std::to_string(desktopheight + 1), WIDTH, 720, {{"resolutiony", 720}}},
      {"640", std::to_string(desktopheight), WIDTH, desktopheight, {}},
      {"16384", "16384", 16384, 16384, {}, true},
  });
}

TEST_F(FistgaleConfigGLTest, AConfigurationThatCannotBeReadStopsTheStartInOneLine)
{
  struct CASE
  {
    const char* what;
    const char* cause;
  };
  const CASE cases[] = {
      {"folder", "it is a folder"},
      {"FIFO", "it is not a regular file"},
      {"no permission to read", "there is no permission to read it"},
  };
  const std::filesystem::path path = folder.Resources() / "fistgale.ini";
  // Modes hold for the game even when the test runs as root.
  withoutoverride = true;
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.what);
    std::filesystem::remove_all(path);
    const std::string what = item.what;
    if (what == "folder")
    {
      std::filesystem::create_directories(path);
    }
    else if (what == "FIFO")
    {
      ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    }
    else
    {
      folder.Write("fistgale.ini", "[screen]\r\nisfull=no\r\n");
      std::filesystem::permissions(path, std::filesystem::perms::owner_write);
    }
    Start();
    // Nothing waits for a writer to the FIFO: the game ends by itself.
    const int status = WaitForEnd();
    ASSERT_NE(-1, status) << "the game did not end\n" << OutputTail();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(1, WEXITSTATUS(status));
    const std::vector<std::string> lines = OwnLines();
    ASSERT_EQ(1u, lines.size()) << OutputTail();
    EXPECT_EQ("GRPAPPLICATION::LoadConfig: [" + path.string() +
                  "] the configuration cannot be read: " + item.cause,
              lines[0]);
    EXPECT_EQ(0u, FindGameWindow(display, WIDTH, HEIGHT));
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  EXPECT_EQ("[screen]\r\nisfull=no\r\n", folder.Read("fistgale.ini"));
}
