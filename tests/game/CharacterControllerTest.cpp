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
