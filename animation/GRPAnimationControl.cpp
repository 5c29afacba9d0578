/*
 * Holds an object's animation stacks by id and drives them from one timer. Play, Stop, Rewind and
 * Hold set the control's state; Update turns that state and the elapsed time into a step in ticks
 * and gives it to the stacks. Work that may call out, such as resetting or updating stacks, goes
 * through GRPWALK, while plain setting of layer states and ranges uses ForEachLayer. A second map
 * links animated targets to the nodes that drive them. The rest computes time ranges and frame
 * counts and writes trace listings.
 */
#include "GRPAnimationControl.h"

#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationNode.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationTime.h"
#include "GRPWalk.h"
#include "GRPInterfaceAnimable.h"
#include "GRPWatch.h"
#include "XFactory.h"
#include "XTimer.h"
#include "XTrace.h"

namespace
{
// Ties a time mode to its frames per second.
struct FRAMESPEED
{
  int32_t mode;
  double fps;
};

// Searched by GetFrameSpeed. GRPANIMATIONTIMEMODE_FRAMES30, the mode Clean sets, is not listed and
// so gets GRPANIMATIONCONTROL_DEFAULTFRAMESPEED, as does any other mode missing here.
const FRAMESPEED frameSpeeds[] = {
    {GRPANIMATIONTIMEMODE_FRAMES120, 120.0}, {GRPANIMATIONTIMEMODE_FRAMES100, 100.0},
    {GRPANIMATIONTIMEMODE_FRAMES60, 60.0},   {GRPANIMATIONTIMEMODE_FRAMES50, 50.0},
    {GRPANIMATIONTIMEMODE_FRAMES48, 48.0},   {GRPANIMATIONTIMEMODE_FRAMES25, 25.0},
    {GRPANIMATIONTIMEMODE_FRAMES24, 24.0},   {GRPANIMATIONTIMEMODE_FRAMES23976, 23.976}};

// Calls action(stack, layer) for every layer of every stack, in order, passing over null entries.
template <class ACTION> void ForEachLayer(XMAP<uint32_t, GRPANIMATIONSTACK*>& stacks, ACTION action)
{
  // Calls out to nothing: its actions set the layers' states and the stacks' ranges.
  for (uint32_t index = 0; index < stacks.GetSize(); index++)
  {
    GRPANIMATIONSTACK* stack = stacks.GetElement(index);
    if (!stack)
    {
      continue;
    }
    XVECTOR<GRPANIMATIONLAYER*>* layers = stack->GetLayers();
    for (uint32_t layer = 0; layer < layers->GetSize(); layer++)
    {
      if (layers->Get(layer))
      {
        action(stack, layers->Get(layer));
      }
    }
  }
}
} // namespace

GRPANIMATIONCONTROL::GRPANIMATIONCONTROL()
{
  // Has to come before the timer is made, since Clean sets the timer pointer to null without
  // releasing it. Without a factory the pointer stays null, and Update then does nothing.
  Clean();
  if (XFACTORY::GetInstance())
  {
    timer = XFACTORY::GetInstance()->CreateTimer();
  }
  if (timer)
  {
    timer->Reset();
  }
}

GRPANIMATIONCONTROL::~GRPANIMATIONCONTROL()
{
  // The timer goes back to the factory while the pointer is still known; Clean below only forgets
  // it.
  if (timer && XFACTORY::GetInstance())
  {
    XFACTORY::GetInstance()->DeleteTimer(timer);
  }
  // The control owns its stacks: the first call deletes the objects, the second drops the map's
  // entries.
  stacks.DeleteElementContents();
  stacks.DeleteAll();
  Clean();
}

void GRPANIMATIONCONTROL::Clean()
{
  owner = nullptr;
  state = GRPANIMATIONSTATE_STOPPED;
  speed = 1.0f;
  currentTime = 0;
  startTime = 0;
  endTime = 0;
  started = 0;
  timeMode = GRPANIMATIONTIMEMODE_FRAMES30;
  timeProtocol = 2;
  timer = nullptr;
  // One animable may be driven by several nodes, so the map has to keep several entries under the
  // same key.
  targets.SetIsMulti(true);
  lastElapsed = 0;
  currentStackID = 0;
  reverseUpdateOrder = 1;
}

// A stack in the map belongs to the control, which deletes it in its destructor. The stack's
// control and id are set before the map is asked, so they remain set even when Add returns false.
bool GRPANIMATIONCONTROL::AddStack(GRPANIMATIONSTACK* stack, uint32_t id)
{
  if (!stack)
  {
    return false;
  }
  stack->SetControl(this);
  stack->SetID(id);
  return stacks.Add(id, stack);
}

bool GRPANIMATIONCONTROL::IsStackActive(uint32_t id) const
{
  const GRPANIMATIONSTACK* stack = stacks.Get(id);
  return stack && stack->IsActive();
}

GRPANIMATIONSTACK* GRPANIMATIONCONTROL::SetStackActive(uint32_t id, bool active)
{
  GRPANIMATIONSTACK* stack = stacks.Get(id);
  if (!stack)
  {
    return nullptr;
  }
  // Passes the flag to the stack and then to its layers one by one. An unknown id changes nothing
  // and gives null.
  stack->SetActive(active);
  XVECTOR<GRPANIMATIONLAYER*>* layers = stack->GetLayers();
  // The counter stays one above the entry it means, as an unsigned value cannot go below 0: with
  // three layers it runs 3, 2, 1 and reaches entries 2, 1, 0.
  for (uint32_t index = layers->GetSize(); index > 0; index--)
  {
    if (layers->Get(index - 1))
    {
      layers->Get(index - 1)->SetActive(active);
    }
  }
  return stack;
}

GRPANIMATIONSTACK* GRPANIMATIONCONTROL::SetStackActiveByName(const XCHAR* name, bool active)
{
  if (!name)
  {
    return nullptr;
  }
  for (uint32_t index = 0; index < stacks.GetSize(); index++)
  {
    GRPANIMATIONSTACK* stack = stacks.GetElement(index);
    // The first stack with the name wins. The loop goes by position, so its key is fetched to get
    // the id that SetStackActive expects.
    if (stack && stack->GetName()->Compare(name) == 0)
    {
      return SetStackActive(stacks.GetKey(index), active);
    }
  }
  return nullptr;
}

void GRPANIMATIONCONTROL::DeactivateStacks()
{
  for (uint32_t index = stacks.GetSize(); index > 0; index--)
  {
    if (stacks.GetElement(index - 1))
    {
      stacks.GetElement(index - 1)->SetActive(false);
    }
  }
}

void GRPANIMATIONCONTROL::ResetTimer()
{
  if (timer)
  {
    timer->Reset();
  }
}

void GRPANIMATIONCONTROL::Play()
{
  // Time that passed before playing must not count towards the first step.
  ResetTimer();
  state = GRPANIMATIONSTATE_PLAYING;
  for (uint32_t index = 0; index < stacks.GetSize(); index++)
  {
    GRPANIMATIONSTACK* stack = stacks.GetElement(index);
    // Inactive stacks are passed over, so one activated later needs its own Play call, as
    // STATE::Start makes.
    if (stack && stack->IsActive())
    {
      stack->Play();
    }
  }
}

void GRPANIMATIONCONTROL::Stop()
{
  ResetTimer();
  currentTime = 0;
  state = GRPANIMATIONSTATE_STOPPED;
  // Reaches the layers of inactive stacks too. It changes only their state; putting the stacks
  // back to their start is left to Rewind.
  ForEachLayer(stacks, [](GRPANIMATIONSTACK*, GRPANIMATIONLAYER* layer)
               { layer->SetState(GRPANIMATIONSTATE_STOPPED); });
}

void GRPANIMATIONCONTROL::Rewind()
{
  currentTime = startTime;
  state = GRPANIMATIONSTATE_STOPPED;
  ResetTimer();
  // Comes last because a reset may call out to code that deletes the control; no member is touched
  // after the walk.
  GRPWALK(this, stacks, false).CallEach([](GRPANIMATIONSTACK* stack) { stack->Reset(); });
}

void GRPANIMATIONCONTROL::Hold()
{
  state = GRPANIMATIONSTATE_HELD;
  ForEachLayer(stacks,
               [](GRPANIMATIONSTACK*, GRPANIMATIONLAYER* layer) { layer->SetState(GRPANIMATIONSTATE_HELD); });
  // With the state now held, the step is 0: the stacks are updated where they stand, without
  // moving on. The state has to be set first, or a playing control would advance by the elapsed
  // time.
  Update();
}

void GRPANIMATIONCONTROL::SetLayersFrame(int64_t frame)
{
  GRPWALK(this, stacks, false)
      .CallEach([frame](GRPANIMATIONSTACK* stack) { stack->SetLayersFrame(frame); });
}

void GRPANIMATIONCONTROL::GoToFrame(int64_t frame)
{
  const GRPWATCH watch(this);
  SetLayersFrame(frame);
  // Setting the frame may lead to the control's own deletion, and Hold would then write to freed
  // memory.
  if (!watch.IsGone())
  {
    Hold();
  }
}

void GRPANIMATIONCONTROL::Update()
{
  if (stacks.GetSize() == 0 || !timer)
  {
    return;
  }
  // Stays 0 unless the control is playing; the stacks are still updated then, but without moving
  // on.
  int64_t step = 0;
  switch (state)
  {
  case GRPANIMATIONSTATE_PLAYING:
  {
    lastElapsed = timer->GetMeasureMicroSeconds();
    // A float holds whole numbers exactly only up to 16777216, so beyond about 16.8 seconds
    // between updates single microseconds can be rounded away.
    const float microseconds = static_cast<float>(static_cast<double>(lastElapsed));
    const int64_t ticks = GRPANIMATION_Truncate<int64_t>(microseconds * GRPANIMATION_TICKSPERMICROSECOND);
    // Speed scales the whole ticks, and the fraction is dropped again: 1001 ticks at speed 0.5
    // give 500.
    step = GRPANIMATION_Truncate<int64_t>(static_cast<float>(static_cast<double>(ticks)) * speed);
    break;
  }
  case GRPANIMATIONSTATE_STOPPED:
    currentTime = 0;
    break;
  case GRPANIMATIONSTATE_HELD:
    break;
  default:
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Unknown animation state"));
    break;
  }
  // A negative speed ends up here: 1000 ticks at speed -1 would be a step of -1000. It is refused,
  // and as the timer is not reset, the elapsed time keeps growing.
  if (step < 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("negative update"));
    return;
  }
  // Reset before the stacks are updated, so the time their update takes counts in the next step.
  // After the walk the control may no longer exist.
  timer->Reset();
  GRPWALK(this, stacks, reverseUpdateOrder != 0)
      .CallEach([step](GRPANIMATIONSTACK* stack) { stack->Update(step); });
}

double GRPANIMATIONCONTROL::GetFrameSpeed() const
{
  for (const FRAMESPEED& entry : frameSpeeds)
  {
    if (entry.mode == timeMode)
    {
      return entry.fps;
    }
  }
  return GRPANIMATIONCONTROL_DEFAULTFRAMESPEED;
}

int64_t GRPANIMATIONCONTROL::GetNumberOfFrames() const
{
  // Looks for the stack with id 0, not the first one in the map; without it there are no frames.
  const GRPANIMATIONSTACK* stack = stacks.Get(0);
  if (!stack)
  {
    return 0;
  }
  const double fps = timeMode == GRPANIMATIONTIMEMODE_FRAMES25 ? 25.0 : 30.0;
  // A part of a frame does not count: 2.02 seconds at 30 frames per second is 60.6, which gives
  // 60.
  return GRPANIMATION_Truncate<int64_t>(static_cast<double>(stack->GetMaxTime()) /
                                        GRPANIMATION_TICKSPERSECOND * fps);
}

void GRPANIMATIONCONTROL::SetTimeFraction(float fraction)
{
  const GRPANIMATIONSTACK* stack = stacks.Get(0);
  if (stack)
  {
    // Moves only the control's own time; no stack or layer is told. With a longest time of 1000
    // ticks, a fraction of 0.25 gives 250.
    currentTime = GRPANIMATION_Truncate<int64_t>(static_cast<float>(stack->GetMaxTime()) * fraction);
  }
}

void GRPANIMATIONCONTROL::AddTarget(GRPINTERFACEANIMABLE* animable, GRPANIMATIONNODE* node)
{
  targets.Add(animable, node);
}

void GRPANIMATIONCONTROL::ForgetTarget(GRPINTERFACEANIMABLE* animable, GRPANIMATIONNODE* node)
{
  // Removes this one pairing; other nodes that drive the same animable keep their entries.
  targets.Delete(animable, node);
}

// Gives true in all cases, also for null or for an animable without an entry.
bool GRPANIMATIONCONTROL::RemoveTarget(GRPINTERFACEANIMABLE* animable)
{
  while (animable)
  {
    // The animable's most recent entry.
    uint32_t index = targets.GetSize();
    // The index stays one above the entry looked at, so 0 is free to mean that none was found.
    while (index > 0 && targets.GetKey(index - 1) != animable)
    {
      index--;
    }
    if (index == 0)
    {
      break;
    }
    const int32_t tag = animable->GetClassTag();
    if (tag == GRPNAMEDCLASSTAG_ELEMENT || tag == GRPNAMEDCLASSTAG_NODE)
    {
      GRPANIMATIONNODE* node = targets.GetElement(index - 1);
      if (node)
      {
        node->SetTarget(nullptr);
      }
      break;
    }
    // Deletes by key and searches again, so for these animables the loop ends only when no entry
    // is left.
    targets.Delete(animable);
  }
  return true;
}

void GRPANIMATIONCONTROL::ComputeStackRanges()
{
  ForEachLayer(stacks,
               [](GRPANIMATIONSTACK* stack, GRPANIMATIONLAYER* layer)
               {
                 int64_t latest = 0;
                 XVECTOR<GRPANIMATIONCURVE*>* curves = layer->GetCurves();
                 for (uint32_t curve = 0; curve < curves->GetSize(); curve++)
                 {
                   const int64_t last = curves->Get(curve)->GetLastKeyTime();
                   // The range grows only for a later key: curves ending at 100, 300 and 200 set
                   // it at 100, then 300, and the third changes nothing. Keys at time 0 or before
                   // never set it. The maximum is kept in ticks, the stop time as a frame.
                   if (last > latest)
                   {
                     latest = last;
                     stack->SetMaxTime(latest);
                     stack->SetStopTime(stack->TimeToFrame(latest));
                   }
                 }
               });
}

void GRPANIMATIONCONTROL::PrintStacks()
{
  XSTRING text;
  text.Set(XT("\n\nShowing Animation Output:"));
  for (uint32_t index = 0; index < stacks.GetSize(); index++)
  {
    GRPANIMATIONSTACK* stack = stacks.GetElement(index);
    if (!stack)
    {
      continue;
    }
    XSTRING line;
    line.Format(XT("\n\tStack[%d]:%s"), static_cast<int32_t>(index), stack->GetName()->Get());
    text.Add(line);
    XVECTOR<GRPANIMATIONLAYER*>* layers = stack->GetLayers();
    for (uint32_t layer = 0; layer < layers->GetSize(); layer++)
    {
      if (!layers->Get(layer))
      {
        continue;
      }
      line.Format(XT("\n\t\tLayer[%d]"), static_cast<int32_t>(layer));
      text.Add(line);
      XVECTOR<GRPANIMATIONNODE*>* nodes = layers->Get(layer)->GetNodes();
      for (uint32_t node = 0; node < nodes->GetSize(); node++)
      {
        if (!nodes->Get(node))
        {
          continue;
        }
        line.Format(XT("\n\t\t\tNode[%d] %s"), static_cast<int32_t>(node),
                    nodes->Get(node)->GetTargetName()->Get());
        text.Add(line);
        // The text is written and emptied at each node, so the stack and layer lines gathered
        // since the last node go out together with the next one.
        XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("%s"), text.Get());
        text.Empty();
      }
    }
  }
}

void GRPANIMATIONCONTROL::PrintTarget(const XCHAR* name)
{
  if (!name)
  {
    return;
  }
  for (uint32_t index = 0; index < stacks.GetSize(); index++)
  {
    GRPANIMATIONSTACK* stack = stacks.GetElement(index);
    if (!stack)
    {
      continue;
    }
    XVECTOR<GRPANIMATIONLAYER*>* layers = stack->GetLayers();
    for (uint32_t layer = 0; layer < layers->GetSize(); layer++)
    {
      if (!layers->Get(layer))
      {
        continue;
      }
      XVECTOR<GRPANIMATIONNODE*>* nodes = layers->Get(layer)->GetNodes();
      for (uint32_t entry = 0; entry < nodes->GetSize(); entry++)
      {
        GRPANIMATIONNODE* node = nodes->Get(entry);
        // The whole target name has to match. The search does not stop at a match, as the same
        // target may be animated in several stacks and layers.
        if (!node || node->GetTargetName()->Compare(name) != 0)
        {
          continue;
        }
        // The number closing the line is the layer's current time in seconds.
        XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Stack[%03d]:%020s Node[%03d] %020s %020s %f"),
                           static_cast<int32_t>(index), stack->GetName()->Get(), static_cast<int32_t>(entry),
                           node->GetTargetName()->Get(), node->GetName()->Get(),
                           static_cast<double>(layers->Get(layer)->GetCurrentTime()) /
                               GRPANIMATION_TICKSPERSECOND);
        XMAP<uint32_t, GRPANIMATIONCURVE*>* curves = node->GetCurves();
        for (uint32_t curve = 0; curve < curves->GetSize(); curve++)
        {
          GRPANIMATIONCURVE* animated = curves->GetElement(curve);
          if (!animated)
          {
            continue;
          }
          XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("\t %s %d"), animated->GetName()->Get(),
                             animated->GetBezierCount());
          for (uint32_t key = 0; key < animated->GetKeyTimes().GetSize(); key++)
          {
            // Key times and key values run in parallel: the same index gives a key's time and its
            // value.
            XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("\t\t\t [%llu,%f]"), animated->GetKeyTimes().Get(key),
                               animated->GetKeyValues().Get(key));
          }
        }
      }
    }
  }
}
