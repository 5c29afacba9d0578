// Layout of a table: its children are rows, theirs are cells. Columns and rows of declared size keep
// it; the others share what is left of the table's inner size; cells span columns and rows.
#pragma once

#include "GRPWidgetAligner.h"

#include <cstdint>

class GRPWIDGETALIGNTABLE : public GRPWIDGETALIGNER
{
public:
  // Columns a table may have; cells past them are not placed.
  static constexpr uint32_t MAXCOLUMNS = 1000;

  bool Align(GRPWIDGET* widget) override;
};
