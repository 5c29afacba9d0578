#include "GRPAnimationStackMilestone.h"

#include "GRPAnimationStack.h"
#include "GRPAnimationTime.h"
#include "GRPWatch.h"

namespace
{
// Below this share of the entry speed a slowing stack is put on the end frame.
constexpr float STOPSPEEDSHARE = 0.003f;
} // namespace

GRPANIMATIONSTACKMILESTONE::GRPANIMATIONSTACKMILESTONE()
{
  Clean();
}

GRPANIMATIONSTACKMILESTONE::~GRPANIMATIONSTACKMILESTONE()
{
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  // Deleted apart from its stack (by an observer it notified, say), it leaves the stack's list; a
  // stack that deletes its milestones lets them go first.
  if (stack)
    stack->GetMilestones()->Delete(this);
  Clean();
}

int32_t GRPANIMATIONSTACKMILESTONE::GetSubjectType()
{
  return GRPSUBJECTTYPE_MILESTONE;
}

void GRPANIMATIONSTACKMILESTONE::Clean()
{
  SetGUID(0);
  disabled = true;
  passes = 0;
  passCount = 0;
  startFrame = 0.0f;
  endFrame = 0.0f;
  frameLength = 0.0f;
  startTime = 0;
  endTime = 0;
  lengthTime = 0;
  entrySpeed = 0.0f;
  parameter = 0.0f;
  inside = false;
  currentTime = 0;
  previousTime = 0;
  type = GRPANIMATIONSTACKMILESTONE_NONE;
  stack = nullptr;
}

void GRPANIMATIONSTACKMILESTONE::SetType(int32_t value)
{
  type = value;
}

int32_t GRPANIMATIONSTACKMILESTONE::GetType()
{
  return type;
}

void GRPANIMATIONSTACKMILESTONE::SetStack(GRPANIMATIONSTACK* owner)
{
  stack = owner;
  UpdateStartTime();
  UpdateEndTime();
  lengthTime = endTime - startTime;
  frameLength = endFrame - startFrame;
}

void GRPANIMATIONSTACKMILESTONE::UpdateStartTime()
{
  if (stack)
  {
    startTime = stack->FrameToTime(GRPANIMATION_Truncate<int32_t>(startFrame));
  }
}

void GRPANIMATIONSTACKMILESTONE::UpdateEndTime()
{
  if (stack)
  {
    endTime = stack->FrameToTime(GRPANIMATION_Truncate<int32_t>(endFrame));
  }
}

void GRPANIMATIONSTACKMILESTONE::SetStartFrame(float frame)
{
  startFrame = frame;
  UpdateStartTime();
}

void GRPANIMATIONSTACKMILESTONE::SetEndFrame(float frame)
{
  endFrame = frame;
  UpdateEndTime();
}

void GRPANIMATIONSTACKMILESTONE::SetRelativeStartFrame(float frame)
{
  SetStartFrame(stack ? static_cast<float>(stack->TimeToFrame(stack->GetTimeOffset())) + frame : frame);
}

void GRPANIMATIONSTACKMILESTONE::SetRelativeEndFrame(float frame)
{
  SetEndFrame(stack ? static_cast<float>(stack->TimeToFrame(stack->GetTimeOffset())) + frame : frame);
}

void GRPANIMATIONSTACKMILESTONE::SetActive(bool active)
{
  if (type == GRPANIMATIONSTACKMILESTONE_NOTIFY)
  {
    disabled = false;
    return;
  }
  disabled = !active;
  if (!Publish(disabled ? GRPMSG_MILESTONEOFF : GRPMSG_MILESTONEON))
    return;
  OnActivate(disabled);
  passCount = 0;
}

bool GRPANIMATIONSTACKMILESTONE::Enter(int64_t ticks)
{
  GRPWATCH watch(this);
  if (Publish(GRPMSG_STARTED))
    OnEnter(ticks);
  return !watch.IsGone();
}

bool GRPANIMATIONSTACKMILESTONE::Inside(int64_t ticks)
{
  GRPWATCH watch(this);
  if (Publish(GRPMSG_MILESTONE))
    OnInside(ticks);
  return !watch.IsGone();
}

bool GRPANIMATIONSTACKMILESTONE::Exit(int64_t ticks)
{
  GRPWATCH watch(this);
  if (Publish(GRPMSG_FINISHED))
    OnExit(ticks);
  return !watch.IsGone();
}

void GRPANIMATIONSTACKMILESTONE::OnEnter(int64_t)
{
  if (disabled)
  {
    return;
  }
  passCount++;
  if (passCount < passes)
  {
    inside = false;
    return;
  }
  inside = true;
  passCount = 0;
  // What a stopping stack pushes to its targets may delete the stack, or this milestone alone: what
  // follows a stop is read before it, and done only on a stack that is still there.
  GRPANIMATIONSTACK* owner = stack;
  if (!owner)
  {
    return;
  }
  switch (type)
  {
  case GRPANIMATIONSTACKMILESTONE_HARDSTOP:
    owner->StopAtFrame(GRPANIMATION_Truncate<int64_t>(startFrame));
    break;
  case GRPANIMATIONSTACKMILESTONE_FINISH:
    owner->ResetToEnd();
    owner->SetFinished(true);
    break;
  case GRPANIMATIONSTACKMILESTONE_HARDFINISH:
    if (owner->StopAtFrame(GRPANIMATION_Truncate<int64_t>(startFrame)))
    {
      owner->SetFinished(true);
    }
    break;
  case GRPANIMATIONSTACKMILESTONE_SPRING:
  case GRPANIMATIONSTACKMILESTONE_DECCELERATE:
    entrySpeed = stack->GetSpeed();
    break;
  case GRPANIMATIONSTACKMILESTONE_BOUNCE:
    stack->ReverseLayers();
    break;
  case GRPANIMATIONSTACKMILESTONE_NOTIFY:
    Publish(GRPMSG_MILESTONEREACHED);
    break;
  default:
    break;
  }
}

void GRPANIMATIONSTACKMILESTONE::OnInside(int64_t ticks)
{
  if (disabled || !inside || type != GRPANIMATIONSTACKMILESTONE_DECCELERATE || lengthTime == 0 || !stack)
  {
    return;
  }
  // Linear slow-down from the entry speed to nothing across the range.
  const float passed = static_cast<float>(static_cast<double>(static_cast<uint64_t>(ticks - startTime)));
  const float length = static_cast<float>(static_cast<double>(static_cast<uint64_t>(lengthTime)));
  const float factor = 1.0f - passed / length;
  const float speed = factor * entrySpeed;
  if (stack->GetSpeed() > STOPSPEEDSHARE * entrySpeed)
  {
    stack->SetSpeed(speed);
  }
  else
  {
    stack->SetLayersFrame(GRPANIMATION_Truncate<int64_t>(endFrame));
  }
}

void GRPANIMATIONSTACKMILESTONE::OnExit(int64_t)
{
  if (disabled || !inside)
  {
    return;
  }
  passCount = 0;
  inside = false;
  // As at the entry: nothing of the milestone is read after a stop, which may delete it.
  GRPANIMATIONSTACK* owner = stack;
  if (!owner)
  {
    return;
  }
  const float speed = entrySpeed;
  switch (type)
  {
  case GRPANIMATIONSTACKMILESTONE_HARDSTOP:
    owner->Stop();
    break;
  case GRPANIMATIONSTACKMILESTONE_HARDFINISH:
    owner->SetFinished(true);
    break;
  case GRPANIMATIONSTACKMILESTONE_SPRING:
  case GRPANIMATIONSTACKMILESTONE_DECCELERATE:
    if (owner->StopAtFrame(GRPANIMATION_Truncate<int64_t>(endFrame)))
    {
      owner->SetSpeed(speed);
      owner->SetFinished(true);
    }
    break;
  case GRPANIMATIONSTACKMILESTONE_BOUNCE:
    stack->ReverseLayers();
    break;
  default:
    break;
  }
}

void GRPANIMATIONSTACKMILESTONE::OnActivate(bool) {}
