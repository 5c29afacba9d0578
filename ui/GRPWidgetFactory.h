// Makes the widget for a tag: every tag makes the same widget class.
#pragma once

#include "XBase.h"

class GRPWIDGET;

class GRPWIDGETFACTORY
{
public:
  GRPWIDGETFACTORY() = default;
  virtual ~GRPWIDGETFACTORY() = default;
  GRPWIDGETFACTORY(const GRPWIDGETFACTORY&) = delete;
  GRPWIDGETFACTORY& operator=(const GRPWIDGETFACTORY&) = delete;

  // A new widget (the caller's) with its tag set; null without memory.
  virtual GRPWIDGET* CreateWidget(const XCHAR* tag);
};
