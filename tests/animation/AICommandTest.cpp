// Commands of a logic controller (request a state, set overlay statuses, set variables, queue a
// state) and the logic container that steps its controllers and fires commands by held buttons.
#include "AICommand.h"
#include "AIOverlay.h"
#include "INPButton.h"
#include "INPDevice.h"
#include "LogicTestSupport.h"
#include "XVariant.h"

#include <gtest/gtest.h>

using namespace logictest;

namespace
{
// 0 is left out of the ids because the controller answers 0 when no state is current and when an
// empty queue is popped.
constexpr uint32_t IDLE = 1;
constexpr uint32_t WALK = 2;
constexpr uint32_t ATTACK = 3;

// A device with the buttons a test gives it, whose states the test sets.
class TESTDEVICE : public INPDEVICE
{
public:
  TESTDEVICE() { SetEnabled(true); }
  // The buttons that CreateButton puts into the list are owned here and go with the device.
  ~TESTDEVICE() override { buttons.DeleteContents(); }
  bool SetScreen(GRPSCREEN*) override { return true; }
  XVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  XVECTOR<INPBUTTON*> buttons;
};

class AICommandTest : public LOGICTEST
{
protected:
  void SetUp() override
  {
    // Has to run first: the stacks and states below go to the character and controller it
    // prepares.
    LOGICTEST::SetUp();
    AddStack(character, 101, 30);
    AddStack(character, 102, 20);
    AddStack(character, 103, 10);
    // The last list names the states that may follow. Idle lets walk and attack in, walk only
    // idle, attack nothing; the tests below rely on these refusals.
    AddState(character, IDLE, 101, 0, AI::ACCEPTANCE_ALWAYS, {WALK, ATTACK});
    AddState(character, WALK, 102, 0, AI::ACCEPTANCE_ALWAYS, {IDLE});
    AddState(character, ATTACK, 103, 1, AI::ACCEPTANCE_ALWAYS, {});
    Play();
    // Every test therefore begins in idle with an empty queue.
    ASSERT_TRUE(controller->RequestState(IDLE));
  }

  // A command kept by the controller under the id.
  AI::COMMAND* AddCommand(uint32_t id, int32_t type, uint32_t target = 0)
  {
    // The controller's map holds the command from here on, so tests do not delete it. Its key and
    // the command's own id are the same number.
    AI::COMMAND* command = new AI::COMMAND();
    command->SetID(id);
    command->SetType(type);
    command->SetTarget(target);
    EXPECT_TRUE(controller->GetKeyCommands()->Add(id, command));
    return command;
  }
};

TEST_F(AICommandTest, ChangeStateRequestsItsTarget)
{
  AI::COMMAND* walk = AddCommand(1, AI::COMMANDTYPE_CHANGESTATE, WALK);
  AI::COMMAND* attack = AddCommand(2, AI::COMMANDTYPE_CHANGESTATE, ATTACK);
  EXPECT_TRUE(controller->ProcessCommand(walk));
  EXPECT_EQ(WALK, controller->GetCurrentStateID());
  // The walk does not let the attack follow.
  EXPECT_FALSE(controller->ProcessCommand(attack));
  // Command 1 asks for the walk, which is still current after the refused attack. Requesting the
  // current state succeeds, so true here does not mean a transition.
  EXPECT_TRUE(controller->ProcessCommandByID(1));
  EXPECT_FALSE(controller->ProcessCommandByID(42));
  EXPECT_FALSE(controller->ProcessCommand(nullptr));
}

TEST_F(AICommandTest, ChangeOverlaySetsTheStatusesOfTheOverlaysHeld)
{
  AI::OVERLAY* overlay = new AI::OVERLAY();
  overlay->SetAnimationID(102);
  ASSERT_TRUE(controller->AddOverlay(102, overlay));
  AI::COMMAND* command = AddCommand(1, AI::COMMANDTYPE_CHANGEOVERLAY);
  // No overlay is held under 555. Sent along with 102, it must neither fail the command nor keep
  // the status of 102 from being set.
  command->GetOverlayStatuses()->Add(555, AI::OVERLAYSTATUS_STARTED);
  command->GetOverlayStatuses()->Add(102, AI::OVERLAYSTATUS_STOPPED);
  EXPECT_TRUE(controller->ProcessCommand(command));
  EXPECT_EQ(AI::OVERLAYSTATUS_STOPPED, overlay->GetStatus());

  AI::COMMAND* unknown = AddCommand(2, AI::COMMANDTYPE_CHANGEOVERLAY);
  unknown->GetOverlayStatuses()->Add(555, AI::OVERLAYSTATUS_STARTED);
  // A command whose ids are all unknown still succeeds, and the overlay keeps the status the first
  // command gave it.
  EXPECT_TRUE(controller->ProcessCommand(unknown));
  EXPECT_EQ(AI::OVERLAYSTATUS_STOPPED, overlay->GetStatus());
}

TEST_F(AICommandTest, AlterPropertyChangesTheVariablesHeldAndTellsEachChange)
{
  XVARIANT* speed = new XVARIANT();
  speed->SetInteger(static_cast<int32_t>(5));
  XVARIANT* name = new XVARIANT();
  name->SetString(XT("brute"));
  controller->GetVariables()->Add(10, speed);
  controller->GetVariables()->Add(11, name);

  AI::COMMAND* command = AddCommand(1, AI::COMMANDTYPE_ALTERPROPERTY);
  // SetInteger returns the variant itself, so its address is that of the new object. Of the three
  // values, 10 goes from 5 to 9, 11 from "brute" to "girl", and 12, which the controller does not
  // hold, is skipped rather than created.
  command->GetVariableValues()->Add(10, &(new XVARIANT())->SetInteger(static_cast<int32_t>(9)));
  command->GetVariableValues()->Add(12, &(new XVARIANT())->SetInteger(static_cast<int32_t>(3)));
  command->GetVariableValues()->Add(11, &(new XVARIANT())->SetString(XT("girl")));
  // Emptied so that the count below covers this command alone.
  recorder.received.clear();
  EXPECT_TRUE(controller->ProcessCommand(command));
  EXPECT_EQ(9, controller->GetVariables()->Get(10)->GetInteger());
  EXPECT_EQ(0, XSTRING(controller->GetVariables()->Get(11)->GetString()).Compare(XT("girl")));
  EXPECT_EQ(nullptr, controller->GetVariables()->Get(12));
  // The controller is the subject of a variable change, once per variable it holds.
  EXPECT_EQ(2, recorder.Count(GRPMSG_VARIABLECHANGED, controller));

  AI::COMMAND* none = AddCommand(2, AI::COMMANDTYPE_ALTERPROPERTY);
  none->GetVariableValues()->Add(12, &(new XVARIANT())->SetInteger(static_cast<int32_t>(1)));
  recorder.received.clear();
  EXPECT_TRUE(controller->ProcessCommand(none));
  // Counted for any sender: with no held variable named, nobody announces a change.
  EXPECT_EQ(0, recorder.Count(GRPMSG_VARIABLECHANGED));
}

TEST_F(AICommandTest, PushStateQueuesATargetOnceWhenItIsNewestAlready)
{
  AI::COMMAND* walk = AddCommand(1, AI::COMMANDTYPE_PUSHSTATE, WALK);
  AI::COMMAND* attack = AddCommand(2, AI::COMMANDTYPE_PUSHSTATE, ATTACK);
  EXPECT_TRUE(controller->ProcessCommand(walk));
  EXPECT_TRUE(controller->ProcessCommand(walk));
  EXPECT_EQ(1u, controller->PeekState());
  EXPECT_TRUE(controller->ProcessCommand(attack));
  // Only the newest entry is compared. The second walk in a row was dropped, but now the attack is
  // newest, so the walk is queued again: walk, attack, walk. No update runs in between, so nothing
  // is taken from the queue, and the pops return the oldest first.
  EXPECT_TRUE(controller->ProcessCommand(walk));
  EXPECT_EQ(3u, controller->PeekState());
  EXPECT_EQ(WALK, controller->PopState());
  EXPECT_EQ(ATTACK, controller->PopState());
  EXPECT_EQ(WALK, controller->PopState());
}

TEST_F(AICommandTest, OtherTypesDoNothing)
{
  // The target is one that idle would accept, so an unchanged state and an empty queue show that
  // the type was ignored, not that the request was refused.
  AI::COMMAND* other = AddCommand(1, 4, WALK);
  EXPECT_TRUE(controller->ProcessCommand(other));
  EXPECT_EQ(IDLE, controller->GetCurrentStateID());
  EXPECT_EQ(0u, controller->PeekState());
}

TEST_F(AICommandTest, TheLogicStepsItsControllersAndFiresCommandsOfHeldButtons)
{
  // The command's low 16 bits name the button.
  AddCommand(0x30000 | INPBUTTON_ID_ESCAPE, AI::COMMANDTYPE_PUSHSTATE, WALK);
  TESTDEVICE device;
  ASSERT_TRUE(INPBUTTON::CreateButton(&device.buttons, 0x1B, INPBUTTON_ID_ESCAPE, 0));
  INPBUTTON* button = device.GetButton(INPBUTTON_ID_ESCAPE);
  AI::LOGIC* logic = character.object->GetLogic();

  // Without a device nothing is fired; the controller is stepped all the same.
  button->SetState(INPBUTTON_STATE_HELD);
  // Idle accepts the attack, so one update takes it from the queue. The count of 0 afterwards also
  // shows that the held button pushed no walk.
  controller->PushState(ATTACK);
  EXPECT_FALSE(logic->Update(nullptr));
  EXPECT_EQ(ATTACK, controller->GetCurrentStateID());
  EXPECT_EQ(0u, controller->PeekState());

  // Pressed this frame is not held yet.
  button->SetState(INPBUTTON_STATE_PRESSED);
  logic->Update(&device);
  EXPECT_EQ(0u, controller->PeekState());
  button->SetState(INPBUTTON_STATE_HELD);
  logic->Update(&device);
  // The attack, still current, accepts nothing, so the pushed walk stays in the queue to be
  // counted.
  EXPECT_EQ(1u, controller->PeekState());
  // Firing the command also marks the button as read.
  EXPECT_TRUE(button->IsRead());
}

TEST_F(AICommandTest, EveryControllerOfTheLogicIsStepped)
{
  AI::CONTROLLER* second = new AI::CONTROLLER();
  second->SetObject(character.object);
  // A state without tracks needs no stack and does not end by itself, so it is still current when
  // checked.
  AI::STATE* only = new AI::STATE(7, XT("only"));
  ASSERT_TRUE(second->AddState(7, only));
  second->SetDefaultState(7);
  character.object->GetLogic()->AddController(second);
  controller->PushState(WALK);
  character.object->GetLogic()->Update(nullptr);
  EXPECT_EQ(WALK, controller->GetCurrentStateID());
  // The second controller had no state: its update started its default one.
  EXPECT_EQ(7u, second->GetCurrentStateID());
}
} // namespace
