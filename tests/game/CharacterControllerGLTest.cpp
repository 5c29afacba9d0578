// The fighter controllers driven by the real keyboard (key holds sent with xdotool through the X
// server), against two fighters built in code: the keys request their states, walks move the root and
// stop at the arena's bounds and short of the opponent, blows within reach take life and ask for the
// opponent's reaction, life 0 brings knock-out and victory, and the push-back stays in the arena.
#include "CharacterController2.h"
#include "FighterTestSupport.h"
#include "INPManager.h"

#include "../app/INPDisplayTestSupport.h"

#include <string>
#include <vector>

namespace
{
using namespace fightertest;

// A key as xdotool names it and the button the game knows it by.
struct KEY
{
  const char* symbol;
  int32_t id;
};
constexpr KEY RIGHT = {"Right", INPBUTTON_ID_RIGHT};
constexpr KEY LEFT = {"Left", INPBUTTON_ID_LEFT};
constexpr KEY UP = {"Up", INPBUTTON_ID_UP};
constexpr KEY DOWN = {"Down", INPBUTTON_ID_DOWN};
constexpr KEY KP_0 = {"KP_0", INPBUTTON_ID_KEYPAD0};
constexpr KEY KP_1 = {"KP_1", INPBUTTON_ID_KEYPAD1};
constexpr KEY KP_2 = {"KP_2", INPBUTTON_ID_KEYPAD2};
constexpr KEY KP_3 = {"KP_3", INPBUTTON_ID_KEYPAD3};
constexpr KEY KEY_A = {"a", INPBUTTON_ID_A};
constexpr KEY KEY_B = {"b", INPBUTTON_ID_B};
constexpr KEY KEY_C = {"c", INPBUTTON_ID_C};
constexpr KEY KEY_D = {"d", INPBUTTON_ID_D};
constexpr KEY KEY_N = {"n", INPBUTTON_ID_N};
constexpr KEY KEY_S = {"s", INPBUTTON_ID_S};
constexpr KEY KEY_W = {"w", INPBUTTON_ID_W};
constexpr KEY KEY_V = {"v", INPBUTTON_ID_V};
const KEY ALLKEYS[] = {RIGHT, LEFT,  UP,    DOWN,  KP_0,  KP_1,  KP_2,  KP_3,
                       KEY_A, KEY_B, KEY_C, KEY_D, KEY_N, KEY_S, KEY_V, KEY_W};

class CharacterControllerGLTest : public inptest::INPDISPLAYTEST
{
protected:
  void SetUp() override
  {
    INPDISPLAYTEST::SetUp();
    if (HasFatalFailure())
      return;
    keyboard = inputFactory.CreateDevice(XT("keyboard"), screen.get());
    ASSERT_NE(nullptr, keyboard);
    ASSERT_TRUE(INPMANAGER::GetInstance()->AddDevice(keyboard));
    ASSERT_TRUE(keyboard->Update());

    bruteobject = MakeFighter(XT("brute"));
    girlobject = MakeFighter(XT("girl"));
    brute = new CHARACTERCONTROLLER();
    girl = new CHARACTERCONTROLLER2();
    brute->SetObject(bruteobject.object);
    brute->Init();
    girl->SetObject(girlobject.object);
    girl->Init();
    brute->SetOpponent(girl);
    girl->SetOpponent(brute);
    Place(-100.0f, 100.0f);
  }

  void TearDown() override
  {
    for (const KEY& key : ALLKEYS)
      Xdotool({"keyup", key.symbol});
    delete brute;
    delete girl;
    delete bruteobject.object;
    delete girlobject.object;
    INPMANAGER::DelInstance();
    INPDISPLAYTEST::TearDown();
  }

  // Both roots on the line z = 50, then one frame so that each fighter knows its distance.
  void Place(float brutex, float girlx)
  {
    bruteobject.root->SetPosition(brutex, 0.0f, 50.0f);
    girlobject.root->SetPosition(girlx, 0.0f, 50.0f);
    Frame();
  }

  // One fight frame as the game runs it: the input update, the scene's animation step, then per
  // fighter its update, its logic's and its distance.
  void Frame()
  {
    inptest::Clock() += 33334;
    ASSERT_TRUE(keyboard->Update());
    bruteobject.object->GetAnimationControl()->Update();
    girlobject.object->GetAnimationControl()->Update();
    Fight(brute, bruteobject, girlobject);
    Fight(girl, girlobject, bruteobject);
  }
  static void Fight(CHARACTERCONTROLLER* fighter, logictest::CHARACTER& own, logictest::CHARACTER& other)
  {
    fighter->Update();
    own.object->GetLogic()->Update(nullptr);
    GRPVECTOR* a = own.root->GetPosition();
    GRPVECTOR* b = other.root->GetPosition();
    fighter->GetDistance()->Set(b->x - a->x, b->y - a->y, b->z - a->z);
  }

  // The key goes down (or up); returns once the keyboard has seen it, without a frame passing.
  void Press(const KEY& key) { Send("keydown", key, INPBUTTON_STATE_PRESSED); }
  void Release(const KEY& key) { Send("keyup", key, INPBUTTON_STATE_RELEASED); }
  void Send(const char* action, const KEY& key, int32_t seen)
  {
    ASSERT_TRUE(Xdotool({action, key.symbol}));
    INPBUTTON* button = keyboard->GetButton(key.id);
    ASSERT_TRUE(WaitFor(
        [&]
        {
          keyboard->Update();
          return button->GetState() == seen;
        }))
        << key.symbol;
  }

  // Frames while the condition holds, at most the limit; how many ran.
  template <typename CONDITION> int FramesWhile(CONDITION condition, int limit = 2000)
  {
    int frames = 0;
    while (frames < limit && condition())
    {
      Frame();
      frames++;
    }
    return frames;
  }

  uint32_t State(CHARACTERCONTROLLER* fighter) { return fighter->GetLogicController()->GetCurrentStateID(); }
  float X(logictest::CHARACTER& fighter) { return fighter.root->GetPosition()->x; }

  INPDEVICE* keyboard = nullptr;
  logictest::CHARACTER bruteobject;
  logictest::CHARACTER girlobject;
  CHARACTERCONTROLLER* brute = nullptr;
  CHARACTERCONTROLLER* girl = nullptr;
};

TEST_F(CharacterControllerGLTest, HeldKeysRequestTheirStatesAndTheLowestIdWins)
{
  // Walk (3) and attack (8) held together: the walk wins.
  Press(KP_2);
  Press(RIGHT);
  Frame();
  EXPECT_EQ(FIGHTERSTATE_WALKTOWARDS, State(brute));
  Frame();
  EXPECT_EQ(FIGHTERSTATE_WALKTOWARDS, State(brute));
  // With the walk key up the attack follows.
  Release(RIGHT);
  Frame();
  EXPECT_EQ(FIGHTERSTATE_ATTACK1, State(brute));
  Release(KP_2);

  // The girl's letter keys; the brute's keys are not hers.
  Press(KEY_A);
  Frame();
  EXPECT_EQ(FIGHTERSTATE_WALKTOWARDS, State(girl));
  Release(KEY_A);
  Frame();
  EXPECT_EQ(IDLE, State(girl));
}

TEST_F(CharacterControllerGLTest, EveryKeyRequestsItsStateOfItsFighter)
{
  struct KEYCASE
  {
    KEY key;
    bool brutes;
    uint32_t state;
  };
  const KEYCASE cases[] = {
      {RIGHT, true, FIGHTERSTATE_WALKTOWARDS},  {LEFT, true, FIGHTERSTATE_WALKAWAY},
      {UP, true, FIGHTERSTATE_DASHTOWARDS},     {DOWN, true, FIGHTERSTATE_DASHAWAY},
      {KP_2, true, FIGHTERSTATE_ATTACK1},       {KP_3, true, FIGHTERSTATE_ATTACK2},
      {KP_1, true, FIGHTERSTATE_ATTACK3},       {KP_0, true, FIGHTERSTATE_ATTACK4},
      {KEY_A, false, FIGHTERSTATE_WALKTOWARDS}, {KEY_D, false, FIGHTERSTATE_WALKAWAY},
      {KEY_W, false, FIGHTERSTATE_DASHTOWARDS}, {KEY_S, false, FIGHTERSTATE_DASHAWAY},
      {KEY_B, false, FIGHTERSTATE_ATTACK1},     {KEY_N, false, FIGHTERSTATE_ATTACK2},
      {KEY_V, false, FIGHTERSTATE_ATTACK3},     {KEY_C, false, FIGHTERSTATE_ATTACK4},
  };
  // Far apart: no blow lands.
  Place(-110.0f, 110.0f);
  for (const KEYCASE& test : cases)
  {
    SCOPED_TRACE(test.key.symbol);
    CHARACTERCONTROLLER* fighter = test.brutes ? brute : girl;
    CHARACTERCONTROLLER* other = test.brutes ? girl : brute;
    Press(test.key);
    Frame();
    EXPECT_EQ(test.state, State(fighter));
    EXPECT_EQ(IDLE, State(other));
    Release(test.key);
    FramesWhile([&] { return State(fighter) != IDLE; });
    EXPECT_EQ(IDLE, State(fighter));
    Place(-110.0f, 110.0f);
  }
}

TEST_F(CharacterControllerGLTest, WalkingMovesTheRootByTheStepUntilTheKeyIsReleased)
{
  Press(RIGHT);
  Press(KEY_A);
  // The frame that requests the walk does not move yet.
  Frame();
  EXPECT_FLOAT_EQ(-100.0f, X(bruteobject));
  EXPECT_FLOAT_EQ(100.0f, X(girlobject));
  for (int frame = 1; frame <= 10; frame++)
  {
    Frame();
    EXPECT_FLOAT_EQ(-100.0f + 2.0f * frame, X(bruteobject));
    EXPECT_FLOAT_EQ(100.0f - 2.0f * frame, X(girlobject));
  }
  Release(RIGHT);
  Release(KEY_A);
  Frame();
  EXPECT_EQ(IDLE, State(brute));
  EXPECT_EQ(IDLE, State(girl));
  const float stopped = X(bruteobject);
  Frame();
  EXPECT_FLOAT_EQ(stopped, X(bruteobject));

  // Walking away goes by the backward steps.
  Press(LEFT);
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(stopped - 1.5f, X(bruteobject));
}

TEST_F(CharacterControllerGLTest, WalksStopAtTheArenaBound)
{
  struct BOUNDCASE
  {
    const char* name;
    KEY key;
    float start;
    float past; // where the step from the start carries the root
    float bound;
  };
  // The girl stands well away on the far side of the brute's walk.
  const BOUNDCASE cases[] = {
      {"forward", RIGHT, 119.0f, 121.0f, 120.0f},
      {"backward", LEFT, -119.0f, -120.5f, -120.0f},
  };
  for (const BOUNDCASE& test : cases)
  {
    SCOPED_TRACE(test.name);
    Place(test.start, test.start > 0 ? -100.0f : 100.0f);
    Press(test.key);
    FramesWhile([&] { return State(brute) == IDLE; });
    // One step may carry it past the bound; the next puts it back, and there it stays.
    Frame();
    EXPECT_FLOAT_EQ(test.past, X(bruteobject));
    for (int frame = 0; frame < 5; frame++)
    {
      Frame();
      EXPECT_FLOAT_EQ(test.bound, X(bruteobject));
    }
    Release(test.key);
    Frame();
  }
}

TEST_F(CharacterControllerGLTest, AWalkTowardsTheOpponentStopsTenStepsShort)
{
  Place(-100.0f, -70.0f);
  Press(RIGHT);
  FramesWhile([&] { return true; }, 30);
  // From 30 units apart by 2.0 a frame, until less than 20 apart.
  EXPECT_FLOAT_EQ(18.0f, X(girlobject) - X(bruteobject));
  EXPECT_EQ(FIGHTERSTATE_WALKTOWARDS, State(brute));

  // Fifteen apart, neither can walk forward.
  Release(RIGHT);
  Place(-7.5f, 7.5f);
  Press(RIGHT);
  Press(KEY_A);
  FramesWhile([&] { return true; }, 10);
  EXPECT_FLOAT_EQ(-7.5f, X(bruteobject));
  EXPECT_FLOAT_EQ(7.5f, X(girlobject));
}

TEST_F(CharacterControllerGLTest, ABlowWithinReachTakesLifeAndAsksForTheReaction)
{
  // 60 apart: within the reach of attack 11 (67), beyond that of attack 8 (55).
  Place(-30.0f, 30.0f);
  Press(KP_2);
  FramesWhile([&] { return State(brute) == IDLE; });
  Release(KP_2);
  FramesWhile([&] { return State(brute) != IDLE; });
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE, girl->GetLife());
  EXPECT_EQ(IDLE, State(girl));

  Press(KP_0);
  FramesWhile([&] { return State(brute) == IDLE; });
  Release(KP_0);
  FramesWhile([&] { return girl->GetLife() == CHARACTERCONTROLLER_LIFE && State(brute) != IDLE; });
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE - 60, girl->GetLife());
  EXPECT_EQ(FIGHTERSTATE_HIT4, State(girl));
  // The reaction plays out and the girl stands again; the blow counted once.
  FramesWhile([&] { return State(girl) != IDLE; });
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE - 60, girl->GetLife());
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE, brute->GetLife());
}

TEST_F(CharacterControllerGLTest, NoKeyIsReadDuringAHitReaction)
{
  ASSERT_TRUE(girl->RequestState(FIGHTERSTATE_HIT2));
  Press(KEY_A);
  Frame();
  EXPECT_EQ(FIGHTERSTATE_HIT2, State(girl));
  EXPECT_FLOAT_EQ(100.0f, X(girlobject));
  // Once the reaction is over the held key is read again.
  FramesWhile([&] { return State(girl) == FIGHTERSTATE_HIT2; });
  FramesWhile([&] { return State(girl) != FIGHTERSTATE_WALKTOWARDS; }, 5);
  EXPECT_EQ(FIGHTERSTATE_WALKTOWARDS, State(girl));
}

// An attacker's key held until the victim is knocked out: the blows it took, and each blow's damage.
struct KNOCKOUTCASE
{
  const char* name;
  bool brutestrikes;
  KEY key;
  int blows;
  int damage;
};

TEST_F(CharacterControllerGLTest, HeldAttacksKnockTheOpponentOutAsTheArithmeticSays)
{
  const KNOCKOUTCASE cases[] = {
      {"brute, attack 11", true, KP_0, 9, 60},  {"brute, attack 8", true, KP_2, 25, 20},
      {"brute, attack 9", true, KP_3, 25, 20},  {"girl, attack 11", false, KEY_C, 25, 20},
      {"girl, attack 8", false, KEY_B, 50, 10},
  };
  for (const KNOCKOUTCASE& test : cases)
  {
    SCOPED_TRACE(test.name);
    TearDown();
    SetUp();
    // 30 apart: within every attack's reach.
    Place(-15.0f, 15.0f);
    CHARACTERCONTROLLER* attacker = test.brutestrikes ? brute : girl;
    CHARACTERCONTROLLER* victim = test.brutestrikes ? girl : brute;
    Press(test.key);
    int blows = 0;
    uint32_t expected = 0;
    for (int frame = 0; frame < 5000 && victim->GetLife() > 0; frame++)
    {
      const int32_t life = victim->GetLife();
      const uint32_t before = State(victim);
      Frame();
      if (victim->GetLife() == life)
        continue;
      blows++;
      EXPECT_EQ(std::max(0, life - test.damage), victim->GetLife());
      // The knock-out follows the reaction the blow found the victim in.
      if (before == FIGHTERSTATE_HIT1 || before == FIGHTERSTATE_HIT3)
        expected = FIGHTERSTATE_KNOCKOUT1;
      else if (before == FIGHTERSTATE_HIT2)
        expected = FIGHTERSTATE_KNOCKOUT2;
      else
        expected = FIGHTERSTATE_KNOCKOUT3;
    }
    EXPECT_EQ(test.blows, blows);
    EXPECT_EQ(0, victim->GetLife());
    EXPECT_EQ(expected, State(victim));
    EXPECT_EQ(FIGHTERSTATE_VICTORY, State(attacker));
    // Both hold: the loser down, the winner in victory, whatever keys are down.
    FramesWhile([&] { return true; }, 40);
    EXPECT_EQ(expected, State(victim));
    EXPECT_EQ(FIGHTERSTATE_VICTORY, State(attacker));
    EXPECT_EQ(CHARACTERCONTROLLER_LIFE, attacker->GetLife());
    Release(test.key);
  }
}

TEST_F(CharacterControllerGLTest, TheKnockOutFollowsTheReactionTheLastBlowFinds)
{
  const std::pair<uint32_t, uint32_t> cases[] = {
      {FIGHTERSTATE_HIT1, FIGHTERSTATE_KNOCKOUT1},
      {FIGHTERSTATE_HIT3, FIGHTERSTATE_KNOCKOUT1},
      {FIGHTERSTATE_HIT2, FIGHTERSTATE_KNOCKOUT2},
      {FIGHTERSTATE_HIT4, FIGHTERSTATE_KNOCKOUT3},
      {IDLE, FIGHTERSTATE_KNOCKOUT3},
  };
  for (const auto& [reaction, knockout] : cases)
  {
    SCOPED_TRACE(reaction);
    TearDown();
    SetUp();
    ASSERT_TRUE(girl->RequestState(static_cast<int32_t>(reaction)));
    EXPECT_TRUE(girl->Damage(460));
    EXPECT_FALSE(girl->Damage(41));
    EXPECT_EQ(0, girl->GetLife());
    EXPECT_EQ(knockout, State(girl));
    EXPECT_EQ(FIGHTERSTATE_VICTORY, State(brute));
  }
}

TEST_F(CharacterControllerGLTest, TheEndOfReactionThreePushesBackWithinTheArena)
{
  struct PUSHCASE
  {
    const char* name;
    bool brutestrikes;
    KEY key;
    float brutex;
    float girlx;
    float pushed; // the victim's x once its reaction has ended
  };
  const PUSHCASE cases[] = {
      {"girl pushed towards +x", true, KP_1, -40.0f, 0.0f, 60.0f},
      {"girl pushed against the bound", true, KP_1, 60.0f, 100.0f, 120.0f},
      {"brute pushed against the bound", false, KEY_V, -100.0f, -60.0f, -120.0f},
  };
  for (const PUSHCASE& test : cases)
  {
    SCOPED_TRACE(test.name);
    TearDown();
    SetUp();
    Place(test.brutex, test.girlx);
    CHARACTERCONTROLLER* victim = test.brutestrikes ? girl : brute;
    logictest::CHARACTER& body = test.brutestrikes ? girlobject : bruteobject;
    Press(test.key);
    FramesWhile([&] { return State(victim) != FIGHTERSTATE_HIT3; });
    Release(test.key);
    ASSERT_EQ(FIGHTERSTATE_HIT3, State(victim));
    const float hitat = X(body);
    FramesWhile([&] { return State(victim) == FIGHTERSTATE_HIT3; });
    EXPECT_FLOAT_EQ(test.pushed, X(body));
    EXPECT_NE(hitat, X(body));
  }
}

TEST_F(CharacterControllerGLTest, ABlowCountsOnce)
{
  // A second hit milestone on the brute's attack 11, after the first.
  GRPANIMATIONSTACK* stack = bruteobject.object->GetAnimationControl()->GetStack(FIGHTERSTATE_ATTACK4);
  GRPANIMATIONSTACKMILESTONE* first = stack->GetMilestone(0);
  logictest::AddHitMilestone(stack, 8.0f, 10.0f);
  // A milestone of another kind on the same stack.
  GRPANIMATIONSTACKMILESTONE* other = new GRPANIMATIONSTACKMILESTONE();
  other->SetType(GRPANIMATIONSTACKMILESTONE_FINISH);
  stack->AddMilestone(other);
  brute->GetLogicController()->ObserveMilestones();

  Place(-15.0f, 15.0f);
  ASSERT_TRUE(brute->RequestState(FIGHTERSTATE_ATTACK4));
  FramesWhile([&] { return State(brute) == FIGHTERSTATE_ATTACK4; });
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE - 60, girl->GetLife());

  // The same notification passed on again within one play of the attack, and a code 18 from a
  // milestone that is no hit milestone, are no blows.
  ASSERT_TRUE(brute->RequestState(FIGHTERSTATE_ATTACK4));
  FramesWhile([&] { return girl->GetLife() == CHARACTERCONTROLLER_LIFE - 60; });
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE - 120, girl->GetLife());
  brute->Notify(GRPMSG_MILESTONEREACHED, first);
  brute->GetLogicController()->Notify(GRPMSG_MILESTONEREACHED, first);
  brute->Notify(GRPMSG_MILESTONEREACHED, other);
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE - 120, girl->GetLife());

  // A new play of the attack lands its blow again.
  FramesWhile([&] { return State(brute) == FIGHTERSTATE_ATTACK4; });
  ASSERT_TRUE(brute->RequestState(FIGHTERSTATE_ATTACK4));
  brute->Notify(GRPMSG_MILESTONEREACHED, first);
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE - 180, girl->GetLife());
}
} // namespace
