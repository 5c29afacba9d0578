#include "GRPAnimationStackMilestone.h"
#include "AnimationTestSupport.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationStack.h"
#include "GRPObserver.h"
#include "LogicTestSupport.h"
#include "SNDAnimationListener.h"

#include "../graphics/scene/SubjectEndTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace animationtest;

namespace
{
// Steps of 2^30 ticks are exact in single precision; frames 10 and 20 of a one-second stack lie at
// 15,395,386,000 and 30,790,772,000 ticks, so step 15 is the first inside and step 29 the first after.
constexpr int64_t STEP = 1LL << 30;

class RECORDER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    codes.push_back(code);
    subjects.push_back(subject);
    return true;
  }
  int Count(int32_t code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

  std::vector<int32_t> codes;
  std::vector<GRPSUBJECT*> subjects;
};

class GRPAnimationStackMilestoneTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    control.AddStack(stack, 8);
    stack->AddLayer(layer);
    stack->SetMaxTime(SECOND);
    stack->SetLoopMode(0);
    layer->SetMaxTime(SECOND);
    milestone->SetStartFrame(10.0f);
    milestone->SetEndFrame(20.0f);
    stack->AddMilestone(milestone);
    recorder.SubscribeTo(milestone);
  }

  // Runs updates of the step until the layer reaches the given time or more.
  void RunUntil(int64_t ticks, int64_t step = STEP)
  {
    for (int guard = 0; guard < 1000 && layer->GetCurrentTime() < ticks; guard++)
    {
      stack->Update(step);
    }
    // One more: the checks see the times of the previous update.
    stack->Update(step);
  }

  GRPANIMATIONCONTROL control;
  GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK;
  GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER;
  GRPANIMATIONSTACKMILESTONE* milestone = new GRPANIMATIONSTACKMILESTONE;
  RECORDER recorder;
};
} // namespace

TEST_F(GRPAnimationStackMilestoneTest, AttachingConvertsFramesAndLengths)
{
  EXPECT_EQ(27, milestone->GetSubjectType());
  EXPECT_EQ(15395386000LL, milestone->GetStartTime());
  EXPECT_EQ(30790772000LL, milestone->GetEndTime());
  EXPECT_EQ(15395386000LL, milestone->GetLengthTime());
  EXPECT_FLOAT_EQ(10.0f, milestone->GetFrameLength());
  EXPECT_TRUE(milestone->IsDisabled());

  // Frames set later move the times but not the lengths.
  milestone->SetStartFrame(15.0f);
  milestone->SetEndFrame(27.0f);
  EXPECT_EQ(SECOND / 2, milestone->GetStartTime());
  EXPECT_EQ(15395386000LL, milestone->GetLengthTime());
  EXPECT_FLOAT_EQ(10.0f, milestone->GetFrameLength());

  stack->SetTimeOffset(SECOND / 3);
  milestone->SetRelativeStartFrame(2.0f);
  EXPECT_FLOAT_EQ(12.0f, milestone->GetStartFrame());
}

TEST_F(GRPAnimationStackMilestoneTest, NotifyEntersStaysAndLeavesOnce)
{
  milestone->SetType(GRPANIMATIONSTACKMILESTONE_NOTIFY);
  milestone->SetActive(false);
  EXPECT_FALSE(milestone->IsDisabled());
  EXPECT_TRUE(recorder.codes.empty());

  RunUntil(SECOND);
  // Entered at step 15, inside at the checks of steps 15 to 28, left at step 29.
  const std::vector<int32_t> expected = []
  {
    std::vector<int32_t> codes = {10, 18};
    codes.insert(codes.end(), 14, 11);
    codes.push_back(12);
    return codes;
  }();
  EXPECT_EQ(expected, recorder.codes);
  EXPECT_EQ(milestone, recorder.subjects.front());
  EXPECT_FALSE(milestone->IsInside());
}

TEST_F(GRPAnimationStackMilestoneTest, StepOverTheWholeRangeEntersAndLeavesInOneUpdate)
{
  milestone->SetType(GRPANIMATIONSTACKMILESTONE_NOTIFY);
  milestone->SetActive(true);
  stack->Update(SECOND / 4);
  stack->Update(SECOND / 2 + SECOND / 4);
  EXPECT_TRUE(recorder.codes.empty());
  stack->Update(STEP);
  EXPECT_EQ((std::vector<int32_t>{10, 18, 12}), recorder.codes);
}

TEST_F(GRPAnimationStackMilestoneTest, StayingInIsPublishedOncePerActiveLayer)
{
  GRPANIMATIONLAYER* second = new GRPANIMATIONLAYER;
  stack->AddLayer(second);
  second->SetMaxTime(SECOND);
  second->SetLoopMode(0);
  GRPANIMATIONLAYER* paused = new GRPANIMATIONLAYER;
  stack->AddLayer(paused);
  milestone->SetType(GRPANIMATIONSTACKMILESTONE_NOTIFY);
  milestone->SetActive(true);
  paused->Pause();

  RunUntil(SECOND);
  EXPECT_EQ(1, recorder.Count(10));
  EXPECT_EQ(1, recorder.Count(18));
  EXPECT_EQ(28, recorder.Count(11));
  EXPECT_EQ(1, recorder.Count(12));
}

TEST_F(GRPAnimationStackMilestoneTest, PassesCountEntriesBeforeTriggering)
{
  struct CASE
  {
    int32_t passes;
    int triggers;
  };
  // Three loops of the layer through the range.
  const CASE cases[] = {{0, 3}, {1, 3}, {3, 1}, {4, 0}};
  for (const CASE& item : cases)
  {
    stack->Reset();
    layer->SetPreviousTime(0);
    recorder.codes.clear();
    milestone->SetType(GRPANIMATIONSTACKMILESTONE_NOTIFY);
    milestone->SetActive(true);
    milestone->SetPassCount(0);
    milestone->SetPasses(item.passes);
    stack->SetLoopMode(1);
    for (int step = 0; step < 3 * 44; step++)
    {
      stack->Update(STEP);
    }
    EXPECT_EQ(3, recorder.Count(10)) << item.passes;
    EXPECT_EQ(item.triggers, recorder.Count(18)) << item.passes;
    EXPECT_EQ(item.triggers, recorder.Count(12)) << item.passes;
  }
}

TEST_F(GRPAnimationStackMilestoneTest, SwitchingOnAndOff)
{
  milestone->SetActive(true);
  milestone->SetPassCount(2);
  milestone->SetActive(false);
  EXPECT_EQ((std::vector<int32_t>{15, 16}), recorder.codes);
  EXPECT_EQ(0, milestone->GetPassCount());

  // Disabled: no entry is counted and nothing is published.
  recorder.codes.clear();
  RunUntil(SECOND);
  EXPECT_TRUE(recorder.codes.empty());
  EXPECT_EQ(0, milestone->GetPassCount());
}

// What watches a milestone (a character's logic, and the game through it) may ask it what it is when
// it announces its end.
TEST_F(GRPAnimationStackMilestoneTest, AnnouncesItsEndWhole)
{
  EXPECT_TRUE(subjecttest::EndsAs(new GRPANIMATIONSTACKMILESTONE(), GRPSUBJECTTYPE_MILESTONE));
}

// A hit milestone on a layer that stands still after it: reached once, never a second hit.
TEST_F(GRPAnimationStackMilestoneTest, TimeThatDoesNotMoveIsNoNewEntry)
{
  milestone->SetType(GRPANIMATIONSTACKMILESTONE_NOTIFY);
  milestone->SetActive(true);
  RunUntil(SECOND / 4 * 3);
  ASSERT_EQ(1, recorder.Count(12));
  stack->SetSpeed(0.0f);
  for (int step = 0; step < 10; step++)
  {
    stack->Update(STEP);
  }
  EXPECT_EQ(1, recorder.Count(10));
  EXPECT_EQ(1, recorder.Count(18));

  // A time that jumps back into the range (as a loop does) is a new entry.
  layer->SetCurrentTime(stack->FrameToTime(15));
  stack->Update(STEP);
  EXPECT_EQ(2, recorder.Count(10));
  EXPECT_EQ(2, recorder.Count(18));
  EXPECT_TRUE(milestone->IsInside());
}

TEST_F(GRPAnimationStackMilestoneTest, DeccelerateSlowsLinearlyThenPutsTheLayersOnTheEndFrame)
{
  milestone->SetType(GRPANIMATIONSTACKMILESTONE_DECCELERATE);
  milestone->SetActive(true);
  const int64_t start = milestone->GetStartTime();
  const int64_t length = milestone->GetLengthTime();
  milestone->Enter(start);
  ASSERT_TRUE(milestone->IsInside());
  milestone->Inside(start + length / 2);
  EXPECT_FLOAT_EQ(0.5f, stack->GetSpeed());
  milestone->Inside(start + length / 4 * 3);
  EXPECT_FLOAT_EQ(0.25f, stack->GetSpeed());

  stack->SetSpeed(0.003f);
  milestone->Inside(start + length / 10 * 9);
  EXPECT_FLOAT_EQ(0.003f, stack->GetSpeed());
  EXPECT_EQ(20, layer->GetFrame());

  // Leaving stops at the end frame, restores the speed and finishes.
  milestone->Exit(milestone->GetEndTime());
  EXPECT_FLOAT_EQ(1.0f, stack->GetSpeed());
  EXPECT_TRUE(stack->IsFinished());
  EXPECT_EQ(5, stack->GetState());
}

TEST_F(GRPAnimationStackMilestoneTest, TypeReactions)
{
  struct CASE
  {
    int32_t type;
    int64_t frameAfterEnter;
    bool finishedAfterEnter;
    bool reversedAfterEnter;
    int32_t stateAfterExit;
    bool finishedAfterExit;
    bool reversedAfterExit;
  };
  // The layer stands at frame 12 when the milestone is entered.
  const CASE cases[] = {
      {GRPANIMATIONSTACKMILESTONE_NONE, 12, false, false, 2, false, false},
      {GRPANIMATIONSTACKMILESTONE_HARDSTOP, 10, false, false, 5, false, false},
      {GRPANIMATIONSTACKMILESTONE_FINISH, 30, true, false, 2, true, false},
      {GRPANIMATIONSTACKMILESTONE_HARDFINISH, 10, true, false, 5, true, false},
      {GRPANIMATIONSTACKMILESTONE_SPRING, 12, false, false, 5, true, false},
      {GRPANIMATIONSTACKMILESTONE_BOUNCE, 12, false, true, 2, false, false},
  };
  for (const CASE& item : cases)
  {
    stack->Reset();
    stack->SetState(2);
    stack->Play();
    stack->SetActive(true);
    layer->SetFrame(12);
    milestone->SetType(item.type);
    milestone->SetActive(true);
    milestone->Enter(layer->GetCurrentTime());
    EXPECT_EQ(item.frameAfterEnter, layer->GetFrame()) << item.type;
    EXPECT_EQ(item.finishedAfterEnter, stack->IsFinished()) << item.type;
    EXPECT_EQ(item.reversedAfterEnter, layer->IsReversed()) << item.type;
    milestone->Exit(milestone->GetEndTime());
    EXPECT_EQ(item.stateAfterExit, stack->GetState()) << item.type;
    EXPECT_EQ(item.finishedAfterExit, stack->IsFinished()) << item.type;
    EXPECT_EQ(item.reversedAfterExit, layer->IsReversed()) << item.type;
  }
}

// ---- Deleted by an observer of a milestone ----

namespace
{
// A fighter whose stack holds a notify milestone on frames 2 to 4 and a playlist sound listener on
// frames 3 to 5, both watched by the fighter's controller, which a deleter and a recorder observe: as
// the game watches its fighters' hits. One frame of the game moves the stack one frame.
struct HITFIGHTER
{
  static constexpr uint32_t STACKID = 101;

  HITFIGHTER()
  {
    character = logictest::MakeCharacter(XT("fighter"), 1);
    controller = character.controller;
    stack = logictest::AddStack(character, STACKID, 10);
    hit = logictest::AddHitMilestone(stack, 2.0f, 4.0f);
    listener = new SNDANIMATIONLISTENER();
    listener->SetSoundType(SNDANIMATIONLISTENER_PLAYLIST);
    listener->SetStartFrame(3.0f);
    listener->SetEndFrame(5.0f);
    stack->AddMilestone(listener);
    EXPECT_TRUE(controller->ObserveMilestones());
    controller->AddObserver(&deleter);
    controller->AddObserver(&recorder);
    stack->SetActive(true);
    character.object->GetAnimationControl()->Play();
  }
  ~HITFIGHTER() { delete character.object; }
  HITFIGHTER(const HITFIGHTER&) = delete;
  HITFIGHTER& operator=(const HITFIGHTER&) = delete;

  // Frames as the game runs them, while the object lasts: the scene advances the animation, then the
  // game updates the logic.
  void Frames(int count)
  {
    for (int frame = 0; frame < count && character.object; frame++)
    {
      if (GRPANIMATIONCONTROL* control = character.object->GetAnimationControl())
      {
        static_cast<MANUALTIMER*>(control->GetTimer())->now += logictest::FRAMEMICROSECONDS;
        control->Update();
      }
      if (character.object && character.object->GetLogic())
        character.object->GetLogic()->Update(nullptr);
    }
  }
  void DeleteObject()
  {
    delete character.object;
    character.object = nullptr;
  }

  // Installed first: the character's control and controller take their timer and mutex from it.
  logictest::LOCKINGFACTORY factory;
  logictest::CHARACTER character;
  AI::CONTROLLER* controller = nullptr;
  GRPANIMATIONSTACK* stack = nullptr;
  GRPANIMATIONSTACKMILESTONE* hit = nullptr;
  SNDANIMATIONLISTENER* listener = nullptr;
  logictest::DELETER deleter;
  logictest::RELAYRECORDER recorder;
};

// What the deleter waits for (from the notify milestone or from the listener) and deletes, and what
// must have reached the recorder by the end.
struct MILESTONEDELETION
{
  const char* what;
  int32_t code;
  bool fromlistener;
  int nth;
  std::function<void(HITFIGHTER&)> act;
  std::function<void(HITFIGHTER&)> check;
};
} // namespace

TEST(MilestoneDeletionTest, AnObserverDeletesWhatTheMilestoneBelongsTo)
{
  const auto deleteobject = [](HITFIGHTER& f) { f.DeleteObject(); };
  const auto deletelistener = [](HITFIGHTER& f) { delete f.listener; };
  const auto listenergone = [](HITFIGHTER& f)
  {
    EXPECT_EQ(-1, f.stack->GetMilestones()->Find(f.listener));
    // The milestone went on: hit and left.
    EXPECT_EQ(1, f.recorder.Count(GRPMSG_MILESTONEREACHED, f.hit));
    EXPECT_EQ(1, f.recorder.Count(GRPMSG_FINISHED, f.hit));
    EXPECT_TRUE(f.stack->IsFinished());
  };
  const std::vector<MILESTONEDELETION> cases = {
      {"the object, on the milestone's start", GRPMSG_STARTED, false, 1, deleteobject,
       [](HITFIGHTER& f)
       {
         // The recorder, after the deleter, hears nothing of the start: that publication stopped.
         EXPECT_EQ(0, f.recorder.Count(GRPMSG_STARTED));
         EXPECT_EQ(0, f.recorder.Count(GRPMSG_MILESTONEREACHED));
         EXPECT_EQ(1, f.recorder.Count(GRPMSG_DESTROYED, f.controller));
       }},
      {"the object, on the milestone's hit", GRPMSG_MILESTONEREACHED, false, 1, deleteobject,
       [](HITFIGHTER& f) { EXPECT_EQ(1, f.recorder.Count(GRPMSG_DESTROYED, f.controller)); }},
      {"the object, on the listener's entry", GRPMSG_STARTED, true, 1, deleteobject,
       [](HITFIGHTER& f) { EXPECT_EQ(0, f.recorder.Count(GRPMSG_SOUNDPLAYED)); }},
      {"the object, on the listener's sound", GRPMSG_SOUNDPLAYED, true, 1, deleteobject,
       [](HITFIGHTER& f) { EXPECT_EQ(1, f.recorder.Count(GRPMSG_DESTROYED, f.controller)); }},
      {"the animation (its stack, taken off the control), on the milestone's start", GRPMSG_STARTED, false, 1,
       [](HITFIGHTER& f)
       {
         f.character.object->GetAnimationControl()->GetStacks()->Delete(HITFIGHTER::STACKID);
         delete f.stack;
       },
       [](HITFIGHTER& f)
       {
         EXPECT_EQ(0, f.recorder.Count(GRPMSG_MILESTONEREACHED));
         EXPECT_EQ(1, f.recorder.Count(GRPMSG_DESTROYED, f.hit));
         EXPECT_EQ(1, f.recorder.Count(GRPMSG_DESTROYED, f.listener));
         EXPECT_EQ(0, f.recorder.Count(GRPMSG_SOUNDPLAYED));
       }},
      {"the animation control, replaced, on the milestone's start", GRPMSG_STARTED, false, 1,
       [](HITFIGHTER& f) { f.character.object->SetAnimationControl(new GRPANIMATIONCONTROL()); },
       [](HITFIGHTER& f)
       {
         EXPECT_EQ(0, f.recorder.Count(GRPMSG_MILESTONEREACHED));
         EXPECT_EQ(1, f.recorder.Count(GRPMSG_DESTROYED, f.listener));
       }},
      {"the logic, on the milestone's start", GRPMSG_STARTED, false, 1,
       [](HITFIGHTER& f)
       {
         AI::LOGIC* logic = f.character.object->GetLogic();
         f.character.object->SetLogic(nullptr);
         delete logic;
       },
       [](HITFIGHTER& f)
       {
         // The control plays on without the logic: the stack reaches its end.
         EXPECT_TRUE(f.stack->IsFinished());
         EXPECT_EQ(1, f.recorder.Count(GRPMSG_DESTROYED, f.controller));
       }},
      {"the milestone itself, on its start", GRPMSG_STARTED, false, 1, [](HITFIGHTER& f) { delete f.hit; },
       [](HITFIGHTER& f)
       {
         EXPECT_EQ(-1, f.stack->GetMilestones()->Find(f.hit));
         EXPECT_EQ(0, f.recorder.Count(GRPMSG_MILESTONEREACHED));
         // The listener went on: entered (told twice), played, left.
         EXPECT_EQ(2, f.recorder.Count(GRPMSG_STARTED, f.listener));
         EXPECT_EQ(1, f.recorder.Count(GRPMSG_SOUNDPLAYED, f.listener));
         EXPECT_EQ(1, f.recorder.Count(GRPMSG_FINISHED, f.listener));
       }},
      {"the milestone itself, on its hit", GRPMSG_MILESTONEREACHED, false, 1,
       [](HITFIGHTER& f) { delete f.hit; },
       [](HITFIGHTER& f)
       {
         EXPECT_EQ(1, f.recorder.Count(GRPMSG_SOUNDPLAYED, f.listener));
         EXPECT_EQ(1u, f.stack->GetMilestones()->GetSize());
       }},
      // A listener tells its entry twice (as a milestone, then as a listener that fires), then plays.
      {"the listener, on its entry", GRPMSG_STARTED, true, 1, deletelistener, listenergone},
      {"the listener, on its firing", GRPMSG_STARTED, true, 2, deletelistener, listenergone},
      {"the listener, on its sound", GRPMSG_SOUNDPLAYED, true, 1, deletelistener, listenergone},
  };
  for (const MILESTONEDELETION& item : cases)
  {
    SCOPED_TRACE(item.what);
    HITFIGHTER fighter;
    fighter.deleter.awaited = item.code;
    fighter.deleter.from = item.fromlistener ? static_cast<GRPSUBJECT*>(fighter.listener)
                                             : static_cast<GRPSUBJECT*>(fighter.hit);
    fighter.deleter.nth = item.nth;
    fighter.deleter.action = [&](GRPSUBJECT*) { item.act(fighter); };
    fighter.Frames(15);
    EXPECT_TRUE(fighter.deleter.acted);
    item.check(fighter);
  }
}

// Without any deletion, the fighter hears every notification of both milestones once.
TEST(MilestoneDeletionTest, AFighterLeftAloneHearsBothMilestones)
{
  HITFIGHTER fighter;
  fighter.Frames(15);
  EXPECT_EQ(1, fighter.recorder.Count(GRPMSG_STARTED, fighter.hit));
  EXPECT_EQ(1, fighter.recorder.Count(GRPMSG_MILESTONEREACHED, fighter.hit));
  EXPECT_EQ(1, fighter.recorder.Count(GRPMSG_FINISHED, fighter.hit));
  EXPECT_EQ(2, fighter.recorder.Count(GRPMSG_STARTED, fighter.listener));
  EXPECT_EQ(1, fighter.recorder.Count(GRPMSG_SOUNDPLAYED, fighter.listener));
  EXPECT_EQ(1, fighter.recorder.Count(GRPMSG_FINISHED, fighter.listener));
  EXPECT_TRUE(fighter.stack->IsFinished());
}
