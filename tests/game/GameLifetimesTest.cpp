// What the game's fighter controllers keep of each other, each deleted before the other: an opponent
// that goes leaves the controller without one, whichever goes first and however the pairs were made.
#include "CharacterController2.h"
#include "FighterTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace fightertest;

class GameLifetimesTest : public ::testing::Test
{
protected:
  animationtest::MANUALTIMERFACTORY factory;
};

// A controller of each kind for a fighter of its own.
struct FIGHTERS
{
  FIGHTERS()
  {
    brute.SetObject(brutefighter.object);
    brute.Init();
    girl.SetObject(girlfighter.object);
    girl.Init();
  }
  ~FIGHTERS()
  {
    delete brutefighter.object;
    delete girlfighter.object;
  }
  logictest::CHARACTER brutefighter = MakeFighter(XT("brute"));
  logictest::CHARACTER girlfighter = MakeFighter(XT("girl"));
  CHARACTERCONTROLLER brute;
  CHARACTERCONTROLLER2 girl;
};
} // namespace

// Opponents come in pairs: setting one's opponent makes it that one's, once however often it is set,
// and breaks the pairs either stood in; a controller is not its own opponent.
TEST_F(GameLifetimesTest, OpponentsArePairedOnce)
{
  FIGHTERS fighters;
  CHARACTERCONTROLLER third;
  fighters.brute.SetOpponent(&fighters.girl);
  EXPECT_EQ(&fighters.brute, fighters.girl.GetOpponent());
  fighters.girl.SetOpponent(&fighters.brute);
  fighters.brute.SetOpponent(&fighters.girl);
  EXPECT_EQ(&fighters.girl, fighters.brute.GetOpponent());
  EXPECT_EQ(&fighters.brute, fighters.girl.GetOpponent());

  third.SetOpponent(&fighters.girl);
  EXPECT_EQ(nullptr, fighters.brute.GetOpponent());
  EXPECT_EQ(&third, fighters.girl.GetOpponent());
  fighters.brute.SetOpponent(&fighters.brute);
  EXPECT_EQ(nullptr, fighters.brute.GetOpponent());
  third.SetOpponent(nullptr);
  EXPECT_EQ(nullptr, fighters.girl.GetOpponent());
}

// Either controller of a pair goes first, or a third that took one of them over: the one left knocks
// its fighter out, which would call its opponent's victory, without reaching the one that went.
TEST_F(GameLifetimesTest, AnOpponentDeletedFirstIsForgotten)
{
  enum FIRST
  {
    BRUTE,
    GIRL,
    THIRD
  };
  for (const FIRST first : {BRUTE, GIRL, THIRD})
  {
    SCOPED_TRACE(first);
    logictest::CHARACTER brutefighter = MakeFighter(XT("brute"));
    logictest::CHARACTER girlfighter = MakeFighter(XT("girl"));
    CHARACTERCONTROLLER* brute = new CHARACTERCONTROLLER();
    CHARACTERCONTROLLER* girl = new CHARACTERCONTROLLER2();
    brute->SetObject(brutefighter.object);
    brute->Init();
    girl->SetObject(girlfighter.object);
    girl->Init();
    brute->SetOpponent(girl);
    girl->SetOpponent(brute);
    CHARACTERCONTROLLER* third = nullptr;
    CHARACTERCONTROLLER* gone = first == BRUTE ? brute : girl;
    CHARACTERCONTROLLER* left = first == BRUTE ? girl : brute;
    if (first == THIRD)
    {
      third = new CHARACTERCONTROLLER();
      third->SetOpponent(left);
      gone = third;
      delete girl;
    }
    delete gone;
    EXPECT_EQ(nullptr, left->GetOpponent());
    EXPECT_FALSE(left->Damage(left->GetMaxLife()));
    EXPECT_EQ(0, left->GetLife());
    delete left;
    delete brutefighter.object;
    delete girlfighter.object;
  }
}

// A controller given another fighter hears no more of the one it had, whose logic it watched too: that
// fighter's blows land no more, while the new one's do, whether the first fighter goes before or after.
TEST_F(GameLifetimesTest, AControllerGivenAnotherFighterHearsNoMoreOfTheFirst)
{
  for (const bool firstgoes : {false, true})
  {
    SCOPED_TRACE(firstgoes);
    FIGHTERS fighters;
    logictest::CHARACTER next = MakeFighter(XT("brute"));
    fighters.brute.SetOpponent(&fighters.girl);
    // Well within every reach.
    fighters.brute.GetDistance()->Set(10.0f, 0.0f, 0.0f);
    const auto hit = [](logictest::CHARACTER& fighter)
    {
      GRPANIMATIONSTACKMILESTONE* milestone =
          fighter.object->GetAnimationControl()->GetStack(FIGHTERSTATE_ATTACK1)->GetMilestone(0);
      milestone->Enter(milestone->GetStartTime());
    };
    // Given twice, the second changes nothing.
    fighters.brute.SetObject(next.object);
    fighters.brute.SetObject(next.object);
    EXPECT_EQ(next.controller, fighters.brute.GetLogicController());
    EXPECT_EQ(-1, fighters.brute.GetSubjects().Find(fighters.brutefighter.controller));
    if (firstgoes)
    {
      delete fighters.brutefighter.object;
      fighters.brutefighter.object = nullptr;
    }
    else
    {
      hit(fighters.brutefighter);
      EXPECT_EQ(CHARACTERCONTROLLER_LIFE, fighters.girl.GetLife());
    }
    hit(next);
    EXPECT_GT(CHARACTERCONTROLLER_LIFE, fighters.girl.GetLife());
    delete next.object;
  }
}
