/*
 * Zeroes the cells' positions without measuring them or growing the row.
 */
#include "GRPWidgetAlignTableRow.h"

#include "GRPWidget.h"

bool GRPWIDGETALIGNTABLEROW::Align(GRPWIDGET* widget)
{
  widget->ClearDirty(GRPWIDGETDIRTY_LAYOUT);
  XVECTOR<GRPWIDGET*>& cells = widget->GetChildren();
  // Place skips a cell without a node.
  for (uint32_t i = 0; i < cells.GetSize(); i++)
    Place(cells.Get(i), 0.0f, 0.0f);
  return true;
}
