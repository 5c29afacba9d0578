// The game installed where it cannot write: started from a read-only copy of the game's resources with a
// valid configuration beside them, it opens its window at the configured size, loads, starts the fight
// on Space and plays it, then ends on Escape; started from a read-only copy of the resources exactly as
// they are committed, without a configuration, it runs full screen with the defaults, loads and
// fights. Either way it tells once that its configuration cannot be written back (or made) and once
// that it has no log, and leaves the resources as they were.
#include "ProgramTestSupport.h"

#include <algorithm>
#include <map>
#include <sstream>

using namespace programtest;

namespace
{
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// Every file below the folder with its content.
std::map<std::string, std::string> Contents(const std::filesystem::path& folder)
{
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
  {
    std::ifstream in(entry.path(), std::ios::binary);
    contents[entry.path().lexically_relative(folder).string()] =
        entry.is_regular_file()
            ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
            : std::string("(folder)");
  }
  return contents;
}

class FistgaleReadOnlyGLTest : public ProgramTest
{
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    CopyGameResources();
    withoutoverride = true;
  }

  // The resources as they are now made read-only, and remembered.
  void MakeReadOnly()
  {
    before = Contents(folder.Resources());
    ASSERT_TRUE(readonlytest::SetReadOnly(folder.Resources(), true));
  }

  void TearDown() override
  {
    Xdotool({"keyup", "space", "Escape", "Right", "a", "b"});
    ProgramTest::TearDown();
    readonlytest::SetReadOnly(folder.Resources(), false);
  }

  // Starts the game and plays it up to the fight: its window of that size, its load, then Space.
  void StartUpToTheFight(int width, int height)
  {
    Start();
    int status = -1;
    ASSERT_TRUE(gametest::WaitFor(
        [&] { return (window = FindGameWindow(display, width, height)) != 0 || Ended(status); }, PATIENCE))
        << OutputTail();
    ASSERT_NE(0u, window) << "the game ended with status " << status << "\n" << OutputTail();
    ASSERT_TRUE(gametest::WaitFor([&] { return Said("Loaded:bg.fbx") || Ended(status); }, PATIENCE))
        << OutputTail();
    ASSERT_TRUE(Said("Loaded:bg.fbx")) << OutputTail();
    ASSERT_TRUE(StartFight([&] { return Said("Fight"); })) << OutputTail();
  }

  // The game ended with exit status 0 (status as waitpid gives it), having told once that its
  // configuration cannot be written back (or made) and once that it has no log; the resources are as
  // they were.
  void EndedInOrder(int status)
  {
    ASSERT_NE(-1, status) << "the game did not end\n" << OutputTail();
    ASSERT_TRUE(WIFEXITED(status)) << status << OutputTail();
    EXPECT_EQ(0, WEXITSTATUS(status)) << OutputTail();
    EXPECT_EQ(1, Count("XFILECONFIG::Save: ")) << OutputTail();
    EXPECT_EQ(1, Count("GRPAPPLICATION::IniLog: ")) << OutputTail();
    ASSERT_TRUE(readonlytest::SetReadOnly(folder.Resources(), false));
    EXPECT_TRUE(before == Contents(folder.Resources())) << "the resources changed";
  }

  // Whether the output holds a line that starts with the text.
  bool Said(const std::string& text) const { return Count(text) > 0; }

  // How many lines of the output start with the text.
  int Count(const std::string& text) const
  {
    std::istringstream lines(Output());
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
      count += line.rfind(text, 0) == 0 ? 1 : 0;
    return count;
  }

  std::map<std::string, std::string> before;
  // The game's window, once StartUpToTheFight found it.
  Window window = 0;
};
} // namespace

TEST_F(FistgaleReadOnlyGLTest, StartsAndPlaysFromReadOnlyResources)
{
  gametest::WriteWindowConfig(folder);
  ASSERT_NO_FATAL_FAILURE(MakeReadOnly());
  ASSERT_NO_FATAL_FAILURE(StartUpToTheFight(WIDTH, HEIGHT));
  PICTURE start;
  ASSERT_TRUE(WaitForTheArena(window, start)) << OutputTail();
  ASSERT_TRUE(WalkUntilAJabLands(window, start, [&] { return Said("brute life "); }))
      << "the fighters never met\n"
      << OutputTail();
  EndedInOrder(EndFight());
}

// Without a configuration the defaults hold: full screen, which keeps the desktop's size.
TEST_F(FistgaleReadOnlyGLTest, StartsFromTheCommittedResourcesWithTheDefaults)
{
  ASSERT_FALSE(std::filesystem::exists(folder.Resources() / "fistgale.ini"));
  ASSERT_NO_FATAL_FAILURE(MakeReadOnly());
  ASSERT_NO_FATAL_FAILURE(StartUpToTheFight(DisplayWidth(display, DefaultScreen(display)),
                                            DisplayHeight(display, DefaultScreen(display))));
  EndedInOrder(EndFight());
}
