#include "GRPWidgetStyle.h"

#include "GRPColor.h"
#include "GRPWidgetStyleParser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace
{
// The integer the text starts with (after blanks, a sign and at least one digit; what follows is not
// read), held within +-MAXLENGTH; false, value untouched, when it starts with none.
bool LeadingInteger(const XSTRING& text, int32_t& value)
{
  // Read by hand, not by the C library, whose 32-bit reading of a larger number wraps round: the digits
  // are summed until they pass the largest length, as ReadFloat holds its lengths.
  const XCHAR* characters = text.Get();
  const int size = text.GetSize();
  int at = 0;
  while (at < size && XSTRING::Character_IsSpace(characters[at]))
    at++;
  const bool negative = at < size && characters[at] == '-';
  if (at < size && (characters[at] == '-' || characters[at] == '+'))
    at++;
  if (at >= size || characters[at] < '0' || characters[at] > '9')
    return false;
  constexpr int64_t MOST = static_cast<int64_t>(GRPWIDGETSTYLE::MAXLENGTH);
  int64_t magnitude = 0;
  for (; at < size && characters[at] >= '0' && characters[at] <= '9'; at++)
    magnitude = std::min(MOST, magnitude * 10 + (characters[at] - '0'));
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}
} // namespace

GRPWIDGETSTYLE::GRPWIDGETSTYLE(GRPWIDGETSTYLETYPE propertynumber, bool inheritedflag,
                               GRPWIDGETSTYLETYPE referencenumber)
    : unit(GRPWIDGETSTYLEUNIT_PIXELS), property(propertynumber), reference(referencenumber),
      inherited(inheritedflag)
{
}

bool GRPWIDGETSTYLE::ParseLength(XSTRING& text, double& result, int32_t& kind)
{
  kind = GRPWIDGETSTYLEUNIT_PIXELS;
  if (XSTRING::Character_IsAlpha(text.GetCharacter(0)))
  {
    kind = GRPWIDGETSTYLEUNIT_PLAIN;
    return false;
  }
  const int size = text.GetSize();
  if (text.Find(XT("em"), true) != -1)
  {
    text.DeleteCharacters(size - 2, 2);
    result = Held(ReadNumber(text) * 16.0);
  }
  else if (text.Find(XT("px"), true) != -1)
  {
    text.DeleteCharacters(size - 2, 2);
    result = ReadNumber(text);
  }
  else if (text.Find(XT("%"), false) != -1)
  {
    text.DeleteCharacters(size - 1, 1);
    kind = GRPWIDGETSTYLEUNIT_PERCENT;
    result = ReadNumber(text);
  }
  else
    result = ReadNumber(text);
  return true;
}

GRPCOLOR* GRPWIDGETSTYLE::ParseColor(const XSTRING& text)
{
  if (text.GetCharacter(0) == '#' && !text.IsEmpty())
  {
    unsigned int r = 0, g = 0, b = 0;
    if (text.Scan(XT("#%02x%02x%02x"), &r, &g, &b) == 3)
      return new (std::nothrow) GRPCOLOR(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    if (text.Scan(XT("#%1x%1x%1x"), &r, &g, &b) == 3)
      return new (std::nothrow) GRPCOLOR(r / 15.0f, g / 15.0f, b / 15.0f, 1.0f);
    return nullptr;
  }
  const int bracket = text.FindCharacter('(');
  if (bracket != -1)
  {
    XSTRING prefix;
    text.Copy(0, bracket, prefix);
    int r = 0, g = 0, b = 0;
    float a = 0.0f;
    if (prefix.Compare(XT("rgba")) == 0)
    {
      if (text.Scan(XT("rgba(%d,%d,%d,%f)"), &r, &g, &b, &a) != 4)
        return nullptr;
      return new (std::nothrow) GRPCOLOR(r / 255.0f, g / 255.0f, b / 255.0f, a);
    }
    if (prefix.Compare(XT("rgb")) == 0 && text.Scan(XT("rgb(%d,%d,%d)"), &r, &g, &b) == 3)
      return new (std::nothrow) GRPCOLOR(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    return nullptr;
  }
  GRPCOLOR* colour = new (std::nothrow) GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
  if (!colour)
    return nullptr;
  // Looked up without adding: names come from style sheets, and the dictionary is shared by the
  // whole process. No colour has a long name.
  XDICTIONARY<GRPCOLOR>* names = text.GetSize() <= MAXCOLOURNAME ? GRPWIDGETSTYLEPARSER::GetNamedColors() : nullptr;
  const GRPCOLOR* named = names ? names->Find(text.Get()) : nullptr;
  if (named)
    *colour = *named;
  return colour;
}

int32_t GRPWIDGETSTYLE::ReadInteger(const XSTRING& text)
{
  int32_t value = 0;
  if (!text.AreValidCharacters(XT("0123456789-+")) || !LeadingInteger(text, value))
    return 0;
  return value;
}

bool GRPWIDGETSTYLE::LeadingLength(const XSTRING& text, int32_t& value)
{
  // The extent of the number found by hand, then read whole: the C library would also take "inf" and
  // "nan" for numbers, and a keyword is none.
  const XCHAR* characters = text.Get();
  const int size = text.GetSize();
  const auto digits = [characters, size](int at)
  {
    while (at < size && characters[at] >= '0' && characters[at] <= '9')
      at++;
    return at;
  };
  int start = 0;
  while (start < size && XSTRING::Character_IsSpace(characters[start]))
    start++;
  int at = start;
  if (at < size && (characters[at] == '-' || characters[at] == '+'))
    at++;
  const int whole = at;
  at = digits(at);
  bool found = at > whole;
  if (at < size && characters[at] == '.')
  {
    const int fraction = digits(at + 1);
    found = found || fraction > at + 1;
    at = fraction;
  }
  if (!found)
    return false;
  if (at < size && (characters[at] == 'e' || characters[at] == 'E'))
  {
    int exponent = at + 1;
    if (exponent < size && (characters[exponent] == '-' || characters[exponent] == '+'))
      exponent++;
    if (digits(exponent) > exponent)
      at = digits(exponent);
  }
  XSTRING number;
  text.Copy(start, at, number);
  value = Truncate(ReadNumber(number));
  return true;
}

double GRPWIDGETSTYLE::ReadNumber(const XSTRING& text)
{
  // Lengths past the exact integers of a float mean nothing on a screen; keeping them below that
  // keeps every sum and product of the layout finite.
  return Held(text.ConvertToDouble(0, nullptr, true));
}

float GRPWIDGETSTYLE::ReadFloat(const XSTRING& text)
{
  return static_cast<float>(ReadNumber(text));
}

double GRPWIDGETSTYLE::Held(double length)
{
  if (std::isnan(length))
    return 0.0;
  return std::fmax(-MAXLENGTH, std::fmin(MAXLENGTH, length));
}

int32_t GRPWIDGETSTYLE::Truncate(double value)
{
  if (std::isnan(value))
    return 0;
  if (value >= 2147483647.0)
    return INT32_MAX;
  if (value <= -2147483648.0)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

double GRPWIDGETSTYLE::Percentage(double percent, double of)
{
  return Held(percent * of / 100.0);
}

bool GRPWIDGETSTYLE::NextPiece(const XSTRING& text, XCHAR separator, int& position, XSTRING& piece)
{
  size_t at = static_cast<size_t>(position);
  std::u16string_view found;
  if (position < 0 ||
      !NextPiece(std::u16string_view(text.Get(), static_cast<size_t>(text.GetSize())), separator, at, found))
    return false;
  piece.Set(found.data(), static_cast<int>(found.size()));
  position = static_cast<int>(at);
  return true;
}

bool GRPWIDGETSTYLE::NextPiece(std::u16string_view text, XCHAR separator, size_t& position,
                               std::u16string_view& piece)
{
  while (position < text.size() && text[position] == separator)
    position++;
  if (position >= text.size())
    return false;
  size_t end = position;
  while (end < text.size() && text[end] != separator)
    end++;
  piece = text.substr(position, end - position);
  position = end;
  return true;
}
