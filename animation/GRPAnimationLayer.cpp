/*
 * Advances one layer of an animation stack and applies it. Update moves the layer's own time,
 * evaluates its curves there, then updates its nodes, and only afterwards handles the ends of the
 * range: looping, turning round or stopping. That range comes from the stack, while minTime and
 * maxTime follow the layer's own curves and serve the resets and SetFrame. When a walk over the
 * nodes reports false, the methods return false at once without touching the layer again.
 */
#include "GRPAnimationLayer.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationTime.h"
#include "GRPWalk.h"

GRPANIMATIONLAYER::GRPANIMATIONLAYER()
{
  Clean();
  curves.SetIsMulti(false);
  loopMode = GRPANIMATIONLAYER_LOOP;
  speed = 1.0f;
  playing = false;
  active = true;
  state = GRPANIMATIONSTATE_PLAYING;
}

GRPANIMATIONLAYER::~GRPANIMATIONLAYER()
{
  nodes.DeleteContents();
  curves.DeleteContents();
}

void GRPANIMATIONLAYER::Clean()
{
  loopMode = 0;
  speed = 0.0f;
  minTime = 0;
  maxTime = 0;
  currentTime = 0;
  previousTime = 0;
  playing = true;
  active = false;
  finished = false;
  state = GRPANIMATIONSTATE_STOPPED;
  stack = nullptr;
  reverse = 0;
}

void GRPANIMATIONLAYER::AddNode(GRPANIMATIONNODE* node)
{
  if (!node)
  {
    return;
  }
  nodes.Add(node);
  node->SetLayer(this);
}

// The curve's first and last key times must already be set. Clean starts the range at 0, so keys
// from 100 to 500 leave minTime at 0 and make maxTime 500.
void GRPANIMATIONLAYER::AddCurve(GRPANIMATIONCURVE* curve)
{
  if (!curve)
  {
    return;
  }
  curves.Add(curve);
  if (curve->GetFirstKeyTime() < minTime)
  {
    minTime = curve->GetFirstKeyTime();
  }
  if (curve->GetLastKeyTime() > maxTime)
  {
    maxTime = curve->GetLastKeyTime();
  }
}

bool GRPANIMATIONLAYER::SetStack(GRPANIMATIONSTACK* owner)
{
  if (!owner)
  {
    return false;
  }
  // Read before stack is replaced, so that the nodes' entries can move from the old control to the
  // new one.
  GRPANIMATIONCONTROL* before = stack ? stack->GetControl() : nullptr;
  stack = owner;
  MoveControlEntries(before, owner->GetControl());
  return true;
}

void GRPANIMATIONLAYER::MoveControlEntries(GRPANIMATIONCONTROL* from, GRPANIMATIONCONTROL* to)
{
  for (uint32_t index = 0; from != to && index < nodes.GetSize(); index++)
  {
    if (nodes.Get(index))
    {
      nodes.Get(index)->MoveControlEntries(from, to);
    }
  }
}

void GRPANIMATIONLAYER::Play()
{
  finished = false;
  state = GRPANIMATIONSTATE_PLAYING;
}

void GRPANIMATIONLAYER::Stop()
{
  // A held layer that is active still has its curves and nodes updated; only its time stands
  // still.
  state = GRPANIMATIONSTATE_HELD;
  playing = false;
  finished = false;
}

void GRPANIMATIONLAYER::Pause()
{
  active = false;
  playing = false;
}

bool GRPANIMATIONLAYER::Reset()
{
  finished = false;
  currentTime = minTime;
  if (!GRPWALK(this, nodes, false).CallEach([](GRPANIMATIONNODE* node) { node->SendDefaults(); }))
  {
    return false;
  }
  if (stack && currentTime < stack->GetTimeOffset())
  {
    currentTime = stack->GetTimeOffset();
  }
  if (state == GRPANIMATIONSTATE_WAITING)
  {
    state = GRPANIMATIONSTATE_PLAYING;
  }
  return true;
}

void GRPANIMATIONLAYER::ResetToEnd()
{
  finished = false;
  currentTime = maxTime;
  if (state == GRPANIMATIONSTATE_WAITING)
  {
    state = GRPANIMATIONSTATE_PLAYING;
  }
}

int64_t GRPANIMATIONLAYER::GetRangeEnd() const
{
  return stack ? stack->GetMaxTime() : 0;
}

int64_t GRPANIMATIONLAYER::GetRangeBegin() const
{
  return stack ? stack->GetMinTime() : 0;
}

bool GRPANIMATIONLAYER::Update(int64_t step)
{
  if (!active)
  {
    return true;
  }
  const int64_t end = GetRangeEnd();
  const int64_t begin = GetRangeBegin();
  if (state == GRPANIMATIONSTATE_PLAYING)
  {
    previousTime = currentTime;
    const int64_t scaled =
        GRPANIMATION_Truncate<int64_t>(static_cast<float>(static_cast<double>(step)) * speed);
    if (!reverse)
    {
      currentTime = GRPANIMATION_AddTicks(currentTime, scaled);
    }
    else if (currentTime > step)
    {
      currentTime = GRPANIMATION_SubTicks(currentTime, scaled);
    }
    else
    {
      currentTime = 0;
    }
    finished = false;
  }

  // The pose is applied before the range checks, so a time corrected there is first evaluated by
  // the next update.
  for (uint32_t index = curves.GetSize(); index > 0; index--)
  {
    curves.Get(index - 1)->Update(currentTime);
  }
  // Last to first; a list given through SetNodes may hold null entries, which the walk passes over.
  if (!GRPWALK(this, nodes, true)
           .CallEach([this](GRPANIMATIONNODE* node) { node->Update(currentTime); }))
  {
    return false;
  }

  if (currentTime >= end)
  {
    if (!reverse)
    {
      if (loopMode == GRPANIMATIONLAYER_LOOP)
      {
        // Reset pushes the default values and may move the time: the overshoot is carried over.
        const int64_t reached = currentTime;
        if (!Reset())
        {
          return false;
        }
        // With a range of 0 to 1000, a time of 1030 goes on at 30.
        currentTime = GRPANIMATION_AddTicks(GRPANIMATION_SubTicks(reached, end), begin);
      }
      else if (loopMode == GRPANIMATIONLAYER_PINGPONG)
      {
        reverse = 1;
        // Mirrored at the end: 1030 with an end of 1000 becomes 970, and the next updates run
        // backwards.
        currentTime = GRPANIMATION_SubTicks(end, GRPANIMATION_SubTicks(currentTime, end));
      }
      else
      {
        currentTime = end;
      }
    }
    finished = true;
  }

  if (currentTime <= begin)
  {
    if (reverse)
    {
      if (loopMode == GRPANIMATIONLAYER_LOOP)
      {
        // Going on backwards from the end by what the step went below the begin, kept in range.
        const int64_t below = GRPANIMATION_SubTicks(begin, currentTime);
        // With a range of 200 to 1000 and a time of 170, below is 30 and the layer goes on at 970.
        // ResetToEnd sets the time to maxTime, so it has to run before the result is stored.
        ResetToEnd();
        currentTime = GRPANIMATION_SubTicks(end, below);
        if (currentTime < begin)
        {
          currentTime = begin;
        }
      }
      else if (loopMode == GRPANIMATIONLAYER_PINGPONG)
      {
        reverse = 0;
      }
    }
    else
    {
      currentTime = begin;
    }
  }
  return true;
}

bool GRPANIMATIONLAYER::SetFrame(int64_t frame)
{
  const int64_t end = GetRangeEnd();
  const double fps = (stack && stack->GetControl()) ? stack->GetControl()->GetFrameSpeed()
                                                    : GRPANIMATIONCONTROL_DEFAULTFRAMESPEED;
  int64_t frames =
      GRPANIMATION_Truncate<int64_t>(static_cast<double>(end) * fps / GRPANIMATION_TICKSPERSECOND);
  if (frames == 0)
  {
    frames = 1;
  }
  if (frame > frames)
  {
    frame = frames;
  }
  // An end of 2 seconds at 30 frames per second makes 60 frames, so frame 15 gives a quarter of
  // the end, half a second. A negative frame is raised to minTime below.
  int64_t ticks = GRPANIMATION_Truncate<int64_t>(static_cast<double>(frame) / static_cast<double>(frames) *
                                                 static_cast<double>(end));
  if (ticks > end)
  {
    ticks = end;
  }
  if (ticks < minTime)
  {
    ticks = minTime;
  }
  currentTime = ticks;
  previousTime = ticks;
  // Update leaves at once for an inactive layer, so the flag is set for this call. It is put back
  // only on success, because after a false the layer may be gone.
  const bool wasActive = active;
  active = true;
  if (!Update(0))
  {
    return false;
  }
  active = wasActive;
  return true;
}

int64_t GRPANIMATIONLAYER::GetFrame() const
{
  return stack ? stack->TimeToFrame(currentTime) : 0;
}
