// A widget's layout box in pixels of page space: its content size and the widths of its margins,
// paddings and borders, with the sizes layout derives from them. Each is a length held within the largest
// length (GRPWIDGETSTYLE::Held), a sum too: a box of the largest width with margins of the largest length
// is as wide as the largest length.
#pragma once

#include "GRPWidgetStyle.h"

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
  float GetOuterWidth() const { return Sum(width, marginleft, marginright, borderleft, borderright); }
  float GetOuterHeight() const { return Sum(height, margintop, marginbottom, borderbottom, bordertop); }
  float GetInnerWidth() const { return Sum(width, -paddingleft, -paddingright); }
  float GetInnerHeight() const { return Sum(height, -paddingtop, -paddingbottom); }
  // Width and height with the paddings: what the background covers.
  float GetPaddedWidth() const { return Sum(width, paddingleft, paddingright); }
  float GetPaddedHeight() const { return Sum(height, paddingtop, paddingbottom); }

  // Lengths added up exactly and held.
  template <class... LENGTHS> static float Sum(LENGTHS... lengths)
  {
    return static_cast<float>(GRPWIDGETSTYLE::Held((0.0 + ... + static_cast<double>(lengths))));
  }

  bool operator==(const GRPWIDGETBOX&) const = default;
};
