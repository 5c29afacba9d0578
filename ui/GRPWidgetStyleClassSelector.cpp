/*
 * Turns pieces of selector text into numbers: a compound's first character into its kind, a
 * pseudo-class name into the widget state of the same number. Neither function keeps state or
 * reports failure; text that matches nothing falls to the tag kind or to no state.
 */
#include "GRPWidgetStyleClassSelector.h"

int32_t GRPWIDGETSTYLECLASSSELECTOR::GetPseudoClass(const XSTRING& text)
{
  struct PSEUDO
  {
    const XCHAR* name;
    int32_t state;
  };
  static const PSEUDO PSEUDOCLASSES[] = {{XT("hover"), GRPWIDGETSTATE_HOVER},
                                         {XT("active"), GRPWIDGETSTATE_ACTIVE},
                                         {XT("visited"), GRPWIDGETSTATE_VISITED},
                                         {XT("disabled"), GRPWIDGETSTATE_DISABLED},
                                         {XT("focus"), GRPWIDGETSTATE_FOCUS}};
  for (const PSEUDO& pseudo : PSEUDOCLASSES)
    if (text.Compare(pseudo.name) == 0)
      return pseudo.state;
  // An unknown name ends here too, so the caller cannot tell it from a missing pseudo-class.
  return GRPWIDGETSTATE_NONE;
}

int32_t GRPWIDGETSTYLECLASSSELECTOR::GetKind(const XSTRING& compound)
{
  switch (compound.GetCharacter(0))
  {
  case '#':
    return GRPWIDGETSELECTORKIND_ID;
  case '.':
    return GRPWIDGETSELECTORKIND_CLASS;
  case '@':
    return GRPWIDGETSELECTORKIND_AT;
  case '*':
    return GRPWIDGETSELECTORKIND_UNIVERSAL;
  default:
    return GRPWIDGETSELECTORKIND_TAG;
  }
}
