// Characters built in code for the animation-logic tests: an object with a root node and an arm node
// below it, animation stacks that turn the arm, and a logic of one controller whose states play them;
// and an observer that deletes what a test tells it when it hears a given notification. Nothing is read
// from a file.
#pragma once

#include "AIAnimation.h"
#include "AIController.h"
#include "AILogic.h"
#include "AIState.h"
#include "AnimationTestSupport.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "XLinuxMutex.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace logictest
{
// One frame at 30 frames per second, the control's default rate.
constexpr int64_t TICKSPERFRAME = 1539538600LL;
// A little more than a frame at 30 frames per second: every update moves at least one frame.
constexpr uint64_t FRAMEMICROSECONDS = 33334;
// Channels of rotations about x and z.
constexpr int32_t CHANNEL_X = 1;
constexpr int32_t CHANNEL_Z = 3;

struct CHARACTER
{
  GRPOBJECT* object = nullptr;
  GRPNODE* root = nullptr;
  GRPNODE* arm = nullptr;
  AI::CONTROLLER* controller = nullptr;
};

// An object (owned by the caller) with its root node, an arm below it, and a logic of one controller
// that plays the object's stacks; the controller's default state is the one given.
inline CHARACTER MakeCharacter(const XCHAR* name, uint32_t defaultstate)
{
  CHARACTER character;
  character.object = new GRPOBJECT();
  character.object->SetName(name);
  character.root = character.object->CreateNode();
  character.root->SetName(XT("root"));
  character.object->SetNode(character.root);
  character.arm = character.object->CreateNode();
  character.arm->SetName(XT("arm"));
  character.arm->LinkTo(character.root);
  AI::LOGIC* logic = new AI::LOGIC();
  character.controller = new AI::CONTROLLER();
  character.controller->SetName(name);
  character.controller->SetObject(character.object);
  character.controller->SetDefaultState(defaultstate);
  logic->AddController(character.controller);
  character.object->SetLogic(logic);
  return character;
}

// A stack of that many frames, under the id, turning the arm about the channel's axis from 0 by 10
// degrees per frame; played once and inactive, as a reader leaves a stack that no state plays yet.
inline GRPANIMATIONSTACK* AddStack(CHARACTER& character, uint32_t id, int32_t frames,
                                   int32_t channel = CHANNEL_Z)
{
  GRPANIMATIONSTACK* stack = new GRPANIMATIONSTACK();
  GRPANIMATIONLAYER* layer = new GRPANIMATIONLAYER();
  GRPANIMATIONNODE* node = new GRPANIMATIONNODE();
  character.object->GetAnimationControl()->AddStack(stack, id);
  stack->AddLayer(layer);
  layer->AddNode(node);
  node->SetType(GRPNODE_ANIMATION_ROTATION);
  node->SetTarget(character.arm);
  const int64_t end = frames * TICKSPERFRAME;
  node->AddCurve(static_cast<uint32_t>(channel),
                 animationtest::MakeLinearCurve({{0, 0.0}, {end, 10.0 * frames}}));
  stack->SetMaxTime(end);
  stack->SetLoopMode(0);
  stack->SetActive(false);
  return stack;
}

// A notify milestone over the frames of the stack, live as a reader leaves it.
inline GRPANIMATIONSTACKMILESTONE* AddHitMilestone(GRPANIMATIONSTACK* stack, float start, float end)
{
  GRPANIMATIONSTACKMILESTONE* milestone = new GRPANIMATIONSTACKMILESTONE();
  milestone->SetType(GRPANIMATIONSTACKMILESTONE_NOTIFY);
  milestone->SetStartFrame(start);
  milestone->SetEndFrame(end);
  stack->AddMilestone(milestone);
  milestone->SetActive(true);
  return milestone;
}

// A state of one step playing the stack, which may go to the states listed.
inline AI::STATE* AddState(CHARACTER& character, uint32_t id, uint32_t stackid, uint32_t loops,
                           int32_t acceptance, std::initializer_list<uint32_t> accepts, uint32_t endflags = 0)
{
  AI::STATE* state = new AI::STATE(id, XT("state"));
  AI::ANIMATION* animation = new AI::ANIMATION(stackid, loops, AI::ANIMATION_NOMILESTONE);
  animation->SetAcceptance(acceptance);
  animation->SetEndFlags(endflags);
  state->AddAnimation(animation);
  for (uint32_t accepted : accepts)
    state->GetAcceptList()->Add(accepted);
  character.controller->AddState(id, state);
  return state;
}

// Records what reaches it: each code with the subject that sent it.
class RELAYRECORDER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    received.emplace_back(code, subject);
    return true;
  }
  int Count(int32_t code, GRPSUBJECT* subject) const
  {
    return static_cast<int>(std::count(received.begin(), received.end(), std::make_pair(code, subject)));
  }
  int Count(int32_t code) const
  {
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [code](const auto& entry) { return entry.first == code; }));
  }
  // What arrived, leaving out the per-frame progress of a running state.
  std::vector<std::pair<int32_t, GRPSUBJECT*>> Events() const
  {
    std::vector<std::pair<int32_t, GRPSUBJECT*>> events;
    for (const auto& entry : received)
    {
      if (entry.first != GRPMSG_PROGRESS)
        events.push_back(entry);
    }
    return events;
  }
  std::vector<std::pair<int32_t, GRPSUBJECT*>> received;
};

// Manual timers and real mutexes: a controller then holds its lock as it does in the game.
class LOCKINGFACTORY : public animationtest::MANUALTIMERFACTORY
{
public:
  XMUTEX* CreateMutex() override { return new XLINUXMUTEX(); }
  bool DeleteMutex(XMUTEX* mutex) override
  {
    delete mutex;
    return true;
  }
};

// Runs its action once, inside the notification it waits for: the code (any but GRPMSG_DESTROYED when
// none is given) from the subject (any subject when none is given), at its nth hearing.
class DELETER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    const bool awaitedcode = awaited ? code == awaited : code != GRPMSG_DESTROYED;
    if (!action || acted || !awaitedcode || (from && subject != from) || ++matches < nth)
      return true;
    acted = true;
    action(subject);
    return true;
  }
  int32_t awaited = 0;
  GRPSUBJECT* from = nullptr;
  int nth = 1;
  // Given the subject told of.
  std::function<void(GRPSUBJECT*)> action;
  bool acted = false;

private:
  int matches = 0;
};

// A character whose control runs on a clock the test moves, and a recorder watching its controller.
class LOGICTEST : public ::testing::Test
{
protected:
  void SetUp() override
  {
    character = MakeCharacter(XT("fighter"), 1);
    controller = character.controller;
    controller->AddObserver(&recorder);
  }
  void TearDown() override { delete character.object; }

  GRPANIMATIONCONTROL* Control() { return character.object->GetAnimationControl(); }
  // Starts the control's clock, as a reader does once the character is built.
  void Play() { Control()->Play(); }
  // One frame as the game runs it: the scene advances the animation, then the game updates the logic.
  void Frame()
  {
    static_cast<animationtest::MANUALTIMER*>(Control()->GetTimer())->now += FRAMEMICROSECONDS;
    Control()->Update();
    character.object->GetLogic()->Update(nullptr);
  }
  // Frames until the current state is no longer the one it is now, at most the limit; how many.
  int UntilStateChanges(int limit = 300)
  {
    const uint32_t before = controller->GetCurrentStateID();
    int frames = 0;
    while (frames < limit && controller->GetCurrentStateID() == before)
    {
      Frame();
      frames++;
    }
    return frames;
  }
  AI::STATE* State(uint32_t id) { return controller->GetStates()->Get(id); }
  AI::ANIMATION* Step(uint32_t id) { return State(id)->GetCurrentAnimation(); }

  // Installed before the character is made, so its control runs on a manual clock.
  animationtest::MANUALTIMERFACTORY factory;
  CHARACTER character;
  AI::CONTROLLER* controller = nullptr;
  RELAYRECORDER recorder;
};
} // namespace logictest
