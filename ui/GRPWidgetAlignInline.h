// Layout of a widget whose children flow left to right in lines that wrap at the container's width.
#pragma once

#include "GRPWidgetAligner.h"

class GRPWIDGETALIGNINLINE : public GRPWIDGETALIGNER
{
public:
  bool Align(GRPWIDGET* widget) override;
};
