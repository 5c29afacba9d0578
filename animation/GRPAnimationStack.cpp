/*
 * Advances a set of layers by one common step and lets milestones react to the times those layers
 * have reached. Update scales the control's step by the speed, tests the milestones against the
 * layers' times as they stand, and only then moves the layers, whose finished flags and states
 * flow back into the stack. Frames and ticks are converted through the end time and the control's
 * frame rate. Milestone and value calls can delete the stack, so these paths go through a walk or
 * watch and touch no member once it reports the stack gone.
 */
#include "GRPAnimationStack.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPAnimationTime.h"
#include "GRPWalk.h"
#include "GRPWatch.h"

GRPANIMATIONSTACK::GRPANIMATIONSTACK()
{
  Clean();
  SetClassTag(GRPNAMEDCLASSTAG_ANIMATIONSTACK);
}

GRPANIMATIONSTACK::~GRPANIMATIONSTACK()
{
  // Layers go first, while the stack still knows its control: the destructors of their nodes reach
  // the control's target map through layer and stack.
  layers.DeleteContents();
  // Each milestone announces its end, and an observer may delete another milestone or take it to
  // another stack first: each is taken off the list, then deleted, while the list still holds it.
  GRPWALK walk(this, milestones);
  while (GRPANIMATIONSTACKMILESTONE* milestone = walk.Next())
  {
    // AddMilestone does not look for duplicates, so one milestone may be listed more than once.
    while (milestones.Delete(milestone))
      continue;
    milestone->SetStack(nullptr);
    delete milestone;
  }
  milestones.DeleteAll();
}

void GRPANIMATIONSTACK::Clean()
{
  // The layer and milestone lists are left alone. With the state playing and the active flag set,
  // a new stack advances at its first update.
  id = 0;
  stopTime = 0;
  timeOffset = 0;
  maxTime = 0;
  minTime = 0;
  currentLayer = 0;
  state = GRPANIMATIONSTATE_PLAYING;
  active = true;
  defaultActive = false;
  currentTime = 0;
  previousTime = 0;
  speed = 1.0f;
  acceleration = 0.0f;
  deceleration = 0.0f;
  finished = false;
  loopMode = 0;
  control = nullptr;
}

bool GRPANIMATIONSTACK::AddLayer(GRPANIMATIONLAYER* layer)
{
  if (!layer)
  {
    return false;
  }
  layer->SetStack(this);
  return layers.Add(layer);
}

GRPANIMATIONLAYER* GRPANIMATIONSTACK::GetCurrentLayer() const
{
  // A negative index is caught before the cast, which would turn -1 into 4294967295.
  return currentLayer >= 0 ? layers.Get(static_cast<uint32_t>(currentLayer)) : nullptr;
}

bool GRPANIMATIONSTACK::AddMilestone(GRPANIMATIONSTACKMILESTONE* milestone)
{
  // Added here before it leaves its former stack, so a failed Add leaves the milestone where it
  // was.
  if (!milestone || !milestones.Add(milestone))
  {
    return false;
  }
  GRPANIMATIONSTACK* before = milestone->GetStack();
  // A milestone already in this stack is skipped, as the loop would also delete the entry just
  // added.
  if (before && before != this)
  {
    while (before->milestones.Delete(milestone))
      continue;
  }
  milestone->SetStack(this);
  return true;
}

bool GRPANIMATIONSTACK::SetControl(GRPANIMATIONCONTROL* owner)
{
  if (!owner)
  {
    return false;
  }
  GRPANIMATIONCONTROL* before = control;
  // Once this is set, GetControl of the nodes already leads to the new control, so the former one
  // is handed down explicitly.
  control = owner;
  for (uint32_t index = 0; before != owner && index < layers.GetSize(); index++)
  {
    if (layers.Get(index))
    {
      layers.Get(index)->MoveControlEntries(before, owner);
    }
  }
  return true;
}

void GRPANIMATIONSTACK::SetActive(bool flag)
{
  active = flag;
  for (uint32_t index = 0; index < layers.GetSize(); index++)
  {
    if (layers.Get(index))
    {
      layers.Get(index)->SetActive(flag);
    }
  }
}

void GRPANIMATIONSTACK::SetLoopMode(int32_t mode)
{
  // Reaches only the layers present now; AddLayer does not pass the mode on to a layer added
  // later.
  loopMode = mode;
  for (uint32_t index = 0; index < layers.GetSize(); index++)
  {
    if (layers.Get(index))
    {
      layers.Get(index)->SetLoopMode(mode);
    }
  }
}

int64_t GRPANIMATIONSTACK::GetFrameCount() const
{
  const double fps = control ? control->GetFrameSpeed() : GRPANIMATIONCONTROL_DEFAULTFRAMESPEED;
  // An end time of 2 seconds at 30 frames per second gives 60 frames; a begun frame at the end is
  // not counted.
  return GRPANIMATION_Truncate<int64_t>(static_cast<double>(maxTime) * fps / GRPANIMATION_TICKSPERSECOND);
}

int32_t GRPANIMATIONSTACK::TimeToFrame(int64_t ticks) const
{
  if (maxTime == 0)
  {
    return 0;
  }
  // With 60 frames in 2 seconds, a time of 0.5 seconds is a quarter of the end time and gives
  // frame 15. The begin time plays no part.
  const double frames = static_cast<double>(GetFrameCount());
  return GRPANIMATION_Truncate<int32_t>(frames * (static_cast<double>(ticks) / static_cast<double>(maxTime)));
}

int64_t GRPANIMATIONSTACK::FrameToTime(int32_t frame) const
{
  const int64_t frames = GetFrameCount();
  if (frames == 0)
  {
    return 0;
  }
  return GRPANIMATION_Truncate<int64_t>(static_cast<double>(frame) / static_cast<double>(frames) *
                                        static_cast<double>(maxTime));
}

bool GRPANIMATIONSTACK::SetFrameRange(int64_t startFrame, int64_t endFrame)
{
  // With 60 frames in 2 seconds, frames 15 to 30 give a begin of 0.5 and an end of 1 second. Both
  // are converted before either is stored, because FrameToTime reads the end time. The layers' own
  // ranges stay as they are.
  const int64_t begin = FrameToTime(static_cast<int32_t>(startFrame));
  const int64_t end = FrameToTime(static_cast<int32_t>(endFrame));
  minTime = begin;
  maxTime = end;
  return true;
}

int32_t GRPANIMATIONSTACK::GetLayerFrameCount() const
{
  const GRPANIMATIONLAYER* first = layers.Get(0);
  if (!first)
  {
    return 0;
  }
  // Frames count from 0, so an end time at frame 60 means 61 frames.
  return TimeToFrame(first->GetMaxTime()) + 1;
}

int64_t GRPANIMATIONSTACK::GetFrame() const
{
  const GRPANIMATIONLAYER* first = layers.Get(0);
  return first ? first->GetFrame() : 0;
}

bool GRPANIMATIONSTACK::SetLayersFrame(int64_t frame)
{
  return GRPWALK(this, layers, false)
      .CallEach([frame](GRPANIMATIONLAYER* layer) { layer->SetFrame(frame); });
}

bool GRPANIMATIONSTACK::StopAtFrame(int64_t frame)
{
  // Needed first: Stop applies the values through Update, which returns early on an inactive
  // stack.
  SetActive(true);
  return SetLayersFrame(frame) && Stop();
}

bool GRPANIMATIONSTACK::Play()
{
  for (uint32_t index = 0; index < layers.GetSize(); index++)
  {
    GRPANIMATIONLAYER* layer = layers.Get(index);
    // A paused layer is inactive and is passed over here, so it must be made active before Play
    // can resume it.
    if (layer && layer->IsActive())
    {
      layer->Play();
    }
  }
  return true;
}

bool GRPANIMATIONSTACK::Stop()
{
  for (uint32_t index = 0; index < layers.GetSize(); index++)
  {
    if (layers.Get(index))
    {
      layers.Get(index)->Stop();
    }
  }
  // Held before the update, so that it neither adds acceleration to the speed nor tests the
  // milestones, but only sends the values again with a step of 0.
  state = GRPANIMATIONSTATE_HELD;
  return Update(0);
}

bool GRPANIMATIONSTACK::Pause()
{
  for (uint32_t index = 0; index < layers.GetSize(); index++)
  {
    GRPANIMATIONLAYER* layer = layers.Get(index);
    if (layer && layer->IsActive())
    {
      layer->Pause();
    }
  }
  return true;
}

bool GRPANIMATIONSTACK::Reset()
{
  // Cleared before the walk, after which the stack may be gone. Inactive layers are reset too,
  // whereas ResetToEnd takes only active ones.
  finished = false;
  return GRPWALK(this, layers, false).CallEach([](GRPANIMATIONLAYER* layer) { layer->Reset(); });
}

bool GRPANIMATIONSTACK::ResetToEnd()
{
  finished = false;
  for (uint32_t index = 0; index < layers.GetSize(); index++)
  {
    GRPANIMATIONLAYER* layer = layers.Get(index);
    if (layer && layer->IsActive())
    {
      layer->ResetToEnd();
    }
  }
  return true;
}

bool GRPANIMATIONSTACK::ReverseLayers()
{
  for (uint32_t index = 0; index < layers.GetSize(); index++)
  {
    if (layers.Get(index))
    {
      layers.Get(index)->ToggleReverse();
    }
  }
  return true;
}

bool GRPANIMATIONSTACK::Start()
{
  // The milestones come first because their observers may delete the stack; the layers and the
  // finished flag are touched only if it is still there.
  if (!GRPWALK(this, milestones, false)
           .CallEach([](GRPANIMATIONSTACKMILESTONE* milestone) { milestone->SetActive(false); }))
  {
    return false;
  }
  Play();
  finished = false;
  return true;
}

bool GRPANIMATIONSTACK::Update(int64_t step)
{
  if (!active)
  {
    state = GRPANIMATIONSTATE_HELD;
    return true;
  }
  int64_t scaled = 0;
  if (state == GRPANIMATIONSTATE_PLAYING)
  {
    // The speed changes once per update, whatever the step. From speed 1 with acceleration 0.5,
    // two steps of 100 are scaled to 150 and then 200.
    speed = speed + acceleration;
    speed = speed - deceleration;
    scaled = GRPANIMATION_Truncate<int64_t>(
        static_cast<double>(static_cast<float>(static_cast<double>(step)) * speed));
    currentTime = GRPANIMATION_AddTicks(currentTime, scaled);
    if (!CheckMilestones(scaled))
    {
      return false;
    }
    previousTime = currentTime;
  }
  // The values the layers push may delete the stack, or a layer taken off it.
  const GRPWATCH watch(this);
  GRPWALK walk(this, layers, true);
  while (GRPANIMATIONLAYER* layer = walk.Next())
  {
    const bool kept = layer->Update(scaled);
    if (watch.IsGone())
    {
      return false;
    }
    // The layer was deleted by a value it sent, so its flags must not be read.
    if (!kept)
    {
      continue;
    }
    if (layer->IsFinished())
    {
      // One finished layer is enough. Later updates do not clear the flag; Reset, ResetToEnd and
      // Start do.
      finished = true;
    }
    else if (layer->GetState() != GRPANIMATIONSTATE_HELD)
    {
      // A held stack gave its layers a step of 0 in this pass, so time moves again from the next
      // update.
      state = GRPANIMATIONSTATE_PLAYING;
    }
  }
  return true;
}

bool GRPANIMATIONSTACK::CheckMilestones(int64_t)
{
  // An observer of a milestone may delete the stack, the milestone, another one or a layer, or take
  // the milestone to another stack: each milestone is tested against each layer the stack still holds,
  // while it is still the stack's.
  GRPWALK marks(this, milestones, true);
  while (GRPANIMATIONSTACKMILESTONE* milestone = marks.Next())
  {
    if (milestone->IsDisabled())
    {
      continue;
    }
    GRPWALK walk(this, layers, true);
    while (GRPANIMATIONLAYER* layer = walk.Next())
    {
      // The milestone is tested again for each layer, because a call made for an earlier layer may
      // have disabled it.
      if (milestone->IsDisabled() || !layer->IsActive())
      {
        continue;
      }
      const int64_t now = layer->GetCurrentTime();
      const int64_t before = layer->GetPreviousTime();
      milestone->SetCurrentTime(now);
      milestone->SetPreviousTime(before);
      // Compared as unsigned numbers. A time that went backwards (a loop) at or after the start is
      // a new entry; a time that did not move is not: otherwise a layer standing still past the
      // start would enter the milestone again at every update, and a hit would strike again.
      const uint64_t t = static_cast<uint64_t>(now);
      const uint64_t p = static_cast<uint64_t>(before);
      const uint64_t start = static_cast<uint64_t>(milestone->GetStartTime());
      // With a start of 100, moving from 90 to 110 enters, moving from 110 to 120 does not, and a
      // loop from 190 back to 105 enters again.
      if (!milestone->IsInside() && t >= start && (p <= start || p > t))
      {
        const bool kept = milestone->Enter(now);
        if (walk.IsOwnerGone())
        {
          return false;
        }
        // The first test guards the second: a milestone that was not kept must not be asked for
        // its stack.
        if (!kept || milestone->GetStack() != this)
        {
          break;
        }
      }
      // Follows the entry in the same pass, so a step from 90 to 200 over a range of 100 to 150
      // can enter and exit at once.
      if (milestone->IsInside())
      {
        const bool kept = t >= static_cast<uint64_t>(milestone->GetEndTime()) ? milestone->Exit(now)
                                                                              : milestone->Inside(now);
        if (walk.IsOwnerGone())
        {
          return false;
        }
        if (!kept || milestone->GetStack() != this)
        {
          break;
        }
      }
    }
  }
  return !marks.IsOwnerGone();
}

GRPANIMATIONNODE* GRPANIMATIONSTACK::FindNode(const XCHAR* targetName, int32_t type, uint32_t channel) const
{
  if (!targetName)
  {
    return nullptr;
  }
  for (uint32_t index = 0; index < layers.GetSize(); index++)
  {
    GRPANIMATIONLAYER* layer = layers.Get(index);
    if (!layer)
    {
      continue;
    }
    XVECTOR<GRPANIMATIONNODE*>* nodes = layer->GetNodes();
    for (uint32_t entry = 0; entry < nodes->GetSize(); entry++)
    {
      GRPANIMATIONNODE* node = nodes->Get(entry);
      // A channel with a null curve does not count as a match, while a disabled curve does.
      if (node && node->GetType() == type && node->GetTargetName()->Compare(targetName) == 0 &&
          node->GetCurves()->Get(channel))
      {
        return node;
      }
    }
  }
  return nullptr;
}
