/*
 * Runs a character's logic states and the overlay stacks played above them. Each frame Step calls
 * Update, which serves the head of the pending queue and replaces an ended state, then
 * UpdateOverlays, which turns overlay statuses into calls on animation stacks. RequestState asks
 * the current state before moving on, while SetState and StartState start without asking.
 * ProcessCommand acts on a state or a variable at once, but leaves overlay statuses and queued ids
 * for the frame's pass. A GRPWATCH made before a notification tells whether the controller
 * outlived it and its members may still be read.
 */
#include "AIController.h"

#include "AIAnimation.h"
#include "AICommand.h"
#include "AIOverlay.h"
#include "AIState.h"
#include "GRPAnimationControl.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPObject.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
#include "XFactory.h"
#include "XMutex.h"
#include "XSharedMutexLock.h"
#include "XTrace.h"
#include "XVariant.h"

namespace AI
{
CONTROLLER::CONTROLLER()
{
  // Clean drops the mutex, so the new one is created after it. The qualified name makes plain that
  // no override in a derived class runs here.
  CONTROLLER::Clean();
  mutex = XFACTORY::CreateSharedMutex();
}

CONTROLLER::~CONTROLLER()
{
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  // What is deleted below announces its end: nobody is to hear it through the controller.
  UnsubscribeAll();
  states.DeleteElementContents();
  commands.DeleteElementContents();
  overlays.DeleteElementContents();
  variables.DeleteElementContents();
  states.DeleteAll();
  commands.DeleteAll();
  overlays.DeleteAll();
  variables.DeleteAll();
  mutex.reset();
}

// Resets the settings and the two state ids but leaves the maps, the queued ids and the list of
// held overlays as they are.
void CONTROLLER::Clean()
{
  verbose = false;
  object = nullptr;
  currentstateid = 0;
  defaultstateid = 0;
  mutex.reset();
  pending.SetIsMulti(true);
}

bool CONTROLLER::Notify(int32_t code, GRPSUBJECT* subject)
{
  // Nothing of the controller is read after this call, because an observer may have deleted it;
  // the answer is a constant.
  PublishWithParam(code, subject);
  return true;
}

void CONTROLLER::SetObject(GRPOBJECT* value)
{
  if (value == object)
    return;
  // The milestones it observes came from the former object's stacks: their hits are not this one's.
  XVECTOR<GRPSUBJECT*>& subjects = GetSubjects();
  // Walks from the end because RemoveSubject shortens the list: with three subjects the indexes
  // are 2, 1 and 0, and a removal moves only entries already visited. The index stays one ahead so
  // that the unsigned counter can stop at 0.
  for (uint32_t index = subjects.GetSize(); index > 0; index--)
  {
    GRPSUBJECT* subject = subjects.Get(index - 1);
    // The type is checked before the cast below, as the list also holds states and overlays. A
    // null entry gets type 0 and is passed over.
    const int32_t type = subject ? subject->GetSubjectType() : 0;
    if (type == GRPSUBJECTTYPE_MILESTONE || type == GRPSUBJECTTYPE_SOUNDLISTENER)
      if (IsRelayedMilestone(static_cast<GRPANIMATIONSTACKMILESTONE*>(subject)))
        RemoveSubject(subject);
  }
  object = value;
}

bool CONTROLLER::AddState(uint32_t id, STATE* state)
{
  if (!state)
    return false;
  state->SetController(this);
  SubscribeTo(state);
  return states.Add(id, state);
}

const XCHAR* CONTROLLER::NameOf(STATE* state, const XCHAR* missing)
{
  return state ? state->GetName()->Get() : missing;
}

bool CONTROLLER::RequestState(uint32_t id)
{
  // On the first request SetState and StartState lock this mutex again on the same thread, so it
  // has to be recursive. It stays held while the observers of the finish and the start run.
  const XSHAREDMUTEXLOCK lock(mutex);
  STATE* requested = states.Get(id);
  if (!requested)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Invalid state!"));
    return false;
  }
  // A request for the current state succeeds without restarting it and without asking CanGoTo.
  if (id == currentstateid)
    return true;
  STATE* current = GetCurrentState();
  // The first request finds no state to leave: it starts the requested one, which is a success.
  if (!current)
    return SetState(id);
  if (current->CanGoTo(requested))
  {
    if (verbose)
      XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("Accepted state! %s"), NameOf(requested, XT("")));
    // The observers of the finish and of the start may delete the controller.
    const GRPWATCH watch(this);
    current->Finish();
    if (watch.IsGone())
      return false;
    requested->Start();
    if (watch.IsGone())
      return false;
    // Written only after both calls, so observers of the finish and the start still read the old
    // id. Going from state 3 to state 5, GetCurrentStateID answers 3 during both.
    currentstateid = id;
    return true;
  }
  if (verbose)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Unnaceptable : State Requested: %d %s Current: %d %s"),
                       static_cast<int32_t>(id), NameOf(requested, XT("")),
                       static_cast<int32_t>(currentstateid), NameOf(current, XT("")));
  return false;
}

bool CONTROLLER::SetState(uint32_t id)
{
  const XSHAREDMUTEXLOCK lock(mutex);
  return StartState(states.Get(id));
}

bool CONTROLLER::StartState(STATE* state)
{
  const XSHAREDMUTEXLOCK lock(mutex);
  if (!state)
    return false;
  // The id comes from the state itself, not from the map. A state must therefore be kept in the
  // map under its own id, or GetCurrentState will not find it after this.
  const uint32_t id = state->GetID();
  const GRPWATCH watch(this);
  state->Start();
  if (watch.IsGone())
    return false;
  currentstateid = id;
  return true;
}

bool CONTROLLER::PushStateFirst(uint32_t id)
{
  if (STATE* current = GetCurrentState())
  {
    const GRPWATCH watch(this);
    // The finished state stays current: the next Update asks it whether the queued id may follow.
    // The finish is not undone if the insert fails.
    current->Finish();
    if (watch.IsGone())
      return false;
  }
  return pending.Insert(0, id);
}

uint32_t CONTROLLER::PeekState(uint32_t* id) const
{
  if (id)
    *id = pending.IsEmpty() ? 0 : pending.Get(0);
  return pending.GetSize();
}

uint32_t CONTROLLER::PopState()
{
  // A queued id of 0 gives the same answer as an empty queue; the count from PeekState tells them
  // apart.
  if (pending.IsEmpty())
    return 0;
  const uint32_t id = pending.Get(0);
  pending.DeleteIndex(0);
  return id;
}

bool CONTROLLER::Update()
{
  // Starting, finishing and asking a state whether it runs notify; an observer may delete the
  // controller.
  const GRPWATCH watch(this);
  STATE* old = GetCurrentState();
  if (!pending.IsEmpty())
  {
    // Only the head is looked at in one call. If the current state neither lets it follow nor
    // rejects it, it stays and holds up those behind it: with 5 and 7 queued, 7 waits until 5 has
    // gone.
    const uint32_t id = pending.Get(0);
    STATE* requested = states.Get(id);
    if (!requested)
    {
      // An unknown id is dropped, since it could never start and would block the queue for good.
      PopState();
      return false;
    }
    if (!old)
    {
      SetState(id);
      if (watch.IsGone())
        return false;
    }
    else if (old->CanGoTo(requested))
    {
      // Popped before the request, because its observers may put another id at the head, and a
      // later pop would take that one instead.
      PopState();
      RequestState(id);
      if (watch.IsGone())
        return false;
      if (verbose)
        XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("---- POP STATE: %d %s"), static_cast<int32_t>(id),
                           NameOf(requested, XT("")));
    }
    else if (old->IsRejected(requested))
    {
      PopState();
      if (verbose)
        XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("---- POP STATE: %d %s [REJECTED]"),
                           static_cast<int32_t>(id), NameOf(requested, XT("")));
    }
  }
  if (old)
  {
    const bool running = old->IsRunning();
    if (watch.IsGone())
      return false;
    if (running)
      return true;
  }
  return ReturnToDefault(old);
}

bool CONTROLLER::ReturnToDefault(STATE* old)
{
  // Starting the stacks and the default state notify: an observer may delete the controller.
  const GRPWATCH watch(this);
  GRPANIMATIONCONTROL* control = object ? object->GetAnimationControl() : nullptr;
  if (!old)
  {
    if (verbose)
      XTRACE::PrintLevel(
          XTRACELEVEL_ERROR,
          XT("AI::CONTROLLER::Update()  <%s> SEQUENCE ERROR : requested[%d] turned out not valid "
             "[maximun animation id<%d]"),
          object ? object->GetName()->Get() : XT(""), static_cast<int32_t>(currentstateid),
          control ? static_cast<int32_t>(control->GetStacks()->GetSize()) : 0);
    // Remains 0 if the default id names no state either, since SetState then leaves the current id
    // alone.
    currentstateid = 0;
  }
  else if (control)
  {
    // Whatever the ended state left behind starts clean, its milestones off, last to first. Their
    // observers may delete the control, a stack taken off it, or the controller.
    GRPWALK walk(control, *control->GetStacks(), true);
    while (GRPANIMATIONSTACK* stack = walk.Next())
    {
      stack->Start();
      if (watch.IsGone())
        return false;
    }
  }
  if (verbose)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("AI::CONTROLLER::Update()  going back to default: %s"),
                       NameOf(states.Get(defaultstateid), XT("")));
  // SetState rather than RequestState: the ended state is not asked for leave, and when it is
  // itself the default it starts again, where RequestState would return at once because the id is
  // already current.
  SetState(defaultstateid);
  return !watch.IsGone();
}

bool CONTROLLER::Step()
{
  if (!object)
    return false;
  const GRPWATCH watch(this);
  if (states.GetSize())
  {
    // The result is ignored apart from the watch, so a dropped pending id does not keep the
    // overlays from their pass. States go first, so the overlays are judged against the state
    // current after the change.
    Update();
    if (watch.IsGone())
      return false;
  }
  return UpdateOverlays();
}

bool CONTROLLER::ObserveMilestones()
{
  GRPANIMATIONCONTROL* control = object ? object->GetAnimationControl() : nullptr;
  if (!control)
    return false;
  XMAP<uint32_t, GRPANIMATIONSTACK*>* stacks = control->GetStacks();
  for (uint32_t index = 0; index < stacks->GetSize(); index++)
  {
    GRPANIMATIONSTACK* stack = stacks->GetElement(index);
    if (!stack)
      continue;
    XVECTOR<GRPANIMATIONSTACKMILESTONE*>* milestones = stack->GetMilestones();
    for (uint32_t mark = 0; mark < milestones->GetSize(); mark++)
    {
      GRPANIMATIONSTACKMILESTONE* milestone = milestones->Get(mark);
      if (milestone && IsRelayedMilestone(milestone))
        SubscribeTo(milestone);
    }
  }
  return true;
}

// ObserveMilestones subscribes by this test and SetObject unsubscribes by it, so both must keep
// using the same one. The sound type is asked only of a sound listener.
bool CONTROLLER::IsRelayedMilestone(GRPANIMATIONSTACKMILESTONE* milestone)
{
  const bool playlist = milestone->GetSubjectType() == GRPSUBJECTTYPE_SOUNDLISTENER &&
                        milestone->GetSoundType() == AI_PLAYLISTSOUNDTYPE;
  return milestone->GetType() == GRPANIMATIONSTACKMILESTONE_NOTIFY || playlist;
}

GRPANIMATIONSTACK* CONTROLLER::FindStack(uint32_t stackid) const
{
  GRPANIMATIONCONTROL* control = object ? object->GetAnimationControl() : nullptr;
  return control ? control->GetStack(stackid) : nullptr;
}

// ---- Overlays ----

bool CONTROLLER::AddOverlay(uint32_t id, OVERLAY* overlay)
{
  if (!overlay)
    return false;
  overlay->SetController(this);
  SubscribeTo(overlay);
  return overlays.Add(id, overlay);
}

bool CONTROLLER::IsAllowed(STATE* current, OVERLAY* overlay)
{
  // Despite the name, the list is compared with the stack id of the current step, not with state
  // ids. With 12 and 15 listed, a step playing stack 15 allows the overlay and one playing 9 does
  // not; without a current step a filled list forbids it.
  XVECTOR<uint32_t>* required = overlay->GetValidStates();
  if (required->IsEmpty())
    return true;
  ANIMATION* animation = current ? current->GetCurrentAnimation() : nullptr;
  return animation && required->Find(animation->GetStackID()) != -1;
}

bool CONTROLLER::UpdateOverlays()
{
  // An observer of an overlay's notification may delete the controller with the overlays, or the
  // animation control with the stacks: the walk stops, or looks its stack up again.
  const GRPWATCH watch(this);
  STATE* current = GetCurrentState();
  for (uint32_t index = 0; index < overlays.GetSize(); index++)
  {
    OVERLAY* overlay = overlays.GetElement(index);
    GRPANIMATIONSTACK* stack = overlay ? FindStack(overlay->GetAnimationID()) : nullptr;
    if (!stack)
      continue;
    // The status is read once per overlay, so each takes one transition in a pass.
    switch (overlay->GetStatus())
    {
    case OVERLAYSTATUS_STARTED:
      if (StartOverlay(current, overlay) && !watch.IsGone())
      {
        ApplyLinkedOverlays(current, overlay);
        if (watch.IsGone())
          return false;
        overlay->SetStatus(OVERLAYSTATUS_PLAYING);
        overlay->Publish(GRPMSG_STARTED);
      }
      break;
    case OVERLAYSTATUS_PLAYING:
      if (!stack->IsFinished())
        break;
      if (stack->GetLoopMode() == GRPANIMATIONLAYER_LOOP)
      {
        // RestartOverlay leaves the status at started. Setting it back to playing keeps the next
        // pass from starting the overlay afresh and applying its links at every loop.
        if (RestartOverlay(current, overlay) && !watch.IsGone())
          overlay->SetStatus(OVERLAYSTATUS_PLAYING);
      }
      else
      {
        // The next pass finds this status, deactivates the overlay and only then applies its
        // links, so observers hear of the end before its stack is stopped.
        overlay->SetStatus(OVERLAYSTATUS_FINISHED);
        overlay->Publish(GRPMSG_FINISHED);
      }
      break;
    // The status names run crosswise to the stack calls: a stopped overlay is paused in place and
    // stays active, while a paused one is made inactive and stopped.
    case OVERLAYSTATUS_STOPPED:
      HoldOverlay(current, overlay);
      break;
    case OVERLAYSTATUS_FINISHED:
      if (DeactivateOverlay(current, overlay))
        ApplyLinkedOverlays(current, overlay);
      break;
    case OVERLAYSTATUS_PAUSED:
      StopOverlay(current, overlay);
      break;
    case OVERLAYSTATUS_INACTIVE:
      DeactivateOverlay(current, overlay);
      break;
    default:
      break;
    }
    if (watch.IsGone())
      return false;
  }
  return true;
}

bool CONTROLLER::StartOverlay(STATE* current, OVERLAY* overlay)
{
  if (!current)
    return true;
  GRPANIMATIONSTACK* stack = overlay ? FindStack(overlay->GetAnimationID()) : nullptr;
  if (!stack)
    return false;
  // An overlay that may not act is left untouched and the answer is still true, so true does not
  // prove that the stack plays.
  if (IsAllowed(current, overlay))
  {
    overlay->SetStatus(OVERLAYSTATUS_STARTED);
    const GRPWATCH watch(this);
    overlay->Publish(GRPMSG_STARTED);
    if (watch.IsGone())
      return false;
    // Looked up again: an observer may have replaced the animation.
    stack = FindStack(overlay->GetAnimationID());
    if (!stack)
      return false;
    stack->SetActive(true);
    // The reset's default values may reach what deletes the controller or the stack.
    if (!stack->Reset() || watch.IsGone())
      return false;
    stack->Play();
  }
  return true;
}

bool CONTROLLER::RestartOverlay(STATE* current, OVERLAY* overlay)
{
  if (!current)
    return true;
  if (!overlay || !FindStack(overlay->GetAnimationID()))
    return false;
  const GRPWATCH watch(this);
  // Goes out before IsAllowed is asked, unlike the start notification, so observers hear it even
  // when the overlay may not act.
  overlay->Publish(GRPMSG_RESTARTED);
  if (watch.IsGone())
    return false;
  // Looked up after the notification: an observer may have replaced the animation.
  GRPANIMATIONSTACK* stack = FindStack(overlay->GetAnimationID());
  if (!stack)
    return false;
  if (IsAllowed(current, overlay))
  {
    overlay->SetStatus(OVERLAYSTATUS_STARTED);
    stack->SetActive(true);
    if (!stack->Reset() || watch.IsGone())
      return false;
    stack->Play();
  }
  return true;
}

bool CONTROLLER::HoldOverlay(STATE* current, OVERLAY* overlay)
{
  if (!current)
    return true;
  GRPANIMATIONSTACK* stack = overlay ? FindStack(overlay->GetAnimationID()) : nullptr;
  if (!stack)
    return false;
  // A hold applies the links of what it holds: a cycle of hold links comes back here.
  if (holding.Find(overlay) != -1)
    return true;
  // If overlays 1 and 2 hold each other, 1 is added, its link adds 2, and the link back finds 1
  // here and returns. The checks above return before this line, so they leave no entry behind.
  holding.Add(overlay);
  if (IsAllowed(current, overlay))
  {
    overlay->SetStatus(OVERLAYSTATUS_STOPPED);
    stack->SetActive(true);
    stack->Pause();
  }
  const GRPWATCH watch(this);
  // Links are applied even when the overlay itself may not act.
  ApplyLinkedOverlays(current, overlay);
  if (watch.IsGone())
    return false;
  // Removed so that the next pass can hold the overlay again. The list belongs to the controller,
  // so it is not touched once the watch reports it gone.
  holding.Delete(overlay);
  return true;
}

bool CONTROLLER::StopOverlay(STATE* current, OVERLAY* overlay)
{
  if (!current)
    return true;
  GRPANIMATIONSTACK* stack = overlay ? FindStack(overlay->GetAnimationID()) : nullptr;
  if (!stack)
    return false;
  if (IsAllowed(current, overlay))
  {
    overlay->SetStatus(OVERLAYSTATUS_PAUSED);
    stack->SetActive(false);
    // The stop applies the values again: what they reach may delete the controller.
    const GRPWATCH watch(this);
    stack->Stop();
    return !watch.IsGone();
  }
  return true;
}

bool CONTROLLER::DeactivateOverlay(STATE* current, OVERLAY* overlay)
{
  if (!current)
    return true;
  if (!overlay)
    return false;
  // Set before the stack is looked up, so the status changes even without a stack. IsAllowed is
  // not asked: an overlay can be deactivated whatever step is playing.
  overlay->SetStatus(OVERLAYSTATUS_INACTIVE);
  GRPANIMATIONSTACK* stack = FindStack(overlay->GetAnimationID());
  if (!stack)
    return false;
  stack->SetActive(false);
  const GRPWATCH watch(this);
  stack->Stop();
  return !watch.IsGone();
}

bool CONTROLLER::ApplyLinkedOverlays(STATE* current, OVERLAY* overlay)
{
  if (!current)
    return true;
  if (!overlay || !FindStack(overlay->GetAnimationID()))
    return false;
  // Starting a linked overlay notifies: an observer may delete the controller with the overlays.
  const GRPWATCH watch(this);
  XMAP<uint32_t, uint32_t>* links = overlay->GetLinkedOverlays();
  for (uint32_t index = 0; index < links->GetSize(); index++)
  {
    const uint32_t id = links->GetKey(index);
    OVERLAY* linked = overlays.Get(id);
    if (!linked || !FindStack(id))
      continue;
    // Only a hold follows the links of the linked overlay within this call; a start or a
    // deactivation goes one level deep. Link values without a case are ignored.
    switch (static_cast<int32_t>(links->GetElement(index)))
    {
    case OVERLAYSTATUS_STARTED:
      StartOverlay(current, linked);
      break;
    case OVERLAYSTATUS_STOPPED:
      HoldOverlay(current, linked);
      break;
    case OVERLAYSTATUS_INACTIVE:
      DeactivateOverlay(current, linked);
      break;
    default:
      break;
    }
    if (watch.IsGone())
      return false;
  }
  return true;
}

// ---- Commands ----

bool CONTROLLER::ProcessCommand(COMMAND* command)
{
  if (!command)
    return false;
  switch (command->GetType())
  {
  case COMMANDTYPE_CHANGESTATE:
    return RequestState(command->GetTarget());
  case COMMANDTYPE_CHANGEOVERLAY:
  {
    XMAP<uint32_t, uint32_t>* statuses = command->GetOverlayStatuses();
    for (uint32_t index = 0; index < statuses->GetSize(); index++)
    {
      // Only the status changes here; UpdateOverlays does the stack work when it next reaches the
      // overlay. Ids that name no overlay are skipped.
      if (OVERLAY* overlay = overlays.Get(statuses->GetKey(index)))
        overlay->SetStatus(static_cast<int32_t>(statuses->GetElement(index)));
    }
    return true;
  }
  case COMMANDTYPE_ALTERPROPERTY:
  {
    XMAP<uint32_t, XVARIANT*>* values = command->GetVariableValues();
    for (uint32_t index = 0; index < values->GetSize(); index++)
    {
      // A command changes variables that exist and never creates one. Observers are told once per
      // variable set: with three values of which two are known, two messages go out.
      XVARIANT* stored = variables.Get(values->GetKey(index));
      XVARIANT* value = values->GetElement(index);
      if (!stored || !value)
        continue;
      *stored = *value;
      if (!Publish(GRPMSG_VARIABLECHANGED))
        return false;
    }
    return true;
  }
  case COMMANDTYPE_PUSHSTATE:
  {
    const uint32_t target = command->GetTarget();
    // A held button fires its command at every logic update, hence the check on the newest entry.
    // Only that one is compared: with 5 and 7 queued, pushing 7 adds nothing, while pushing 5
    // gives 5, 7, 5.
    if (pending.IsEmpty())
      return PushState(target);
    // A request already newest in the queue is not queued twice.
    if (pending.GetLast() == target)
      return true;
    if (verbose)
      XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Pushing state: %d over %d states [current:%s]"),
                         static_cast<int32_t>(target), static_cast<int32_t>(pending.GetSize()),
                         NameOf(GetCurrentState(), XT("Invalid")));
    return PushState(target);
  }
  default:
    // An unknown type does nothing and counts as success.
    return true;
  }
}
} // namespace AI
