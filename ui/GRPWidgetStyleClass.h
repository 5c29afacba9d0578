// One style rule: a selector and its declarations, at most one per property number. Applying it to a
// widget carries the declarations into the widget's properties, box, colours, materials and dirty word.
#pragma once

#include "GRPWidgetStyle.h"
#include "GRPWidgetStyleClassSelector.h"
#include "XMap.h"

class GRPMATERIAL;
class GRPWIDGET;

class GRPWIDGETSTYLECLASS
{
public:
  // Longest image name url() may give, in characters.
  static constexpr int MAXIMAGENAME = 500;

  GRPWIDGETSTYLECLASS() = default;
  // Deletes every declaration.
  virtual ~GRPWIDGETSTYLECLASS();
  GRPWIDGETSTYLECLASS(const GRPWIDGETSTYLECLASS&) = delete;
  GRPWIDGETSTYLECLASS& operator=(const GRPWIDGETSTYLECLASS&) = delete;

  // The rule owns the declaration; one of the same number is deleted first. False (the caller keeps
  // the declaration) when the map cannot grow.
  bool AddDeclaration(GRPWIDGETSTYLE* declaration);
  GRPWIDGETSTYLE* GetDeclaration(GRPWIDGETSTYLETYPE property) const { return declarations.Get(property); }
  bool Declares(GRPWIDGETSTYLETYPE property) const { return declarations.Get(property) != nullptr; }
  XMAP<GRPWIDGETSTYLETYPE, GRPWIDGETSTYLE*>& GetDeclarations() { return declarations; }

  // No pseudo-class, or the pseudo-class is the widget's state.
  bool MatchState(const GRPWIDGET* widget) const;
  // Carries the declarations into the widget in the fixed order of the property table. True.
  bool Apply(GRPWIDGET* widget);

  // The image name of "url('name')" when it is one the graphics folder may give: not empty, at most
  // MAXIMAGENAME characters, relative, without a ".." step or a "%" (which would ask the library for
  // an image sequence). False otherwise.
  static bool ReadImageName(const XSTRING& value, XSTRING& name);

  GRPWIDGETSTYLECLASSSELECTOR selector;
  // The subject's bare name, which rule collection compares.
  XSTRING name;

private:
  // Each applies the declaration of one row of the table.
  void ApplyWidth(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration, bool height);
  void ApplyPosition(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyOffset(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyPadding(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyPaddingSide(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyContent(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyBackground(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyBackgroundPosition(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyBackgroundSize(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyMargin(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyMarginSide(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyOutline(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyBorder(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyBorderWidth(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  // A value of fewer than two parts changes nothing.
  void ApplyBoxShadow(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyTextShadow(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyBorderSpacing(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  void ApplyFont(GRPWIDGET* widget, GRPWIDGETSTYLE* declaration);
  // Loads the image of url('name') through the material library; null, traced with the message,
  // when the name is refused or the image does not load.
  static GRPMATERIAL* LoadImage(const XSTRING& value, const XCHAR* failure);

  XMAP<GRPWIDGETSTYLETYPE, GRPWIDGETSTYLE*> declarations;
};
