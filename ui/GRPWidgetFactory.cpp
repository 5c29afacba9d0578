/*
 * Creates widgets of one class for any tag, without attaching them.
 */
#include "GRPWidgetFactory.h"

#include "GRPWidget.h"

#include <new>

GRPWIDGET* GRPWIDGETFACTORY::CreateWidget(const XCHAR* tag)
{
  GRPWIDGET* widget = new (std::nothrow) GRPWIDGET();
  if (widget)
    widget->SetTag(tag);
  return widget;
}
