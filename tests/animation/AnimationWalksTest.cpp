// The animation walks that call out, each with an observer that deletes, in turn, the list's owner, the
// element it is told of, the next one walked, the previous one, what the walk works against, or moves
// the element to another owner, followed by two more calls of the same walk: a stack's start (its
// milestones switched off) and its milestone checks, the milestones a stack deletes as it goes and the
// stacks a control deletes as it goes, the stacks a controller starts again when it returns to its
// default state, and the controllers a logic steps.
#include "AnimationTestSupport.h"
#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace animationtest;
using namespace logictest;

namespace
{
// Steps of 2^30 ticks are exact in single precision; a one-second stack is 30 frames long.
constexpr int64_t STEP = 1LL << 30;

// A milestone over the frames of the stack: a notify milestone, which says nothing when it is switched
// on or off, or one of no type, which does.
GRPANIMATIONSTACKMILESTONE* AddMilestone(GRPANIMATIONSTACK* stack, int32_t type, float start, float end)
{
  GRPANIMATIONSTACKMILESTONE* milestone = new GRPANIMATIONSTACKMILESTONE();
  milestone->SetType(type);
  milestone->SetStartFrame(start);
  milestone->SetEndFrame(end);
  stack->AddMilestone(milestone);
  milestone->SetActive(true);
  return milestone;
}

// Two stacks of one control, the first with four milestones: the walks over a stack's milestones.
struct MARKED
{
  MARKED(int32_t type, int layers)
  {
    control.AddStack(stack, 1);
    control.AddStack(other, 2);
    for (int index = 0; index < layers; index++)
    {
      GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER();
      layer->SetMaxTime(SECOND);
      stack->AddLayer(layer);
    }
    stack->SetMaxTime(SECOND);
    stack->SetLoopMode(0);
    for (GRPANIMATIONSTACKMILESTONE*& mark : marks)
    {
      mark = AddMilestone(stack, type, 0.0f, 25.0f);
      recorder.SubscribeTo(mark);
    }
  }
  bool Holds(GRPANIMATIONSTACKMILESTONE* mark) const { return stack && stack->GetMilestones()->Find(mark) != -1; }
  void DeleteStack()
  {
    control.GetStacks()->Delete(1);
    delete std::exchange(stack, nullptr);
  }

  GRPANIMATIONCONTROL control;
  GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
  GRPANIMATIONSTACK* other = new GRPANIMATIONSTACK();
  GRPANIMATIONSTACKMILESTONE* marks[4] = {};
  RELAYRECORDER recorder;
};

struct MARKEDCASE
{
  const char* what;
  std::function<void(MARKED&)> act;
};

// What an observer of the second milestone does in the walks over the milestones, which go first to
// last except the checks, which go last to first.
std::vector<MARKEDCASE> MilestoneCases(int next, int previous)
{
  return {
      {"the stack, taken off its control", [](MARKED& m) { m.DeleteStack(); }},
      {"the milestone told of", [](MARKED& m) { delete m.marks[1]; }},
      {"the next milestone", [next](MARKED& m) { delete m.marks[next]; }},
      {"the previous milestone", [previous](MARKED& m) { delete m.marks[previous]; }},
      {"the milestone told of, moved to the other stack", [](MARKED& m) { m.other->AddMilestone(m.marks[1]); }},
  };
}
} // namespace

// A stack's start switches every milestone off, each telling its observers.
TEST(AnimationWalksTest, AStackStartSwitchesOffEachMilestoneItStillHoldsOnce)
{
  for (const MARKEDCASE& test : MilestoneCases(2, 0))
  {
    SCOPED_TRACE(test.what);
    MARKED marked(GRPANIMATIONSTACKMILESTONE_NONE, 1);
    DELETER deleter;
    deleter.awaited = GRPMSG_MILESTONEOFF;
    deleter.action = [&](GRPSUBJECT*) { test.act(marked); };
    deleter.SubscribeTo(marked.marks[1]);

    const bool kept = marked.stack->Start();
    EXPECT_TRUE(deleter.acted);
    EXPECT_EQ(kept, marked.stack != nullptr);
    for (GRPANIMATIONSTACKMILESTONE* mark : marked.marks)
    {
      if (!marked.Holds(mark))
        continue;
      EXPECT_TRUE(mark->IsDisabled());
      EXPECT_EQ(marked.recorder.Count(GRPMSG_MILESTONEOFF, mark), 1);
    }
    for (int again = 0; again < 2 && marked.stack; again++)
      EXPECT_TRUE(marked.stack->Start());
  }
}

// The checks test each milestone against each layer, last to first, and an entry tells the observers.
// The layer the checks work against may go too.
TEST(AnimationWalksTest, MilestoneChecksTestEachMilestoneOnceAgainstEachLayer)
{
  std::vector<MARKEDCASE> cases = MilestoneCases(0, 2);
  cases.push_back({"the next layer, taken off the stack",
                   [](MARKED& m)
                   {
                     GRPANIMATIONLAYER* layer = m.stack->GetLayer(0);
                     m.stack->GetLayers()->Delete(layer);
                     delete layer;
                   }});
  for (const MARKEDCASE& test : cases)
  {
    SCOPED_TRACE(test.what);
    MARKED marked(GRPANIMATIONSTACKMILESTONE_NOTIFY, 2);
    DELETER deleter;
    deleter.awaited = GRPMSG_STARTED;
    deleter.action = [&](GRPSUBJECT*) { test.act(marked); };
    deleter.SubscribeTo(marked.marks[1]);

    for (int frame = 0; frame < 3 && marked.stack; frame++)
    {
      SCOPED_TRACE(frame);
      const uint32_t layers = marked.stack->GetLayers()->GetSize();
      marked.recorder.received.clear();
      const bool kept = marked.stack->Update(STEP);
      EXPECT_EQ(kept, marked.stack != nullptr);
      // Every milestone inside its range hears of it once for each layer, and is entered once.
      for (GRPANIMATIONSTACKMILESTONE* mark : marked.marks)
      {
        if (!marked.Holds(mark))
          continue;
        EXPECT_EQ(marked.recorder.Count(GRPMSG_STARTED, mark), frame == 0 ? 1 : 0);
        const int inside = marked.recorder.Count(GRPMSG_MILESTONE, mark);
        EXPECT_TRUE(frame == 0 ? inside <= static_cast<int>(layers) : inside == static_cast<int>(layers))
            << inside << " of " << layers;
      }
    }
    EXPECT_TRUE(deleter.acted);
  }
}

// A stack that goes deletes its milestones, and an observer of one's end may delete another or take it
// to another stack: each goes once, and one taken away stays with the stack it went to.
TEST(AnimationWalksTest, AStackThatGoesDeletesEachMilestoneItStillHoldsOnce)
{
  const std::vector<MARKEDCASE> cases = {
      {"the next milestone", [](MARKED& m) { delete m.marks[2]; }},
      {"the next milestone, moved to the other stack", [](MARKED& m) { m.other->AddMilestone(m.marks[2]); }},
  };
  for (const MARKEDCASE& test : cases)
  {
    SCOPED_TRACE(test.what);
    MARKED marked(GRPANIMATIONSTACKMILESTONE_NOTIFY, 1);
    DELETER deleter;
    deleter.awaited = GRPMSG_DESTROYED;
    deleter.action = [&](GRPSUBJECT*) { test.act(marked); };
    deleter.SubscribeTo(marked.marks[1]);

    marked.DeleteStack();
    EXPECT_TRUE(deleter.acted);
    for (GRPANIMATIONSTACKMILESTONE* mark : marked.marks)
      EXPECT_EQ(marked.recorder.Count(GRPMSG_DESTROYED, mark), marked.other->GetMilestones()->Find(mark) == -1 ? 1 : 0);
  }
}

// A control that goes deletes its stacks, whose milestones announce their end, and an observer of one
// may take another stack off the control and delete it, or give it to another control, which keeps it.
TEST(AnimationWalksTest, AControlThatGoesDeletesEachStackItStillHoldsOnce)
{
  const struct
  {
    const char* what;
    std::function<void(GRPANIMATIONCONTROL*, GRPANIMATIONCONTROL&)> act;
  } cases[] = {
      {"the next stack, taken off",
       [](GRPANIMATIONCONTROL* control, GRPANIMATIONCONTROL&)
       {
         GRPANIMATIONSTACK* next = control->GetStack(2);
         control->GetStacks()->Delete(2);
         delete next;
       }},
      {"the next stack, given to another control",
       [](GRPANIMATIONCONTROL* control, GRPANIMATIONCONTROL& other)
       {
         GRPANIMATIONSTACK* next = control->GetStack(2);
         control->GetStacks()->Delete(2);
         other.AddStack(next, 2);
       }},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    GRPANIMATIONCONTROL other;
    GRPANIMATIONCONTROL* control = new GRPANIMATIONCONTROL();
    RELAYRECORDER recorder;
    GRPANIMATIONSTACKMILESTONE* marks[3] = {};
    for (uint32_t id = 1; id <= 3; id++)
    {
      GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
      control->AddStack(stack, id);
      marks[id - 1] = AddMilestone(stack, GRPANIMATIONSTACKMILESTONE_NOTIFY, 0.0f, 1.0f);
      recorder.SubscribeTo(marks[id - 1]);
    }
    DELETER deleter;
    deleter.awaited = GRPMSG_DESTROYED;
    deleter.action = [&](GRPSUBJECT*) { test.act(control, other); };
    deleter.SubscribeTo(marks[0]);

    delete control;
    EXPECT_TRUE(deleter.acted);
    for (GRPANIMATIONSTACKMILESTONE* mark : marks)
      EXPECT_EQ(recorder.Count(GRPMSG_DESTROYED, mark), mark == marks[1] && other.GetStack(2) ? 0 : 1);
  }
}

namespace
{
// A character whose default state plays its first stack once: each time it ends, its controller starts
// every stack of the control again, last to first, switching off their milestones, and starts the state
// anew. Stacks 2 to 4 carry a milestone each, which only that return switches off.
struct RETURNING
{
  RETURNING() : character(MakeCharacter(XT("fighter"), 1))
  {
    for (uint32_t id = 1; id <= 4; id++)
    {
      stacks[id] = AddStack(character, id, 2);
      if (id > 1)
      {
        marks[id] = AddMilestone(stacks[id], GRPANIMATIONSTACKMILESTONE_NONE, 0.0f, 1.0f);
        recorder.SubscribeTo(marks[id]);
      }
    }
    AddState(character, 1, 1, 1, AI::ACCEPTANCE_ALWAYS, {});
    character.object->GetAnimationControl()->Play();
  }
  ~RETURNING() { delete character.object; }
  GRPANIMATIONCONTROL* Control() const { return character.object->GetAnimationControl(); }
  bool Holds(uint32_t id) const { return character.object && Control()->GetStack(id) == stacks[id]; }
  GRPANIMATIONSTACK* TakeOff(uint32_t id)
  {
    Control()->GetStacks()->Delete(id);
    return stacks[id];
  }
  void Frame()
  {
    if (!character.object)
      return;
    static_cast<MANUALTIMER*>(Control()->GetTimer())->now += FRAMEMICROSECONDS;
    Control()->Update();
    if (character.object && character.object->GetLogic())
      character.object->GetLogic()->Update(nullptr);
  }

  CHARACTER character;
  GRPANIMATIONSTACK* stacks[5] = {};
  GRPANIMATIONSTACKMILESTONE* marks[5] = {};
  GRPOBJECT other;
  RELAYRECORDER recorder;
};
} // namespace

TEST(AnimationWalksTest, AReturnToTheDefaultStateStartsEachStackStillInTheControlOnce)
{
  MANUALTIMERFACTORY factory;
  const struct
  {
    const char* what;
    std::function<void(RETURNING&)> act;
  } cases[] = {
      {"the object, with its logic", [](RETURNING& r) { delete std::exchange(r.character.object, nullptr); }},
      {"the animation control, replaced",
       [](RETURNING& r) { r.character.object->SetAnimationControl(new GRPANIMATIONCONTROL()); }},
      {"the stack told of, taken off", [](RETURNING& r) { delete r.TakeOff(3); }},
      {"the next stack, taken off", [](RETURNING& r) { delete r.TakeOff(2); }},
      {"the previous stack, taken off", [](RETURNING& r) { delete r.TakeOff(4); }},
      {"the stack told of, given to another object's control",
       [](RETURNING& r) { r.other.GetAnimationControl()->AddStack(r.TakeOff(3), 3); }},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    RETURNING returning;
    DELETER deleter;
    deleter.awaited = GRPMSG_MILESTONEOFF;
    deleter.action = [&](GRPSUBJECT*) { test.act(returning); };
    deleter.SubscribeTo(returning.marks[3]);

    for (int frame = 0; frame < 20 && !deleter.acted; frame++)
      returning.Frame();
    ASSERT_TRUE(deleter.acted);
    for (uint32_t id = 2; id <= 4; id++)
    {
      if (!returning.Holds(id))
        continue;
      EXPECT_EQ(returning.recorder.Count(GRPMSG_MILESTONEOFF, returning.marks[id]), 1) << id;
    }
    returning.Frame();
    returning.Frame();
  }
}

namespace
{
// A logic of three controllers of one object, each in a state that plays a long stack of its own, so
// that each tells its observers of its progress at every frame.
struct STEPPED
{
  STEPPED() : character(MakeCharacter(XT("fighter"), 1))
  {
    controllers[0] = character.controller;
    for (uint32_t index = 0; index < 3; index++)
    {
      if (index)
      {
        controllers[index] = new AI::CONTROLLER();
        controllers[index]->SetObject(character.object);
        controllers[index]->SetDefaultState(1);
        character.object->GetLogic()->AddController(controllers[index]);
      }
      CHARACTER playing = character;
      playing.controller = controllers[index];
      AddStack(character, index + 1, 300);
      AddState(playing, 1, index + 1, 1, AI::ACCEPTANCE_ALWAYS, {});
      recorders[index].SubscribeTo(controllers[index]);
    }
    character.object->GetAnimationControl()->Play();
  }
  ~STEPPED() { delete character.object; }
  AI::LOGIC* Logic() const { return character.object->GetLogic(); }
  bool Holds(uint32_t index) const
  {
    return character.object && Logic() && Logic()->GetControllers()->Find(controllers[index]) != -1;
  }
  AI::CONTROLLER* TakeOff(uint32_t index)
  {
    Logic()->GetControllers()->Delete(controllers[index]);
    return controllers[index];
  }
  void Frame()
  {
    GRPANIMATIONCONTROL* control = character.object->GetAnimationControl();
    static_cast<MANUALTIMER*>(control->GetTimer())->now += FRAMEMICROSECONDS;
    control->Update();
    if (AI::LOGIC* logic = Logic())
      logic->Update(nullptr);
  }

  CHARACTER character;
  AI::CONTROLLER* controllers[3] = {};
  RELAYRECORDER recorders[3];
  AI::LOGIC otherlogic;
};
} // namespace

TEST(AnimationWalksTest, ALogicStepsEachControllerItStillHoldsOnceAFrame)
{
  MANUALTIMERFACTORY factory;
  const struct
  {
    const char* what;
    std::function<void(STEPPED&)> act;
  } cases[] = {
      {"the logic", [](STEPPED& s)
       {
         AI::LOGIC* logic = s.Logic();
         s.character.object->SetLogic(nullptr);
         delete logic;
       }},
      {"the controller told of, taken off", [](STEPPED& s) { delete s.TakeOff(1); }},
      {"the next controller, taken off", [](STEPPED& s) { delete s.TakeOff(2); }},
      {"the previous controller, taken off", [](STEPPED& s) { delete s.TakeOff(0); }},
      {"the controller told of, given to another logic",
       [](STEPPED& s) { s.otherlogic.AddController(s.TakeOff(1)); }},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    STEPPED stepped;
    DELETER deleter;
    deleter.awaited = GRPMSG_PROGRESS;
    deleter.nth = 2;
    deleter.action = [&](GRPSUBJECT*) { test.act(stepped); };
    deleter.SubscribeTo(stepped.controllers[1]);

    for (int frame = 0; frame < 5; frame++)
    {
      SCOPED_TRACE(frame);
      int before[3];
      for (int index = 0; index < 3; index++)
        before[index] = stepped.recorders[index].Count(GRPMSG_PROGRESS);
      stepped.Frame();
      // From the second frame on, every controller the logic still holds tells of its progress once.
      for (uint32_t index = 0; frame > 0 && index < 3; index++)
      {
        if (!stepped.Holds(index))
          continue;
        EXPECT_EQ(stepped.recorders[index].Count(GRPMSG_PROGRESS) - before[index], 1) << index;
      }
    }
    EXPECT_TRUE(deleter.acted);
  }
}
