// Layout of a table row: a row's cells are placed by its table, which lays out after the row. The row
// puts them back at its origin first, where a row outside a table keeps them, as a page loaded with the
// row there has them.
#pragma once

#include "GRPWidgetAligner.h"

class GRPWIDGETALIGNTABLEROW : public GRPWIDGETALIGNER
{
public:
  bool Align(GRPWIDGET* widget) override;
};
