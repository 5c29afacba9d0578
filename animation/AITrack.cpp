#include "AITrack.h"

#include "AIAnimation.h"
#include "AIController.h"
#include "AIState.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPAnimationTime.h"
#include "GRPWatch.h"
#include "XTrace.h"

namespace AI
{
namespace
{
const XCHAR* NameOf(GRPNAMED* named)
{
  return named ? named->GetName()->Get() : XT("");
}

// Enables the milestone at the index of the step's stack, when both exist.
void ActivateMilestone(GRPANIMATIONSTACK* stack, int32_t milestone)
{
  // Any negative index, ANIMATION_NOMILESTONE among them, arms none.
  if (!stack || milestone < 0)
    return;
  GRPANIMATIONSTACKMILESTONE* mark = stack->GetMilestone(static_cast<uint32_t>(milestone));
  if (mark)
    mark->SetActive(true);
}
} // namespace

TRACK::TRACK() : index(0), loopcounter(0), ownerstate(nullptr) {}

TRACK::~TRACK()
{
  animations.DeleteContents();
}

bool TRACK::AddAnimation(ANIMATION* animation)
{
  if (!animation)
    return false;
  animation->SetOwnerState(ownerstate);
  return animations.Add(animation);
}

GRPANIMATIONSTACK* TRACK::FindStack(const ANIMATION* animation) const
{
  return (animation && ownerstate) ? ownerstate->FindStack(animation->GetStackID()) : nullptr;
}

bool TRACK::IsVerbose() const
{
  return ownerstate && ownerstate->IsVerbose();
}

bool TRACK::Update()
{
  ANIMATION* animation = GetCurrentAnimation();
  GRPANIMATIONSTACK* stack = FindStack(animation);
  if (!stack)
    return false;
  // A step held at its end has ended once: its stack, kept at the end, reports finished again at
  // every update, which is no new end.
  const bool held = animation->IsDone() && (animation->GetEndFlags() & ANIMATIONEND_PAUSE);
  if (held)
    return true;
  if (stack->IsFinished())
    return OnAnimationEnd(stack);
  ownerstate->Publish(GRPMSG_PROGRESS);
  return true;
}

bool TRACK::PlayAttached(ANIMATION* animation)
{
  const GRPWATCH watch(ownerstate);
  XVECTOR<ANIMATION*>* attached = animation->GetAttachedAnimations();
  for (uint32_t entry = 0; entry < attached->GetSize(); entry++)
  {
    GRPANIMATIONSTACK* stack = FindStack(attached->Get(entry));
    if (!stack)
      continue;
    stack->SetActive(true);
    const bool kept = stack->Reset();
    if (watch.IsGone())
      return false;
    if (kept)
      stack->Play();
  }
  return true;
}

void TRACK::PutToEnd(GRPANIMATIONSTACK* stack)
{
  // A reset to the end moves only active layers, and the stack has just been put to rest.
  stack->SetActive(true);
  stack->ResetToEnd();
  stack->SetActive(false);
}

void TRACK::Rest(ANIMATION* animation, GRPANIMATIONSTACK* stack)
{
  const GRPWATCH watch(ownerstate);
  if (stack->Start())
  {
    stack->Pause();
    stack->SetActive(false);
  }
  if (watch.IsGone())
    return;
  XVECTOR<ANIMATION*>* attached = animation->GetAttachedAnimations();
  for (uint32_t entry = 0; entry < attached->GetSize(); entry++)
  {
    GRPANIMATIONSTACK* other = FindStack(attached->Get(entry));
    if (!other)
      continue;
    const bool kept = other->Start();
    if (watch.IsGone())
      return;
    if (!kept)
      continue;
    other->Pause();
    other->SetActive(false);
  }
}

bool TRACK::OnAnimationEnd(GRPANIMATIONSTACK* stack)
{
  ANIMATION* animation = GetCurrentAnimation();
  if (!animation || !ownerstate)
    return false;
  const int32_t stackid = static_cast<int32_t>(animation->GetStackID());
  loopcounter++;
  if (IsVerbose())
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("animation ended : %d %s  %s"), stackid, NameOf(animation),
                       NameOf(stack));

  // From here on every notification, every stack started (its milestones' observers hear of it) and
  // every reset (its targets take their default values) may delete the state with this track, or the
  // stack: each is looked at again after it.
  const GRPWATCH watch(ownerstate);
  const GRPWATCH stackwatch(stack);

  // Another play of the same step.
  if (animation->GetLoops() == 0 || loopcounter < animation->GetLoops())
  {
    if (stack)
      stack->Reset();
    if (watch.IsGone() || !PlayAttached(animation))
      return false;
    if (IsVerbose())
      XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("animation restart : %d %s loop: %d/%d"), stackid,
                         NameOf(animation), static_cast<int32_t>(loopcounter),
                         static_cast<int32_t>(animation->GetLoops()));
    animation->Publish(GRPMSG_RESTARTED);
    return true;
  }

  animation->Publish(GRPMSG_FINISHED);
  if (watch.IsGone())
    return false;
  if (!stack || stackwatch.IsGone())
    return true;
  Rest(animation, stack);
  if (watch.IsGone())
    return false;
  if (stackwatch.IsGone())
    return true;
  const uint32_t endflags = animation->GetEndFlags();
  if (endflags & ANIMATIONEND_FORWARD)
    PutToEnd(stack);

  // The step stays current, held at its end, and the state keeps running.
  if (endflags & ANIMATIONEND_PAUSE)
  {
    animation->SetDone(true);
    stack->SetActive(true);
    stack->ResetToEnd();
    if (stack->GetState() == GRPANIMATIONSTATE_HELD)
    {
      ownerstate->Publish(GRPMSG_TRACKENDED);
      if (watch.IsGone())
        return false;
      animation->Publish(GRPMSG_TRACKENDED);
    }
    else
    {
      ownerstate->Publish(GRPMSG_FINISHED);
    }
    if (watch.IsGone())
      return false;
    if (!stackwatch.IsGone())
      stack->Stop();
    return true;
  }

  if (endflags & ANIMATIONEND_REWIND)
  {
    stack->Reset();
    if (watch.IsGone())
      return false;
    if ((endflags & ANIMATIONEND_FORWARD) && !stackwatch.IsGone())
      PutToEnd(stack);
  }
  if ((endflags & ANIMATIONEND_NOTIFY) && ownerstate->GetController())
  {
    ownerstate->GetController()->Publish(GRPMSG_TRACKEND);
    if (watch.IsGone())
      return false;
  }
  loopcounter = 0;

  // The last step: the track has ended.
  if (index + 1 >= animations.GetSize())
  {
    animation->SetDone(true);
    ownerstate->Publish(GRPMSG_FINISHED);
    if (watch.IsGone())
      return false;
    if (IsVerbose())
      XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("finished state : %d"), stackid);
    index = 0;
    return false;
  }

  index++;
  ActivateMilestones();
  if (watch.IsGone())
    return false;
  ANIMATION* next = GetCurrentAnimation();
  GRPANIMATIONSTACK* nextstack = FindStack(next);
  if (nextstack)
  {
    if (IsVerbose())
    {
      const uint32_t attached = next->GetAttachedAnimations()->GetSize();
      if (attached)
        XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("\tSwitched stack to [%d] %s milestone: %d  (%d attached)"),
                           static_cast<int32_t>(next->GetStackID()), NameOf(nextstack), next->GetMilestone(),
                           static_cast<int32_t>(attached));
      else
        XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("\tSwitched stack to [%d] %s milestone: %d"),
                           static_cast<int32_t>(next->GetStackID()), NameOf(nextstack), next->GetMilestone());
    }
    nextstack->SetActive(true);
    const bool kept = nextstack->Reset();
    if (watch.IsGone())
      return false;
    if (kept)
      nextstack->Play();
    next->Publish(GRPMSG_STARTED);
    if (watch.IsGone())
      return false;
    return PlayAttached(next);
  }
  return true;
}

void TRACK::ActivateMilestones()
{
  ANIMATION* animation = GetCurrentAnimation();
  if (!animation)
    return;
  // Arming a milestone notifies its observers, which may delete the state with this track.
  const GRPWATCH watch(ownerstate);
  ActivateMilestone(FindStack(animation), animation->GetMilestone());
  if (watch.IsGone())
    return;
  XVECTOR<ANIMATION*>* attached = animation->GetAttachedAnimations();
  for (uint32_t entry = 0; entry < attached->GetSize(); entry++)
  {
    ANIMATION* other = attached->Get(entry);
    if (other)
      ActivateMilestone(FindStack(other), other->GetMilestone());
    if (watch.IsGone())
      return;
  }
}
} // namespace AI
