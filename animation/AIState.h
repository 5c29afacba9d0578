// One thing a character can be doing (standing, walking, an attack, a hit reaction, a knock-out): the
// tracks of animation steps it plays and the states it may go to. Its controller starts and finishes
// it and asks it every frame whether it still runs; its first track decides that.
#pragma once

#include "AITransition.h"
#include "GRPObserver.h"

class GRPANIMATIONSTACK;

namespace AI
{
class ANIMATION;
class CONTROLLER;
class TRACK;

class STATE : public TRANSITION, public GRPOBSERVER
{
public:
  STATE(uint32_t id, const XCHAR* name);
  // Deletes the tracks.
  ~STATE() override;

  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_STATE; }
  // Id 0, no controller.
  void Clean() override;
  // Passes the notifications of its steps on to the controller, unchanged. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  uint32_t GetID() const { return id; }
  XVECTOR<TRACK*>* GetTracks() { return &tracks; }
  CONTROLLER* GetController() const { return controller; }
  void SetController(CONTROLLER* value) { controller = value; }

  // Gives the track this owner state and appends it; the state then owns it. False for null.
  bool AddTrack(TRACK* track);
  // Appends the step to the last track (a first track is made when there is none) and passes its
  // notifications on. False for null.
  bool AddAnimation(ANIMATION* animation);

  // Every track from its first step, every step's stack reset, the current ones played and their
  // milestones armed; publishes GRPMSG_STARTED. Stops at once when an observer of what it notifies, or
  // whatever the values a stack sets reach, deletes the state (with its controller); a stack that goes
  // is left.
  void Start();
  // Publishes GRPMSG_FINISHED, then pauses the current steps' stacks and rewinds every track; stops as
  // Start does.
  void Finish();
  // Whether this state, being current, lets the requested one follow: by the acceptance of the last
  // step of its first track. True when it has no step at all.
  bool CanGoTo(STATE* requested);
  using TRANSITION::IsRejected;
  // Whether a queued request for that state is discarded outright; false for null.
  bool IsRejected(STATE* requested) const;
  // False once the first track has ended; a state without tracks always runs.
  bool IsRunning();

  // The first track's current step, the steps before and after it, and the current step's stack;
  // null when there is none.
  ANIMATION* GetCurrentAnimation() const;
  ANIMATION* GetPreviousAnimation() const;
  ANIMATION* GetNextAnimation() const;
  GRPANIMATIONSTACK* GetCurrentStack() const;

  // The stack under the id in the animation control of the controller's object; null when any of
  // them is missing.
  GRPANIMATIONSTACK* FindStack(uint32_t stackid) const;
  // The controller's verbose flag: the logic then writes its trace lines.
  bool IsVerbose() const;

private:
  // The controller's name, for trace lines; empty without a controller.
  const XCHAR* GetControllerName() const;
  // The first track's step at its index plus the offset; null out of range.
  ANIMATION* GetAnimationAt(int32_t offset) const;

  uint32_t id;
  XVECTOR<TRACK*> tracks;
  CONTROLLER* controller;
};
} // namespace AI
