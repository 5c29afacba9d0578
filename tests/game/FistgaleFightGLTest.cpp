// The game's fight in process, with two fighters and an arena built in code by a loading thread of
// the test while the title runs: that thread requests each fighter's first state and hands the
// fighters over as the game's load thread does. After Space, key holds walk the brute up to the girl
// and strike until she is knocked out, her life bar on the interface page shrinking with each blow;
// Escape's release then ends the program with exit type 3.
// Also run under ThreadSanitizer: building the fighters meets the main thread's title frames.
#include "CharacterController.h"
#include "FighterTestSupport.h"
#include "Fistgale.h"
#include "GRPCamera.h"
#include "GRPLinuxScreen.h"
#include "GRPScene.h"
#include "GRPWidget.h"
#include "GRPWidgetPage.h"
#include "GRPWidgetPass.h"
#include "XFactory.h"
#include "XThread.h"

#include "../app/GLTestSupport.h"
#include "GameTestSupport.h"

#include <functional>

// Mesa's software rasteriser syncs its worker threads in code ThreadSanitizer does not see: the
// driver's own reports are not the engine's.
extern "C" const char* __tsan_default_suppressions()
{
  return "race:_dri.so\n";
}

namespace
{
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

class GAMEDOUBLE;

// Called on every frame before the game's own step, with the frame's number from 1.
std::function<void(GAMEDOUBLE&, int)> script;

class GAMEDOUBLE : public FISTGALE
{
public:
  bool OnUpdate() override
  {
    frame++;
    if (script)
      script(*this, frame);
    return FISTGALE::OnUpdate();
  }
  void HandOver(int32_t state) { SetGameState(state); }
  void RequestClose() { SendCloseRequest(static_cast<GRPLINUXSCREEN*>(GetScreen())->GetWindow()); }

  int frame = 0;
};

// An arena with a root node and a camera of its own, the one the fight is seen through.
GRPOBJECT* MakeArena()
{
  GRPOBJECT* arena = new GRPOBJECT();
  GRPNODE* root = arena->CreateNode();
  arena->SetNode(root);
  GRPCAMERA* camera = arena->CreateCamera();
  camera->SetName(XT("arenacamera"));
  arena->SetCurrentCamera(0);
  return arena;
}

// The test's loading thread and the game it loads for.
struct LOADER
{
  GAMEDOUBLE* game = nullptr;
  XTHREAD* thread = nullptr;
};

// The body of the test's loading thread, run once: what the game's load thread does once the
// descriptions are read. The readers request each fighter's default state as they finish it.
void LoadFighters(void* param)
{
  LOADER* loader = static_cast<LOADER*>(param);
  logictest::CHARACTER brute = fightertest::MakeFighter(XT("brute"));
  logictest::CHARACTER girl = fightertest::MakeFighter(XT("girl"));
  const bool handed =
      loader->game->AddFighters(brute.object, girl.object) && loader->game->AddArena(MakeArena());
  // The state goes last, as the game's load thread stores it.
  loader->game->HandOver(handed ? FISTGALESTATE_LOADED : FISTGALESTATE_FAILED);
  loader->thread->Exit();
}

// Runs the entry as the program does, for at most two minutes; the exit type the game recorded.
int32_t RunGame(const ProgramFolder& folder, bool& started)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  return RunEntry(folder, started, [end] { return std::chrono::steady_clock::now() < end; });
}
} // namespace

XAPPLICATION* XAPPLICATION::Create()
{
  return new GAMEDOUBLE();
}

namespace
{
class FistgaleFightGLTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    script = nullptr;
    gametest::WriteWindowConfig(folder);
    ASSERT_TRUE(gametest::CopyTitleImages(folder));
    std::filesystem::copy_file(gametest::RepositoryGraphics() / "interface.html",
                               folder.Resources() / "graphics" / "interface.html");
  }
  void TearDown() override { Xdotool({"keyup", "space", "Escape", "Right", "a", "KP_0"}); }

  ProgramFolder folder;
};
} // namespace

TEST_F(FistgaleFightGLTest, ScriptedKeyHoldsEndInAKnockOutAndEscapeEndsTheProgram)
{
  enum PHASE
  {
    TITLE,   // the game's own load fails (it reads no descriptions); the test loads in its place
    LOADING, // the test's thread builds the fighters while the title runs
    LOADED,  // Space pressed and released
    WALK,    // both walk towards each other
    STRIKE,  // the brute strikes until the girl is down
    DOWN,    // Escape pressed and released
  } phase = TITLE;
  LOADER loader;
  int phaseat = 0;
  // What the fight's first frame found, and the fight's end.
  GRPVECTOR brutestart, girlstart;
  float brutescale = 0, girlturn = 0, bruteturn = 0, arenascale = 0;
  bool arenacamera = false;
  uint32_t girlstate = 0, brutestate = 0;
  int32_t girllife = -1, brutelife = -1;
  int blows = 0;
  // The bars' widths as shares of their frames: after each blow the girl's against her life; the
  // brute's damage bar all along.
  int barsmeasured = 0;
  float worstlife = 0.0f;
  float worstdamage = 0.0f;
  int blowat = 0;
  auto share = [](GAMEDOUBLE& game, const XCHAR* name)
  {
    GRPWIDGET* bar = game.GetWidgetPass()->GetCurrentPage()->FindWidget(name);
    return bar->GetBox().width / bar->GetParent()->GetBox().width;
  };

  auto next = [&](PHASE value, int frame)
  {
    phase = value;
    phaseat = frame;
  };
  script = [&](GAMEDOUBLE& game, int frame)
  {
    XVECTOR<CHARACTERCONTROLLER*>* fighters = game.GetFighters();
    switch (phase)
    {
    case TITLE:
      if (game.GetGameState() != FISTGALESTATE_FAILED)
        return;
      loader.game = &game;
      loader.thread = XFACTORY::GetInstance()->CreateThread(0, nullptr, LoadFighters, &loader);
      ASSERT_NE(nullptr, loader.thread);
      ASSERT_TRUE(loader.thread->Ini(true));
      next(LOADING, frame);
      return;
    case LOADING:
      if (game.GetGameState() != FISTGALESTATE_LOADED)
        return;
      XFACTORY::GetInstance()->DeleteThread(0, loader.thread);
      loader.thread = nullptr;
      // A tap between two frames: the keyboard sees it at the next.
      Xdotool({"keydown", "space", "keyup", "space"});
      next(LOADED, frame);
      return;
    case LOADED:
      if (game.GetGameState() != FISTGALESTATE_FIGHT)
        return;
      {
        GRPNODE* bruteroot = fighters->Get(0)->GetObject()->GetNode();
        GRPNODE* girlroot = fighters->Get(1)->GetObject()->GetNode();
        brutestart = *bruteroot->GetPosition();
        girlstart = *girlroot->GetPosition();
        brutescale = bruteroot->GetScale()->x;
        bruteturn = bruteroot->GetRotation()->y;
        girlturn = girlroot->GetRotation()->y;
        GRPOBJECT* arena = game.GetObjectsToShow()->Get(2);
        arenascale = arena->GetNode()->GetScale()->x;
        arenacamera = game.GetMainScene()->GetCurrentCamera() == arena->GetCurrentCamera();
      }
      Xdotool({"keydown", "Right", "a"});
      next(WALK, frame);
      return;
    case WALK:
      if (fighters->Get(0)->GetDistance()->GetLength() >= 60.0f)
        return;
      Xdotool({"keyup", "Right", "a"});
      Xdotool({"keydown", "KP_0"});
      next(STRIKE, frame);
      return;
    case STRIKE:
    {
      const int32_t life = fighters->Get(1)->GetLife();
      if (life != girllife && girllife != -1)
      {
        blows++;
        blowat = frame;
      }
      girllife = life;
      // A fight frame later every bar has taken the lives.
      if (blowat && frame == blowat + 2)
      {
        barsmeasured++;
        worstlife = std::max(worstlife, std::abs(share(game, XT("rightlife")) - life / 500.0f));
        worstdamage = std::max(worstdamage, share(game, XT("leftlife")));
      }
      const uint32_t state = fighters->Get(1)->GetLogicController()->GetCurrentStateID();
      if (state < FIGHTERSTATE_KNOCKOUT1 || state > FIGHTERSTATE_KNOCKOUT3)
      {
        // Lost hits only make the fight longer; a fight this long has gone wrong.
        if (frame > phaseat + 4000)
          game.RequestClose();
        return;
      }
      Xdotool({"keyup", "KP_0"});
      next(DOWN, frame);
      return;
    }
    case DOWN:
      if (frame == phaseat + 2)
      {
        worstlife = std::max(worstlife, share(game, XT("rightlife")));
        worstdamage = std::max(worstdamage, share(game, XT("leftlife")));
      }
      girlstate = fighters->Get(1)->GetLogicController()->GetCurrentStateID();
      brutestate = fighters->Get(0)->GetLogicController()->GetCurrentStateID();
      girllife = fighters->Get(1)->GetLife();
      brutelife = fighters->Get(0)->GetLife();
      if (frame == phaseat + 10)
        Xdotool({"keydown", "Escape", "keyup", "Escape"});
      // The program should have ended by now.
      if (frame == phaseat + 100)
        game.RequestClose();
      return;
    }
  };

  bool started = false;
  const int32_t exittype = RunGame(folder, started);
  ASSERT_TRUE(started);
  ASSERT_EQ(DOWN, phase) << "the fight stopped in phase " << phase;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, exittype);

  // Placed as the game places them, the arena's camera the view.
  EXPECT_FLOAT_EQ(-100.0f, brutestart.x);
  EXPECT_FLOAT_EQ(50.0f, brutestart.z);
  EXPECT_FLOAT_EQ(100.0f, girlstart.x);
  EXPECT_FLOAT_EQ(50.0f, girlstart.z);
  EXPECT_FLOAT_EQ(0.4f, brutescale);
  EXPECT_FLOAT_EQ(90.0f, bruteturn);
  EXPECT_FLOAT_EQ(270.0f, girlturn);
  EXPECT_FLOAT_EQ(0.12f, arenascale);
  EXPECT_TRUE(arenacamera);

  // Nine blows of 60 knock the girl out; the brute wins untouched.
  EXPECT_EQ(9, blows);
  // The girl's bar is her life's share of its frame after every blow, and empty when she is down; the
  // brute's damage bar stays empty.
  EXPECT_GE(barsmeasured, blows - 1);
  EXPECT_LT(worstlife, 1e-4f);
  EXPECT_EQ(0.0f, worstdamage);
  EXPECT_EQ(0, girllife);
  EXPECT_EQ(FIGHTERSTATE_KNOCKOUT3, girlstate);
  EXPECT_EQ(FIGHTERSTATE_VICTORY, brutestate);
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE, brutelife);
  const std::vector<std::string> lines = folder.ReadLines("Fistgale.log");
  EXPECT_NE(-1, FindLine(lines, "INFO    General    Application closed by user."));
}

// A life bar of the page deleted once the fight has started (the page owns it; whoever deletes a widget
// takes it off its page first, as its deletion does): the game forgets it, and the fight frames after it
// run on without that bar, the other one kept, until the close request.
TEST_F(FistgaleFightGLTest, ALifeBarDeletedDuringTheFightIsForgotten)
{
  LOADER loader;
  int deletedat = 0;
  bool pressed = false;
  bool updated = true;
  bool kept = false;
  script = [&](GAMEDOUBLE& game, int frame)
  {
    if (game.GetGameState() == FISTGALESTATE_FAILED && !loader.thread)
    {
      loader.game = &game;
      loader.thread = XFACTORY::GetInstance()->CreateThread(0, nullptr, LoadFighters, &loader);
      ASSERT_NE(nullptr, loader.thread);
      ASSERT_TRUE(loader.thread->Ini(true));
    }
    else if (game.GetGameState() == FISTGALESTATE_LOADED && !pressed)
    {
      XFACTORY::GetInstance()->DeleteThread(0, loader.thread);
      pressed = true;
      Xdotool({"keydown", "space", "keyup", "space"});
    }
    else if (game.GetGameState() == FISTGALESTATE_FIGHT && !deletedat)
    {
      deletedat = frame;
      delete game.GetWidgetPass()->GetCurrentPage()->FindWidget(XT("rightlife"));
    }
    else if (deletedat && frame > deletedat)
    {
      XVECTOR<CHARACTERCONTROLLER*>* fighters = game.GetFighters();
      updated = updated && !game.UpdateLifeBar(fighters->Get(1));
      kept = game.UpdateLifeBar(fighters->Get(0));
      if (frame == deletedat + 3)
        game.RequestClose();
    }
  };
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunGame(folder, started));
  ASSERT_TRUE(started);
  ASSERT_NE(0, deletedat);
  EXPECT_TRUE(updated) << "the girl's bar was updated after it went";
  EXPECT_TRUE(kept);
}

namespace
{
// An object that, told the scene took it, runs its action once.
class TAKENACTOR : public GRPOBJECT
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code == GRPMSG_ATTACHED && action)
    {
      const std::function<void()> run = std::move(action);
      action = nullptr;
      run();
      return true;
    }
    return GRPOBJECT::Notify(code, subject);
  }
  std::function<void()> action;
};
} // namespace

// The fight starts: the scene takes the objects to show one at a time, each told so. The first, told,
// deletes the main scene, or the next object (taken off the game's list first, as the game asks). The
// objects the scene did not take stay the game's and go with it; the frames go on without the scene,
// and the program ends when asked.
TEST_F(FistgaleFightGLTest, AnObjectTheSceneTakesAsTheFightStartsMayDeleteTheSceneOrTheNextObject)
{
  for (const bool scenegoes : {true, false})
  {
    SCOPED_TRACE(scenegoes ? "the scene" : "the next object");
    LOADER loader;
    int fightat = 0;
    bool acted = false;
    size_t left = 0;
    script = [&](GAMEDOUBLE& game, int frame)
    {
      if (game.GetGameState() == FISTGALESTATE_FAILED && !loader.thread)
      {
        loader.game = &game;
        loader.thread = XFACTORY::GetInstance()->CreateThread(0, nullptr, LoadFighters, &loader);
        ASSERT_NE(nullptr, loader.thread);
        ASSERT_TRUE(loader.thread->Ini(true));
      }
      else if (game.GetGameState() == FISTGALESTATE_LOADED)
      {
        XFACTORY::GetInstance()->DeleteThread(0, loader.thread);
        XVECTOR<GRPOBJECT*>* objects = game.GetObjectsToShow();
        TAKENACTOR* first = new TAKENACTOR();
        ASSERT_TRUE(objects->Insert(0, first));
        first->action = [&game, objects, scenegoes]()
        {
          if (scenegoes)
          {
            delete game.GetMainScene();
            return;
          }
          GRPOBJECT* next = objects->Get(1);
          objects->Delete(next);
          delete next;
        };
        acted = true;
        game.HandOver(FISTGALESTATE_STARTING);
      }
      else if (game.GetGameState() == FISTGALESTATE_FIGHT && !fightat)
      {
        fightat = frame;
        left = game.GetObjectsToShow()->GetSize();
        EXPECT_EQ(!scenegoes, game.GetMainScene() != nullptr);
      }
      else if (fightat && frame == fightat + 2)
        game.RequestClose();
    };
    bool started = false;
    EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunGame(folder, started));
    ASSERT_TRUE(started);
    EXPECT_TRUE(acted);
    ASSERT_NE(0, fightat);
    // The scene went as it took the first, before listing it: all four stay the game's, which deletes
    // them at its end. The next one went: the first, the girl and the arena are the scene's.
    EXPECT_EQ(scenegoes ? 4u : 3u, left);
  }
}
