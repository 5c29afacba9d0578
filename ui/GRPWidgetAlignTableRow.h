// Layout of a table row: a row's cells are placed by its table: nothing to do but clear the layout bit.
#pragma once

#include "GRPWidgetAligner.h"

class GRPWIDGETALIGNTABLEROW : public GRPWIDGETALIGNER
{
public:
  bool Align(GRPWIDGET* widget) override;
};
