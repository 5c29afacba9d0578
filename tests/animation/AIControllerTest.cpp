// The logic controller over a character built in code: requests accepted or refused by the current
// state, the queue of pending requests, states that end, loop or hold at their end, and the
// notifications passed on to the controller's observers with the subject that sent them.
#include "../foundation/TraceCapture.h"
#include "AICommand.h"
#include "AIOverlay.h"
#include "AITrack.h"
#include "LogicTestSupport.h"
#include "SNDAnimationListener.h"
#include "XVariant.h"

#include "../graphics/scene/SubjectEndTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace logictest;

namespace
{
enum : uint32_t
{
  IDLE = 1,
  WALK = 2,
  ATTACK = 3,
  HIT = 4,
  KNOCKOUT = 5,
  SLOW = 6,
  UNKNOWN = 99,
};

class AIControllerTest : public LOGICTEST
{
protected:
  void SetUp() override
  {
    LOGICTEST::SetUp();
    AddStack(character, 101, 30);
    AddStack(character, 102, 20);
    AddStack(character, 103, 10, CHANNEL_X);
    AddStack(character, 104, 8);
    AddStack(character, 105, 6);
    AddStack(character, 106, 6);
    AddState(character, IDLE, 101, 0, AI::ACCEPTANCE_ALWAYS, {WALK, ATTACK, KNOCKOUT, SLOW});
    AddState(character, WALK, 102, 0, AI::ACCEPTANCE_ALWAYS, {IDLE, ATTACK});
    AddState(character, ATTACK, 103, 1, AI::ACCEPTANCE_ALWAYS, {HIT})->GetRejectList()->Add(SLOW);
    AddState(character, HIT, 104, 1, AI::ACCEPTANCE_ALWAYS, {HIT, KNOCKOUT});
    AddState(character, KNOCKOUT, 105, 1, AI::ACCEPTANCE_NEVER, {}, AI::ANIMATIONEND_PAUSE);
    AddState(character, SLOW, 106, 2, AI::ACCEPTANCE_FINISHED, {IDLE, ATTACK}, AI::ANIMATIONEND_PAUSE);
    Play();
  }

  // Frames until the condition holds, at most the limit; whether it came to hold.
  template <typename CONDITION> bool FramesUntil(CONDITION condition, int limit = 300)
  {
    for (int frame = 0; frame < limit && !condition(); frame++)
      Frame();
    return condition();
  }
};

// One step of a sequence: what is done and the current state id afterwards.
struct STEP
{
  enum KIND
  {
    REQUEST, // RequestState(id), whose answer must be the result
    PUSH,    // PushState(id)
    FRAMES,  // id frames
    UNTILEND // frames until the current state changes
  } kind;
  uint32_t id;
  bool result;
  uint32_t expected;
};

STEP Request(uint32_t id, bool result, uint32_t expected)
{
  return {STEP::REQUEST, id, result, expected};
}
STEP Push(uint32_t id, uint32_t expected)
{
  return {STEP::PUSH, id, true, expected};
}
STEP Frames(uint32_t count, uint32_t expected)
{
  return {STEP::FRAMES, count, true, expected};
}
STEP UntilEnd(uint32_t expected)
{
  return {STEP::UNTILEND, 0, true, expected};
}

struct SEQUENCE
{
  const char* name;
  std::vector<STEP> steps;
};

TEST_F(AIControllerTest, RequestSequencesReachTheirStates)
{
  const SEQUENCE sequences[] = {
      {"the first request starts its state and succeeds", {Request(IDLE, true, IDLE)}},
      {"a first request starts even a state that accepts nothing, which then holds",
       {Request(KNOCKOUT, true, KNOCKOUT), Request(IDLE, false, KNOCKOUT)}},
      {"accepted transitions",
       {Request(IDLE, true, IDLE), Request(WALK, true, WALK), Request(ATTACK, true, ATTACK)}},
      {"a state missing from the accept list is refused",
       {Request(IDLE, true, IDLE), Request(ATTACK, true, ATTACK), Request(WALK, false, ATTACK)}},
      {"an unknown id changes nothing", {Request(IDLE, true, IDLE), Request(UNKNOWN, false, IDLE)}},
      {"requesting the current state succeeds", {Request(IDLE, true, IDLE), Request(IDLE, true, IDLE)}},
      {"an ended attack gives way to the default state",
       {Request(IDLE, true, IDLE), Request(ATTACK, true, ATTACK), UntilEnd(IDLE)}},
      {"the default state loops for ever", {Request(IDLE, true, IDLE), Frames(100, IDLE)}},
      {"a walk loops until something else is requested",
       {Request(IDLE, true, IDLE), Request(WALK, true, WALK), Frames(70, WALK), Request(IDLE, true, IDLE)}},
      {"a knock-out holds at its end and accepts nothing",
       {Request(IDLE, true, IDLE), Request(KNOCKOUT, true, KNOCKOUT), Frames(40, KNOCKOUT),
        Request(IDLE, false, KNOCKOUT)}},
      {"acceptance on finish waits for the last loop",
       {Request(IDLE, true, IDLE), Request(SLOW, true, SLOW), Request(ATTACK, false, SLOW), Frames(30, SLOW),
        Request(ATTACK, true, ATTACK)}},
      {"queued requests are taken in order, one a frame",
       {Request(IDLE, true, IDLE), Push(ATTACK, IDLE), Push(HIT, IDLE), Frames(1, ATTACK), Frames(1, HIT)}},
      {"a queued request neither accepted nor rejected waits and blocks those behind it",
       {Request(IDLE, true, IDLE), Request(ATTACK, true, ATTACK), Push(WALK, ATTACK), Push(ATTACK, ATTACK),
        Frames(3, ATTACK), UntilEnd(IDLE), Frames(1, WALK), Frames(1, ATTACK)}},
      {"a queued request the current state rejects is dropped",
       {Request(IDLE, true, IDLE), Request(ATTACK, true, ATTACK), Push(SLOW, ATTACK), Push(HIT, ATTACK),
        Frames(1, ATTACK), Frames(1, HIT)}},
      {"a queued id that names no state is dropped",
       {Request(IDLE, true, IDLE), Push(UNKNOWN, IDLE), Push(WALK, IDLE), Frames(1, IDLE), Frames(1, WALK)}},
      {"a request queued on a fresh controller waits behind the default state",
       {Push(WALK, 0), Frames(1, IDLE), Frames(1, WALK)}},
  };
  for (const SEQUENCE& sequence : sequences)
  {
    SCOPED_TRACE(sequence.name);
    TearDown();
    SetUp();
    for (size_t index = 0; index < sequence.steps.size(); index++)
    {
      const STEP& step = sequence.steps[index];
      SCOPED_TRACE("step " + std::to_string(index));
      switch (step.kind)
      {
      case STEP::REQUEST:
        EXPECT_EQ(step.result, controller->RequestState(step.id));
        break;
      case STEP::PUSH:
        EXPECT_TRUE(controller->PushState(step.id));
        break;
      case STEP::FRAMES:
        for (uint32_t frame = 0; frame < step.id; frame++)
          Frame();
        break;
      case STEP::UNTILEND:
        EXPECT_LT(UntilStateChanges(), 300);
        break;
      }
      EXPECT_EQ(step.expected, controller->GetCurrentStateID());
    }
  }
}

TEST_F(AIControllerTest, NotificationsReachTheObserversWithTheirSenders)
{
  AI::STATE* idle = State(IDLE);
  AI::STATE* attack = State(ATTACK);
  ASSERT_TRUE(controller->RequestState(IDLE));
  ASSERT_TRUE(controller->RequestState(ATTACK));
  Frame();
  EXPECT_EQ(1, recorder.Count(GRPMSG_PROGRESS, attack));
  recorder.received.clear();
  ASSERT_LT(UntilStateChanges(), 300);

  // The attack's step ends its loops, the state its track, and the default state starts again.
  const std::vector<std::pair<int32_t, GRPSUBJECT*>> ending = {
      {GRPMSG_FINISHED, Step(ATTACK)}, {GRPMSG_FINISHED, attack}, {GRPMSG_STARTED, idle}};
  EXPECT_EQ(ending, recorder.Events());
  for (const auto& entry : recorder.received)
    EXPECT_NE(static_cast<GRPSUBJECT*>(controller), entry.second);
}

TEST_F(AIControllerTest, RequestsFinishTheOldStateAndStartTheNewOne)
{
  ASSERT_TRUE(controller->RequestState(IDLE));
  ASSERT_TRUE(controller->RequestState(IDLE));
  EXPECT_EQ(1, recorder.Count(GRPMSG_STARTED, State(IDLE))) << "the current state is not started again";
  ASSERT_TRUE(controller->RequestState(WALK));
  ASSERT_FALSE(controller->RequestState(HIT));
  const std::vector<std::pair<int32_t, GRPSUBJECT*>> expected = {
      {GRPMSG_STARTED, State(IDLE)}, {GRPMSG_FINISHED, State(IDLE)}, {GRPMSG_STARTED, State(WALK)}};
  EXPECT_EQ(expected, recorder.Events());

  // The new state's stack plays; the old one's is paused where the finish left it.
  GRPANIMATIONSTACK* walk = Control()->GetStack(102);
  GRPANIMATIONSTACK* idle = Control()->GetStack(101);
  EXPECT_TRUE(walk->IsActive());
  EXPECT_FALSE(idle->GetLayer(0)->IsActive());
}

TEST_F(AIControllerTest, StacksMoveTheNodesOfTheStatePlaying)
{
  ASSERT_TRUE(controller->RequestState(IDLE));
  for (int frame = 0; frame < 5; frame++)
    Frame();
  // The idle stack turns the arm about z; the attack's stack, not playing, leaves x alone.
  EXPECT_GT(character.arm->GetRotation()->z, 0.0f);
  EXPECT_EQ(0.0f, character.arm->GetRotation()->x);

  ASSERT_TRUE(controller->RequestState(ATTACK));
  for (int frame = 0; frame < 5; frame++)
    Frame();
  const float turned = character.arm->GetRotation()->x;
  EXPECT_GT(turned, 0.0f);
  // Ten frames of ten degrees: the attack ends at 100.
  ASSERT_LT(UntilStateChanges(), 300);
  EXPECT_FLOAT_EQ(100.0f, character.arm->GetRotation()->x);
}

TEST_F(AIControllerTest, LoopsAreCountedAndAnInterruptedStateGoesOnCounting)
{
  AddStack(character, 107, 4);
  AddState(character, 7, 107, 3, AI::ACCEPTANCE_ALWAYS, {IDLE});
  State(IDLE)->GetAcceptList()->Add(7);
  ASSERT_TRUE(controller->RequestState(IDLE));
  ASSERT_TRUE(controller->RequestState(7));
  AI::ANIMATION* step = Step(7);
  ASSERT_LT(UntilStateChanges(), 300);
  EXPECT_EQ(IDLE, controller->GetCurrentStateID());
  // Three plays: two restarts, then the end.
  EXPECT_EQ(2, recorder.Count(GRPMSG_RESTARTED, step));
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, step));

  // Interrupted in its second play, the state started again plays only what is left.
  recorder.received.clear();
  ASSERT_TRUE(controller->RequestState(7));
  while (recorder.Count(GRPMSG_RESTARTED, step) == 0)
    Frame();
  ASSERT_TRUE(controller->RequestState(IDLE));
  ASSERT_TRUE(controller->RequestState(7));
  recorder.received.clear();
  ASSERT_LT(UntilStateChanges(), 300);
  EXPECT_EQ(1, recorder.Count(GRPMSG_RESTARTED, step));
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, step));
}

TEST_F(AIControllerTest, TrackStepsPlayOneAfterTheOther)
{
  AddStack(character, 107, 4);
  AddStack(character, 108, 4);
  AI::STATE* combo = new AI::STATE(7, XT("combo"));
  AI::ANIMATION* first = new AI::ANIMATION(107, 1, AI::ANIMATION_NOMILESTONE);
  AI::ANIMATION* second = new AI::ANIMATION(108, 1, AI::ANIMATION_NOMILESTONE);
  combo->AddAnimation(first);
  combo->AddAnimation(second);
  ASSERT_EQ(1u, combo->GetTracks()->GetSize());
  ASSERT_TRUE(controller->AddState(7, combo));
  ASSERT_TRUE(controller->RequestState(7));
  EXPECT_EQ(first, combo->GetCurrentAnimation());
  EXPECT_EQ(second, combo->GetNextAnimation());
  EXPECT_EQ(nullptr, combo->GetPreviousAnimation());

  while (combo->GetCurrentAnimation() == first && controller->GetCurrentStateID() == 7)
    Frame();
  EXPECT_EQ(7u, controller->GetCurrentStateID());
  EXPECT_EQ(second, combo->GetCurrentAnimation());
  EXPECT_EQ(first, combo->GetPreviousAnimation());
  EXPECT_EQ(Control()->GetStack(108), combo->GetCurrentStack());
  EXPECT_EQ(1, recorder.Count(GRPMSG_STARTED, second));
  EXPECT_FALSE(Control()->GetStack(107)->IsActive());
  EXPECT_TRUE(Control()->GetStack(108)->IsActive());

  ASSERT_LT(UntilStateChanges(), 300);
  EXPECT_EQ(IDLE, controller->GetCurrentStateID());
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, combo));
}

TEST_F(AIControllerTest, StatesWithoutStacksOrTracks)
{
  // A step whose stack does not exist ends its state at the next update.
  AddState(character, 7, 999, 1, AI::ACCEPTANCE_ALWAYS, {});
  ASSERT_TRUE(controller->RequestState(7));
  Frame();
  EXPECT_EQ(IDLE, controller->GetCurrentStateID());

  // A state without tracks accepts every request and never ends by itself.
  ASSERT_TRUE(controller->AddState(8, new AI::STATE(8, XT("empty"))));
  ASSERT_TRUE(controller->SetState(8));
  for (int frame = 0; frame < 50; frame++)
    Frame();
  EXPECT_EQ(8u, controller->GetCurrentStateID());
  EXPECT_TRUE(controller->RequestState(HIT));
}

TEST_F(AIControllerTest, AStateArmsTheMilestoneItsStepNames)
{
  GRPANIMATIONSTACK* stack = AddStack(character, 107, 10);
  GRPANIMATIONSTACKMILESTONE* mark = new GRPANIMATIONSTACKMILESTONE();
  mark->SetStartFrame(2.0f);
  mark->SetEndFrame(4.0f);
  stack->AddMilestone(mark);
  ASSERT_TRUE(mark->IsDisabled());
  AI::STATE* armed = new AI::STATE(7, XT("armed"));
  armed->AddAnimation(new AI::ANIMATION(107, 1, 0));
  ASSERT_TRUE(controller->AddState(7, armed));
  ASSERT_TRUE(controller->RequestState(7));
  EXPECT_FALSE(mark->IsDisabled());
  // The end of the state starts every stack afresh, its milestones off.
  ASSERT_LT(UntilStateChanges(), 300);
  EXPECT_TRUE(mark->IsDisabled());
}

TEST_F(AIControllerTest, HitMilestonesReachTheObserversOnceObserved)
{
  GRPANIMATIONSTACKMILESTONE* hit = AddHitMilestone(Control()->GetStack(103), 3.0f, 6.0f);
  ASSERT_TRUE(controller->ObserveMilestones());
  ASSERT_TRUE(controller->RequestState(IDLE));
  ASSERT_TRUE(controller->RequestState(ATTACK));
  ASSERT_LT(UntilStateChanges(), 300);
  EXPECT_EQ(1, recorder.Count(GRPMSG_MILESTONEREACHED, hit));
  // Entering and leaving the range are passed on as well.
  EXPECT_EQ(1, recorder.Count(GRPMSG_STARTED, hit));
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, hit));

  AI::CONTROLLER orphan;
  EXPECT_FALSE(orphan.ObserveMilestones());
}

// The milestones a controller observes are those of its object's stacks: set to another object, it
// observes them no more, and the hits of the first object's stacks reach its observers no more, whichever
// object goes first afterwards.
TEST_F(AIControllerTest, AControllerSetToAnotherObjectLetsGoOfTheMilestonesOfTheFirst)
{
  for (const bool firstgoesfirst : {true, false})
  {
    SCOPED_TRACE(firstgoesfirst ? "the first object going first" : "the other object going first");
    CHARACTER first = MakeCharacter(XT("first"), 1);
    GRPANIMATIONSTACK* stack = AddStack(first, 103, 10);
    GRPANIMATIONSTACKMILESTONE* hit = AddHitMilestone(stack, 3.0f, 6.0f);
    AI::CONTROLLER* moved = first.controller;
    RELAYRECORDER heard;
    moved->AddObserver(&heard);
    ASSERT_TRUE(moved->ObserveMilestones());
    GRPOBJECT* other = new GRPOBJECT();
    moved->SetObject(other);
    EXPECT_EQ(-1, moved->GetSubjects().Find(hit));

    // The first object's stack plays through the hit on its own.
    first.object->GetAnimationControl()->Play();
    stack->SetActive(true);
    stack->Start();
    for (int frame = 0; frame < 12; frame++)
    {
      static_cast<animationtest::MANUALTIMER*>(first.object->GetAnimationControl()->GetTimer())->now +=
          FRAMEMICROSECONDS;
      first.object->GetAnimationControl()->Update();
    }
    EXPECT_TRUE(stack->IsFinished());
    EXPECT_EQ(0, heard.Count(GRPMSG_MILESTONEREACHED));
    EXPECT_EQ(0, heard.Count(GRPMSG_STARTED, hit));
    moved->RemoveObserver(&heard);
    if (firstgoesfirst)
    {
      // The controller goes with the first object's logic.
      delete first.object;
      delete other;
    }
    else
    {
      delete other;
      delete first.object;
    }
  }
}

TEST_F(AIControllerTest, AKnockOutHoldsAtTheEndOfItsStack)
{
  ASSERT_TRUE(controller->RequestState(IDLE));
  ASSERT_TRUE(controller->RequestState(KNOCKOUT));
  GRPANIMATIONSTACK* stack = Control()->GetStack(105);
  for (int frame = 0; frame < 40; frame++)
    Frame();
  EXPECT_EQ(KNOCKOUT, controller->GetCurrentStateID());
  EXPECT_TRUE(Step(KNOCKOUT)->IsDone());
  EXPECT_EQ(Step(KNOCKOUT), State(KNOCKOUT)->GetCurrentAnimation());
  EXPECT_EQ(stack->GetMaxTime(), stack->GetLayer(0)->GetCurrentTime());
  EXPECT_FLOAT_EQ(60.0f, character.arm->GetRotation()->z);
  // Its end was told once, though its stack kept at the end reports finished every frame; the
  // default state did not start again.
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, Step(KNOCKOUT)));
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, State(KNOCKOUT)));
  EXPECT_EQ(0, recorder.Count(GRPMSG_TRACKENDED));
  EXPECT_EQ(1, recorder.Count(GRPMSG_STARTED, State(IDLE)));
  EXPECT_EQ(1u, State(KNOCKOUT)->GetTracks()->Get(0)->GetLoopCounter());
}

TEST_F(AIControllerTest, TheNotifyEndFlagIsPublishedByTheController)
{
  AddState(character, 7, 104, 1, AI::ACCEPTANCE_ALWAYS, {}, AI::ANIMATIONEND_NOTIFY);
  ASSERT_TRUE(controller->RequestState(7));
  ASSERT_LT(UntilStateChanges(), 300);
  EXPECT_EQ(1, recorder.Count(GRPMSG_TRACKEND, controller));
}

// Stacks attached to a step play along with it: from the start of the state, again at every loop of
// the step, and from the switch to a later step; they arm their own milestones and rest with it.
TEST_F(AIControllerTest, AttachedStacksPlayAlongWithTheirStep)
{
  GRPANIMATIONSTACK* first = AddStack(character, 107, 4);
  GRPANIMATIONSTACK* along = AddStack(character, 108, 2, CHANNEL_X);
  GRPANIMATIONSTACK* second = AddStack(character, 109, 4);
  GRPANIMATIONSTACK* late = AddStack(character, 110, 2, CHANNEL_X);
  GRPANIMATIONSTACKMILESTONE* mark = new GRPANIMATIONSTACKMILESTONE();
  mark->SetStartFrame(1.0f);
  mark->SetEndFrame(2.0f);
  late->AddMilestone(mark);
  AI::STATE* combo = new AI::STATE(7, XT("combo"));
  AI::ANIMATION* looping = new AI::ANIMATION(107, 2, AI::ANIMATION_NOMILESTONE);
  looping->AddAnimation(new AI::ANIMATION(108, 1, AI::ANIMATION_NOMILESTONE));
  AI::ANIMATION* next = new AI::ANIMATION(109, 1, AI::ANIMATION_NOMILESTONE);
  next->AddAnimation(new AI::ANIMATION(110, 1, 0));
  combo->AddAnimation(looping);
  combo->AddAnimation(next);
  ASSERT_TRUE(controller->AddState(7, combo));
  ASSERT_TRUE(controller->RequestState(IDLE));
  State(IDLE)->GetAcceptList()->Add(7);
  ASSERT_TRUE(controller->RequestState(7));

  // From the start, the attached stack plays beside the step's own, on its own channel; the stack of
  // the later step's attachment waits.
  EXPECT_TRUE(along->IsActive());
  EXPECT_FALSE(late->IsActive());
  ASSERT_TRUE(FramesUntil([&] { return along->IsFinished(); }));
  EXPECT_FLOAT_EQ(20.0f, character.arm->GetRotation()->x);
  EXPECT_FALSE(first->IsFinished());

  // The step's second play plays the attached stack again.
  ASSERT_TRUE(FramesUntil([&] { return recorder.Count(GRPMSG_RESTARTED, looping) > 0; }));
  EXPECT_FALSE(along->IsFinished());
  EXPECT_EQ(along->GetLayer(0)->GetMinTime(), along->GetLayer(0)->GetCurrentTime());
  Frame();
  EXPECT_LT(character.arm->GetRotation()->x, 20.0f);

  // The switch to the next step plays its attached stack and arms that stack's milestone; the first
  // step's stacks rest.
  ASSERT_TRUE(FramesUntil([&] { return combo->GetCurrentAnimation() != looping; }));
  EXPECT_EQ(next, combo->GetCurrentAnimation());
  EXPECT_TRUE(late->IsActive());
  EXPECT_FALSE(late->IsFinished());
  EXPECT_FALSE(mark->IsDisabled());
  EXPECT_FALSE(along->IsActive());
  EXPECT_FALSE(first->IsActive());
  // A stack that was held moves from the second update after it is played.
  Frame();
  Frame();
  EXPECT_GT(character.arm->GetRotation()->x, 0.0f);
  EXPECT_LT(character.arm->GetRotation()->x, 20.0f);
  EXPECT_TRUE(second->IsActive());
}

// What the end flags do to the stack of a step that has played its last loop: here a stack that a
// "hardfinish" milestone ends on its frame 2 of 10. Forward puts it on its end, rewind on its start,
// both on its end; without either it stays where it ended.
TEST_F(AIControllerTest, EndFlagsPutTheEndedStackOnItsEndOrStart)
{
  struct ENDCASE
  {
    const char* name;
    uint32_t flags;
    enum
    {
      WHEREITENDED,
      START,
      END
    } where;
  };
  const ENDCASE cases[] = {
      {"no flag", 0, ENDCASE::WHEREITENDED},
      {"forward", AI::ANIMATIONEND_FORWARD, ENDCASE::END},
      {"rewind", AI::ANIMATIONEND_REWIND, ENDCASE::START},
      {"rewind and forward", AI::ANIMATIONEND_REWIND | AI::ANIMATIONEND_FORWARD, ENDCASE::END},
  };
  for (const ENDCASE& test : cases)
  {
    SCOPED_TRACE(test.name);
    TearDown();
    SetUp();
    GRPANIMATIONSTACK* stack = AddStack(character, 107, 10);
    GRPANIMATIONSTACKMILESTONE* stop = new GRPANIMATIONSTACKMILESTONE();
    stop->SetType(GRPANIMATIONSTACKMILESTONE_HARDFINISH);
    stop->SetStartFrame(2.0f);
    stop->SetEndFrame(3.0f);
    stack->AddMilestone(stop);
    AI::STATE* state = new AI::STATE(7, XT("cut"));
    AI::ANIMATION* step = new AI::ANIMATION(107, 1, 0);
    step->SetEndFlags(test.flags);
    state->AddAnimation(step);
    ASSERT_TRUE(controller->AddState(7, state));
    ASSERT_TRUE(controller->RequestState(7));
    ASSERT_LT(UntilStateChanges(), 300);
    ASSERT_EQ(IDLE, controller->GetCurrentStateID());
    const GRPANIMATIONLAYER* layer = stack->GetLayer(0);
    switch (test.where)
    {
    case ENDCASE::WHEREITENDED:
      EXPECT_EQ(2 * TICKSPERFRAME, layer->GetCurrentTime());
      break;
    case ENDCASE::START:
      EXPECT_EQ(layer->GetMinTime(), layer->GetCurrentTime());
      break;
    case ENDCASE::END:
      EXPECT_EQ(layer->GetMaxTime(), layer->GetCurrentTime());
      break;
    }
    // Put to rest, the stack stays there.
    Frame();
    EXPECT_FALSE(stack->IsActive());
  }
}

// A state left while its step plays: the step's stack goes back to its start; with start flags it is
// also switched off, without them it stays active, paused.
TEST_F(AIControllerTest, StartFlagsDecideWhetherAStateLeftSwitchesItsStackOff)
{
  for (const uint32_t flags : {AI::ANIMATIONSTART_DEFAULT, 0u})
  {
    SCOPED_TRACE(flags);
    TearDown();
    SetUp();
    GRPANIMATIONSTACK* stack = AddStack(character, 107, 10);
    AI::STATE* state = AddState(character, 7, 107, 1, AI::ACCEPTANCE_ALWAYS, {IDLE});
    state->GetCurrentAnimation()->SetStartFlags(flags);
    ASSERT_TRUE(controller->RequestState(7));
    for (int frame = 0; frame < 3; frame++)
      Frame();
    ASSERT_TRUE(controller->RequestState(IDLE));
    EXPECT_EQ(flags == 0, stack->IsActive());
    EXPECT_EQ(stack->GetLayer(0)->GetMinTime(), stack->GetLayer(0)->GetCurrentTime());
  }
}

// A second track plays its current step's stack with the state, and is paused with it, but it never
// moves on to its next step and never ends the state: the first track does.
TEST_F(AIControllerTest, ASecondTrackPlaysAlongButNeverAdvancesNorEndsTheState)
{
  GRPANIMATIONSTACK* lead = AddStack(character, 107, 10);
  GRPANIMATIONSTACK* side = AddStack(character, 108, 2, CHANNEL_X);
  GRPANIMATIONSTACK* after = AddStack(character, 109, 2, CHANNEL_X);
  AI::STATE* state = new AI::STATE(7, XT("two tracks"));
  AI::ANIMATION* leading = new AI::ANIMATION(107, 1, AI::ANIMATION_NOMILESTONE);
  leading->SetAcceptance(AI::ACCEPTANCE_ALWAYS);
  state->GetAcceptList()->Add(IDLE);
  state->AddAnimation(leading);
  AI::TRACK* second = new AI::TRACK();
  ASSERT_TRUE(state->AddTrack(second));
  AI::ANIMATION* aside = new AI::ANIMATION(108, 1, AI::ANIMATION_NOMILESTONE);
  // Without start flags, only the pause of a state that is left takes the stack back.
  aside->SetStartFlags(0);
  ASSERT_TRUE(state->AddAnimation(aside));
  ASSERT_TRUE(state->AddAnimation(new AI::ANIMATION(109, 1, AI::ANIMATION_NOMILESTONE)));
  ASSERT_TRUE(controller->AddState(7, state));
  State(IDLE)->GetAcceptList()->Add(7);
  ASSERT_TRUE(controller->RequestState(IDLE));
  ASSERT_TRUE(controller->RequestState(7));
  EXPECT_TRUE(side->IsActive());
  EXPECT_FALSE(after->IsActive());

  // The side track's stack plays to its end while the lead's plays on; the side track stays on it.
  ASSERT_TRUE(FramesUntil([&] { return side->IsFinished(); }));
  EXPECT_FLOAT_EQ(20.0f, character.arm->GetRotation()->x);
  for (int frame = 0; frame < 3; frame++)
    Frame();
  EXPECT_EQ(0u, second->GetIndex());
  EXPECT_FALSE(after->IsActive());
  EXPECT_EQ(7u, controller->GetCurrentStateID());
  EXPECT_FALSE(lead->IsFinished());

  // The lead track's end ends the state.
  ASSERT_LT(UntilStateChanges(), 300);
  EXPECT_EQ(IDLE, controller->GetCurrentStateID());
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, state));
  EXPECT_FALSE(after->IsActive());

  // Left while it plays, the state takes the side track's stack back to its start and pauses it too.
  ASSERT_TRUE(controller->RequestState(7));
  for (int frame = 0; frame < 3; frame++)
    Frame();
  ASSERT_NE(side->GetLayer(0)->GetMinTime(), side->GetLayer(0)->GetCurrentTime());
  ASSERT_TRUE(controller->RequestState(IDLE));
  EXPECT_EQ(side->GetLayer(0)->GetMinTime(), side->GetLayer(0)->GetCurrentTime());
  EXPECT_FALSE(side->GetLayer(0)->IsActive());
}

TEST_F(AIControllerTest, QueueOperations)
{
  uint32_t oldest = 77;
  EXPECT_EQ(0u, controller->PeekState(&oldest));
  EXPECT_EQ(0u, oldest);
  EXPECT_EQ(0u, controller->PopState());
  controller->PushState(WALK);
  controller->PushState(WALK);
  EXPECT_EQ(2u, controller->PeekState(&oldest));
  EXPECT_EQ(WALK, oldest);

  // Put first, after the current state is finished, for the next update to take.
  ASSERT_TRUE(controller->RequestState(IDLE));
  ASSERT_TRUE(controller->PushStateFirst(ATTACK));
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, State(IDLE)));
  EXPECT_EQ(3u, controller->PeekState(&oldest));
  EXPECT_EQ(ATTACK, oldest);
  Frame();
  EXPECT_EQ(ATTACK, controller->GetCurrentStateID());
  EXPECT_EQ(WALK, controller->PopState());
}

TEST_F(AIControllerTest, StepNeedsAnObject)
{
  ASSERT_TRUE(controller->RequestState(IDLE));
  controller->PushState(WALK);
  controller->SetObject(nullptr);
  EXPECT_FALSE(controller->Step());
  EXPECT_EQ(IDLE, controller->GetCurrentStateID());
  EXPECT_EQ(1u, controller->PeekState());
  controller->SetObject(character.object);
  EXPECT_TRUE(controller->Step());
  EXPECT_EQ(WALK, controller->GetCurrentStateID());
}

TEST_F(AIControllerTest, AddingStatesUnderATakenId)
{
  AI::STATE* second = new AI::STATE(IDLE, XT("second"));
  EXPECT_FALSE(controller->AddState(IDLE, second));
  // Linked and observed all the same; the caller deletes it.
  EXPECT_EQ(controller, second->GetController());
  EXPECT_NE(-1, second->GetObservers().Find(controller));
  delete second;
  EXPECT_FALSE(controller->AddState(9, nullptr));
}

TEST_F(AIControllerTest, VerboseControllersTraceTheirDecisions)
{
  tracecapture::StartCapture();
  controller->RequestState(UNKNOWN);
  controller->RequestState(IDLE);
  controller->RequestState(HIT);
  EXPECT_TRUE(tracecapture::Traced("Invalid state!"));
  EXPECT_FALSE(tracecapture::Traced("Unnaceptable"));

  controller->SetVerbose(true);
  controller->RequestState(HIT);
  controller->RequestState(ATTACK);
  ASSERT_LT(UntilStateChanges(), 300);
  XTRACE::SetSink(nullptr);
  EXPECT_TRUE(tracecapture::Traced("Unnaceptable : State Requested: 4 state Current: 1 state"));
  EXPECT_TRUE(tracecapture::Traced("Accepted state! state"));
  EXPECT_TRUE(tracecapture::Traced("fighter finishing state: state"));
  EXPECT_TRUE(tracecapture::Traced("animation ended : 103"));
  EXPECT_TRUE(tracecapture::Traced("finished state : 103"));
  EXPECT_TRUE(tracecapture::Traced("AI::CONTROLLER::Update()  going back to default: state"));
}
// What watches the parts of a logic (its controller, and the game through it) may ask each of them
// what it is when it announces its end.
TEST_F(AIControllerTest, EveryPartOfALogicAnnouncesItsEndWhole)
{
  struct PART
  {
    const char* name;
    GRPSUBJECT* (*make)();
    int32_t type;
  };
  const PART parts[] = {
      {"logic", []() -> GRPSUBJECT* { return new AI::LOGIC(); }, GRPSUBJECTTYPE_LOGIC},
      {"controller", []() -> GRPSUBJECT* { return new AI::CONTROLLER(); }, GRPSUBJECTTYPE_CONTROLLER},
      {"state", []() -> GRPSUBJECT* { return new AI::STATE(7, XT("state")); }, GRPSUBJECTTYPE_STATE},
      {"animation", []() -> GRPSUBJECT* { return new AI::ANIMATION(101, 1, AI::ANIMATION_NOMILESTONE); },
       GRPSUBJECTTYPE_ANIMATION},
      {"overlay", []() -> GRPSUBJECT* { return new AI::OVERLAY(); }, GRPSUBJECTTYPE_OVERLAY},
  };
  for (const PART& part : parts)
    EXPECT_TRUE(subjecttest::EndsAs(part.make(), part.type)) << part.name;
}

// ---- An observer deleting what it is told of, at every point of a game-like run ----

// A fighter with every kind of part that notifies: states that loop, hold at their end, end with the
// notify flag or are queued; a hit milestone and a playlist sound listener on the attack's stack; an
// overlay that starts a linked one that loops; a command that sets a variable. Its controller is
// observed by a deleter, then a recorder; its lock is a real mutex.
struct SWEEPFIGHTER
{
  static constexpr uint32_t NOTIFYING = 7;
  static constexpr uint32_t ATTACKSTACK = 103;

  SWEEPFIGHTER()
  {
    character = MakeCharacter(XT("fighter"), IDLE);
    controller = character.controller;
    for (const auto& [id, frames] : std::vector<std::pair<uint32_t, int32_t>>{
             {101, 12}, {102, 8}, {ATTACKSTACK, 10}, {104, 6}, {105, 6}, {106, 4}, {201, 5}, {202, 3}})
      AddStack(character, id, frames);
    Control()->GetStack(202)->SetLoopMode(GRPANIMATIONLAYER_LOOP);
    AddState(character, IDLE, 101, 0, AI::ACCEPTANCE_ALWAYS, {WALK, ATTACK, KNOCKOUT, SLOW, NOTIFYING});
    AddState(character, WALK, 102, 0, AI::ACCEPTANCE_ALWAYS, {IDLE, ATTACK});
    AddState(character, ATTACK, ATTACKSTACK, 1, AI::ACCEPTANCE_ALWAYS, {HIT});
    AddState(character, KNOCKOUT, 105, 1, AI::ACCEPTANCE_NEVER, {}, AI::ANIMATIONEND_PAUSE);
    AddState(character, SLOW, 106, 2, AI::ACCEPTANCE_FINISHED, {IDLE}, AI::ANIMATIONEND_PAUSE);
    AddState(character, NOTIFYING, 104, 1, AI::ACCEPTANCE_ALWAYS, {IDLE}, AI::ANIMATIONEND_NOTIFY);
    hit = AddHitMilestone(Control()->GetStack(ATTACKSTACK), 3.0f, 6.0f);
    listener = new SNDANIMATIONLISTENER();
    listener->SetSoundType(SNDANIMATIONLISTENER_PLAYLIST);
    listener->SetStartFrame(2.0f);
    listener->SetEndFrame(5.0f);
    Control()->GetStack(ATTACKSTACK)->AddMilestone(listener);
    // The attack arms the listener (milestone 1 of its stack); the knock-out is finished early by a
    // milestone it arms, which leaves its stack held.
    Step(ATTACK)->SetMilestone(1);
    GRPANIMATIONSTACKMILESTONE* stop = new GRPANIMATIONSTACKMILESTONE();
    stop->SetType(GRPANIMATIONSTACKMILESTONE_HARDFINISH);
    stop->SetStartFrame(3.0f);
    stop->SetEndFrame(4.0f);
    Control()->GetStack(105)->AddMilestone(stop);
    Step(KNOCKOUT)->SetMilestone(0);
    AI::OVERLAY* overlay = new AI::OVERLAY();
    overlay->SetAnimationID(201);
    overlay->SetStatus(AI::OVERLAYSTATUS_STARTED);
    overlay->GetLinkedOverlays()->Add(202, AI::OVERLAYSTATUS_STARTED);
    controller->AddOverlay(201, overlay);
    AI::OVERLAY* looping = new AI::OVERLAY();
    looping->SetAnimationID(202);
    controller->AddOverlay(202, looping);
    controller->GetVariables()->Add(1, new XVARIANT());
    command = new AI::COMMAND();
    command->SetType(AI::COMMANDTYPE_ALTERPROPERTY);
    command->GetVariableValues()->Add(1, new XVARIANT());
    controller->GetKeyCommands()->Add(1, command);
    EXPECT_TRUE(controller->ObserveMilestones());
    controller->AddObserver(&deleter);
    controller->AddObserver(&recorder);
    Control()->Play();
  }
  ~SWEEPFIGHTER() { delete character.object; }
  SWEEPFIGHTER(const SWEEPFIGHTER&) = delete;
  SWEEPFIGHTER& operator=(const SWEEPFIGHTER&) = delete;

  GRPANIMATIONCONTROL* Control() { return character.object->GetAnimationControl(); }
  // The (first) step of the state.
  AI::ANIMATION* Step(uint32_t id) { return controller->GetStates()->Get(id)->GetCurrentAnimation(); }
  // The controller, while the object and its logic last.
  AI::CONTROLLER* Live() { return character.object && character.object->GetLogic() ? controller : nullptr; }
  void Frames(int count)
  {
    for (int frame = 0; frame < count && character.object; frame++)
    {
      if (GRPANIMATIONCONTROL* control = Control())
      {
        static_cast<animationtest::MANUALTIMER*>(control->GetTimer())->now += FRAMEMICROSECONDS;
        control->Update();
      }
      if (character.object && character.object->GetLogic())
        character.object->GetLogic()->Update(nullptr);
    }
  }
  // A few seconds of a fight: every kind of notification, each several times.
  void Run()
  {
    const std::vector<std::pair<uint32_t, int>> requests = {
        {IDLE, 2}, {ATTACK, 14}, {IDLE, 2}, {NOTIFYING, 9}, {SLOW, 12}, {IDLE, 2}, {KNOCKOUT, 8}};
    for (const auto& [state, frames] : requests)
    {
      if (AI::CONTROLLER* live = Live())
        live->RequestState(state);
      Frames(frames);
      if (AI::CONTROLLER* live = Live())
        live->ProcessCommand(command);
    }
    if (AI::CONTROLLER* live = Live())
      live->PushStateFirst(WALK);
    Frames(3);
  }

  // Installed first: the character's control and controller take their timer and mutex from it.
  LOCKINGFACTORY factory;
  CHARACTER character;
  AI::CONTROLLER* controller = nullptr;
  GRPANIMATIONSTACKMILESTONE* hit = nullptr;
  SNDANIMATIONLISTENER* listener = nullptr;
  AI::COMMAND* command = nullptr;
  DELETER deleter;
  RELAYRECORDER recorder;
};

// What an observer of the controller deletes when a notification reaches it.
struct SWEEPDELETION
{
  const char* what;
  // Whether it can be deleted when the subject told of is the one given (null: any).
  bool (*applies)(SWEEPFIGHTER&, GRPSUBJECT*);
  void (*act)(SWEEPFIGHTER&, GRPSUBJECT*);
  // Whether the controller goes with it: then nothing but ends may reach its observers afterwards.
  bool controllergoes;
};

bool Always(SWEEPFIGHTER&, GRPSUBJECT*)
{
  return true;
}
bool AMilestoneOfTheAttack(SWEEPFIGHTER& f, GRPSUBJECT* subject)
{
  return subject == f.hit || subject == f.listener;
}

// Every notification the run tells the game (each kind of code and sender at most three times), with
// each thing an observer may delete there: the object, the logic, the animation control replaced by
// another, and, told of a milestone, the milestone or its stack. Each deletion point is a run of its
// own; a run that uses what went fails under AddressSanitizer.
TEST(AIControllerDeletionTest, AnObserverDeletesWhatItIsToldOfAtEveryPoint)
{
  const std::vector<SWEEPDELETION> deletions = {
      {"the object", Always,
       [](SWEEPFIGHTER& f, GRPSUBJECT*)
       {
         delete f.character.object;
         f.character.object = nullptr;
       },
       true},
      {"the logic", Always,
       [](SWEEPFIGHTER& f, GRPSUBJECT*)
       {
         AI::LOGIC* logic = f.character.object->GetLogic();
         f.character.object->SetLogic(nullptr);
         delete logic;
       },
       true},
      {"the animation control", Always,
       [](SWEEPFIGHTER& f, GRPSUBJECT*)
       { f.character.object->SetAnimationControl(new GRPANIMATIONCONTROL()); },
       false},
      {"the milestone", AMilestoneOfTheAttack, [](SWEEPFIGHTER&, GRPSUBJECT* subject) { delete subject; },
       false},
      {"the milestone's stack", AMilestoneOfTheAttack,
       [](SWEEPFIGHTER& f, GRPSUBJECT*)
       {
         GRPANIMATIONSTACK* stack = f.Control()->GetStack(SWEEPFIGHTER::ATTACKSTACK);
         f.Control()->GetStacks()->Delete(SWEEPFIGHTER::ATTACKSTACK);
         delete stack;
       },
       false},
  };

  // The points: what a run without deletions tells the game, ends aside, each kind of code and sender
  // at most three times.
  std::vector<int> points;
  {
    SWEEPFIGHTER quiet;
    quiet.Run();
    std::map<std::pair<int32_t, GRPSUBJECT*>, int> seen;
    int ordinal = 0;
    for (const auto& entry : quiet.recorder.received)
    {
      if (entry.first == GRPMSG_DESTROYED)
        continue;
      ordinal++;
      if (seen[entry]++ < 3)
        points.push_back(ordinal);
    }
    for (int32_t code :
         {GRPMSG_STARTED, GRPMSG_MILESTONE, GRPMSG_FINISHED, GRPMSG_RESTARTED, GRPMSG_TRACKENDED,
          GRPMSG_MILESTONEON, GRPMSG_MILESTONEOFF, GRPMSG_PROGRESS, GRPMSG_MILESTONEREACHED,
          GRPMSG_VARIABLECHANGED, GRPMSG_SOUNDPLAYED, GRPMSG_TRACKEND})
      EXPECT_GT(quiet.recorder.Count(code), 0) << "the run never tells code " << code;
  }

  for (const int point : points)
    for (const SWEEPDELETION& deletion : deletions)
    {
      SWEEPFIGHTER fighter;
      size_t before = 0;
      bool deleted = false;
      fighter.deleter.nth = point;
      fighter.deleter.action = [&](GRPSUBJECT* subject)
      {
        // The recorder, after the deleter, has not heard this point yet.
        before = fighter.recorder.received.size();
        deleted = deletion.applies(fighter, subject);
        if (deleted)
          deletion.act(fighter, subject);
      };
      fighter.Run();
      ASSERT_TRUE(fighter.deleter.acted) << deletion.what << " at " << point;
      if (!deleted || !deletion.controllergoes)
        continue;
      for (size_t index = before; index < fighter.recorder.received.size(); index++)
        EXPECT_EQ(GRPMSG_DESTROYED, fighter.recorder.received[index].first)
            << deletion.what << " at " << point << ": told " << fighter.recorder.received[index].first;
    }
}

// The fighter of the sweep above, whose stacks' nodes drive the arm through stand-ins that share one
// count, with a default value too, so that resets, stops and frames set values as updates do.
struct VALUESWEEPFIGHTER : SWEEPFIGHTER
{
  VALUESWEEPFIGHTER()
  {
    XMAP<uint32_t, GRPANIMATIONSTACK*>* stacks = Control()->GetStacks();
    for (uint32_t index = 0; index < stacks->GetSize(); index++)
    {
      GRPANIMATIONNODE* node = stacks->GetElement(index)->GetLayer(0)->GetNodes()->Get(0);
      node->GetDefaultValues()->Add(static_cast<uint32_t>(CHANNEL_Z), 0.0f);
      standins.push_back(new animationtest::CALLINGANIMABLE(&count, character.arm));
      standins.back()->driver = node;
      node->SetTarget(standins.back());
    }
  }
  ~VALUESWEEPFIGHTER()
  {
    delete character.object;
    character.object = nullptr;
    for (animationtest::CALLINGANIMABLE* standin : standins)
      delete standin;
  }
  VALUESWEEPFIGHTER(const VALUESWEEPFIGHTER&) = delete;
  VALUESWEEPFIGHTER& operator=(const VALUESWEEPFIGHTER&) = delete;

  animationtest::CALLINGANIMABLE::COUNT count;
  std::vector<animationtest::CALLINGANIMABLE*> standins;
};

// Every value the run sets (in frames, and in the resets, stops and starts of states, tracks and
// overlays), with each thing whatever a value set reaches may delete there: the object, the logic, the
// animation control replaced by another, the stack being played. Each deletion point is a run of its
// own; a call that goes on with what went fails under AddressSanitizer, and once the controller went
// nothing but ends reaches its observers.
TEST(AIControllerDeletionTest, WhatAValueSetDeletesStopsTheLogicOnIt)
{
  struct DELETION
  {
    const char* what;
    void (*act)(VALUESWEEPFIGHTER&, animationtest::CALLINGANIMABLE*);
    bool controllergoes;
  };
  const DELETION deletions[] = {
      {"the object",
       [](VALUESWEEPFIGHTER& f, animationtest::CALLINGANIMABLE*)
       {
         delete f.character.object;
         f.character.object = nullptr;
       },
       true},
      {"the logic",
       [](VALUESWEEPFIGHTER& f, animationtest::CALLINGANIMABLE*)
       {
         AI::LOGIC* logic = f.character.object->GetLogic();
         f.character.object->SetLogic(nullptr);
         delete logic;
       },
       true},
      {"the animation control",
       [](VALUESWEEPFIGHTER& f, animationtest::CALLINGANIMABLE*)
       { f.character.object->SetAnimationControl(new GRPANIMATIONCONTROL()); },
       false},
      {"the stack being played",
       [](VALUESWEEPFIGHTER& f, animationtest::CALLINGANIMABLE* set)
       {
         GRPANIMATIONSTACK* stack = set->driver->GetLayer()->GetStack();
         f.Control()->GetStacks()->Delete(stack->GetID());
         delete stack;
       },
       false},
  };
  int points = 0;
  {
    VALUESWEEPFIGHTER quiet;
    quiet.Run();
    points = quiet.count.values;
  }
  ASSERT_GT(points, 0);
  for (int point = 1; point <= points; point++)
    for (const DELETION& deletion : deletions)
    {
      SCOPED_TRACE(::testing::Message() << "value " << point << ": " << deletion.what);
      VALUESWEEPFIGHTER fighter;
      size_t before = 0;
      fighter.count.nth = point;
      fighter.count.action = [&](animationtest::CALLINGANIMABLE* set)
      {
        before = fighter.recorder.received.size();
        deletion.act(fighter, set);
      };
      fighter.Run();
      ASSERT_TRUE(fighter.count.acted);
      if (!deletion.controllergoes)
        continue;
      for (size_t index = before; index < fighter.recorder.received.size(); index++)
        EXPECT_EQ(GRPMSG_DESTROYED, fighter.recorder.received[index].first)
            << "told " << fighter.recorder.received[index].first;
    }
}
} // namespace
