// An animation stack that a logic controller plays over the current state, apart from the state
// machine: its status says what the controller's next overlay update does with the stack; it acts
// only while the current step plays one of its required stacks, and it passes statuses on to the
// overlays it links.
#pragma once

#include "AITransition.h"
#include "XMap.h"

namespace AI
{
class CONTROLLER;

// What the next overlay update does.
enum OVERLAYSTATUS : int32_t
{
  OVERLAYSTATUS_NONE = 0,     // left alone
  OVERLAYSTATUS_STARTED = 1,  // start requested: the stack starts, the links apply, then playing
  OVERLAYSTATUS_PLAYING = 2,  // watched for the end of the stack
  OVERLAYSTATUS_STOPPED = 3,  // held: the stack stays active but paused; the links apply
  OVERLAYSTATUS_FINISHED = 4, // played to its end: becomes inactive, the links apply
  OVERLAYSTATUS_PAUSED = 5,   // the stack is deactivated and stopped
  OVERLAYSTATUS_INACTIVE = 6, // the stack is deactivated and stopped
};

class OVERLAY : public TRANSITION
{
public:
  OVERLAY();
  ~OVERLAY() override;

  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_OVERLAY; }
  // Animation id 0, status 0, no controller.
  void Clean() override;

  // Stack ids one of which the current step must play for the overlay to act; empty: always.
  XVECTOR<uint32_t>* GetValidStates() { return &required; }
  // Overlay id to the status this overlay gives it when it starts, holds or has finished.
  XMAP<uint32_t, uint32_t>* GetLinkedOverlays() { return &links; }
  // The stack the overlay plays, also its key in the controller.
  uint32_t GetAnimationID() const { return animationid; }
  void SetAnimationID(uint32_t id) { animationid = id; }
  int32_t GetStatus() const { return status; }
  void SetStatus(int32_t value) { status = value; }
  CONTROLLER* GetController() const { return controller; }
  void SetController(CONTROLLER* value) { controller = value; }

private:
  XVECTOR<uint32_t> required;
  XMAP<uint32_t, uint32_t> links;
  uint32_t animationid;
  int32_t status;
  CONTROLLER* controller;
};
} // namespace AI
