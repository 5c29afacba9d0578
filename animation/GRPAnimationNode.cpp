/*
 * Passes curve values on to the animated objects and keeps three records of each binding in step:
 * the node's own pointers, the holder entry at the animable and the entries in the control's
 * target map. Update sends the defaults before the curve values, so a curve overrides the default
 * of its channel. The control is looked up through layer and stack each time, so a change in that
 * chain must carry the map entries along.
 */
#include "GRPAnimationNode.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationStack.h"
#include "GRPWalk.h"
#include "GRPInterfaceAnimable.h"
#include "GRPWatch.h"
#include "XTrace.h"

GRPANIMATIONNODE::GRPANIMATIONNODE()
{
  Clean();
  SetClassTag(GRPNAMEDCLASSTAG_ANIMATIONNODE);
}

GRPANIMATIONNODE::~GRPANIMATIONNODE()
{
  // The further targets leave the control's map, which would otherwise name this node after it went,
  // while the node still knows its layer; Release of one no longer holding the node does nothing.
  GRPANIMATIONCONTROL* control = GetControl();
  for (uint32_t index = 0; index < extraTargets.GetSize(); index++)
  {
    if (control)
    {
      control->ForgetTarget(extraTargets.FastGet(index), this);
    }
    extraTargets.FastGet(index)->Release(this);
  }
  // The further targets are still listed here, so SetTarget finds a target that is also one of
  // them through Drives and does not release it again.
  Clean();
}

void GRPANIMATIONNODE::Clean()
{
  SetTarget(nullptr);
  targetID = 0;
  targetName.Set(XT("NoTargetName"));
  layer = nullptr;
  type = 0;
}

bool GRPANIMATIONNODE::AddCurve(uint32_t channel, GRPANIMATIONCURVE* curve)
{
  // The layer takes the curve even when the channel turns out to be occupied below.
  if (layer && curve)
  {
    layer->AddCurve(curve);
  }
  return curves.Add(channel, curve);
}

bool GRPANIMATIONNODE::SendDefaults()
{
  const GRPWATCH watch(this);
  // The target is read again on each pass, because a value set may lead to AnimableGone, which
  // clears it.
  for (uint32_t index = 0; index < defaultValues.GetSize() && target; index++)
  {
    target->SetAnimationValue(type, static_cast<int32_t>(defaultValues.GetKey(index)),
                              static_cast<double>(defaultValues.GetElement(index)), 0.0);
    if (watch.IsGone())
    {
      return false;
    }
  }
  return true;
}

bool GRPANIMATIONNODE::Update(int64_t)
{
  if (!SendDefaults())
  {
    return false;
  }
  const GRPWATCH watch(this);
  for (uint32_t index = 0; index < curves.GetSize() && target; index++)
  {
    GRPANIMATIONCURVE* curve = curves.GetElement(index);
    if (!curve || !curve->IsEnabled())
    {
      continue;
    }
    const uint32_t channel = curves.GetKey(index);
    // A curve value of 2.5 with an offset of 0.5 is sent as 3.0, next to the channel's default as
    // base.
    const double value = static_cast<double>(curve->GetValue() + offsets.Get(channel));
    const double base = static_cast<double>(defaultValues.Get(channel));
    // Further targets come before the main one and their answers are dropped: only a refusal by
    // the main target disables the curve.
    if (!GRPWALK(this, extraTargets, false)
             .CallEach([&](GRPINTERFACEANIMABLE* animable)
                       { animable->SetAnimationValue(type, static_cast<int32_t>(channel), value, base); }))
    {
      return false;
    }
    if (!target)
    {
      break;
    }
    const bool taken = target->SetAnimationValue(type, static_cast<int32_t>(channel), value, base);
    if (watch.IsGone())
    {
      return false;
    }
    // The curve is the layer's, which keeps it while this node is there.
    if (!taken)
    {
      curve->SetEnabled(false);
    }
  }
  return true;
}

void GRPANIMATIONNODE::SetTarget(GRPINTERFACEANIMABLE* animable)
{
  if (animable == target)
  {
    return;
  }
  GRPINTERFACEANIMABLE* previous = target;
  target = nullptr;
  if (animable && !animable->Hold(this))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPANIMATIONNODE::SetTarget: no memory to bind %s"),
                       GetTargetName()->Get());
    animable = nullptr;
  }
  target = animable;
  // Tested after the new target is stored, since Drives would otherwise still find the old one. A
  // previous target that is also a further target stays held.
  if (previous && !Drives(previous))
  {
    previous->Release(this);
  }
}

void GRPANIMATIONNODE::SetLayer(GRPANIMATIONLAYER* owner)
{
  // Read before the layer changes, because GetControl goes through it.
  GRPANIMATIONCONTROL* before = GetControl();
  layer = owner;
  MoveControlEntries(before, GetControl());
}

void GRPANIMATIONNODE::MoveControlEntries(GRPANIMATIONCONTROL* from, GRPANIMATIONCONTROL* to)
{
  if (from == to)
  {
    return;
  }
  for (uint32_t index = 0; index < extraTargets.GetSize(); index++)
  {
    if (from)
    {
      from->ForgetTarget(extraTargets.FastGet(index), this);
    }
    // One entry for each time the animable is listed, as AddTarget made them.
    if (to)
    {
      to->AddTarget(extraTargets.FastGet(index), this);
    }
  }
}

bool GRPANIMATIONNODE::AddTarget(const XCHAR* text, GRPINTERFACEANIMABLE* animable)
{
  if (!animable || !text)
  {
    return false;
  }
  // With curves Arm.X, Arm.Y and Leg.X, the text Arm gives 2 matches, so the animable is listed
  // twice.
  uint32_t matches = 0;
  for (uint32_t index = 0; index < curves.GetSize(); index++)
  {
    GRPANIMATIONCURVE* curve = curves.GetElement(index);
    if (curve && curve->GetName()->Find(text, false) != -1)
    {
      matches++;
    }
  }
  // Hold is asked only after a match, and a refusal leaves list and map unchanged.
  if (matches == 0 || !animable->Hold(this))
  {
    return false;
  }
  GRPANIMATIONCONTROL* control = GetControl();
  for (uint32_t match = 0; match < matches; match++)
  {
    if (control)
    {
      control->AddTarget(animable, this);
    }
    extraTargets.Add(animable);
  }
  return true;
}

void GRPANIMATIONNODE::AnimableGone(GRPINTERFACEANIMABLE* animable)
{
  if (target == animable)
  {
    target = nullptr;
  }
  bool further = false;
  // AddTarget may have listed the animable several times, so it is deleted until none is left.
  while (extraTargets.Delete(animable))
  {
    further = true;
  }
  GRPANIMATIONCONTROL* control = further ? GetControl() : nullptr;
  if (control)
  {
    control->ForgetTarget(animable, this);
  }
}

bool GRPANIMATIONNODE::Drives(const GRPINTERFACEANIMABLE* animable) const
{
  return target == animable || extraTargets.Find(const_cast<GRPINTERFACEANIMABLE*>(animable)) != -1;
}

GRPANIMATIONCONTROL* GRPANIMATIONNODE::GetControl() const
{
  return layer && layer->GetStack() ? layer->GetStack()->GetControl() : nullptr;
}
