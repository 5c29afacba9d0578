// Declarations of every property the style parser takes, each with a value drawn in the forms a page
// may write: lengths in pixels, ems and percentages (of the parent's width or height where the property
// takes one), bare numbers, 0, negative and huge lengths both ways, lengths with fractions and exponents,
// percentages past the largest length, auto, inherit and invalid text; keywords, colours, families,
// images and spans in their valid and invalid forms; and values of several parts mixing them, two parts
// of two different units among them (with a background image, its size and position so written). For the
// generated pages and the page fuzz program alike, each with its own source of numbers: a SOURCE gives
// Below(n), a whole number below n. Each number is drawn in a statement of its own: two draws in one
// expression would be made in the order the compiler picks.
#pragma once

#include <cstdint>
#include <string>

namespace widgettest
{
// What a property's values are.
enum class STYLEVALUES
{
  LENGTH,     // one length
  LENGTHS,    // one to four lengths (margin, padding, border spacing, background position and size)
  LINE,       // a width, a line style and a colour (border, outline and the border sides)
  BOXSHADOW,  // two to four lengths and a colour
  TEXTSHADOW, // two lengths and a colour
  KEYWORD,    // one of the property's keywords
  COLOUR,
  FAMILY,
  IMAGE,  // url('name') of the graphics folder
  NUMBER, // opacity
  SPAN,   // colspan, rowspan
};

struct STYLEPROPERTY
{
  const char* name;
  STYLEVALUES values;
  // The keywords of a KEYWORD property, blank-separated; empty for the others.
  const char* keywords;
  // Lays out or places the widget in another way (display, position, float, clear): not drawn for the
  // parts of a table and the body, whose model keeps them rows, cells and blocks.
  bool placing;
};

// Every name the style parser takes, with the keywords rule application knows for it.
inline constexpr STYLEPROPERTY STYLEPROPERTIES[] = {
    {"display", STYLEVALUES::KEYWORD,
     "block inline hidden initial inline-block list-item none table table-row table-cell", true},
    {"visibility", STYLEVALUES::KEYWORD, "visible hidden inherit collapse initial", false},
    {"float", STYLEVALUES::KEYWORD, "left right none both", true},
    {"clear", STYLEVALUES::KEYWORD, "left right none both", true},
    {"position", STYLEVALUES::KEYWORD, "absolute relative inherit", true},
    {"width", STYLEVALUES::LENGTH, "", false},
    {"height", STYLEVALUES::LENGTH, "", false},
    {"top", STYLEVALUES::LENGTH, "", false},
    {"left", STYLEVALUES::LENGTH, "", false},
    {"background-color", STYLEVALUES::COLOUR, "", false},
    {"background", STYLEVALUES::IMAGE, "", false},
    {"background-size", STYLEVALUES::LENGTHS, "", false},
    {"background-size-x", STYLEVALUES::LENGTH, "", false},
    {"background-size-y", STYLEVALUES::LENGTH, "", false},
    {"background-position", STYLEVALUES::LENGTHS, "", false},
    {"background-position-x", STYLEVALUES::LENGTH, "", false},
    {"background-position-y", STYLEVALUES::LENGTH, "", false},
    {"border", STYLEVALUES::LINE, "", false},
    {"border-style", STYLEVALUES::KEYWORD, "hidden solid inherit none", false},
    {"border-width", STYLEVALUES::LENGTH, "", false},
    {"border-color", STYLEVALUES::COLOUR, "", false},
    {"border-radius", STYLEVALUES::LENGTH, "", false},
    {"border-bottom", STYLEVALUES::LINE, "", false},
    {"border-top", STYLEVALUES::LINE, "", false},
    {"border-left", STYLEVALUES::LINE, "", false},
    {"border-right", STYLEVALUES::LINE, "", false},
    {"border-bottom-width", STYLEVALUES::LENGTH, "", false},
    {"border-top-width", STYLEVALUES::LENGTH, "", false},
    {"border-left-width", STYLEVALUES::LENGTH, "", false},
    {"border-right-width", STYLEVALUES::LENGTH, "", false},
    {"border-bottom-style", STYLEVALUES::KEYWORD, "hidden solid inherit none", false},
    {"border-top-style", STYLEVALUES::KEYWORD, "hidden solid inherit none", false},
    {"border-left-style", STYLEVALUES::KEYWORD, "hidden solid inherit none", false},
    {"border-right-style", STYLEVALUES::KEYWORD, "hidden solid inherit none", false},
    {"border-bottom-color", STYLEVALUES::COLOUR, "", false},
    {"border-top-color", STYLEVALUES::COLOUR, "", false},
    {"border-left-color", STYLEVALUES::COLOUR, "", false},
    {"border-right-color", STYLEVALUES::COLOUR, "", false},
    {"border-spacing", STYLEVALUES::LENGTHS, "", false},
    {"rowspan", STYLEVALUES::SPAN, "", false},
    {"colspan", STYLEVALUES::SPAN, "", false},
    {"color", STYLEVALUES::COLOUR, "", false},
    {"font-size", STYLEVALUES::LENGTH, "", false},
    {"font-family", STYLEVALUES::FAMILY, "", false},
    {"text-decoration", STYLEVALUES::KEYWORD, "underline stroke line-through overline inherit none", false},
    {"text-indent", STYLEVALUES::LENGTH, "", false},
    {"line-height", STYLEVALUES::LENGTH, "", false},
    {"font-style", STYLEVALUES::KEYWORD, "italic normal regular", false},
    {"font-weight", STYLEVALUES::KEYWORD, "bold bolder normal", false},
    {"vertical-align", STYLEVALUES::KEYWORD, "baseline sub super top text-top middle bottom text-bottom",
     false},
    {"word-spacing", STYLEVALUES::LENGTH, "", false},
    {"white-space", STYLEVALUES::KEYWORD, "normal nowrap pre pre-line pre-wrap initial inherit", false},
    {"text-align", STYLEVALUES::KEYWORD, "left right justify center", false},
    {"opacity", STYLEVALUES::NUMBER, "", false},
    {"overflow", STYLEVALUES::KEYWORD, "hidden scroll visible inherit", false},
    {"box-shadow", STYLEVALUES::BOXSHADOW, "", false},
    {"text-shadow", STYLEVALUES::TEXTSHADOW, "", false},
    {"content", STYLEVALUES::IMAGE, "", false},
    {"outline", STYLEVALUES::LINE, "", false},
    {"outline-width", STYLEVALUES::LENGTH, "", false},
    {"outline-style", STYLEVALUES::KEYWORD, "hidden solid inherit none", false},
    {"outline-color", STYLEVALUES::COLOUR, "", false},
    {"outline-offset", STYLEVALUES::LENGTH, "", false},
    {"margin", STYLEVALUES::LENGTHS, "", false},
    {"margin-top", STYLEVALUES::LENGTH, "", false},
    {"margin-right", STYLEVALUES::LENGTH, "", false},
    {"margin-bottom", STYLEVALUES::LENGTH, "", false},
    {"margin-left", STYLEVALUES::LENGTH, "", false},
    {"padding", STYLEVALUES::LENGTHS, "", false},
    {"padding-top", STYLEVALUES::LENGTH, "", false},
    {"padding-right", STYLEVALUES::LENGTH, "", false},
    {"padding-bottom", STYLEVALUES::LENGTH, "", false},
    {"padding-left", STYLEVALUES::LENGTH, "", false},
};

// The image the pages' url('...') values name; the generated pages and the fuzz program put it in their
// graphics folder.
inline constexpr const char* STYLEIMAGE = "quad.png";

// Properties whose percentages are of the parent's width or height, which the widgets below a changed
// size must take again.
inline constexpr const char* PERCENTAGEPROPERTIES[] = {
    "width",       "height",       "top",         "left",           "margin-top", "margin-left",
    "padding-top", "padding-left", "text-indent", "border-spacing", "box-shadow", "text-shadow"};

template <class SOURCE, size_t N> const char* PickOf(SOURCE& source, const char* const (&list)[N])
{
  return list[source.Below(static_cast<uint32_t>(N))];
}

// One of the blank-separated words of the list.
template <class SOURCE> std::string PickWord(SOURCE& source, const std::string& words)
{
  uint32_t count = 1;
  for (const char character : words)
    count += character == ' ' ? 1 : 0;
  uint32_t wanted = source.Below(count);
  size_t start = 0;
  for (; wanted > 0; wanted--)
    start = words.find(' ', start) + 1;
  const size_t end = words.find(' ', start);
  return words.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A percentage, now and then past 100 or below 0, or so far past that it gives the largest length, or
// written with a fraction.
template <class SOURCE> std::string DrawPercentage(SOURCE& source)
{
  static const char* const FAR[] = {"8388609%",      "16777217%", "-16777217%",
                                    "999999999999%", "1e10%",     "-2.5e9%"};
  const uint32_t form = source.Below(12);
  if (form == 0)
    return "-" + std::to_string(1 + source.Below(50)) + "%";
  if (form == 1)
    return std::to_string(100 + source.Below(100)) + "%";
  if (form == 10)
    return PickOf(source, FAR);
  if (form == 11)
  {
    const uint32_t whole = source.Below(100);
    const uint32_t fraction = source.Below(10);
    return std::to_string(whole) + "." + std::to_string(fraction) + "%";
  }
  return std::to_string(1 + source.Below(100)) + "%";
}

// The units a length is written in: pixels, percent, ems or none.
inline constexpr const char* LENGTHUNITS[] = {"px", "%", "em", ""};

// A length with a fraction or an exponent in any unit, now and then at or past the largest length, or a
// percentage past it: every length property truncates it toward zero.
template <class SOURCE> std::string DrawFractionLength(SOURCE& source)
{
  static const char* const FAR[] = {"1e30px",       "-1e30px",  "16777215.5px", "16777216.5px", "8388609.5px",
                                    "-8388609.5px", "8388609%", "16777217%",    "-16777217%",   "1e10%",
                                    "2.5e9%",       "-1e10%",   "1048576.5em",  "1e6em",        "1e-3px"};
  std::string number;
  switch (source.Below(6))
  {
  case 0:
  case 1:
  {
    const uint32_t whole = source.Below(300);
    const uint32_t fraction = source.Below(100);
    number = std::to_string(whole) + "." + std::to_string(fraction);
    break;
  }
  case 2:
  {
    const uint32_t whole = source.Below(40);
    const uint32_t fraction = source.Below(10);
    number = "-" + std::to_string(whole) + "." + std::to_string(fraction);
    break;
  }
  case 3:
  {
    // A mantissa with a fraction or none, and an exponent of either sign and case.
    const uint32_t mantissa = source.Below(400);
    const uint32_t exponent = source.Below(3);
    const char* const marks[] = {"e", "E", "e-", "e+"};
    const char* mark = PickOf(source, marks);
    number = std::to_string(mantissa / 10) + (mantissa % 10 ? "." + std::to_string(mantissa % 10) : "") +
             mark + std::to_string(exponent);
    break;
  }
  case 4:
  {
    // A fraction alone, or a whole number written with one.
    const uint32_t value = source.Below(100);
    number = source.Below(2) ? "." + std::to_string(value) : std::to_string(value) + ".0";
    break;
  }
  default:
    return PickOf(source, FAR);
  }
  return number + PickOf(source, LENGTHUNITS);
}

// One length in any form.
template <class SOURCE> std::string DrawLength(SOURCE& source)
{
  static const char* const INVALID[] = {"x7", "12pt", "--3px", "1.2.3px", "px", "7 px", "%", "1e3px"};
  static const char* const HUGE[] = {"999999999999px", "-999999999999px", "999999999999%",
                                     "-999999999999%", "99999999999em",   "16777217px"};
  switch (source.Below(14))
  {
  case 12:
  case 13:
    return DrawFractionLength(source);
  case 0:
  case 1:
    return std::to_string(source.Below(300)) + "px";
  case 2:
  case 3:
    return DrawPercentage(source);
  case 4:
  {
    // Ems of quarters: 16 pixels an em.
    const uint32_t quarters = source.Below(16);
    return std::to_string(quarters / 4) + (quarters % 4 ? "." + std::to_string(quarters % 4 * 25) : "") +
           "em";
  }
  case 5:
    return "auto";
  case 6:
    return "inherit";
  case 7:
    return PickOf(source, INVALID);
  case 8:
    return PickOf(source, HUGE);
  case 9:
    return source.Below(2) ? "0" : "0px";
  case 10:
    return "-" + std::to_string(1 + source.Below(40)) + "px";
  default:
    return std::to_string(source.Below(100));
  }
}

// Two lengths of two different units (pixels, percent, ems, none), with fractions now and then: a value of
// two parts reads each in its own.
template <class SOURCE> std::string DrawMixedLengths(SOURCE& source)
{
  const uint32_t first = source.Below(4);
  const uint32_t second = (first + 1 + source.Below(3)) % 4;
  std::string value;
  for (const uint32_t unit : {first, second})
  {
    const uint32_t whole = source.Below(120);
    const uint32_t fraction = source.Below(4);
    const bool negative = source.Below(8) == 0;
    value += std::string(value.empty() ? "" : " ") + (negative ? "-" : "") + std::to_string(whole) +
             (fraction ? "." + std::to_string(fraction * 25) : "") + LENGTHUNITS[unit];
  }
  return value;
}

// A background image with a size and a position of two parts in mixed units, which only an image takes.
template <class SOURCE> std::string DrawImageLengths(SOURCE& source)
{
  std::string declarations = std::string("background:url('") + STYLEIMAGE + "');";
  if (source.Below(4))
    declarations += "background-size:" + DrawMixedLengths(source) + ";";
  if (source.Below(4))
    declarations += "background-position:" + DrawMixedLengths(source) + ";";
  return declarations;
}

template <class SOURCE> std::string DrawColour(SOURCE& source)
{
  static const char* const COLOURS[] = {"#008080", "#f80",       "rgb(255,0,0)", "rgba(0,0,255,0.5)",
                                        "red",     "orange",     "notacolour",   "inherit",
                                        "#ab",     "RGB(1,2,3)", "#ff00ff",      "rgb(255,0)"};
  return PickOf(source, COLOURS);
}

// A value of the property, in one of its forms.
template <class SOURCE> std::string DrawValue(SOURCE& source, const STYLEPROPERTY& property)
{
  switch (property.values)
  {
  case STYLEVALUES::LENGTH:
    return DrawLength(source);
  case STYLEVALUES::LENGTHS:
  {
    if (source.Below(4) == 0)
      return DrawMixedLengths(source);
    std::string value = DrawLength(source);
    for (uint32_t parts = source.Below(4); parts > 0; parts--)
      value += " " + DrawLength(source);
    return value;
  }
  case STYLEVALUES::LINE:
  {
    static const char* const STYLES[] = {"solid", "none", "hidden", "inherit", "dotted"};
    // The parts it has: a value may stop after any of them.
    const uint32_t parts = 1 + source.Below(3);
    std::string value = DrawLength(source);
    if (parts > 1)
      value += std::string(" ") + PickOf(source, STYLES);
    if (parts > 2)
      value += " " + DrawColour(source);
    return value;
  }
  case STYLEVALUES::BOXSHADOW:
  case STYLEVALUES::TEXTSHADOW:
  {
    if (source.Below(8) == 0)
      return "none";
    std::string value = DrawLength(source);
    value += " " + DrawLength(source);
    const bool box = property.values == STYLEVALUES::BOXSHADOW;
    for (uint32_t more = box ? source.Below(3) : 0; more > 0; more--)
      value += " " + DrawLength(source);
    if (source.Below(2))
      value += " " + DrawColour(source);
    return value;
  }
  case STYLEVALUES::KEYWORD:
    return source.Below(8) == 0 ? std::string(source.Below(2) ? "sideways" : "inherit")
                                : PickWord(source, property.keywords);
  case STYLEVALUES::COLOUR:
    return DrawColour(source);
  case STYLEVALUES::FAMILY:
  {
    static const char* const FAMILIES[] = {"Liberation Sans", "DejaVu Sans", "inherit", "Nowhere Sans"};
    return PickOf(source, FAMILIES);
  }
  case STYLEVALUES::IMAGE:
  {
    static const char* const IMAGES[] = {"missing.png')", "../quad.png')", "')"};
    if (source.Below(4) == 0)
      return source.Below(2) ? "none" : "inherit";
    return std::string("url('") + (source.Below(2) ? std::string(STYLEIMAGE) + "')" : PickOf(source, IMAGES));
  }
  case STYLEVALUES::NUMBER:
  {
    static const char* const NUMBERS[] = {"0.5", "1", "0", "2", "-1", "inherit", "x", "0.25"};
    return PickOf(source, NUMBERS);
  }
  default:
  {
    static const char* const SPANS[] = {"2", "0", "1", "3", "999999999999", "-3", "x"};
    return PickOf(source, SPANS);
  }
  }
}

// A declaration of any property, "name:value;"; none that places the widget another way when placing is
// false.
template <class SOURCE> std::string DrawDeclaration(SOURCE& source, bool placing)
{
  constexpr uint32_t COUNT = sizeof(STYLEPROPERTIES) / sizeof(STYLEPROPERTIES[0]);
  if (source.Below(24) == 0)
    return DrawImageLengths(source);
  const STYLEPROPERTY* property = &STYLEPROPERTIES[source.Below(COUNT)];
  while (property->placing && !placing)
    property = &STYLEPROPERTIES[source.Below(COUNT)];
  return std::string(property->name) + ":" + DrawValue(source, *property) + ";";
}

// A declaration whose value is a percentage of the parent's width or height (for the shadows and the
// border spacing, some of their parts).
template <class SOURCE> std::string DrawPercentageDeclaration(SOURCE& source)
{
  const std::string property = PickOf(source, PERCENTAGEPROPERTIES);
  std::string value = property + ":" + DrawPercentage(source);
  const std::string second = source.Below(3) ? DrawPercentage(source) : DrawLength(source);
  if (property == "box-shadow" || property == "text-shadow")
  {
    value += " " + second;
    // A blur and a spread.
    if (property == "box-shadow")
      value += " " + std::to_string(source.Below(4)) + "px";
    if (property == "box-shadow")
      value += " " + std::to_string(source.Below(3)) + "px";
    value += " " + DrawColour(source);
  }
  else if (property == "border-spacing" && source.Below(2))
    value += " " + second;
  return value + ";";
}

// A new size for a widget above others: its width, height or font size in any form.
template <class SOURCE> std::string DrawSizeAbove(SOURCE& source)
{
  static const char* const SIZES[] = {"width", "height", "height", "width", "font-size"};
  const std::string property = PickOf(source, SIZES);
  return property + ":" +
         (source.Below(3) ? std::to_string(1 + source.Below(400)) + "px" : DrawLength(source)) + ";";
}
// A declaration of what draws an image: the page's image as a background or a content image (the same
// image for every widget and page that names it), or no image; a background colour beside it; an
// opacity (which only the style attribute gives the sections), any number -1 and 0 included.
template <class SOURCE> std::string DrawImageDeclaration(SOURCE& source)
{
  static const char* const OPACITIES[] = {"0.5", "1", "0", "-1", "0.25", "2"};
  switch (source.Below(6))
  {
  case 0:
  case 1:
    return std::string("background:url('") + STYLEIMAGE + "');";
  case 2:
    return std::string("content:url('") + STYLEIMAGE + "');";
  case 3:
    return "background:none;";
  case 4:
    return std::string("opacity:") + PickOf(source, OPACITIES) + ";";
  default:
    return "background-color:" + DrawColour(source) + ";";
  }
}
} // namespace widgettest
