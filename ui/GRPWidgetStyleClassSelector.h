// The selector of a style rule: its last compound as written, the kind its first character gives and
// the pseudo-class after its ':'.
#pragma once

#include "XFString.h"

#include <cstdint>

enum GRPWIDGETSELECTORKIND : int32_t
{
  GRPWIDGETSELECTORKIND_TAG = 0,
  GRPWIDGETSELECTORKIND_ID = 1,        // "#"
  GRPWIDGETSELECTORKIND_CLASS = 2,     // "."
  GRPWIDGETSELECTORKIND_AT = 3,        // "@": never matches
  GRPWIDGETSELECTORKIND_UNIVERSAL = 4, // "*"
};

// Pseudo-classes; the same numbers are the widget states.
enum GRPWIDGETSTATE : int32_t
{
  GRPWIDGETSTATE_NONE = 0,
  GRPWIDGETSTATE_HOVER = 1,
  GRPWIDGETSTATE_ACTIVE = 2,
  GRPWIDGETSTATE_VISITED = 3,
  GRPWIDGETSTATE_FOCUS = 4,
  GRPWIDGETSTATE_DISABLED = 7,
};

class GRPWIDGETSTYLECLASSSELECTOR
{
public:
  GRPWIDGETSTYLECLASSSELECTOR() = default;
  virtual ~GRPWIDGETSTYLECLASSSELECTOR() = default;

  // The pseudo-class of its exact name, GRPWIDGETSTATE_NONE for any other text.
  static int32_t GetPseudoClass(const XSTRING& text);
  // The kind the compound's first character gives.
  static int32_t GetKind(const XSTRING& compound);

  XFSTRING name;
  int32_t kind = GRPWIDGETSELECTORKIND_TAG;
  int32_t pseudoclass = GRPWIDGETSTATE_NONE;
};
