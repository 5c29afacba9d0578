// The game without a window: its configuration, the title kept for good when no load thread can be
// made, and the hand-over of fighters built in code.
#include "Fistgale.h"
#include "CharacterController.h"
#include "FighterTestSupport.h"
#include "GRPMaterialLibrary.h"
#include "XLinuxFactory.h"

#include "../app/AppTestSupport.h"

namespace
{
// A platform that cannot make threads.
class NOTHREADFACTORY : public XLINUXFACTORY
{
public:
  XTHREAD* CreateThread(int32_t, const XCHAR*, XTHREADFUNCTION, void*) override { return nullptr; }
};
} // namespace

TEST(FistgaleTest, ConfigureAsksForATitledWindowOfItsOwnKey)
{
  XLINUXFACTORY factory;
  XFACTORY::SetInstance(&factory);
  {
    FISTGALE game;
    TraceCapture trace;
    EXPECT_TRUE(game.Configure());
    EXPECT_TRUE(trace.Contains("Initializing"));
    EXPECT_EQ(0, game.GetTitle()->Compare(XT("Fistgale")));
    EXPECT_EQ(0, game.GetApplicationKey()->Compare(XT("fistgale")));
    EXPECT_EQ(0, game.GetPositionX());
    EXPECT_EQ(0, game.GetPositionY());
    EXPECT_EQ(640, game.GetResolutionX());
    EXPECT_EQ(480, game.GetResolutionY());
    EXPECT_FALSE(game.IsFullScreen());
    // The engine application's steps: log, window, configuration, keyboard and mouse.
    EXPECT_EQ(0x5Cu, game.GetStepFlags());
    EXPECT_EQ(FISTGALESTATE_LOADING, game.GetGameState());
    EXPECT_EQ(0.0f, game.GetTitleTime());
  }
  XFACTORY::SetInstance(nullptr);
}

TEST(FistgaleTest, WithoutLoadThreadTheTitleStaysWithoutTime)
{
  NOTHREADFACTORY factory;
  XFACTORY::SetInstance(&factory);
  {
    FISTGALE game;
    TraceCapture trace;
    // No resources either: the overlay stops at its first image, and the game goes on.
    EXPECT_TRUE(game.LoadResources());
    EXPECT_TRUE(trace.Contains("...Failed : city.jpg"));
    EXPECT_TRUE(trace.Contains("...Failed : load thread"));
    EXPECT_EQ(nullptr, game.GetLoadThread());
    EXPECT_EQ(nullptr, game.GetBackgroundPass());
    EXPECT_EQ(FISTGALESTATE_FAILED, game.GetGameState());
    for (int frame = 0; frame < 3; frame++)
      EXPECT_TRUE(game.OnUpdate());
    EXPECT_EQ(FISTGALESTATE_FAILED, game.GetGameState());
    EXPECT_EQ(0.0f, game.GetTitleTime());
    EXPECT_TRUE(game.UnLoadResources());
  }
  GRPMATERIALLIBRARY::DelInstance();
  XFACTORY::SetInstance(nullptr);
}

TEST(FistgaleTest, HandedOverFightersArePlacedAndFaceEachOther)
{
  XLINUXFACTORY factory;
  XFACTORY::SetInstance(&factory);
  {
    FISTGALE game;
    logictest::CHARACTER brute = fightertest::MakeFighter(XT("brute"));
    logictest::CHARACTER girl = fightertest::MakeFighter(XT("girl"));
    GRPOBJECT* rootless = new GRPOBJECT();
    EXPECT_FALSE(game.AddFighters(brute.object, rootless));
    EXPECT_FALSE(game.AddFighters(nullptr, girl.object));
    EXPECT_FALSE(game.AddArena(rootless));
    EXPECT_EQ(0u, game.GetFighters()->GetSize());
    EXPECT_EQ(0u, game.GetObjectsToShow()->GetSize());
    delete rootless;

    ASSERT_TRUE(game.AddFighters(brute.object, girl.object));
    ASSERT_EQ(2u, game.GetFighters()->GetSize());
    CHARACTERCONTROLLER* left = game.GetFighters()->Get(0);
    CHARACTERCONTROLLER* right = game.GetFighters()->Get(1);
    EXPECT_EQ(brute.object, left->GetObject());
    EXPECT_EQ(girl.object, right->GetObject());
    EXPECT_EQ(right, left->GetOpponent());
    EXPECT_EQ(left, right->GetOpponent());
    EXPECT_EQ(0, left->GetLifeBarName()->Compare(XT("leftlife")));
    EXPECT_EQ(0, right->GetLifeBarName()->Compare(XT("rightlife")));
    // The brute's keys are the arrows, the girl's letters; her forward step goes towards -x.
    EXPECT_EQ(35, left->GetKey(FIGHTERSTATE_WALKTOWARDS));
    EXPECT_EQ(49, right->GetKey(FIGHTERSTATE_WALKTOWARDS));
    EXPECT_FLOAT_EQ(-2.0f, right->GetStep(FIGHTERMOVE_TOWARDS));

    // One fight frame: each distance is the opponent's root minus the own.
    game.Fight();
    EXPECT_FLOAT_EQ(200.0f, left->GetDistance()->x);
    EXPECT_FLOAT_EQ(-200.0f, right->GetDistance()->x);
    EXPECT_FLOAT_EQ(0.0f, left->GetDistance()->z);
    EXPECT_EQ(fightertest::IDLE, left->GetLogicController()->GetCurrentStateID());

    GRPOBJECT* arena = new GRPOBJECT();
    arena->SetNode(arena->CreateNode());
    ASSERT_TRUE(game.AddArena(arena));
    ASSERT_EQ(3u, game.GetObjectsToShow()->GetSize());
    EXPECT_EQ(arena, game.GetObjectsToShow()->Get(2));
    // The fight never started: the game deletes the objects the scene never took.
  }
  GRPMATERIALLIBRARY::DelInstance();
  XFACTORY::SetInstance(nullptr);
}
