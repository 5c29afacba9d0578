// One style declaration (property number, name and value as written, unit kind), also the record of
// the defaults table (inherited flag, reference property for percentages); and the readers that turn
// value text into lengths, colours and integers.
#pragma once

#include "GRPWidgetStyleType.h"
#include "XFString.h"

#include <string_view>

class GRPCOLOR;

class GRPWIDGETSTYLE
{
public:
  // Name and value empty, unit kind pixels.
  GRPWIDGETSTYLE(GRPWIDGETSTYLETYPE property, bool inherited, GRPWIDGETSTYLETYPE reference);
  virtual ~GRPWIDGETSTYLE() = default;
  GRPWIDGETSTYLE(const GRPWIDGETSTYLE&) = delete;
  GRPWIDGETSTYLE& operator=(const GRPWIDGETSTYLE&) = delete;

  // One length: "em" anywhere (any case) drops the last two characters and multiplies by 16, "px"
  // drops them, "%" drops the last one and gives unit kind 2, anything else is read whole; held within
  // +-MAXLENGTH. Text that starts with a letter is a keyword: false, unit kind 3, value untouched. The
  // text loses its unit.
  static bool ParseLength(XSTRING& text, float& value, int32_t& unit);
  // A new colour the caller deletes, from "#rrggbb", "#rgb", "rgb(r,g,b)", "rgba(r,g,b,a)" or a
  // colour name (an unknown name gives opaque white); null when the text is no colour.
  static GRPCOLOR* ParseColor(const XSTRING& text);
  // The whole text as an integer, 0 when it holds anything but "0123456789-+"; held within +-MAXLENGTH.
  static int32_t ReadInteger(const XSTRING& text);
  // The integer the text starts with (after blanks, a sign and at least one digit; what follows is not
  // read), held within +-MAXLENGTH; false, value untouched, when it starts with none.
  static bool LeadingInteger(const XSTRING& text, int32_t& value);
  // Longest text looked up as a colour name.
  static constexpr int MAXCOLOURNAME = 64;
  // Largest length a value may give, in pixels.
  static constexpr float MAXLENGTH = 16777216.0f;

  // The whole text as a float, 0 when it holds anything but "0123456789-+.eE"; held within
  // +-MAXLENGTH.
  static float ReadFloat(const XSTRING& text);
  // The next piece of the text between separators from position on, empty pieces skipped; false when
  // none is left. Walking a text so is linear in its length, however many pieces it holds.
  static bool NextPiece(const XSTRING& text, XCHAR separator, int& position, XSTRING& piece);
  // The same over a view, the piece a view of the text: a text is walked without copying its pieces.
  static bool NextPiece(std::u16string_view text, XCHAR separator, size_t& position,
                        std::u16string_view& piece);
  // Truncation toward zero that saturates at the 32-bit range (NaN gives 0): style numbers come from
  // outside and may be any size.
  static int32_t Truncate(double value);
  // The percentage of a length, multiplied before it is divided: the product of two whole numbers is
  // exact, so a whole number of pixels comes out whole. A hundredth taken first leaves 21 % of 300 a
  // pixel short in single precision, and 57 % of 100 in double precision too. Every percentage of a
  // style value is taken here.
  static double Percentage(double percent, double of);

  XFSTRING name;
  XFSTRING value;
  int32_t unit;
  GRPWIDGETSTYLETYPE property;
  GRPWIDGETSTYLETYPE reference;
  bool inherited;
};
