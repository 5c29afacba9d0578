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
  // drops them, "%" drops the last one and gives unit kind 2, anything else is read whole (ReadNumber);
  // held within +-MAXLENGTH. Text that starts with a letter is a keyword: false, unit kind 3, value
  // untouched. The text loses its unit. In double precision, where a float would round a fraction of a
  // large length up to the next whole pixel (8388609.5 to 8388610) before its caller truncates it.
  static bool ParseLength(XSTRING& text, double& value, int32_t& unit);
  // A new colour the caller deletes, from "#rrggbb", "#rgb", "rgb(r,g,b)", "rgba(r,g,b,a)" or a
  // colour name (an unknown name gives opaque white); null when the text is no colour.
  static GRPCOLOR* ParseColor(const XSTRING& text);
  // The whole text as an integer, 0 when it holds anything but "0123456789-+"; held within +-MAXLENGTH.
  // For numbers that are no lengths (spans): a length is read with its fraction and exponent.
  static int32_t ReadInteger(const XSTRING& text);
  // The length the text starts with, as one number (after blanks and a sign: digits with a fraction, or
  // a fraction alone, then an exponent; what follows is not read), read as ReadNumber reads it and
  // truncated toward zero; false, value untouched, when it starts with none.
  static bool LeadingLength(const XSTRING& text, int32_t& value);
  // Longest text looked up as a colour name.
  static constexpr int MAXCOLOURNAME = 64;
  // Largest length a value may give, in pixels.
  static constexpr float MAXLENGTH = 16777216.0f;

  // The whole text as a number, whole or with a fraction and an exponent ("12", "12.5", "1e3"), 0 when
  // it holds anything but "0123456789-+.eE"; held within +-MAXLENGTH.
  static double ReadNumber(const XSTRING& text);
  // The same in single precision.
  static float ReadFloat(const XSTRING& text);
  // A length held within +-MAXLENGTH: every length a value gives, and every one the widgets compute
  // from them (a percentage, a box with its margins, a place along a line, a section's size), so that
  // no sum of lengths leaves the exact whole numbers of a float, however many it adds. NaN gives 0.
  static double Held(double length);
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
  // pixel short in single precision, and 57 % of 100 in double precision too. Held within +-MAXLENGTH,
  // as the length it is of: 999999999999 % of 200 pixels is the largest length. Every percentage of a
  // style value is taken here.
  static double Percentage(double percent, double of);

  XFSTRING name;
  XFSTRING value;
  int32_t unit;
  GRPWIDGETSTYLETYPE property;
  GRPWIDGETSTYLETYPE reference;
  bool inherited;
};
