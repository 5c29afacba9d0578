// Layout of a table: its children are rows, theirs are cells. Columns and rows of declared size keep
// it; the others share what is left of the table's inner size; cells span columns and rows. A table too
// small for its fixed columns or rows grows once to hold them and places its cells in the same call:
// nothing it grows is measured again.
#pragma once

#include "GRPWidgetAligner.h"

#include <cstdint>

class GRPWIDGETALIGNTABLE : public GRPWIDGETALIGNER
{
public:
  // Columns a table may have; cells past them are not placed: they stand where their row placed them.
  static constexpr uint32_t MAXCOLUMNS = 1000;

  bool Align(GRPWIDGET* widget) override;
};
