#include "GRPWidgetAlignInline.h"

#include "GRPWidget.h"
#include "GRPWidgetStyle.h"

#include <algorithm>
#include <cstdint>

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

bool Shown(GRPWIDGET* child)
{
  return child->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY) != GRPWIDGETDISPLAY_NONE;
}
} // namespace

bool GRPWIDGETALIGNINLINE::Align(GRPWIDGET* widget)
{
  widget->ClearDirty(GRPWIDGETDIRTY_LAYOUT);
  const GRPWIDGETBOX& box = widget->GetBox();
  XVECTOR<GRPWIDGET*>& children = widget->GetChildren();
  const uint32_t count = children.GetSize();
  float cursorx = box.paddingleft;
  float cursory = box.paddingtop;
  float widestline = 0.0f;
  // Signed: paddings wider than the width leave no room rather than a wrapped-around one; and held, as
  // every length is: a room past the largest length is no wider than it.
  const int64_t available = std::clamp<int64_t>(
      static_cast<int64_t>(widget->GetProperty(GRPWIDGETSTYLETYPE_WIDTH)) -
          GRPWIDGETSTYLE::Truncate(box.paddingleft) - GRPWIDGETSTYLE::Truncate(box.paddingright),
      0, static_cast<int64_t>(GRPWIDGETSTYLE::MAXLENGTH));
  uint32_t first = 0;
  while (first < count)
  {
    // Measure the line: the children that fit, at least one.
    uint32_t last = count - 1;
    int64_t linewidth = 0;
    int64_t running = 0;
    float lineheight = 0.0f;
    float halfleading = 0.0f;
    for (uint32_t j = first; j < count; j++)
    {
      GRPWIDGET* child = children.Get(j);
      if (!Shown(child))
        continue;
      float h = Trunc(child->GetOuterHeight());
      const float lh = Signed(child->GetProperty(GRPWIDGETSTYLETYPE_LINEHEIGHT));
      if (lh > h)
      {
        halfleading = (lh - h) / 2.0f;
        h = lh;
      }
      if (child->GetProperty(GRPWIDGETSTYLETYPE_POSITION) == GRPWIDGETPOSITION_ABSOLUTE)
        continue;
      const int64_t w = GRPWIDGETSTYLE::Truncate(child->GetOuterWidth());
      running += w;
      if (running > available && linewidth != 0)
      {
        last = std::max(j, first + 1) - 1;
        break;
      }
      linewidth += w;
      lineheight = std::max(lineheight, h);
    }
    // An over-full line (one child wider than the room) is not shifted.
    const int64_t space = std::max<int64_t>(0, available - linewidth);
    float shift = 0.0f;
    float gap = 0.0f;
    switch (widget->GetProperty(GRPWIDGETSTYLETYPE_TEXTALIGN))
    {
    case GRPWIDGETTEXTALIGN_RIGHT:
      shift = static_cast<float>(space);
      break;
    case GRPWIDGETTEXTALIGN_CENTER:
      shift = static_cast<float>(space / 2);
      break;
    case GRPWIDGETTEXTALIGN_JUSTIFY:
      if (last - first > 2)
        gap = static_cast<float>(space) / static_cast<float>(last - first);
      break;
    default:
      break;
    }
    cursory = GRPWIDGETBOX::Sum(cursory, lineheight);
    const bool lastline = last + 1 >= count;
    for (uint32_t k = first; k <= last; k++)
    {
      GRPWIDGET* child = children.Get(k);
      if (!Shown(child))
        continue;
      const GRPWIDGETBOX& childbox = child->GetBox();
      const bool text = child->IsText();
      if (text && k == first)
        cursorx += shift;
      const float ch = child->GetOuterHeight();
      // Where the box's top goes on a line whose bottom is at cursory: top puts the box's top on the
      // line's top, middle the box's middle on the line's middle, as a browser shows a short box on a
      // tall line (10 pixels on 40: at 0 and 15). Adding the box's height to the line's top, or half of
      // it to the line's middle, would put the box a box's height lower (10 and 25).
      float vy = 0.0f;
      switch (child->GetProperty(GRPWIDGETSTYLETYPE_VERTICALALIGN))
      {
      case GRPWIDGETVALIGN_BASELINE:
      case GRPWIDGETVALIGN_BOTTOM:
        vy = cursory - ch;
        break;
      case GRPWIDGETVALIGN_TOP:
        vy = cursory - lineheight;
        break;
      case GRPWIDGETVALIGN_MIDDLE:
        vy = cursory - (lineheight + ch) / 2.0f;
        break;
      default:
        break;
      }
      float px = childbox.borderleft + childbox.marginleft;
      float py = childbox.bordertop + childbox.margintop;
      const uint32_t position = child->GetProperty(GRPWIDGETSTYLETYPE_POSITION);
      if (position == GRPWIDGETPOSITION_RELATIVE)
      {
        px += cursorx;
        py = vy - halfleading + py;
      }
      if (child->IsDeclared(GRPWIDGETSTYLETYPE_LEFT))
        px += Signed(child->GetProperty(GRPWIDGETSTYLETYPE_LEFT));
      if (child->IsDeclared(GRPWIDGETSTYLETYPE_TOP))
        py += Signed(child->GetProperty(GRPWIDGETSTYLETYPE_TOP));
      if (position != GRPWIDGETPOSITION_ABSOLUTE)
        cursorx = GRPWIDGETBOX::Sum(cursorx, child->GetOuterWidth(), !lastline && text ? gap : 0.0f);
      Place(child, px, py);
    }
    widestline = std::max(widestline, cursorx);
    first = last + 1;
    if (first < count)
      cursorx = box.paddingleft;
  }
  // The box grows to its tallest content and its widest line unless its size is declared.
  if (cursory > box.height && !widget->IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT))
    widget->SetMinHeight(cursory);
  if (widestline > box.width && !widget->IsDeclared(GRPWIDGETSTYLETYPE_WIDTH))
    widget->SetMinWidth(widestline);
  return true;
}
