#include "GRPWidgetAlignTableRow.h"

#include "GRPWidget.h"

bool GRPWIDGETALIGNTABLEROW::Align(GRPWIDGET* widget)
{
  widget->ClearDirty(GRPWIDGETDIRTY_LAYOUT);
  return true;
}
