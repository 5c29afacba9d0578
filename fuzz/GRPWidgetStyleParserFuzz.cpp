// Fuzz program of the style-sheet parser: any bytes as a sheet, parsed into rules that are then
// applied to a widget, and as the declarations of a style attribute.
#include "FuzzFile.h"

#include "GRPStyleSheet.h"
#include "GRPWidget.h"
#include "GRPWidgetStyleClass.h"
#include "GRPWidgetStyleParser.h"
#include "XString.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  XFACTORY::SetInstance(new XLINUXFACTORY());
  XTRACE::SetSink(fuzzfile::DiscardTrace);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  XSTRING text;
  text.ConvertFromUTF8(data, static_cast<int>(size));
  GRPWIDGETSTYLEPARSER parser;
  GRPSTYLESHEET sheet;
  parser.Ini();
  parser.Parse(&sheet, text);
  GRPWIDGET parent;
  GRPWIDGET widget;
  parent.AddChild(&widget);
  for (uint32_t i = 0; i < sheet.GetRules().GetSize() && i < 64; i++)
    sheet.GetRules().Get(i)->Apply(&widget);
  parser.ParseDeclarations(widget.GetInlineStyle(), text);
  widget.ApplyStyles();
  parent.GetChildren().DeleteAll();
  return 0;
}
