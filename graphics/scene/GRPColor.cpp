/*
 * Holds a colour as four float components, normally 0 to 1, together with a text, and builds it
 * from numbers, vectors and several text notations. The components start as opaque white through
 * Clean, and the constructors that take arguments then overwrite them. SetFromText tries the
 * notations in a fixed order and changes the components only once a whole notation has been read.
 * LoadNamedColors fills a dictionary from the table of CSS names; SetFromText does not consult
 * that table but a short list of the constants defined here. Text and components are separate
 * state: setting a component does not rewrite the text.
 */
#include "GRPColor.h"

#include "XTrace.h"
#include "XVector.h"

#include <cstring>

namespace
{
// The CSS named colours: name, hexadecimal value and decimal components.
const char* const NAMEDCOLORS = "AliceBlue\tF0F8FF\t240, 248, 255\n"
                                "AntiqueWhite\tFAEBD7\t250, 235, 215\n"
                                "Aqua\t00FFFF\t0, 255, 255\n"
                                "Aquamarine\t7FFFD4\t127, 255, 212\n"
                                "Azure\tF0FFFF\t240, 255, 255\n"
                                "Beige\tF5F5DC\t245, 245, 220\n"
                                "Bisque\tFFE4C4\t255, 228, 196\n"
                                "Black\t000000\t0, 0, 0\n"
                                "BlanchedAlmond\tFFEBCD\t255, 235, 205\n"
                                "Blue\t0000FF\t0, 0, 255\n"
                                "BlueViolet\t8A2BE2\t138, 43, 226\n"
                                "Brown\tA52A2A\t165, 42, 42\n"
                                "BurlyWood\tDEB887\t222, 184, 135\n"
                                "CadetBlue\t5F9EA0\t95, 158, 160\n"
                                "Chartreuse\t7FFF00\t127, 255, 0\n"
                                "Chocolate\tD2691E\t210, 105, 30\n"
                                "Coral\tFF7F50\t255, 127, 80\n"
                                "CornflowerBlue\t6495ED\t100, 149, 237\n"
                                "Cornsilk\tFFF8DC\t255, 248, 220\n"
                                "Crimson\tDC143C\t220, 20, 60\n"
                                "Cyan\t00FFFF\t0, 255, 255\n"
                                "DarkBlue\t00008B\t0, 0, 139\n"
                                "DarkCyan\t008B8B\t0, 139, 139\n"
                                "DarkGoldenRod\tB8860B\t184, 134, 11\n"
                                "DarkGray\tA9A9A9\t169, 169, 169\n"
                                "DarkGreen\t006400\t0, 100, 0\n"
                                "DarkGrey\tA9A9A9\t169, 169, 169\n"
                                "DarkKhaki\tBDB76B\t189, 183, 107\n"
                                "DarkMagenta\t8B008B\t139, 0, 139\n"
                                "DarkOliveGreen\t556B2F\t85, 107, 47\n"
                                "DarkOrange\tFF8C00\t255, 140, 0\n"
                                "DarkOrchid\t9932CC\t153, 50, 204\n"
                                "DarkRed\t8B0000\t139, 0, 0\n"
                                "DarkSalmon\tE9967A\t233, 150, 122\n"
                                "DarkSeaGreen\t8FBC8F\t143, 188, 143\n"
                                "DarkSlateBlue\t483D8B\t72, 61, 139\n"
                                "DarkSlateGray\t2F4F4F\t47, 79, 79\n"
                                "DarkSlateGrey\t2F4F4F\t47, 79, 79\n"
                                "DarkTurquoise\t00CED1\t0, 206, 209\n"
                                "DarkViolet\t9400D3\t148, 0, 211\n"
                                "DeepPink\tFF1493\t255, 20, 147\n"
                                "DeepSkyBlue\t00BFFF\t0, 191, 255\n"
                                "DimGray\t696969\t105, 105, 105\n"
                                "DimGrey\t696969\t105, 105, 105\n"
                                "DodgerBlue\t1E90FF\t30, 144, 255\n"
                                "FireBrick\tB22222\t178, 34, 34\n"
                                "FloralWhite\tFFFAF0\t255, 250, 240\n"
                                "ForestGreen\t228B22\t34, 139, 34\n"
                                "Fuchsia\tFF00FF\t255, 0, 255\n"
                                "Gainsboro\tDCDCDC\t220, 220, 220\n"
                                "GhostWhite\tF8F8FF\t248, 248, 255\n"
                                "Gold\tFFD700\t255, 215, 0\n"
                                "GoldenRod\tDAA520\t218, 165, 32\n"
                                "Gray\t808080\t128, 128, 128\n"
                                "Green\t008000\t0, 128, 0\n"
                                "GreenYellow\tADFF2F\t173, 255, 47\n"
                                "Grey\t808080\t128, 128, 128\n"
                                "HoneyDew\tF0FFF0\t240, 255, 240\n"
                                "HotPink\tFF69B4\t255, 105, 180\n"
                                "IndianRed\tCD5C5C\t205, 92, 92\n"
                                "Indigo\t4B0082\t75, 0, 130\n"
                                "Ivory\tFFFFF0\t255, 255, 240\n"
                                "Khaki\tF0E68C\t240, 230, 140\n"
                                "Lavender\tE6E6FA\t230, 230, 250\n"
                                "LavenderBlush\tFFF0F5\t255, 240, 245\n"
                                "LawnGreen\t7CFC00\t124, 252, 0\n"
                                "LemonChiffon\tFFFACD\t255, 250, 205\n"
                                "LightBlue\tADD8E6\t173, 216, 230\n"
                                "LightCoral\tF08080\t240, 128, 128\n"
                                "LightCyan\tE0FFFF\t224, 255, 255\n"
                                "LightGoldenRodYellow\tFAFAD2\t250, 250, 210\n"
                                "LightGray\tD3D3D3\t211, 211, 211\n"
                                "LightGreen\t90EE90\t144, 238, 144\n"
                                "LightGrey\tD3D3D3\t211, 211, 211\n"
                                "LightPink\tFFB6C1\t255, 182, 193\n"
                                "LightSalmon\tFFA07A\t255, 160, 122\n"
                                "LightSeaGreen\t20B2AA\t32, 178, 170\n"
                                "LightSkyBlue\t87CEFA\t135, 206, 250\n"
                                "LightSlateGray\t778899\t119, 136, 153\n"
                                "LightSlateGrey\t778899\t119, 136, 153\n"
                                "LightSteelBlue\tB0C4DE\t176, 196, 222\n"
                                "LightYellow\tFFFFE0\t255, 255, 224\n"
                                "Lime\t00FF00\t0, 255, 0\n"
                                "LimeGreen\t32CD32\t50, 205, 50\n"
                                "Linen\tFAF0E6\t250, 240, 230\n"
                                "Magenta\tFF00FF\t255, 0, 255\n"
                                "Maroon\t800000\t128, 0, 0\n"
                                "MediumAquaMarine\t66CDAA\t102, 205, 170\n"
                                "MediumBlue\t0000CD\t0, 0, 205\n"
                                "MediumOrchid\tBA55D3\t186, 85, 211\n"
                                "MediumPurple\t9370DB\t147, 112, 219\n"
                                "MediumSeaGreen\t3CB371\t60, 179, 113\n"
                                "MediumSlateBlue\t7B68EE\t123, 104, 238\n"
                                "MediumSpringGreen\t00FA9A\t0, 250, 154\n"
                                "MediumTurquoise\t48D1CC\t72, 209, 204\n"
                                "MediumVioletRed\tC71585\t199, 21, 133\n"
                                "MidnightBlue\t191970\t25, 25, 112\n"
                                "MintCream\tF5FFFA\t245, 255, 250\n"
                                "MistyRose\tFFE4E1\t255, 228, 225\n"
                                "Moccasin\tFFE4B5\t255, 228, 181\n"
                                "NavajoWhite\tFFDEAD\t255, 222, 173\n"
                                "Navy\t000080\t0, 0, 128\n"
                                "OldLace\tFDF5E6\t253, 245, 230\n"
                                "Olive\t808000\t128, 128, 0\n"
                                "OliveDrab\t6B8E23\t107, 142, 35\n"
                                "Orange\tFFA500\t255, 165, 0\n"
                                "OrangeRed\tFF4500\t255, 69, 0\n"
                                "Orchid\tDA70D6\t218, 112, 214\n"
                                "PaleGoldenRod\tEEE8AA\t238, 232, 170\n"
                                "PaleGreen\t98FB98\t152, 251, 152\n"
                                "PaleTurquoise\tAFEEEE\t175, 238, 238\n"
                                "PaleVioletRed\tDB7093\t219, 112, 147\n"
                                "PapayaWhip\tFFEFD5\t255, 239, 213\n"
                                "PeachPuff\tFFDAB9\t255, 218, 185\n"
                                "Peru\tCD853F\t205, 133, 63\n"
                                "Pink\tFFC0CB\t255, 192, 203\n"
                                "Plum\tDDA0DD\t221, 160, 221\n"
                                "PowderBlue\tB0E0E6\t176, 224, 230\n"
                                "Purple\t800080\t128, 0, 128\n"
                                "RebeccaPurple\t663399\t102, 51, 153\n"
                                "Red\tFF0000\t255, 0, 0\n"
                                "RosyBrown\tBC8F8F\t188, 143, 143\n"
                                "RoyalBlue\t4169E1\t65, 105, 225\n"
                                "SaddleBrown\t8B4513\t139, 69, 19\n"
                                "Salmon\tFA8072\t250, 128, 114\n"
                                "SandyBrown\tF4A460\t244, 164, 96\n"
                                "SeaGreen\t2E8B57\t46, 139, 87\n"
                                "SeaShell\tFFF5EE\t255, 245, 238\n"
                                "Sienna\tA0522D\t160, 82, 45\n"
                                "Silver\tC0C0C0\t192, 192, 192\n"
                                "SkyBlue\t87CEEB\t135, 206, 235\n"
                                "SlateBlue\t6A5ACD\t106, 90, 205\n"
                                "SlateGray\t708090\t112, 128, 144\n"
                                "SlateGrey\t708090\t112, 128, 144\n"
                                "Snow\tFFFAFA\t255, 250, 250\n"
                                "SpringGreen\t00FF7F\t0, 255, 127\n"
                                "SteelBlue\t4682B4\t70, 130, 180\n"
                                "Tan\tD2B48C\t210, 180, 140\n"
                                "Teal\t008080\t0, 128, 128\n"
                                "Thistle\tD8BFD8\t216, 191, 216\n"
                                "Tomato\tFF6347\t255, 99, 71\n"
                                "Turquoise\t40E0D0\t64, 224, 208\n"
                                "Violet\tEE82EE\t238, 130, 238\n"
                                "Wheat\tF5DEB3\t245, 222, 179\n"
                                "White\tFFFFFF\t255, 255, 255\n"
                                "WhiteSmoke\tF5F5F5\t245, 245, 245\n"
                                "Yellow\tFFFF00\t255, 255, 0\n"
                                "YellowGreen\t9ACD32\t154, 205, 50\n";

// Longest word read before '(' or '\''; the rest of a longer text is not looked at.
constexpr int WORDMAX = 100;
// Longest colour name in the table above.
constexpr int NAMEMAX = 50;
} // namespace

// These constants carry their own values, which can differ from the CSS table: GREEN is full green
// here, while the table's Green is 0, 128, 0.
const GRPCOLOR GRPCOLOR::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const GRPCOLOR GRPCOLOR::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const GRPCOLOR GRPCOLOR::RED(1.0f, 0.0f, 0.0f, 1.0f);
const GRPCOLOR GRPCOLOR::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const GRPCOLOR GRPCOLOR::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const GRPCOLOR GRPCOLOR::GREY(0.5f, 0.5f, 0.5f, 1.0f);
const GRPCOLOR GRPCOLOR::ORANGE(0.98f, 0.56f, 0.0f, 1.0f);
const GRPCOLOR GRPCOLOR::PINK(0.98f, 0.56f, 0.933f, 1.0f);
const GRPCOLOR GRPCOLOR::PURPLE(0.572f, 0.247f, 0.635f, 1.0f);
const GRPCOLOR GRPCOLOR::YELLOW(0.905f, 0.874f, 0.431f, 1.0f);

GRPCOLOR::GRPCOLOR()
{
  Clean();
}

GRPCOLOR::GRPCOLOR(float red, float green, float blue, float alpha)
{
  Clean();
  Set(red, green, blue, alpha);
  // Only this constructor and the double one derive the text from the components.
  FormatText();
}

GRPCOLOR::GRPCOLOR(double red, double green, double blue, double alpha)
{
  Clean();
  Set(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
      static_cast<float>(alpha));
  FormatText();
}

GRPCOLOR::GRPCOLOR(int red, int green, int blue, int alpha)
{
  Clean();
  // Takes components of 0 to 255, so the argument type decides the meaning: an integer 1 gives
  // 1/255, about 0.004, while 1.0f in the float constructor gives full intensity. 128 becomes
  // about 0.502.
  Set(static_cast<float>(red / 255.0), static_cast<float>(green / 255.0), static_cast<float>(blue / 255.0),
      static_cast<float>(alpha / 255.0));
}

GRPCOLOR::GRPCOLOR(const GRPVECTOR& values)
{
  Clean();
  // The vector's w is the alpha.
  Set(values.x, values.y, values.z, values.w);
}

GRPCOLOR::GRPCOLOR(const XCHAR* text)
{
  Clean();
  // The result is not passed on: a text that is not understood leaves the opaque white of Clean.
  SetFromText(text);
}

GRPCOLOR::GRPCOLOR(const GRPCOLOR& other)
{
  Clean();
  *this = other;
}

GRPCOLOR& GRPCOLOR::operator=(const GRPCOLOR& other)
{
  if (this != &other)
  {
    text.Set(other.text);
    Set(other.red, other.green, other.blue, other.alpha);
  }
  return *this;
}

GRPCOLOR::~GRPCOLOR()
{
  Clean();
  text.Empty();
}

bool GRPCOLOR::operator==(const GRPCOLOR& other) const
{
  // Exact float comparison, without tolerance and without the text: 128/255 and 0.5 are different
  // colours, and two equal colours may carry different texts.
  return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
}

float GRPCOLOR::GetRed() const
{
  return red;
}

float GRPCOLOR::GetGreen() const
{
  return green;
}

float GRPCOLOR::GetBlue() const
{
  return blue;
}

float GRPCOLOR::GetAlpha() const
{
  return alpha;
}

void GRPCOLOR::SetRed(float value)
{
  // Here and in the other setters the value is stored as given, without clamping, and the text
  // keeps its former content.
  red = value;
}

void GRPCOLOR::SetGreen(float value)
{
  green = value;
}

void GRPCOLOR::SetBlue(float value)
{
  blue = value;
}

void GRPCOLOR::SetAlpha(float value)
{
  alpha = value;
}

void GRPCOLOR::Set(float red, float green, float blue, float alpha)
{
  // The parameters hide the members of the same name, hence this->. Values outside 0..1 are stored
  // unchanged.
  this->red = red;
  this->green = green;
  this->blue = blue;
  this->alpha = alpha;
}

void GRPCOLOR::GetRGBA(float* red, float* green, float* blue, float* alpha) const
{
  // A null pointer means that the caller does not want that component.
  if (red)
  {
    *red = this->red;
  }
  if (green)
  {
    *green = this->green;
  }
  if (blue)
  {
    *blue = this->blue;
  }
  if (alpha)
  {
    *alpha = this->alpha;
  }
}

const XSTRING& GRPCOLOR::GetText() const
{
  return text;
}

// Recognises, in this order, #RRGGBB, a notation word before a bracket (rgba, 8bit, css, percent,
// hsla), a basic colour name and four plain floats. Text that fits none returns false and leaves
// the components alone. The # and bracketed forms set the components only; a basic name or plain
// floats also store the source as the text.
bool GRPCOLOR::SetFromText(const XCHAR* source)
{
  if (!source || !source[0])
  {
    return false;
  }
  XSTRING input;
  if (!input.Set(source))
  {
    return false;
  }

  if (source[0] == '#')
  {
    unsigned int values[3] = {0, 0, 0};
    // Each pair of hex digits is one component: #FF8000 gives 255, 128, 0, so 1, 0.502, 0, with
    // alpha fixed at 1. The three-digit form is refused: #F80 yields F8 and 0 and then runs out.
    if (input.Scan(XT("#%02x%02x%02x"), &values[0], &values[1], &values[2]) != 3)
    {
      return false;
    }
    Set(static_cast<float>(values[0] / 255.0), static_cast<float>(values[1] / 255.0),
        static_cast<float>(values[2] / 255.0), 1.0f);
    return true;
  }

  // One more than the 100 of the scan format, for the closing zero; WORDMAX and that literal have
  // to change together.
  char word[WORDMAX + 1] = {};
  // Reads up to the first quote or bracket, blanks included, so "rgba(1,0,0,1)" gives "rgba" while
  // "0.2 0.4 0.6 1" arrives whole for the float scan at the end. It fails when the text begins
  // with one of those two characters; such a text is stored as it is and the components stay.
  if (input.Scan(XT("%100[^'(]"), word) != 1)
  {
    return text.Set(source);
  }

  // The notation words are compared with their case, before the lower-casing further down:
  // "RGBA(1,0,0,1)" does not match here and, being neither a basic name nor four numbers, ends in
  // false.
  if (!strcmp(word, "rgba"))
  {
    // Read into temporaries so that a partial read does not leave the colour half changed.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // These floats are taken as they are, so rgba(1,0.5,0,1) has half green; 255 would not be
    // scaled down as in the 8bit form.
    if (input.Scan(XT("rgba(%f,%f,%f,%f)"), &values[0], &values[1], &values[2], &values[3]) != 4)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error encoding rgba color"));
      return false;
    }
    Set(values[0], values[1], values[2], values[3]);
    return true;
  }

  if (!strcmp(word, "8bit"))
  {
    int values[4] = {0, 0, 0, 0};
    // 8bit(255,128,0,255) gives 1, 0.502, 0, 1. Unlike in the css form, alpha is required: three
    // numbers are an error.
    if (input.Scan(XT("8bit(%d,%d,%d,%d)"), &values[0], &values[1], &values[2], &values[3]) != 4)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error encoding 8bit color"));
      return false;
    }
    Set(static_cast<float>(values[0] / 255.0), static_cast<float>(values[1] / 255.0),
        static_cast<float>(values[2] / 255.0), static_cast<float>(values[3] / 255.0));
    return true;
  }

  if (!strcmp(word, "css"))
  {
    // The fourth value is preset, as the notation has no alpha: 255/255 makes the colour opaque.
    unsigned int values[4] = {0, 0, 0, 255};
    if (input.Scan(XT("css(#%02x%02x%02x)"), &values[0], &values[1], &values[2]) != 3)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error encoding css color"));
      return false;
    }
    Set(static_cast<float>(values[0] / 255.0), static_cast<float>(values[1] / 255.0),
        static_cast<float>(values[2] / 255.0), static_cast<float>(values[3] / 255.0));
    return true;
  }

  if (!strcmp(word, "percent"))
  {
    int values[4] = {0, 0, 0, 0};
    // %% stands for a literal percent sign, which must follow each number before the next comma:
    // percent(50%,100%,0%,100%) gives 0.5, 1, 0, 1. The numbers are whole ones.
    if (input.Scan(XT("percent(%d%%,%d%%,%d%%,%d%%)"), &values[0], &values[1], &values[2], &values[3]) != 4)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Error encoding percent color"));
      return false;
    }
    Set(static_cast<float>(values[0] / 100.0), static_cast<float>(values[1] / 100.0),
        static_cast<float>(values[2] / 100.0), static_cast<float>(values[3] / 100.0));
    return true;
  }

  if (!strcmp(word, "hsla"))
  {
    // Recognised only to give a warning of its own; nothing is converted and the colour stays.
    XTRACE::PrintLevel(XTRACELEVEL_WARNING, XT("HSLA color encoding unavailable"));
    return false;
  }

  XSTRING lower;
  // Taken from the word, not the source, so names match in either case and anything from a bracket
  // or quote on is ignored: Red and RED both become red.
  if (!lower.Set(word) || !lower.ToLowerCase())
  {
    return false;
  }

  struct NAMED
  {
    const XCHAR* name;
    // Points at the class constant, so the list holds no second copy of the values to keep in
    // step.
    const GRPCOLOR* color;
  };
  // Built once, at the first call that gets this far. Both spellings of grey lead to the same
  // constant.
  static const NAMED basics[] = {
      {XT("white"), &WHITE}, {XT("black"), &BLACK},   {XT("gray"), &GREY},     {XT("grey"), &GREY},
      {XT("red"), &RED},     {XT("green"), &GREEN},   {XT("blue"), &BLUE},     {XT("purple"), &PURPLE},
      {XT("pink"), &PINK},   {XT("orange"), &ORANGE}, {XT("yellow"), &YELLOW},
  };
  for (const NAMED& basic : basics)
  {
    if (lower.Compare(basic.name, false) == 0)
    {
      Set(basic.color->red, basic.color->green, basic.color->blue, basic.color->alpha);
      // Keeps the name as the caller wrote it, not the lower-case copy used for the comparison.
      return text.Set(source);
    }
  }

  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Blanks separate the numbers and all four are needed: "0.2 0.4 0.6 1" is accepted, three
  // numbers are not. Nothing is scaled.
  if (lower.Scan(XT("%f %f %f %f"), &values[0], &values[1], &values[2], &values[3]) != 4)
  {
    return false;
  }
  Set(values[0], values[1], values[2], values[3]);
  return text.Set(source);
}

void GRPCOLOR::LoadNamedColors(XDICTIONARY<GRPCOLOR>& dictionary)
{
  // Earlier entries go, including those a caller added, so additions have to follow this call.
  dictionary.DeleteAll();
  // Not in the table, and the one fully transparent entry. It is set first, so it is there even
  // when the table cannot be split.
  dictionary.Get(XT("none")) = GRPCOLOR(0.0f, 0.0f, 0.0f, 0.0f);

  XSTRING table;
  XVECTOR<XSTRING*> lines;
  if (!table.Set(NAMEDCOLORS) || !table.Split('\n', lines))
  {
    // The vector holds pointers to strings, so they are freed here and at the end, also when a
    // split failed after making some.
    lines.DeleteContents();
    return;
  }
  for (uint32_t index = 0; index < lines.GetSize(); index++)
  {
    char name[NAMEMAX + 1] = {};
    int components[3] = {0, 0, 0};
    XSTRING* line = lines.Get(index);
    // The name ends at the tab, %*s skips the hexadecimal column without counting it, and three
    // decimals follow, so a good line counts 4: the AliceBlue line gives 240, 248, 255. A null
    // line or one without these fields is passed over.
    if (!line ||
        line->Scan(XT("%50s %*s %d, %d, %d"), name, &components[0], &components[1], &components[2]) != 4)
    {
      continue;
    }
    XSTRING key;
    // Keys are stored in lower case, so look-ups have to use it too: aliceblue, not AliceBlue.
    if (!key.Set(name) || !key.ToLowerCase())
    {
      continue;
    }
    // The components are divided here and passed as floats, so the float constructor is chosen and
    // the text is formed as well; 240 becomes about 0.941.
    dictionary.Get(key.Get()) =
        GRPCOLOR(static_cast<float>(components[0] / 255.0), static_cast<float>(components[1] / 255.0),
                 static_cast<float>(components[2] / 255.0), 1.0f);
  }
  lines.DeleteContents();
}

void GRPCOLOR::Clean()
{
  // Opaque white. The text is not touched, which is why the destructor empties it separately.
  red = 1.0f;
  green = 1.0f;
  blue = 1.0f;
  alpha = 1.0f;
}

void GRPCOLOR::FormatText()
{
  // Each component gets six decimals, so opaque red reads 1.000000,0.000000,0.000000,1.000000. The
  // text is a snapshot: later setters do not call this again.
  text.Format(XT("%f,%f,%f,%f"), static_cast<double>(red), static_cast<double>(green),
              static_cast<double>(blue), static_cast<double>(alpha));
}
