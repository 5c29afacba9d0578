// The page read from an XHTML file of the graphics folder: every element becomes a widget, every
// style element rules of the page's sheet, and attributes become widget settings.
#pragma once

#include "GRPWidgetPage.h"

class XFILEXMLELEMENT;

class GRPWIDGETPAGEHTML : public GRPWIDGETPAGE
{
public:
  explicit GRPWIDGETPAGEHTML(const XCHAR* name);
  ~GRPWIDGETPAGEHTML() override = default;

  // Reads the file (well-formed XML), builds the tree under a root the size of the screen, chooses
  // the aligners and updates it. False, traced, when the file cannot be opened or parsed, or when it
  // has no root element or more elements than the page may make. A page loads once; loading again
  // answers what the first load did.
  bool Load() override;
  // The element's widget under the parent, then its children's; a style element's text goes into the
  // page's sheet instead. False when a widget cannot be made.
  bool BuildWidget(XFILEXMLELEMENT* element, GRPWIDGET* parent);
  // Decodes the page's entities in one pass, left to right; an unknown entity stays as written.
  static void DecodeEntities(XSTRING& text);
  // An element's text as its words show it: line ends (a CR LF pair as one) and tabs within it become
  // blanks, so that words written on two lines stay two words; those at its start and end go.
  static void LineEndsToBlanks(XSTRING& text);

private:
  // Attributes that turn into declarations of the inline rule, made directly so that no value can
  // add declarations of its own.
  static void AddAttributeDeclaration(GRPWIDGET* widget, const XSTRING& name, const XSTRING& value);

  bool loaded;
  bool loadresult;
};
