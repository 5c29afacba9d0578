#include "GRPAnimationNode.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationCurve.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationStack.h"
#include "GRPInterfaceAnimable.h"

namespace
{
}

GRPANIMATIONNODE::GRPANIMATIONNODE()
{
  Clean();
  SetClassTag(GRPNAMEDCLASSTAG_ANIMATIONNODE);
}

GRPANIMATIONNODE::~GRPANIMATIONNODE()
{
  Clean();
}

void GRPANIMATIONNODE::Clean()
{
  target = nullptr;
  targetID = 0;
  targetName.Set(XT("NoTargetName"));
  layer = nullptr;
  type = 0;
}

bool GRPANIMATIONNODE::AddCurve(uint32_t channel, GRPANIMATIONCURVE* curve)
{
  if (layer && curve)
  {
    layer->AddCurve(curve);
  }
  return curves.Add(channel, curve);
}

void GRPANIMATIONNODE::Update(int64_t)
{
  if (!target)
  {
    return;
  }
  for (uint32_t index = 0; index < defaultValues.GetSize(); index++)
  {
    target->SetAnimationValue(type, static_cast<int32_t>(defaultValues.GetKey(index)),
                              static_cast<double>(defaultValues.GetElement(index)), 0.0);
  }
  for (uint32_t index = 0; index < curves.GetSize(); index++)
  {
    GRPANIMATIONCURVE* curve = curves.GetElement(index);
    if (!curve || !curve->IsEnabled())
    {
      continue;
    }
    const uint32_t channel = curves.GetKey(index);
    const double value = static_cast<double>(curve->GetValue() + offsets.Get(channel));
    const double base = static_cast<double>(defaultValues.Get(channel));
    for (uint32_t extra = 0; extra < extraTargets.GetSize(); extra++)
    {
      extraTargets.Get(extra)->SetAnimationValue(type, static_cast<int32_t>(channel), value, base);
    }
    if (!target->SetAnimationValue(type, static_cast<int32_t>(channel), value, base))
    {
      curve->SetEnabled(false);
    }
  }
}

bool GRPANIMATIONNODE::AddTarget(const XCHAR* text, GRPINTERFACEANIMABLE* animable)
{
  if (!animable || !text)
  {
    return false;
  }
  GRPANIMATIONCONTROL* control = nullptr;
  if (layer && layer->GetStack())
  {
    control = layer->GetStack()->GetControl();
  }
  bool matched = false;
  for (uint32_t index = 0; index < curves.GetSize(); index++)
  {
    GRPANIMATIONCURVE* curve = curves.GetElement(index);
    if (!curve || curve->GetName()->Find(text, false) == -1)
    {
      continue;
    }
    if (control)
    {
      control->AddTarget(animable, this);
    }
    extraTargets.Add(animable);
    matched = true;
  }
  return matched;
}
