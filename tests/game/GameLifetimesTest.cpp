// What the game's fighter controllers keep of each other, each deleted before the other: an opponent
// that goes leaves the controller without one, whichever goes first and however the pairs were made.
#include "CharacterController2.h"
#include "FighterTestSupport.h"
#include "Fistgale.h"
#include "GRPWatch.h"
#include "INPButton.h"
#include "INPDevice.h"
#include "INPManager.h"

#include <gtest/gtest.h>

#include <functional>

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

namespace
{
// Acts once, as the first notification of the logic controller it observes arrives.
class LOGICACTOR : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code != GRPMSG_DESTROYED && action)
    {
      std::function<void()> once;
      once.swap(action);
      once();
    }
    return true;
  }

  std::function<void()> action;
};
} // namespace

// A fight frame walks the fighters: each one's controller update and its logic's update may publish (here
// the logic starts a state it was asked for), and an observer of the fighter's logic deletes, in turn, the
// controller being updated, the next or the previous one (each taken off the game first, as it owns
// them), the fighter (what the walk drives) or the opponent, or gives the controller another fighter. The
// frame visits each controller the game still holds once, reads each one's fighter again after every
// call, and the two frames after it run on what is left.
TEST_F(GameLifetimesTest, AnObserverOfAFightersLogicMayDeleteWhatTheFightFrameWorksOn)
{
  enum ACTION
  {
    CURRENT,
    NEXT,
    PREVIOUS,
    FIGHTER,
    OPPONENT,
    ANOTHERFIGHTER
  };
  const struct
  {
    ACTION action;
    const char* what;
    // The fighter whose logic publishes: 0 the brute, 1 the girl.
    int publisher;
    uint32_t left;
  } cases[] = {
      {CURRENT, "the controller being updated", 0, 1}, {NEXT, "the next controller", 0, 1},
      {PREVIOUS, "the previous controller", 1, 1},     {FIGHTER, "its fighter", 0, 2},
      {OPPONENT, "the opponent's fighter", 0, 2},      {ANOTHERFIGHTER, "another fighter given", 0, 2},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    logictest::CHARACTER characters[2] = {MakeFighter(XT("brute")), MakeFighter(XT("girl"))};
    logictest::CHARACTER another = MakeFighter(XT("another"));
    {
      FISTGALE game;
      ASSERT_TRUE(game.AddFighters(characters[0].object, characters[1].object));
      // The scene's once the fight starts: the test holds them in its place.
      game.GetObjectsToShow()->DeleteAll();
      CHARACTERCONTROLLER* controllers[2] = {game.GetFighters()->Get(0), game.GetFighters()->Get(1)};
      const auto drop = [&](int index)
      {
        EXPECT_TRUE(game.GetFighters()->Delete(controllers[index]));
        delete controllers[index];
        controllers[index] = nullptr;
      };
      const auto deletefighter = [&](int index)
      {
        delete characters[index].object;
        characters[index].object = nullptr;
      };
      LOGICACTOR actor;
      ASSERT_TRUE(actor.SubscribeTo(characters[test.publisher].controller));
      actor.action = [&]
      {
        switch (test.action)
        {
        case CURRENT:
          drop(test.publisher);
          break;
        case NEXT:
          drop(test.publisher + 1);
          break;
        case PREVIOUS:
          drop(test.publisher - 1);
          break;
        case FIGHTER:
          deletefighter(test.publisher);
          break;
        case OPPONENT:
          deletefighter(1 - test.publisher);
          break;
        case ANOTHERFIGHTER:
          controllers[test.publisher]->SetObject(another.object);
          break;
        }
      };
      // The logic starts it at its next update, within the frame.
      ASSERT_TRUE(characters[test.publisher].controller->PushState(FIGHTERSTATE_ATTACK1));

      for (int frame = 0; frame < 3; frame++)
        game.Fight();
      EXPECT_FALSE(actor.action);
      EXPECT_EQ(test.left, game.GetFighters()->GetSize());
      if (test.action == ANOTHERFIGHTER)
      {
        // Measured from the fighter it has now, at the origin, to the girl at x = 100.
        EXPECT_FLOAT_EQ(100.0f, controllers[0]->GetDistance()->x);
      }
      if (test.action == FIGHTER || test.action == OPPONENT)
      {
        EXPECT_EQ(nullptr,
                  controllers[test.action == FIGHTER ? test.publisher : 1 - test.publisher]->GetObject());
      }
    }
    for (logictest::CHARACTER& character : characters)
      delete character.object;
    delete another.object;
  }
}

// A blow that knocks the victim out: the victim's knock-out and the attacker's victory are requested of
// their logic, whose observer deletes, in turn, the attacker's controller (the one whose handler lands
// the blow), the victim's, or either fighter. The blow stops where a controller went and asks nothing of
// a fighter that went; two more reports of the same hit, while its milestone is there, change nothing.
TEST_F(GameLifetimesTest, AnObserverOfTheVictimsLogicMayDeleteWhatADecisiveBlowWorksOn)
{
  enum ACTION
  {
    ATTACKER,
    VICTIM,
    ATTACKERSFIGHTER,
    VICTIMSFIGHTER
  };
  for (const ACTION action : {ATTACKER, VICTIM, ATTACKERSFIGHTER, VICTIMSFIGHTER})
  {
    SCOPED_TRACE(action);
    logictest::CHARACTER characters[2] = {MakeFighter(XT("brute")), MakeFighter(XT("girl"))};
    CHARACTERCONTROLLER* controllers[2] = {new CHARACTERCONTROLLER(), new CHARACTERCONTROLLER2()};
    for (int index = 0; index < 2; index++)
    {
      controllers[index]->SetObject(characters[index].object);
      controllers[index]->Init();
    }
    controllers[0]->SetOpponent(controllers[1]);
    // Within every reach; the girl is one point from her knock-out.
    controllers[0]->GetDistance()->Set(10.0f, 0.0f, 0.0f);
    controllers[1]->Damage(CHARACTERCONTROLLER_LIFE - 1);
    LOGICACTOR actor;
    ASSERT_TRUE(actor.SubscribeTo(characters[1].controller));
    actor.action = [&]
    {
      const int index = (action == ATTACKER || action == ATTACKERSFIGHTER) ? 0 : 1;
      if (action == ATTACKER || action == VICTIM)
      {
        delete controllers[index];
        controllers[index] = nullptr;
      }
      else
      {
        delete characters[index].object;
        characters[index].object = nullptr;
      }
    };

    GRPANIMATIONSTACKMILESTONE* hit =
        characters[0].object->GetAnimationControl()->GetStack(FIGHTERSTATE_ATTACK1)->GetMilestone(0);
    // Reported again while the attacker and its fighter, which owns the milestone, are there.
    for (int report = 0; report < 3; report++)
      if (controllers[0] && characters[0].object)
        controllers[0]->Notify(GRPMSG_MILESTONEREACHED, hit);
    EXPECT_FALSE(actor.action);
    if (controllers[1])
    {
      EXPECT_EQ(0, controllers[1]->GetLife());
    }
    if (action == VICTIMSFIGHTER)
    {
      EXPECT_EQ(FIGHTERSTATE_VICTORY, characters[0].controller->GetCurrentStateID());
    }
    for (int index = 0; index < 2; index++)
    {
      delete controllers[index];
      delete characters[index].object;
    }
  }
}

namespace
{
// Deletes another object as the one it observes goes, taking it off the game's list first.
class ENDACTOR : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code == GRPMSG_DESTROYED && victim)
    {
      EXPECT_TRUE(game->GetObjectsToShow()->Delete(victim));
      delete victim;
      victim = nullptr;
    }
    return true;
  }

  FISTGALE* game = nullptr;
  GRPOBJECT* victim = nullptr;
};
} // namespace

// The game deletes the objects the scene never took as it ends: an observer of one that goes deletes
// another of them (the next, or the last), taking it off the game's list first; each goes once.
TEST_F(GameLifetimesTest, AnObserverOfAnObjectTheGameDeletesMayDeleteAnotherOfThem)
{
  for (const int victim : {1, 2})
  {
    SCOPED_TRACE(victim);
    logictest::CHARACTER brute = MakeFighter(XT("brute"));
    logictest::CHARACTER girl = MakeFighter(XT("girl"));
    GRPOBJECT* arena = new GRPOBJECT();
    arena->SetNode(arena->CreateNode());
    ENDACTOR actor;
    {
      FISTGALE game;
      ASSERT_TRUE(game.AddFighters(brute.object, girl.object));
      ASSERT_TRUE(game.AddArena(arena));
      actor.game = &game;
      actor.victim = game.GetObjectsToShow()->Get(victim);
      ASSERT_TRUE(actor.SubscribeTo(brute.object));
      EXPECT_TRUE(game.UnLoadResources());
      EXPECT_EQ(nullptr, actor.victim);
      EXPECT_EQ(0u, game.GetObjectsToShow()->GetSize());
    }
  }
}

namespace
{
// A keyboard of the input manager whose buttons the test sets.
class KEYBOARD : public INPDEVICE
{
public:
  KEYBOARD()
  {
    SetType(INPDEVICE_TYPE_KEYBOARD);
    SetEnabled(true);
  }
  ~KEYBOARD() override { buttons.DeleteContents(); }
  bool SetScreen(GRPSCREEN*) override { return true; }
  XVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }

  XVECTOR<INPBUTTON*> buttons;
};
} // namespace

// A key down asks the fighter's logic for its state, whose start an observer of the logic hears: it
// deletes the controller being updated, or its fighter. The request is the update's last step, so it
// touches neither after.
TEST_F(GameLifetimesTest, AKeyDownAsksForItsStateAsTheUpdatesLastStep)
{
  enum VICTIM
  {
    NONE,
    CONTROLLER,
    FIGHTER
  };
  for (const VICTIM victim : {NONE, CONTROLLER, FIGHTER})
  {
    SCOPED_TRACE(victim);
    KEYBOARD* keyboard = new KEYBOARD();
    ASSERT_TRUE(INPMANAGER::GetInstance()->AddDevice(keyboard));
    logictest::CHARACTER fighter = MakeFighter(XT("brute"));
    CHARACTERCONTROLLER* controller = new CHARACTERCONTROLLER();
    controller->SetObject(fighter.object);
    controller->Init();
    const int32_t key = controller->GetKey(FIGHTERSTATE_ATTACK1);
    ASSERT_NE(0, key);
    ASSERT_TRUE(INPBUTTON::CreateButton(&keyboard->buttons, 0, key, 0));
    keyboard->buttons.GetLast()->SetState(INPBUTTON_STATE_PRESSED);
    GRPWATCH controllerwatch(controller);
    LOGICACTOR actor;
    ASSERT_TRUE(actor.SubscribeTo(fighter.controller));
    actor.action = [&]
    {
      if (victim == CONTROLLER)
        delete controller;
      else if (victim == FIGHTER)
      {
        delete fighter.object;
        fighter.object = nullptr;
      }
    };
    // A request whose logic went with its fighter answers false.
    EXPECT_EQ(victim != FIGHTER, controller->Update());
    EXPECT_EQ(victim == CONTROLLER, controllerwatch.IsGone());
    EXPECT_FALSE(actor.action);
    if (victim == NONE)
    {
      EXPECT_EQ(static_cast<uint32_t>(FIGHTERSTATE_ATTACK1), fighter.controller->GetCurrentStateID());
    }
    if (!controllerwatch.IsGone())
      delete controller;
    delete fighter.object;
    INPMANAGER::DelInstance();
  }
}
