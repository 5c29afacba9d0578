// The game's states in a real window: the load thread's failure keeps the title without time, Space
// released on the loaded title starts the fight and takes the title out of the scene, Escape released
// during the fight ends the program, and the keys do nothing in the states that do not read them.
#include "Fistgale.h"
#include "GRPLinuxScreen.h"
#include "GRPScene.h"
#include "XThread.h"

#include "../app/GLTestSupport.h"
#include "GameTestSupport.h"

#include <functional>

namespace
{
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

class GAMEDOUBLE;

// What the game does and sees on its frames.
struct SCRIPT
{
  // Called on every frame before the game's own step, with the frame's number from 1.
  std::function<void(GAMEDOUBLE&, int)> action;
  // The game state and the title time each frame's step found, and the state it left: the load
  // thread may hand its state over while a step runs.
  std::vector<int32_t> states;
  std::vector<float> times;
  std::vector<int32_t> left;
} script;

class GAMEDOUBLE : public FISTGALE
{
public:
  bool OnUpdate() override
  {
    frame++;
    if (script.action)
      script.action(*this, frame);
    script.states.push_back(GetGameState());
    script.times.push_back(GetTitleTime());
    const bool running = FISTGALE::OnUpdate();
    script.left.push_back(GetGameState());
    return running;
  }

  // Hands the state over as the load thread does.
  void HandOver(int32_t state) { SetGameState(state); }

  void RequestClose() { SendCloseRequest(static_cast<GRPLINUXSCREEN*>(GetScreen())->GetWindow()); }

  int frame = 0;
};

// Runs the entry as the program does, for at most a minute; the exit type the game recorded.
int32_t RunGame(const ProgramFolder& folder, bool& started)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  return RunEntry(folder, started, [end] { return std::chrono::steady_clock::now() < end; });
}

// The first frame (index into the script's lists) whose step found the state, or -1.
int FirstFrameIn(int32_t state, size_t from = 0)
{
  for (size_t index = from; index < script.states.size(); index++)
  {
    if (script.states[index] == state)
      return static_cast<int>(index);
  }
  return -1;
}

class FistgaleGLTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    script = SCRIPT();
    gametest::WriteWindowConfig(folder);
    ASSERT_TRUE(gametest::CopyGameSounds(folder));
  }
  void TearDown() override { Xdotool({"keyup", "space", "Escape"}); }

  ProgramFolder folder;
};
} // namespace

XAPPLICATION* XAPPLICATION::Create()
{
  return new GAMEDOUBLE();
}

TEST_F(FistgaleGLTest, FailedLoadKeepsTheTitleWithoutTimeAndIgnoresKeys)
{
  // Frames after the failure: the keys of the title and of the fight, then the close request.
  int failedat = 0;
  script.action = [&](GAMEDOUBLE& game, int frame)
  {
    if (!failedat && game.GetGameState() == FISTGALESTATE_FAILED)
      failedat = frame;
    if (!failedat)
      return;
    if (frame == failedat + 2)
      Xdotool({"keydown", "space", "Escape"});
    if (frame == failedat + 4)
      Xdotool({"keyup", "space", "Escape"});
    if (frame == failedat + 8)
      game.RequestClose();
  };

  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunGame(folder, started));
  ASSERT_TRUE(started);
  ASSERT_NE(0, failedat) << "the load thread never reported its failure";

  // The title time counts the frames in the loading state only; the failure is final. A step during
  // which the thread handed the failure over may have counted its frame or not.
  const int failed = FirstFrameIn(FISTGALESTATE_FAILED);
  ASSERT_NE(-1, failed);
  EXPECT_EQ(0.0f, script.times.front());
  for (size_t index = 1; index < script.states.size(); index++)
  {
    const bool loadingbefore = script.states[index - 1] == FISTGALESTATE_LOADING;
    const bool loadingafter = script.left[index - 1] == FISTGALESTATE_LOADING;
    const float counted = script.times[index] - script.times[index - 1];
    if (loadingbefore == loadingafter)
    {
      EXPECT_EQ(loadingbefore ? 1.0f : 0.0f, counted) << index;
    }
    else
    {
      EXPECT_TRUE(counted == 0.0f || counted == 1.0f) << index;
    }
    if (static_cast<int>(index) > failed)
    {
      EXPECT_EQ(FISTGALESTATE_FAILED, script.states[index]) << index;
    }
  }
  EXPECT_GE(script.states.size(), static_cast<size_t>(failed + 8));

  const std::vector<std::string> lines = folder.ReadLines("Fistgale.log");
  const int initialising = FindLine(lines, "INFO    Generic    Initializing application ...");
  const int loading = FindLine(lines, "INFO    General    Loading Sound");
  const int overlay = FindLine(lines, "INFO    General    CreateOverlay");
  // Without the title images the overlay stops at the first one.
  const int image = FindLine(lines, "INFO    General    ...Failed : city.jpg");
  const int fighters = FindLine(lines, "INFO    General    Failed:brute.xml");
  const int closed = FindLine(lines, "INFO    General    Application closed by user.");
  const int closing = FindLine(lines, "INFO    General    Closing the application ...");
  EXPECT_EQ(0, initialising);
  EXPECT_LT(initialising, loading);
  EXPECT_EQ(loading + 1, overlay);
  EXPECT_EQ(overlay + 1, image);
  EXPECT_LT(image, fighters);
  EXPECT_LT(fighters, closed);
  EXPECT_EQ(closed + 1, closing);
  EXPECT_EQ(-1, FindLine(lines, "...Success"));
  int failures = 0;
  for (const std::string& line : lines)
    failures += line.find("Failed") != std::string::npos ? 1 : 0;
  EXPECT_EQ(2, failures);
}

TEST_F(FistgaleGLTest, LoadThreadEndsItselfAfterOneRun)
{
  bool ended = false;
  script.action = [&](GAMEDOUBLE& game, int)
  {
    if (game.GetGameState() != FISTGALESTATE_FAILED)
      return;
    // The thread ends once its body has returned; it does not wait for itself.
    ended = gametest::WaitFor([&] { return game.GetLoadThread()->GetStatus() == XTHREADSTATUS_ENDED; },
                              std::chrono::seconds(60));
    game.RequestClose();
  };
  TraceCapture trace;
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunGame(folder, started));
  ASSERT_TRUE(started);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(trace.Contains("cannot wait for its own end"));
  EXPECT_FALSE(trace.Contains("waiting for the function"));
}

TEST_F(FistgaleGLTest, SpaceReleasedStartsTheFightAndEscapeReleasedEndsIt)
{
  // Once the load thread is done, the test hands the loaded state over as a load would; then
  // Escape on the title, Space held, Space released, and Escape in the fight.
  ASSERT_TRUE(gametest::CopyTitleImages(folder));
  int loadedat = 0;
  int fightat = 0;
  // Whether the title's pass was in the scene on the title and in the fight.
  bool titlelisted = false;
  bool fightlisted = true;
  auto listed = [](GAMEDOUBLE& game)
  {
    return game.GetBackgroundPass() && game.GetMainScene()->GetPasses()->Find(game.GetBackgroundPass()) != -1;
  };
  script.action = [&](GAMEDOUBLE& game, int frame)
  {
    if (!loadedat && game.GetGameState() == FISTGALESTATE_FAILED)
    {
      game.HandOver(FISTGALESTATE_LOADED);
      loadedat = frame;
      titlelisted = listed(game);
    }
    if (!loadedat)
      return;
    if (frame == loadedat + 2)
      Xdotool({"keydown", "Escape"});
    if (frame == loadedat + 4)
      Xdotool({"keyup", "Escape"});
    if (frame == loadedat + 6)
      Xdotool({"keydown", "space"});
    if (frame == loadedat + 10)
      Xdotool({"keyup", "space"});
    if (!fightat && game.GetGameState() == FISTGALESTATE_FIGHT)
    {
      fightat = frame;
      fightlisted = listed(game);
    }
    if (fightat && frame == fightat + 2)
      Xdotool({"keydown", "Escape"});
    if (fightat && frame == fightat + 4)
      Xdotool({"keyup", "Escape"});
    // The program should have ended by now.
    if (fightat && frame == fightat + 40)
      game.RequestClose();
  };

  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunGame(folder, started));
  ASSERT_TRUE(started);
  ASSERT_NE(0, loadedat);
  ASSERT_NE(0, fightat) << "the fight never started";

  // Frames are counted from 1, the lists from 0: frame n's step found states[n - 1].
  const int loaded = FirstFrameIn(FISTGALESTATE_LOADED);
  const int starting = FirstFrameIn(FISTGALESTATE_STARTING);
  const int fight = FirstFrameIn(FISTGALESTATE_FIGHT);
  ASSERT_EQ(loadedat - 1, loaded);
  // Escape on the title and Space held change nothing; the release of Space, seen by the input
  // update of the next frame, does.
  EXPECT_EQ(loadedat + 11, starting);
  EXPECT_EQ(starting + 1, fight);
  for (int index = loaded; index < starting; index++)
    EXPECT_EQ(FISTGALESTATE_LOADED, script.states[index]) << index;
  // The title time runs on the title and stops with the fight.
  EXPECT_EQ(script.times[loaded] + static_cast<float>(starting - loaded), script.times[starting]);
  EXPECT_EQ(script.times[starting], script.times.back());
  // The title leaves the scene when the fight starts.
  EXPECT_TRUE(titlelisted);
  EXPECT_FALSE(fightlisted);
  // Escape released ends the program a few frames into the fight, before the close request.
  EXPECT_LT(script.states.size(), static_cast<size_t>(fightat + 40));
  const std::vector<std::string> lines = folder.ReadLines("Fistgale.log");
  EXPECT_NE(-1, FindLine(lines, "INFO    General    Application closed by user."));
}
