// One step of a logic track: the animation stack it plays (by id in the object's animation control),
// how often it loops, the milestone it arms, what happens at its end, whether its state may be left
// while it plays, and further stacks that play along with it.
#pragma once

#include "GRPSubject.h"
#include "XVector.h"

#include <cstdint>

namespace AI
{
class STATE;

// Whether the state may be left while the step plays.
enum ACCEPTANCE : int32_t
{
  ACCEPTANCE_NEVER = 0,
  ACCEPTANCE_ALWAYS = 1,   // to the states of the accept list
  ACCEPTANCE_FINISHED = 2, // to the states of the accept list, once the step has played its loops
};

// End flags: what happens to the step's stack when its last loop ends.
constexpr uint32_t ANIMATIONEND_PAUSE = 0x02;   // the step stays current, held at its end
constexpr uint32_t ANIMATIONEND_REWIND = 0x04;  // back to its start
constexpr uint32_t ANIMATIONEND_FORWARD = 0x08; // to its end
constexpr uint32_t ANIMATIONEND_NOTIFY = 0x40;  // the controller publishes GRPMSG_TRACKEND

// The start flags of a new step.
constexpr uint32_t ANIMATIONSTART_DEFAULT = 4;
// The milestone index of a step that arms none.
constexpr int32_t ANIMATION_NOMILESTONE = -1;

class ANIMATION : public GRPSUBJECT
{
public:
  // Loops 0 plays for ever; a milestone of -1 arms none.
  ANIMATION(uint32_t stackid, uint32_t loops, int32_t milestone);
  // Deletes the attached animations.
  ~ANIMATION() override;

  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_ANIMATION; }

  // Appends a stack that plays along with this one; the animation then owns it.
  bool AddAnimation(ANIMATION* animation) { return attached.Add(animation); }
  XVECTOR<ANIMATION*>* GetAttachedAnimations() { return &attached; }

  uint32_t GetStackID() const { return stackid; }
  void SetStackID(uint32_t id) { stackid = id; }
  uint32_t GetLoops() const { return loops; }
  void SetLoops(uint32_t count) { loops = count; }
  // Set from the end of its last loop (or its pause at the end) until its state starts again.
  bool IsDone() const { return done; }
  void SetDone(bool flag) { done = flag; }
  int32_t GetMilestone() const { return milestone; }
  void SetMilestone(int32_t index) { milestone = index; }
  uint32_t GetStartFlags() const { return startflags; }
  void SetStartFlags(uint32_t flags) { startflags = flags; }
  uint32_t GetEndFlags() const { return endflags; }
  void SetEndFlags(uint32_t flags) { endflags = flags; }
  int32_t GetAcceptance() const { return acceptance; }
  void SetAcceptance(int32_t value) { acceptance = value; }
  // The state whose track holds the step; set when a track takes it.
  STATE* GetOwnerState() const { return ownerstate; }
  void SetOwnerState(STATE* state) { ownerstate = state; }

private:
  uint32_t stackid;
  uint32_t loops;
  bool done;
  int32_t milestone;
  uint32_t startflags;
  uint32_t endflags;
  XVECTOR<ANIMATION*> attached;
  int32_t acceptance;
  STATE* ownerstate;
};
} // namespace AI
