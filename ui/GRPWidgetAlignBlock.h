// Layout of a widget whose one child per row, stacked downward.
#pragma once

#include "GRPWidgetAligner.h"

class GRPWIDGETALIGNBLOCK : public GRPWIDGETALIGNER
{
public:
  bool Align(GRPWIDGET* widget) override;
};
