// Layout strategy of a widget: places the widget's children relative to its node and grows the widget
// when they need more room. Each widget owns one, chosen from its display value and its children's.
#pragma once

class GRPWIDGET;

class GRPWIDGETALIGNER
{
public:
  GRPWIDGETALIGNER() = default;
  virtual ~GRPWIDGETALIGNER() = default;
  GRPWIDGETALIGNER(const GRPWIDGETALIGNER&) = delete;
  GRPWIDGETALIGNER& operator=(const GRPWIDGETALIGNER&) = delete;

  // Places the children, grows the widget to hold them (its own box only) and clears its layout bit.
  // True.
  virtual bool Align(GRPWIDGET* widget) = 0;

protected:
  // Moves the child's node to the position (held within the largest length), updates it and shows it
  // unless the child is hidden.
  static void Place(GRPWIDGET* child, float x, float y);
};
