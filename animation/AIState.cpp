/*
 * Plays one state by driving the animation stacks that its tracks' steps name by id. Start rewinds
 * the tracks, resets and plays their stacks and arms milestones; IsRunning then moves the first
 * track on, and Finish puts the current stacks to rest. Stacks are looked up through the
 * controller's object at the time of use, so a state without a controller finds none. Steps added
 * through AddAnimation report to the state, which hands their notifications to the controller.
 * Start and Finish call out to observers that may delete the state, so they consult a watch before
 * going on.
 */
#include "AIState.h"

#include "AIAnimation.h"
#include "AIController.h"
#include "AITrack.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationStack.h"
#include "GRPObject.h"
#include "GRPWatch.h"
#include "XTrace.h"

#include <new>

namespace AI
{
STATE::STATE(uint32_t id, const XCHAR* name)
{
  // Clean sets the id to 0, so it has to run before the id is stored.
  STATE::Clean();
  this->id = id;
  SetName(name);
}

STATE::~STATE()
{
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  // The steps announce their end as the tracks delete them: nobody is to hear it.
  UnsubscribeAll();
  tracks.DeleteContents();
}

// Leaves the tracks and the accept and reject lists as they are; only the id and the link to the
// controller go.
void STATE::Clean()
{
  id = 0;
  controller = nullptr;
}

bool STATE::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (controller)
    controller->Notify(code, subject);
  return true;
}

bool STATE::AddTrack(TRACK* track)
{
  if (!track)
    return false;
  // Sets the owner of the track alone: steps already in it keep the owner they were given when
  // they were added.
  track->SetOwnerState(this);
  return tracks.Add(track);
}

bool STATE::AddAnimation(ANIMATION* animation)
{
  if (!animation)
    return false;
  if (tracks.IsEmpty())
  {
    TRACK* track = new (std::nothrow) TRACK();
    if (!track)
      return false;
    // The track needs its owner before the step goes in, because TRACK::AddAnimation hands the
    // track's owner state on to the step.
    if (!AddTrack(track))
    {
      delete track;
      return false;
    }
  }
  SubscribeTo(animation);
  return tracks.GetLast()->AddAnimation(animation);
}

GRPANIMATIONSTACK* STATE::FindStack(uint32_t stackid) const
{
  GRPOBJECT* object = controller ? controller->GetObject() : nullptr;
  GRPANIMATIONCONTROL* control = object ? object->GetAnimationControl() : nullptr;
  return control ? control->GetStack(stackid) : nullptr;
}

bool STATE::IsVerbose() const
{
  return controller && controller->IsVerbose();
}

const XCHAR* STATE::GetControllerName() const
{
  return controller ? controller->GetName()->Get() : XT("");
}

void STATE::Start()
{
  if (IsVerbose())
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("%s starting state: %s"), GetControllerName(),
                       GetName()->Get());

  // Starting a stack and arming milestones notify the milestones' observers, and a stack's reset gives
  // its targets their default values: what either reaches may delete the state with its controller, or
  // the stack. The start then stops, or leaves that stack.
  const GRPWATCH watch(this);
  for (uint32_t entry = 0; entry < tracks.GetSize(); entry++)
  {
    TRACK* track = tracks.Get(entry);
    XVECTOR<ANIMATION*>* animations = track->GetAnimations();
    // A done flag left from the last run would make TRACK::Update take a step that pauses at its
    // end as held already, and would let CanGoTo pass under ACCEPTANCE_FINISHED.
    for (uint32_t step = 0; step < animations->GetSize(); step++)
      animations->Get(step)->SetDone(false);
    // The loop counter keeps its value: a state started again goes on counting.
    track->SetIndex(0);
    GRPANIMATIONSTACK* first = animations->IsEmpty() ? nullptr : FindStack(animations->Get(0)->GetStackID());
    if (first)
    {
      first->SetActive(true);
      first->Start();
      if (watch.IsGone())
        return;
    }
  }

  // Every step's stack back to its start; the attached stacks wait, inactive.
  for (uint32_t entry = 0; entry < tracks.GetSize(); entry++)
  {
    // Covers the stacks just started too, which is why playing waits for a pass of its own.
    XVECTOR<ANIMATION*>* animations = tracks.Get(entry)->GetAnimations();
    for (uint32_t step = 0; step < animations->GetSize(); step++)
    {
      ANIMATION* animation = animations->Get(step);
      if (GRPANIMATIONSTACK* stack = FindStack(animation->GetStackID()))
      {
        stack->Reset();
        if (watch.IsGone())
          return;
      }
      XVECTOR<ANIMATION*>* attached = animation->GetAttachedAnimations();
      for (uint32_t other = 0; other < attached->GetSize(); other++)
      {
        GRPANIMATIONSTACK* stack = FindStack(attached->Get(other)->GetStackID());
        if (!stack)
          continue;
        stack->SetActive(true);
        const bool kept = stack->Reset();
        if (watch.IsGone())
          return;
        // A false result means the stack may be gone, so it is not touched again.
        if (kept)
          stack->SetActive(false);
      }
    }
  }

  // The current steps play, with their attached stacks.
  for (uint32_t entry = 0; entry < tracks.GetSize(); entry++)
  {
    ANIMATION* animation = tracks.Get(entry)->GetCurrentAnimation();
    if (!animation)
      continue;
    if (GRPANIMATIONSTACK* stack = FindStack(animation->GetStackID()))
    {
      stack->SetActive(true);
      stack->Play();
    }
    XVECTOR<ANIMATION*>* attached = animation->GetAttachedAnimations();
    for (uint32_t other = 0; other < attached->GetSize(); other++)
    {
      GRPANIMATIONSTACK* stack = FindStack(attached->Get(other)->GetStackID());
      if (!stack)
        continue;
      stack->SetActive(true);
      stack->Play();
    }
  }

  for (uint32_t entry = 0; entry < tracks.GetSize(); entry++)
  {
    // Arming comes after the resets and the play calls, so an observer told of a milestone finds
    // the stacks already set up.
    tracks.Get(entry)->ActivateMilestones();
    if (watch.IsGone())
      return;
  }
  Publish(GRPMSG_STARTED);
}

void STATE::Finish()
{
  if (IsVerbose())
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("%s finishing state: %s"), GetControllerName(),
                       GetName()->Get());
  // An observer of the finish, or of the milestones of a stack started again, or whatever a reset's
  // default values reach, may delete the state with its controller, or a stack: the finish then stops,
  // or leaves that stack.
  const GRPWATCH watch(this);
  // False means an observer deleted the state, so no member may be read after it.
  if (!Publish(GRPMSG_FINISHED))
    return;

  for (uint32_t entry = 0; entry < tracks.GetSize(); entry++)
  {
    ANIMATION* animation = tracks.Get(entry)->GetCurrentAnimation();
    if (!animation)
      continue;
    GRPANIMATIONSTACK* stack = FindStack(animation->GetStackID());
    if (!stack)
      break;
    const bool kept = stack->Reset();
    if (watch.IsGone())
      return;
    if (kept)
      stack->Pause();
    XVECTOR<ANIMATION*>* attached = animation->GetAttachedAnimations();
    for (uint32_t other = 0; other < attached->GetSize(); other++)
    {
      GRPANIMATIONSTACK* along = FindStack(attached->Get(other)->GetStackID());
      if (!along)
        continue;
      const bool started = along->Start();
      if (watch.IsGone())
        return;
      if (!started)
        continue;
      const bool reset = along->Reset();
      if (watch.IsGone())
        return;
      if (reset)
        along->Pause();
    }
  }

  // A second pass, because rewinding in the first would lose which step was current. A step with
  // start flags has its stack reset once more and deactivated; the others stay paused.
  for (uint32_t entry = 0; entry < tracks.GetSize(); entry++)
  {
    TRACK* track = tracks.Get(entry);
    ANIMATION* animation = track->GetCurrentAnimation();
    if (!animation)
      continue;
    GRPANIMATIONSTACK* stack = FindStack(animation->GetStackID());
    if (animation->GetStartFlags() != 0 && stack)
    {
      const bool kept = stack->Reset();
      if (watch.IsGone())
        return;
      if (kept)
        stack->SetActive(false);
    }
    track->SetIndex(0);
  }
}

bool STATE::CanGoTo(STATE* requested)
{
  if (!requested)
    return false;
  // Only the first track counts, and in it the last step, whichever step is playing now.
  TRACK* first = tracks.Get(0);
  ANIMATION* last = first ? first->GetAnimations()->GetLast() : nullptr;
  if (!last)
    return true;
  switch (last->GetAcceptance())
  {
  case ACCEPTANCE_NEVER:
    return false;
  case ACCEPTANCE_ALWAYS:
    // Even ACCEPTANCE_ALWAYS asks the accept list: with 3 and 7 listed, a request for 5 is
    // refused, and an empty list refuses all requests.
    return IsAccepted(requested->GetID());
  case ACCEPTANCE_FINISHED:
    // TRACK::OnAnimationEnd sets the done flag once the step has played its loops, so until then a
    // listed state is refused as well.
    return last->IsDone() && IsAccepted(requested->GetID());
  default:
    if (IsVerbose())
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s unnaceptable state: %s"), GetControllerName(),
                         GetName()->Get());
    return false;
  }
}

bool STATE::IsRejected(STATE* requested) const
{
  return requested && IsRejected(requested->GetID());
}

bool STATE::IsRunning()
{
  if (tracks.IsEmpty())
    return true;
  // More than a question: Update may end a step, start the next one and notify observers, so
  // calling it twice in a frame does that work twice.
  return tracks.Get(0)->Update();
}

ANIMATION* STATE::GetAnimationAt(int32_t offset) const
{
  TRACK* first = tracks.Get(0);
  if (!first)
    return nullptr;
  // Widened to signed 64 bits because the index is unsigned: index 0 with offset -1 gives -1 and
  // so null, where 32-bit unsigned arithmetic would wrap to 4294967295.
  const int64_t position = static_cast<int64_t>(first->GetIndex()) + offset;
  if (position < 0)
    return nullptr;
  return first->GetAnimations()->Get(static_cast<uint32_t>(position));
}

ANIMATION* STATE::GetCurrentAnimation() const
{
  return GetAnimationAt(0);
}

ANIMATION* STATE::GetPreviousAnimation() const
{
  return GetAnimationAt(-1);
}

ANIMATION* STATE::GetNextAnimation() const
{
  return GetAnimationAt(1);
}

GRPANIMATIONSTACK* STATE::GetCurrentStack() const
{
  ANIMATION* animation = GetCurrentAnimation();
  return animation ? FindStack(animation->GetStackID()) : nullptr;
}
} // namespace AI
