// A fighter controller without keyboard or display: what it does to the fighter it is given, what its
// logic relays from the fighter's playlist sounds, and a fighter without logic or root node, which it
// must survive.
#include "CharacterController2.h"
#include "FighterTestSupport.h"
#include "GRPElement.h"
#include "GRPMaterial.h"
#include "SNDAnimationListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using namespace fightertest;

class CharacterControllerTest : public ::testing::Test
{
protected:
  animationtest::MANUALTIMERFACTORY factory;
};

// Gives each controller its fighter and makes them each other's opponent.
void Pair(CHARACTERCONTROLLER& brute, CHARACTERCONTROLLER& girl, GRPOBJECT* bruteobject, GRPOBJECT* girlobject)
{
  brute.SetObject(bruteobject);
  brute.Init();
  girl.SetObject(girlobject);
  girl.Init();
  brute.SetOpponent(&girl);
  girl.SetOpponent(&brute);
}

TEST_F(CharacterControllerTest, TheFighterItIsGivenIsWatchedAndItsMaterialsSet)
{
  logictest::CHARACTER fighter = MakeFighter(XT("brute"));
  // One element whose node has a material, one whose node has none.
  GRPMATERIAL material;
  material.GetAttributes().SetShininessExponent(20.0f);
  GRPELEMENT* shiny = new GRPELEMENT();
  shiny->SetNode(fighter.root);
  fighter.root->SetMaterial(&material);
  fighter.object->AddElement(shiny);
  GRPELEMENT* bare = new GRPELEMENT();
  bare->SetNode(fighter.arm);
  fighter.object->AddElement(bare);

  {
    CHARACTERCONTROLLER controller;
    controller.SetObject(fighter.object);
    EXPECT_EQ(fighter.controller, controller.GetLogicController());
    EXPECT_NE(-1, controller.GetSubjects().Find(fighter.controller));
    // The logic controller watches every attack's hit milestone.
    for (uint32_t attack : ATTACKS)
    {
      GRPANIMATIONSTACKMILESTONE* hit =
          fighter.object->GetAnimationControl()->GetStack(attack)->GetMilestone(0);
      EXPECT_NE(-1, hit->GetObservers().Find(fighter.controller)) << attack;
    }
    EXPECT_FLOAT_EQ(1.0f, material.GetAttributes().GetShininessExponent());
    EXPECT_FLOAT_EQ(1.0f, material.GetAttributes().GetValueB());
  }
  delete fighter.object;
}

// Records what reaches the fighter controller from its logic.
class RECORDINGCONTROLLER : public CHARACTERCONTROLLER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    heard.push_back({code, subject});
    return CHARACTERCONTROLLER::Notify(code, subject);
  }
  std::vector<std::pair<int32_t, GRPSUBJECT*>> heard;
};

TEST_F(CharacterControllerTest, PlaylistSoundsOnAnAttackReachTheFighterButNeverHit)
{
  logictest::CHARACTER fighter = MakeFighter(XT("brute"));
  logictest::CHARACTER target = MakeFighter(XT("girl"));
  GRPANIMATIONSTACK* punch = fighter.object->GetAnimationControl()->GetStack(FIGHTERSTATE_ATTACK1);
  // A playlist sound and a plain one where the blow lands; neither has a sound to play.
  SNDANIMATIONLISTENER* playlist = new SNDANIMATIONLISTENER();
  playlist->SetSoundType(SNDANIMATIONLISTENER_PLAYLIST);
  SNDANIMATIONLISTENER* plain = new SNDANIMATIONLISTENER();
  plain->SetSoundType(SNDANIMATIONLISTENER_PLAY);
  for (SNDANIMATIONLISTENER* listener : {playlist, plain})
  {
    listener->SetStartFrame(HITSTART);
    listener->SetEndFrame(HITEND);
    ASSERT_TRUE(punch->AddMilestone(listener));
  }
  {
    RECORDINGCONTROLLER brute;
    CHARACTERCONTROLLER2 girl;
    brute.SetObject(fighter.object);
    brute.Init();
    girl.SetObject(target.object);
    girl.Init();
    brute.SetOpponent(&girl);
    // Well within every reach.
    brute.GetDistance()->Set(10.0f, 0.0f, 0.0f);

    EXPECT_NE(-1, playlist->GetObservers().Find(fighter.controller));
    EXPECT_EQ(-1, plain->GetObservers().Find(fighter.controller));

    playlist->Enter(playlist->GetStartTime());
    const std::pair<int32_t, GRPSUBJECT*> started = {GRPMSG_STARTED, playlist};
    EXPECT_NE(brute.heard.end(), std::find(brute.heard.begin(), brute.heard.end(), started));
    // A sound is no blow.
    EXPECT_EQ(CHARACTERCONTROLLER_LIFE, girl.GetLife());
  }
  delete fighter.object;
  delete target.object;
}

// The fighter goes first, its controller later: everything the fighter's logic relayed announces its
// end while the controller still listens, which must find each of them whole.
TEST_F(CharacterControllerTest, AFighterDeletedBeforeItsControllerIsLetGo)
{
  logictest::CHARACTER fighter = MakeFighter(XT("brute"));
  SNDANIMATIONLISTENER* playlist = new SNDANIMATIONLISTENER();
  playlist->SetSoundType(SNDANIMATIONLISTENER_PLAYLIST);
  ASSERT_TRUE(fighter.object->GetAnimationControl()->GetStack(FIGHTERSTATE_ATTACK1)->AddMilestone(playlist));
  RECORDINGCONTROLLER* controller = new RECORDINGCONTROLLER();
  controller->SetObject(fighter.object);
  controller->Init();
  ASSERT_FALSE(controller->GetSubjects().IsEmpty());

  delete fighter.object;
  // The logic controller's end reached it, and nothing is left linked.
  const std::pair<int32_t, GRPSUBJECT*> gone = {GRPMSG_DESTROYED, fighter.controller};
  EXPECT_NE(controller->heard.end(), std::find(controller->heard.begin(), controller->heard.end(), gone));
  EXPECT_TRUE(controller->GetSubjects().IsEmpty());
  delete controller;
}

// The fighter goes while its controller stays (a program of its own that drives it, or a game that lets
// the fighter go first): the controller forgets the fighter, and nothing it is asked or told afterwards
// reaches the freed fighter. Its opponent, whose fighter is whole, goes on.
TEST_F(CharacterControllerTest, AControllerForgetsAFighterDeletedBeforeIt)
{
  logictest::CHARACTER fighter = MakeFighter(XT("brute"));
  logictest::CHARACTER target = MakeFighter(XT("girl"));
  {
    CHARACTERCONTROLLER brute;
    CHARACTERCONTROLLER2 girl;
    Pair(brute, girl, fighter.object, target.object);
    brute.GetDistance()->Set(10.0f, 0.0f, 0.0f);
    girl.GetDistance()->Set(-10.0f, 0.0f, 0.0f);
    ASSERT_TRUE(brute.RequestState(FIGHTERSTATE_WALKAWAY));

    delete fighter.object;
    EXPECT_EQ(nullptr, brute.GetObject());
    EXPECT_EQ(nullptr, brute.GetLogicController());
    EXPECT_TRUE(brute.GetSubjects().IsEmpty());

    // What a key, an update and a move ask of the fighter.
    EXPECT_FALSE(brute.RequestState(FIGHTERSTATE_ATTACK1));
    EXPECT_TRUE(brute.Update());
    EXPECT_EQ(0, brute.GetStateSeen());
    EXPECT_TRUE(brute.Move(FIGHTERMOVE_AWAY));
    EXPECT_FALSE(brute.IsBlocked(FIGHTERMOVE_AWAY));
    // The end of reaction 3 would push the fighter back.
    AI::STATE* reaction = target.controller->GetStates()->Get(FIGHTERSTATE_HIT3);
    ASSERT_NE(nullptr, reaction);
    EXPECT_TRUE(brute.Notify(GRPMSG_FINISHED, reaction));
    // The opponent's killing blow still takes the life; only the opponent's victory is asked for.
    EXPECT_FALSE(brute.Damage(CHARACTERCONTROLLER_LIFE));
    EXPECT_EQ(0, brute.GetLife());
    EXPECT_EQ(static_cast<uint32_t>(FIGHTERSTATE_VICTORY), target.controller->GetCurrentStateID());
    // A new fighter is taken as the first was.
    logictest::CHARACTER next = MakeFighter(XT("brute"));
    brute.SetObject(next.object);
    EXPECT_EQ(next.controller, brute.GetLogicController());
    EXPECT_TRUE(brute.RequestState(FIGHTERSTATE_WALKTOWARDS));
    delete next.object;
    EXPECT_EQ(nullptr, brute.GetObject());
  }
  delete target.object;
}

// The fighters' tables as the game's rules give them: per state id its key, and per attack stack its
// reach and damage; per move its step. Every other key is 0 and every other reach 50.
struct BINDINGROW
{
  int32_t state;
  int32_t brutekey;
  int32_t girlkey;
  float brutereach;
  float girlreach;
  float brutedamage;
  float girldamage;
};
constexpr BINDINGROW BINDINGS[] = {
    {3, 35, 49, 50.0f, 50.0f, 0.0f, 0.0f},  {4, 33, 52, 50.0f, 50.0f, 0.0f, 0.0f},
    {21, 34, 71, 50.0f, 50.0f, 0.0f, 0.0f}, {22, 36, 67, 50.0f, 50.0f, 0.0f, 0.0f},
    {8, 78, 50, 55.0f, 40.0f, 20.0f, 10.0f}, {9, 79, 62, 55.0f, 40.0f, 20.0f, 10.0f},
    {10, 77, 70, 50.0f, 55.0f, 40.0f, 15.0f}, {11, 76, 51, 67.0f, 65.0f, 60.0f, 20.0f},
};
// Moves 0, 1, 4 and 5; moves 2 and 3 have no step.
constexpr int32_t MOVES[] = {0, 1, 4, 5};
constexpr float BRUTESTEPS[] = {2.0f, -1.5f, 2.0f, -1.5f};
constexpr float GIRLSTEPS[] = {-2.0f, 1.5f, -2.0f, 1.5f};
// The hit reaction each attack asks of the opponent.
constexpr std::pair<int32_t, uint32_t> REACTIONS[] = {{8, 12}, {9, 13}, {10, 19}, {11, 14}};

TEST_F(CharacterControllerTest, EachFighterHasTheKeysReachesDamagesAndStepsOfItsRules)
{
  CHARACTERCONTROLLER brute;
  CHARACTERCONTROLLER2 girl;
  brute.Init();
  girl.Init();
  for (int32_t id = 0; id < CHARACTERCONTROLLER_STATES; id++)
  {
    SCOPED_TRACE(id);
    const BINDINGROW* row = nullptr;
    for (const BINDINGROW& binding : BINDINGS)
      if (binding.state == id)
        row = &binding;
    EXPECT_EQ(row ? row->brutekey : 0, brute.GetKey(id));
    EXPECT_EQ(row ? row->girlkey : 0, girl.GetKey(id));
    EXPECT_EQ(row ? row->brutereach : 50.0f, brute.GetReach(id));
    EXPECT_EQ(row ? row->girlreach : 50.0f, girl.GetReach(id));
    if (id >= 8 && id <= 11)
    {
      EXPECT_EQ(row->brutedamage, brute.GetDamage(id));
      EXPECT_EQ(row->girldamage, girl.GetDamage(id));
    }
  }

  // Each move carries the root by its step, towards the opponent for moves 0 and 4.
  for (size_t index = 0; index < std::size(MOVES); index++)
  {
    SCOPED_TRACE(MOVES[index]);
    for (bool brutes : {true, false})
    {
      logictest::CHARACTER fighter = MakeFighter(brutes ? XT("brute") : XT("girl"));
      {
        std::unique_ptr<CHARACTERCONTROLLER> controller(brutes ? new CHARACTERCONTROLLER() : new CHARACTERCONTROLLER2());
        controller->SetObject(fighter.object);
        controller->Init();
        controller->GetDistance()->Set(brutes ? 100.0f : -100.0f, 0.0f, 0.0f);
        EXPECT_EQ(brutes ? BRUTESTEPS[index] : GIRLSTEPS[index], controller->GetStep(MOVES[index]));
        ASSERT_TRUE(controller->Move(MOVES[index]));
        EXPECT_FLOAT_EQ(brutes ? BRUTESTEPS[index] : GIRLSTEPS[index], fighter.root->GetPosition()->x);
      }
      delete fighter.object;
    }
  }
}

// A blow lands only when the opponent is nearer than its reach: just inside it takes the attack's
// damage and asks for its reaction; at the reach itself nothing happens.
TEST_F(CharacterControllerTest, ABlowLandsJustInsideItsReachWithItsDamage)
{
  struct BLOW
  {
    bool brutestrikes;
    int32_t attack;
    float reach;
    int32_t damage;
  };
  std::vector<BLOW> blows;
  for (const BINDINGROW& row : BINDINGS)
  {
    if (row.state < 8 || row.state > 11)
      continue;
    blows.push_back({true, row.state, row.brutereach, static_cast<int32_t>(row.brutedamage)});
    blows.push_back({false, row.state, row.girlreach, static_cast<int32_t>(row.girldamage)});
  }
  for (const BLOW& blow : blows)
  {
    for (const float distance : {blow.reach - 0.1f, blow.reach})
    {
      SCOPED_TRACE(testing::Message() << (blow.brutestrikes ? "brute" : "girl") << ", attack " << blow.attack
                                      << ", distance " << distance);
      logictest::CHARACTER bruteobject = MakeFighter(XT("brute"));
      logictest::CHARACTER girlobject = MakeFighter(XT("girl"));
      {
        CHARACTERCONTROLLER brute;
        CHARACTERCONTROLLER2 girl;
        Pair(brute, girl, bruteobject.object, girlobject.object);
        CHARACTERCONTROLLER& attacker = blow.brutestrikes ? static_cast<CHARACTERCONTROLLER&>(brute) : girl;
        CHARACTERCONTROLLER& victim = blow.brutestrikes ? static_cast<CHARACTERCONTROLLER&>(girl) : brute;
        logictest::CHARACTER& body = blow.brutestrikes ? bruteobject : girlobject;
        attacker.GetDistance()->Set(blow.brutestrikes ? distance : -distance, 0.0f, 0.0f);
        GRPANIMATIONSTACKMILESTONE* hit =
            body.object->GetAnimationControl()->GetStack(static_cast<uint32_t>(blow.attack))->GetMilestone(0);
        attacker.Notify(GRPMSG_MILESTONEREACHED, hit);
        const bool lands = distance < blow.reach;
        EXPECT_EQ(CHARACTERCONTROLLER_LIFE - (lands ? blow.damage : 0), victim.GetLife());
        uint32_t reaction = IDLE;
        for (const auto& [attack, answer] : REACTIONS)
          if (lands && attack == blow.attack)
            reaction = answer;
        EXPECT_EQ(reaction, victim.GetLogicController()->GetCurrentStateID());
      }
      delete bruteobject.object;
      delete girlobject.object;
    }
  }
}

TEST_F(CharacterControllerTest, EntriesNoBindingSetsHoldNeitherKeyNorDamage)
{
  CHARACTERCONTROLLER brute;
  CHARACTERCONTROLLER2 girl;
  brute.Init();
  girl.Init();
  for (int32_t id = 0; id < CHARACTERCONTROLLER_STATES; id++)
  {
    const bool attack = id >= FIGHTERSTATE_ATTACK1 && id <= FIGHTERSTATE_ATTACK4;
    if (!attack)
    {
      EXPECT_EQ(0.0f, brute.GetDamage(id)) << id;
      EXPECT_EQ(0.0f, girl.GetDamage(id)) << id;
    }
  }
  EXPECT_EQ(0, brute.GetKey(FIGHTERSTATE_HIT1));
  EXPECT_EQ(CHARACTERCONTROLLER_DEFAULTREACH, brute.GetReach(FIGHTERSTATE_WALKTOWARDS));
  EXPECT_EQ(0.0f, brute.GetStep(2));
  EXPECT_EQ(0.0f, brute.GetStep(3));
  EXPECT_EQ(0.0f, brute.GetReach(-1));
  EXPECT_EQ(0, brute.GetKey(CHARACTERCONTROLLER_STATES));
}

TEST_F(CharacterControllerTest, LifeFallsToZeroAndStaysThere)
{
  CHARACTERCONTROLLER fighter;
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE, fighter.GetLife());
  EXPECT_EQ(CHARACTERCONTROLLER_LIFE, fighter.GetMaxLife());
  EXPECT_TRUE(fighter.Damage(499));
  EXPECT_EQ(1, fighter.GetLife());
  EXPECT_FALSE(fighter.Damage(60));
  EXPECT_EQ(0, fighter.GetLife());
  EXPECT_FALSE(fighter.Damage(0));
  EXPECT_EQ(0, fighter.GetLife());
}

TEST_F(CharacterControllerTest, AFighterWithoutLogicOrRootIsLeftAlone)
{
  GRPOBJECT object;
  CHARACTERCONTROLLER fighter;
  CHARACTERCONTROLLER2 other;
  fighter.SetObject(&object);
  fighter.Init();
  fighter.SetOpponent(&other);
  EXPECT_EQ(nullptr, fighter.GetLogicController());
  EXPECT_FALSE(fighter.RequestState(FIGHTERSTATE_WALKTOWARDS));
  EXPECT_TRUE(fighter.Update());
  EXPECT_TRUE(fighter.Move(FIGHTERMOVE_TOWARDS));
  EXPECT_FALSE(fighter.IsBlocked(FIGHTERMOVE_AWAY));
  EXPECT_FALSE(fighter.Damage(CHARACTERCONTROLLER_LIFE));
  EXPECT_TRUE(fighter.Notify(GRPMSG_FINISHED, nullptr));
}
} // namespace
