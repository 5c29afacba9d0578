#include "GRPWidgetAlignBlock.h"

#include "GRPWidget.h"
#include "GRPWidgetStyle.h"

#include <algorithm>

namespace
{
float Trunc(float value)
{
  return static_cast<float>(GRPWIDGETSTYLE::Truncate(value));
}

float Signed(uint32_t value)
{
  return static_cast<float>(static_cast<int32_t>(value));
}
} // namespace

bool GRPWIDGETALIGNBLOCK::Align(GRPWIDGET* widget)
{
  widget->ClearDirty(GRPWIDGETDIRTY_LAYOUT);
  const GRPWIDGETBOX& box = widget->GetBox();
  const float cursorx = box.paddingleft;
  float cursory = box.paddingtop;
  float widest = 0.0f;
  XVECTOR<GRPWIDGET*>& children = widget->GetChildren();
  for (uint32_t i = 0; i < children.GetSize(); i++)
  {
    GRPWIDGET* child = children.Get(i);
    const GRPWIDGETBOX& childbox = child->GetBox();
    widest = std::max(widest, child->GetOuterWidth());
    if (child->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY) == GRPWIDGETDISPLAY_NONE)
      continue;
    float x = child->GetProperty(GRPWIDGETSTYLETYPE_FLOAT) == GRPWIDGETFLOAT_RIGHT
                  ? Trunc(widget->GetInnerWidth() - child->GetOuterWidth())
                  : Trunc(cursorx + childbox.marginleft);
    x += Trunc(childbox.borderleft);
    float y = Trunc(childbox.bordertop);
    if (child->IsDeclared(GRPWIDGETSTYLETYPE_LEFT))
      x += Signed(child->GetProperty(GRPWIDGETSTYLETYPE_LEFT));
    if (child->IsDeclared(GRPWIDGETSTYLETYPE_TOP))
      y += Signed(child->GetProperty(GRPWIDGETSTYLETYPE_TOP));
    if (child->GetProperty(GRPWIDGETSTYLETYPE_POSITION) != GRPWIDGETPOSITION_ABSOLUTE)
    {
      // The top margin moves the block down; the bottom margin only moves the next one.
      y += Trunc(cursory) + Trunc(childbox.margintop);
      cursory = GRPWIDGETBOX::Sum(cursory, child->GetOuterHeight());
    }
    Place(child, x, y);
  }
  // A box grows to hold its children unless its size is declared; the comparison is with the box's
  // own size, which its margins and borders do not enlarge.
  if (cursory > box.height && !widget->IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT))
    widget->SetMinHeight(cursory);
  if (widest > box.width && !widget->IsDeclared(GRPWIDGETSTYLETYPE_WIDTH))
    widget->SetMinWidth(widest);
  return true;
}
