/*
 * Turns style sheet text into rules and builds the records that describe each property number. A
 * sheet is first freed of line breaks, tabs and comments, then cut through views at '}', '{' and
 * ','; each selector becomes a rule of its own, which reads the declaration text for itself.
 * Declarations are cut at ';' and ':', their names looked up as numbers and their units settled.
 * Ini has to run before any parsing, because it fills the names that the lookup uses; LoadDefault
 * does both in that order. A declaration that cannot be read is skipped and the ones after it
 * still count.
 */
#include "GRPWidgetStyleParser.h"

#include "GRPColor.h"
#include "GRPStyleSheet.h"
#include "GRPWidgetStyle.h"
#include "GRPWidgetStyleClass.h"
#include "XTrace.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

namespace
{
// One table for all parsers: made by the first GetNamedColors call and deleted by any parser's
// destructor, after which the next call makes it anew.
XDICTIONARY<GRPCOLOR>* namedcolours = nullptr;

struct PROPERTYNAME
{
  const XCHAR* name;
  GRPWIDGETSTYLETYPE number;
};

// Several names may share a number: the style and colour names of the single border sides give the
// same numbers as border-style and border-color. A rule keeps one declaration per number, so of
// "border-top-color:red; border-left-color:blue" only the blue one stays.
const PROPERTYNAME PROPERTYNAMES[] = {
    {XT("display"), GRPWIDGETSTYLETYPE_DISPLAY},
    {XT("visibility"), GRPWIDGETSTYLETYPE_VISIBILITY},
    {XT("float"), GRPWIDGETSTYLETYPE_FLOAT},
    {XT("clear"), GRPWIDGETSTYLETYPE_CLEAR},
    {XT("position"), GRPWIDGETSTYLETYPE_POSITION},
    {XT("width"), GRPWIDGETSTYLETYPE_WIDTH},
    {XT("height"), GRPWIDGETSTYLETYPE_HEIGHT},
    {XT("top"), GRPWIDGETSTYLETYPE_TOP},
    {XT("left"), GRPWIDGETSTYLETYPE_LEFT},
    {XT("background-color"), GRPWIDGETSTYLETYPE_BACKGROUNDCOLOR},
    {XT("background"), GRPWIDGETSTYLETYPE_BACKGROUND},
    {XT("background-size"), GRPWIDGETSTYLETYPE_BACKGROUNDSIZE},
    {XT("background-size-x"), GRPWIDGETSTYLETYPE_BACKGROUNDSIZEX},
    {XT("background-size-y"), GRPWIDGETSTYLETYPE_BACKGROUNDSIZEY},
    {XT("background-position"), GRPWIDGETSTYLETYPE_BACKGROUNDPOSITION},
    {XT("background-position-x"), GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONX},
    {XT("background-position-y"), GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONY},
    {XT("border"), GRPWIDGETSTYLETYPE_BORDER},
    {XT("border-style"), GRPWIDGETSTYLETYPE_BORDERSTYLE},
    {XT("border-width"), GRPWIDGETSTYLETYPE_BORDERWIDTH},
    {XT("border-color"), GRPWIDGETSTYLETYPE_BORDERCOLOR},
    {XT("border-radius"), GRPWIDGETSTYLETYPE_BORDERRADIUS},
    {XT("border-bottom"), GRPWIDGETSTYLETYPE_BORDERBOTTOM},
    {XT("border-top"), GRPWIDGETSTYLETYPE_BORDERTOP},
    {XT("border-left"), GRPWIDGETSTYLETYPE_BORDERLEFT},
    {XT("border-right"), GRPWIDGETSTYLETYPE_BORDERRIGHT},
    {XT("border-bottom-width"), GRPWIDGETSTYLETYPE_BORDERBOTTOMWIDTH},
    {XT("border-top-width"), GRPWIDGETSTYLETYPE_BORDERTOPWIDTH},
    {XT("border-left-width"), GRPWIDGETSTYLETYPE_BORDERLEFTWIDTH},
    {XT("border-right-width"), GRPWIDGETSTYLETYPE_BORDERRIGHTWIDTH},
    {XT("border-bottom-style"), GRPWIDGETSTYLETYPE_BORDERSTYLE},
    {XT("border-top-style"), GRPWIDGETSTYLETYPE_BORDERSTYLE},
    {XT("border-left-style"), GRPWIDGETSTYLETYPE_BORDERSTYLE},
    {XT("border-right-style"), GRPWIDGETSTYLETYPE_BORDERSTYLE},
    {XT("border-bottom-color"), GRPWIDGETSTYLETYPE_BORDERCOLOR},
    {XT("border-top-color"), GRPWIDGETSTYLETYPE_BORDERCOLOR},
    {XT("border-left-color"), GRPWIDGETSTYLETYPE_BORDERCOLOR},
    {XT("border-right-color"), GRPWIDGETSTYLETYPE_BORDERCOLOR},
    {XT("border-spacing"), GRPWIDGETSTYLETYPE_BORDERSPACING},
    {XT("rowspan"), GRPWIDGETSTYLETYPE_ROWSPAN},
    {XT("colspan"), GRPWIDGETSTYLETYPE_COLSPAN},
    {XT("color"), GRPWIDGETSTYLETYPE_COLOR},
    {XT("font-size"), GRPWIDGETSTYLETYPE_FONTSIZE},
    {XT("font-family"), GRPWIDGETSTYLETYPE_FONTFAMILY},
    {XT("text-decoration"), GRPWIDGETSTYLETYPE_TEXTDECORATION},
    {XT("text-indent"), GRPWIDGETSTYLETYPE_TEXTINDENT},
    {XT("line-height"), GRPWIDGETSTYLETYPE_LINEHEIGHT},
    {XT("font-style"), GRPWIDGETSTYLETYPE_FONTSTYLE},
    {XT("font-weight"), GRPWIDGETSTYLETYPE_FONTWEIGHT},
    {XT("vertical-align"), GRPWIDGETSTYLETYPE_VERTICALALIGN},
    {XT("word-spacing"), GRPWIDGETSTYLETYPE_WORDSPACING},
    {XT("white-space"), GRPWIDGETSTYLETYPE_WHITESPACE},
    {XT("text-align"), GRPWIDGETSTYLETYPE_TEXTALIGN},
    {XT("opacity"), GRPWIDGETSTYLETYPE_OPACITY},
    {XT("overflow"), GRPWIDGETSTYLETYPE_OVERFLOW},
    {XT("box-shadow"), GRPWIDGETSTYLETYPE_BOXSHADOW},
    {XT("text-shadow"), GRPWIDGETSTYLETYPE_TEXTSHADOW},
    {XT("content"), GRPWIDGETSTYLETYPE_CONTENT},
    {XT("outline"), GRPWIDGETSTYLETYPE_OUTLINE},
    {XT("outline-width"), GRPWIDGETSTYLETYPE_OUTLINEWIDTH},
    {XT("outline-style"), GRPWIDGETSTYLETYPE_OUTLINESTYLE},
    {XT("outline-color"), GRPWIDGETSTYLETYPE_OUTLINECOLOR},
    {XT("outline-offset"), GRPWIDGETSTYLETYPE_OUTLINEOFFSET},
    {XT("margin"), GRPWIDGETSTYLETYPE_MARGIN},
    {XT("margin-top"), GRPWIDGETSTYLETYPE_MARGINTOP},
    {XT("margin-right"), GRPWIDGETSTYLETYPE_MARGINRIGHT},
    {XT("margin-bottom"), GRPWIDGETSTYLETYPE_MARGINBOTTOM},
    {XT("margin-left"), GRPWIDGETSTYLETYPE_MARGINLEFT},
    {XT("padding"), GRPWIDGETSTYLETYPE_PADDING},
    {XT("padding-top"), GRPWIDGETSTYLETYPE_PADDINGTOP},
    {XT("padding-right"), GRPWIDGETSTYLETYPE_PADDINGRIGHT},
    {XT("padding-bottom"), GRPWIDGETSTYLETYPE_PADDINGBOTTOM},
    {XT("padding-left"), GRPWIDGETSTYLETYPE_PADDINGLEFT},
};

// Properties whose percentages are of the parent's width, of its height, and of its own value.
const uint32_t OFWIDTH[] = {6, 9, 21, 24, 30, 38, 42, 46, 50, 52, 60, 71, 76, 87, 89, 92, 94};
const uint32_t OFHEIGHT[] = {7, 8, 22, 25, 53, 72, 77, 86, 88, 91, 93};
const uint32_t OFSELF[] = {2, 10, 11, 57, 61};

// The array is taken by reference, so its length comes from its type and the lists need neither a
// count nor an end mark.
template <class T, size_t N> bool Holds(const T (&list)[N], uint32_t value)
{
  for (uint32_t entry : list)
    if (entry == value)
      return true;
  return false;
}

// The built-in sheet, rule by rule.
const char DEFAULTSHEET[] =
    "html { visibility:visible; display:block; color:black; font-size:1em;"
    " font-family: Times New Roman, Arial, Roboto; white-space:normal;}"
    "html, address,blockquote,body,dd,div,dl,dt,fieldset,form,frame, frameset,h1,h2,h3,h4,h5,h6,"
    "noframes,ol,p,ul,center,dir,hr,menu,pre { display: block;}"
    "li { display: list-item;}"
    "head { display: none;}"
    "table { display: table;}"
    "tr { display: table-row;}"
    "thead { display: table-header-group; vertical-align:middle;}"
    "tbody { display: table-row-group;    vertical-align:middle;}"
    "tfoot { display: table-footer-group; vertical-align:middle;}"
    "col { display: table-column;}"
    "colgroup { display: table-column-group;}"
    "td, th { display: table-cell;}"
    "caption { display: table-caption}"
    "th { font-weight:bold; text-align:center;}"
    "caption { text-align: center;}"
    "body { padding: 8px;}"
    "h1 { font-size: 2em; margin: .67em 0;}"
    "h2 { font-size: 1.5em; margin: .75em 0;}"
    "h3 { font-size: 1.17em; margin: .83em 0;}"
    "h4, p, blockquote, ul, fieldset, form, ol, dl, dir,menu { margin: 1.12em;}"
    "h5 { font-size: .83em; margin: 1.5em 0;}"
    "h6 { font-size: .75em; margin: 1.67em 0;}"
    "h1, h2, h3, h4,h5, h6, b,strong { font-weight: bolder;}"
    "blockquote { margin-left: 40px; margin-right: 40px;}"
    "i, cite, em, var, address { font-style: italic;}"
    "pre, tt, code, kbd, samp { font-family: monospace;}"
    "pre { white-space: pre;}"
    "button, textarea,input, select { display: inline-block;}"
    "big { font-size: 1.17em;}"
    "small, sub, sup { font-size: 0.83em;}"
    "sub { vertical-align: sub;}"
    "sup { vertical-align: super;}"
    "table { border-spacing: 2px;}"
    "thead,tbody,tfoot { vertical-align: middle;}"
    "td, th, tr { vertical-align: inherit;}"
    "s, strike, del { text-decoration: line-through;}"
    "hr { border: 1px inset;}"
    "ol, ul, dir,menu, dd { margin-left: 40px;}"
    "ol { list-style-type: decimal;}"
    "u, ins { text-decoration: underline;}"
    "center { text-align: center;}";

using VIEW = std::u16string_view;

// Copies nothing: the view holds only while the text is neither changed nor destroyed.
VIEW View(const XSTRING& text)
{
  return VIEW(text.Get(), static_cast<size_t>(text.GetSize()));
}

// Only the blank counts as space, as Stripped has already dropped tabs and line breaks from a
// sheet. A text of nothing but blanks gives an empty view.
VIEW TrimStart(VIEW text)
{
  size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == ' ')
    blanks++;
  return text.substr(blanks);
}

VIEW TrimEnd(VIEW text)
{
  size_t size = text.size();
  while (size > 0 && text[size - 1] == ' ')
    size--;
  return text.substr(0, size);
}

// The size is tested first: for a text shorter than the ending the subtraction would wrap round
// and substr would throw.
bool EndsWith(VIEW text, VIEW end)
{
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The text without carriage returns, line feeds, tabs and comments, in one pass each: a sheet of many
// comments must not cost a move of the whole rest per comment.
std::u16string Stripped(VIEW text)
{
  std::u16string kept;
  kept.reserve(text.size());
  for (const XCHAR character : text)
    if (character != '\r' && character != '\n' && character != '\t')
      kept.push_back(character);
  // The second pass closes the gaps in place. The write position never passes the read position,
  // so no character is overwritten before it has been read.
  size_t written = 0;
  for (size_t i = 0; i < kept.size(); i++)
  {
    if (kept[i] == '/' && i + 1 < kept.size() && kept[i + 1] == '*')
    {
      // "/*/" closes itself: the closing mark is searched from the opening one; without one the
      // comment runs to the end.
      size_t close = i + 1;
      while (close + 1 < kept.size() && !(kept[close] == '*' && kept[close + 1] == '/'))
        close++;
      i = close + 1;
      continue;
    }
    kept[written++] = kept[i];
  }
  kept.resize(written);
  return kept;
}
} // namespace

GRPWIDGETSTYLEPARSER::~GRPWIDGETSTYLEPARSER()
{
  // The map holds bare pointers, so the records are deleted before it is emptied. The definitions
  // array points at the same records and must not delete them again.
  for (uint32_t i = 0; i < defaults.GetSize(); i++)
    delete defaults.GetElement(i);
  defaults.DeleteAll();
  delete namedcolours;
  namedcolours = nullptr;
}

// Fills the name lookup and makes one record per property number. It may be called again: names
// are written with the same numbers and existing records are kept. On false, the records made so
// far stay in the map, and the destructor deletes them.
bool GRPWIDGETSTYLEPARSER::Ini()
{
  for (const PROPERTYNAME& property : PROPERTYNAMES)
    names[property.name] = property.number;
  for (uint32_t number = 1; number <= GRPWIDGETSTYLETYPE_TEXTFLAG; number++)
  {
    // The numbers strictly between these two get no record, so their definitions are not set here.
    if ((number > GRPWIDGETSTYLETYPE_MAXHEIGHT && number < GRPWIDGETSTYLETYPE_BACKGROUNDCOLOR) ||
        defaults.Get(static_cast<GRPWIDGETSTYLETYPE>(number)))
      continue;
    // The property a percentage is taken of; 0 when the number is in none of the lists. The three
    // lists have no number in common, so the order of the tests does not matter.
    uint32_t reference = 0;
    if (Holds(OFWIDTH, number))
      reference = GRPWIDGETSTYLETYPE_WIDTH;
    else if (Holds(OFHEIGHT, number))
      reference = GRPWIDGETSTYLETYPE_HEIGHT;
    else if (Holds(OFSELF, number))
      reference = number;
    GRPWIDGETSTYLE* record = new (std::nothrow) GRPWIDGETSTYLE(static_cast<GRPWIDGETSTYLETYPE>(number),
                                                               Holds(GRPWIDGETSTYLEPARSER::INHERITED, number),
                                                               static_cast<GRPWIDGETSTYLETYPE>(reference));
    if (!record)
      return false;
    // The map owns the record only once Add succeeds; until then it has to be deleted here.
    if (!defaults.Add(record->property, record))
    {
      delete record;
      return false;
    }
    definitions[number] = record;
  }
  return true;
}

// Ini comes first, since without the names every declaration of the built-in sheet would be
// skipped as unknown. The result tells only whether Ini succeeded. With a null sheet the records
// are still made, but no rules.
bool GRPWIDGETSTYLEPARSER::LoadDefault(GRPSTYLESHEET* sheet)
{
  if (!Ini())
    return false;
  Parse(sheet, XSTRING(DEFAULTSHEET));
  Parse(sheet, XSTRING(XT("anonymous_text { display:inline;}")));
  return true;
}

// Cleans a text in place, through a separate buffer, so the text is not read while it is being
// overwritten. ParseSelector and ParseDeclarations do not strip, so text that may hold comments or
// line breaks has to pass through here first.
bool GRPWIDGETSTYLEPARSER::Strip(XSTRING& text)
{
  const std::u16string stripped = Stripped(View(text));
  const VIEW kept = TrimStart(stripped);
  text.Set(kept.data(), static_cast<int>(kept.size()));
  return true;
}

// Adds one rule per selector to the sheet: "h1, h2 { color:red; }" gives two rules with a
// declaration each. The result is true even when the text is malformed or a rule could not be
// made, so it says nothing about how much was read.
bool GRPWIDGETSTYLEPARSER::Parse(GRPSTYLESHEET* sheet, const XSTRING& source)
{
  if (!sheet || source.IsEmpty())
    return true;
  // Every view cut below points into this string, so it must live until the loop has ended.
  const std::u16string stripped = Stripped(View(source));
  const VIEW text = TrimStart(stripped);
  VIEW piece;
  size_t position = 0;
  while (GRPWIDGETSTYLE::NextPiece(text, '}', position, piece))
  {
    piece = TrimStart(piece);
    const size_t brace = piece.find(u'{');
    // A piece without "{" (a stray closing brace) ends the parse; the rules before it stay.
    if (brace == VIEW::npos)
      break;
    const VIEW selectors = TrimEnd(piece.substr(0, brace));
    const VIEW declarations = piece.substr(brace + 1);
    VIEW selector;
    size_t next = 0;
    while (GRPWIDGETSTYLE::NextPiece(selectors, ',', next, selector))
    {
      GRPWIDGETSTYLECLASS* rule = MakeRule(selector, declarations);
      // A rule the sheet does not take still belongs to this loop and is deleted; one it takes
      // must not be touched again.
      if (rule && !sheet->AddStyleClass(rule))
        delete rule;
    }
  }
  return true;
}

// The caller gets the rule and has to delete it or hand it on; null means there was no memory for
// it.
GRPWIDGETSTYLECLASS* GRPWIDGETSTYLEPARSER::ParseSelector(const XSTRING& selector, const XSTRING& declarations)
{
  return MakeRule(View(selector), View(declarations));
}

// Builds the rule for one selector without commas. A selector with no compound still gives a rule,
// but with an empty name and no declarations. For "div .note:hover" the subject is ".note:hover",
// the kind is class, the pseudo-class is hover and the bare name is "note".
GRPWIDGETSTYLECLASS* GRPWIDGETSTYLEPARSER::MakeRule(std::u16string_view selector,
                                                    std::u16string_view declarations)
{
  GRPWIDGETSTYLECLASS* rule = new (std::nothrow) GRPWIDGETSTYLECLASS();
  if (!rule)
    return nullptr;
  // Only the last compound decides which widgets the rule applies to.
  VIEW subject;
  VIEW compound;
  size_t position = 0;
  while (GRPWIDGETSTYLE::NextPiece(selector, ' ', position, compound))
    subject = compound;
  if (!subject.empty())
  {
    // The selector keeps the compound whole, with its mark and pseudo-class; only the rule's own
    // name is cut down. GetKind needs the mark, so it reads this text.
    rule->selector.name.Set(subject.data(), static_cast<int>(subject.size()));
    rule->selector.kind = GRPWIDGETSTYLECLASSSELECTOR::GetKind(rule->selector.name);
    const size_t colon = subject.find(u':');
    // Without a colon the position is npos, and substr then gives the whole subject.
    VIEW name = subject.substr(0, colon);
    if (colon != VIEW::npos)
    {
      const VIEW pseudo = subject.substr(colon + 1);
      rule->selector.pseudoclass = GRPWIDGETSTYLECLASSSELECTOR::GetPseudoClass(
          XSTRING(pseudo.data(), static_cast<int>(pseudo.size())));
    }
    // A tag has no mark in front, so its first letter must stay. For "*" the mark is the whole
    // name, which leaves a universal rule with an empty name.
    if (rule->selector.kind != GRPWIDGETSELECTORKIND_TAG)
      name.remove_prefix(name.empty() ? 0 : 1);
    rule->name.Set(name.data(), static_cast<int>(name.size()));
    // Parsed once: every compound would only parse the same declarations again.
    ReadDeclarations(rule, TrimStart(declarations));
  }
  return rule;
}

bool GRPWIDGETSTYLEPARSER::ParseDeclarations(GRPWIDGETSTYLECLASS* rule, const XSTRING& text)
{
  ReadDeclarations(rule, View(text));
  return true;
}

// Adds the declarations of the text to the rule, in the order written. As the rule replaces a
// declaration of the same number, the later one wins: "color:red; color:blue" leaves blue.
void GRPWIDGETSTYLEPARSER::ReadDeclarations(GRPWIDGETSTYLECLASS* rule, std::u16string_view text)
{
  if (!rule)
    return;
  // The rule's map grows once by the declarations the text can hold (never more than there are
  // properties), not by a fixed step: a sheet holds many rules of a few declarations each.
  const size_t pieces = static_cast<size_t>(std::count(text.begin(), text.end(), u';')) + 1;
  rule->GetDeclarations().SetStep(
      static_cast<uint32_t>(std::min<size_t>(pieces, GRPWIDGETSTYLETYPE_TEXTFLAG)));
  VIEW piece;
  size_t position = 0;
  while (GRPWIDGETSTYLE::NextPiece(text, ';', position, piece))
  {
    // Only the first two parts count: a value is cut at a colon.
    VIEW name;
    VIEW value;
    size_t at = 0;
    // A piece without a value, such as "color" alone, is passed over without a trace message.
    if (!GRPWIDGETSTYLE::NextPiece(piece, ':', at, name) || !GRPWIDGETSTYLE::NextPiece(piece, ':', at, value))
      continue;
    // Blanks on both sides go, so that "color : red" is looked up as "color".
    name = TrimEnd(TrimStart(name));
    value = TrimStart(value);
    const GRPWIDGETSTYLETYPE number = GetPropertyNumber(name);
    if (number == GRPWIDGETSTYLETYPE_NONE)
    {
      // The view has no ending 0 of its own, which %s needs, so the name goes into a string first.
      const XSTRING unknown(name.data(), static_cast<int>(name.size()));
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPWIDGETSTYLE: unknown style  %s"), unknown.Get());
      continue;
    }
    // Inheritance and percentage reference are given only to the records Ini makes; a declaration
    // carries just its number, name, value and unit.
    GRPWIDGETSTYLE* declaration = new (std::nothrow) GRPWIDGETSTYLE(number, false, GRPWIDGETSTYLETYPE_NONE);
    if (!declaration)
      continue;
    declaration->name.Set(name.data(), static_cast<int>(name.size()));
    declaration->unit = GRPWIDGETSTYLEUNIT_PIXELS;
    bool em = false;
    // A value that begins with a letter, such as "bold" or "solid 2px", keeps its text whole and
    // the pixel unit set above. For the others the ending alone decides: "8px" becomes "8" in
    // pixels, "50%" becomes "50" in percent, while "1.5", "#fff" and ".67em 0" stay as written and
    // count as plain.
    if (!XSTRING::Character_IsAlpha(value.empty() ? 0 : value[0]))
    {
      if (EndsWith(value, u"px"))
        value.remove_suffix(2);
      else if (EndsWith(value, u"em"))
      {
        value.remove_suffix(2);
        em = true;
      }
      else if (EndsWith(value, u"%"))
      {
        value.remove_suffix(1);
        declaration->unit = GRPWIDGETSTYLEUNIT_PERCENT;
      }
      else
        declaration->unit = GRPWIDGETSTYLEUNIT_PLAIN;
    }
    declaration->value.Set(value.data(), static_cast<int>(value.size()));
    if (em)
    {
      // Only the last part of a value of several parts carries the unit; the parts before keep theirs and
      // are read with them: a shadow of "2px 1em" is 2 and 16 pixels, not one number that reads as 0.
      const size_t blank = value.find_last_of(u' ');
      // Start of the last part: in "2px 1", left from "2px 1em", the blank is at 3 and the part
      // starts at 4. With no blank, or with one at the very end, it is 0 and the whole value is
      // converted.
      const size_t last = blank != VIEW::npos && blank + 1 < value.size() ? blank + 1 : 0;
      XSTRING ems;
      ems.Set(value.data() + last, static_cast<int>(value.size() - last));
      XSTRING pixels;
      // An em is 16 pixels here, whatever the widget's font size, so "1.5em" is stored as "24" and
      // the unit stays pixels.
      pixels.Format(XT("%d"), GRPWIDGETSTYLE::Truncate(ems.ConvertToDouble(0, nullptr, true) * 16.0));
      // Writes the value again: the parts before the last, with their blank, then the pixels, so
      // "2px 1em" ends as "2px 16".
      declaration->value.Set(value.data(), static_cast<int>(last));
      declaration->value += pixels;
    }
    // The rule owns the declaration only when it accepts it.
    if (!rule->AddDeclaration(declaration))
      delete declaration;
  }
}

// Does not change the table, and gives GRPWIDGETSTYLETYPE_NONE for a name that is not in it, which
// ReadDeclarations takes as the sign to skip the declaration.
GRPWIDGETSTYLETYPE GRPWIDGETSTYLEPARSER::GetPropertyNumber(std::u16string_view name) const
{
  // Names are compared up to a first 0, as texts are; the table does not grow: unknown names come
  // from style sheets.
  const auto found = names.find(name.substr(0, name.find(u'\0')));
  return found != names.end() ? found->second : GRPWIDGETSTYLETYPE_NONE;
}

// The table stays the parser's, so callers must not delete it, nor keep the pointer beyond a
// parser's destruction. Null when there is no memory; a later call then tries again.
XDICTIONARY<GRPCOLOR>* GRPWIDGETSTYLEPARSER::GetNamedColors()
{
  if (!namedcolours)
  {
    namedcolours = new (std::nothrow) XDICTIONARY<GRPCOLOR>();
    if (namedcolours)
      GRPCOLOR::LoadNamedColors(*namedcolours);
  }
  return namedcolours;
}
