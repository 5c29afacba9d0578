// An ordered list of logic animation steps that a state plays one after the other: each step loops
// as often as it says, then the next one starts; the end of the last step ends the track.
#pragma once

#include "XString.h"
#include "XVector.h"

#include <cstdint>

class GRPANIMATIONSTACK;

namespace AI
{
class ANIMATION;
class STATE;

class TRACK
{
public:
  TRACK();
  // Deletes the steps.
  ~TRACK();
  TRACK(const TRACK&) = delete;
  TRACK& operator=(const TRACK&) = delete;

  // Gives the step the track's owner state and appends it; the track then owns it.
  bool AddAnimation(ANIMATION* animation);
  XVECTOR<ANIMATION*>* GetAnimations() { return &animations; }
  // The step at the index; null when the index is out of range.
  ANIMATION* GetCurrentAnimation() const { return animations.Get(index); }

  // Once per frame, for a state's first track: false when the track has ended (its last step played
  // its loops) or its current step has no stack; otherwise true, with the state publishing
  // GRPMSG_PROGRESS while the step plays. A step held at its end stays so, without a word.
  bool Update();
  // One play of the current step ended on the stack: it loops, pauses at its end, or hands over to the
  // next step; false when it was the last step and the track has ended. An observer of what it notifies,
  // or whatever the values of a stack it resets reach, may delete the owner state with this track (false,
  // and nothing more is done) or the stack (true, the stack left alone).
  bool OnAnimationEnd(GRPANIMATIONSTACK* stack);
  // Enables the milestone the current step arms, and those its attached steps arm; stops when an
  // observer of a milestone deletes the owner state with this track.
  void ActivateMilestones();

  uint32_t GetIndex() const { return index; }
  void SetIndex(uint32_t value) { index = value; }
  // Plays of the current step so far; a state that starts again keeps counting.
  uint32_t GetLoopCounter() const { return loopcounter; }
  void SetLoopCounter(uint32_t value) { loopcounter = value; }
  XSTRING* GetName() { return &name; }
  STATE* GetOwnerState() const { return ownerstate; }
  void SetOwnerState(STATE* state) { ownerstate = state; }

private:
  // The stack of the step's id in the owner state's object; null when there is none.
  GRPANIMATIONSTACK* FindStack(const ANIMATION* animation) const;
  // Activates, resets and plays the stack of every attached step; false when what a reset's values reach
  // deleted the owner state with this track (a stack that goes is left).
  bool PlayAttached(ANIMATION* animation);
  // The stacks of a step that has played its loops are put to rest; one that an observer of its
  // milestones deletes is left, and the rest stops when the owner state goes.
  void Rest(ANIMATION* animation, GRPANIMATIONSTACK* stack);
  // A stack put to rest goes to its end, and stays at rest.
  void PutToEnd(GRPANIMATIONSTACK* stack);
  bool IsVerbose() const;

  uint32_t index;
  uint32_t loopcounter;
  XSTRING name;
  STATE* ownerstate;
  XVECTOR<ANIMATION*> animations;
};
} // namespace AI
