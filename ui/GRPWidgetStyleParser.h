// Turns style-sheet text into style rules: the built-in default sheet, the text of a page's style
// elements and the declarations of style attributes. Holds the property name table and the defaults
// table (inherited flag and percentage reference per property) that widgets consult.
#pragma once

#include "GRPWidgetStyleType.h"
#include "XDictionary.h"
#include "XMap.h"
#include "XString.h"

#include <string_view>
#include <unordered_map>

class GRPCOLOR;
class GRPSTYLESHEET;
class GRPWIDGETSTYLE;
class GRPWIDGETSTYLECLASS;

class GRPWIDGETSTYLEPARSER
{
public:
  GRPWIDGETSTYLEPARSER() = default;
  // Deletes both tables, then the shared named-colour dictionary (made again on its next use).
  virtual ~GRPWIDGETSTYLEPARSER();
  GRPWIDGETSTYLEPARSER(const GRPWIDGETSTYLEPARSER&) = delete;
  GRPWIDGETSTYLEPARSER& operator=(const GRPWIDGETSTYLEPARSER&) = delete;

  // Fills the name table (73 names) and the defaults table (89 entries); a second run leaves the
  // entries there are. True unless memory runs out.
  bool Ini();
  // Ini, then the built-in sheet and the anonymous text rule into the sheet.
  bool LoadDefault(GRPSTYLESHEET* sheet);
  // Appends the rules of the text to the sheet, in source order; a piece without "{" ends the parse.
  // True.
  bool Parse(GRPSTYLESHEET* sheet, const XSTRING& text);
  // Removes carriage returns, line feeds, tabs, comments (an unterminated one to the end) and leading
  // blanks. True.
  static bool Strip(XSTRING& text);
  // A new rule (the caller's) whose subject is the selector's last compound.
  GRPWIDGETSTYLECLASS* ParseSelector(const XSTRING& selector, const XSTRING& declarations);
  // Adds the declarations "name: value; ..." to the rule; unknown names are traced and dropped. True.
  bool ParseDeclarations(GRPWIDGETSTYLECLASS* rule, const XSTRING& text);

  // The number of a property name (exact, case counts), 0 for an unknown one; the table does not grow.
  GRPWIDGETSTYLETYPE GetPropertyNumber(std::u16string_view name) const;
  // The defaults record of a number; null for a number without one.
  GRPWIDGETSTYLE* GetDefinition(GRPWIDGETSTYLETYPE property) const
  {
    return property < DEFINITIONS ? definitions[property] : nullptr;
  }

  // Properties a widget without a value of its own takes from its parent.
  static constexpr GRPWIDGETSTYLETYPE INHERITED[] = {
      GRPWIDGETSTYLETYPE_VISIBILITY,     GRPWIDGETSTYLETYPE_WIDTH,          GRPWIDGETSTYLETYPE_HEIGHT,
      GRPWIDGETSTYLETYPE_MAXWIDTH,       GRPWIDGETSTYLETYPE_MAXHEIGHT,      GRPWIDGETSTYLETYPE_BORDERSPACING,
      GRPWIDGETSTYLETYPE_BORDERSPACINGX, GRPWIDGETSTYLETYPE_BORDERSPACINGY, GRPWIDGETSTYLETYPE_COLOR,
      GRPWIDGETSTYLETYPE_FONTSIZE,       GRPWIDGETSTYLETYPE_FONTFAMILY,     GRPWIDGETSTYLETYPE_TEXTINDENT,
      GRPWIDGETSTYLETYPE_LINEHEIGHT,     GRPWIDGETSTYLETYPE_FONTSTYLE,      GRPWIDGETSTYLETYPE_FONTWEIGHT,
      GRPWIDGETSTYLETYPE_VERTICALALIGN,  GRPWIDGETSTYLETYPE_WORDSPACING,    GRPWIDGETSTYLETYPE_WHITESPACE,
      GRPWIDGETSTYLETYPE_TEXTALIGN};

  // The process-wide named-colour dictionary, made and filled on first use; null without memory.
  static XDICTIONARY<GRPCOLOR>* GetNamedColors();

private:
  // ParseSelector and ParseDeclarations over parts of a text: a sheet is parsed without copying its
  // pieces.
  GRPWIDGETSTYLECLASS* MakeRule(std::u16string_view selector, std::u16string_view declarations);
  void ReadDeclarations(GRPWIDGETSTYLECLASS* rule, std::u16string_view text);

  // One slot per property number: widgets look definitions up at every property they resolve.
  static constexpr uint32_t DEFINITIONS = GRPWIDGETSTYLETYPE_TEXTFLAG + 1;

  // Keyed by the names of the program's own table.
  std::unordered_map<std::u16string_view, GRPWIDGETSTYLETYPE> names;
  GRPWIDGETSTYLE* definitions[DEFINITIONS] = {};
  XMAP<GRPWIDGETSTYLETYPE, GRPWIDGETSTYLE*> defaults;
};
