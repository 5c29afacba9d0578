// A fighter controller without keyboard or display: what it does to the fighter it is given, and a
// fighter without logic or root node, which it must survive.
#include "CharacterController2.h"
#include "FighterTestSupport.h"
#include "GRPElement.h"
#include "GRPMaterial.h"

#include <gtest/gtest.h>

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
