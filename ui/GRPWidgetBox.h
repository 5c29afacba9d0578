// A widget's layout box in pixels of page space: its content size and the widths of its margins,
// paddings and borders, with the sizes layout derives from them.
#pragma once

struct GRPWIDGETBOX
{
  float width = 0.0f;
  float height = 0.0f;
  float marginleft = 0.0f;
  float marginright = 0.0f;
  float margintop = 0.0f;
  float marginbottom = 0.0f;
  float paddingtop = 0.0f;
  float paddingleft = 0.0f;
  float paddingright = 0.0f;
  float paddingbottom = 0.0f;
  float borderleft = 0.0f;
  float borderright = 0.0f;
  float bordertop = 0.0f;
  float borderbottom = 0.0f;

  // Width with margins and borders; paddings lie inside the width.
  float GetOuterWidth() const { return width + marginleft + marginright + borderleft + borderright; }
  float GetOuterHeight() const { return height + margintop + marginbottom + borderbottom + bordertop; }
  float GetInnerWidth() const { return width - paddingleft - paddingright; }
  float GetInnerHeight() const { return height - paddingtop - paddingbottom; }

  bool operator==(const GRPWIDGETBOX&) const = default;
};
