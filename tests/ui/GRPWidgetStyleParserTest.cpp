// The style-sheet parser: rule blocks, selector lists and subjects, declarations with their unit
// handling, comments, and what it makes of broken and hostile sheets; the built-in sheet's values.
#include "GRPStyleSheet.h"
#include "GRPWidgetStyle.h"
#include "GRPWidgetStyleClass.h"
#include "GRPWidgetStyleParser.h"

#include "WidgetTestSupport.h"

#include <string>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

class GRPWidgetStyleParserTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(parser.Ini());
    Traced().clear();
    XTRACE::SetSink(Capture);
  }
  void TearDown() override { XTRACE::SetSink(nullptr); }

  // The rules of the text, each as "selector name|kind|pseudo|bare name".
  std::vector<std::string> Rules(const std::string& text)
  {
    sheet = std::make_unique<GRPSTYLESHEET>();
    parser.Parse(sheet.get(), XSTRING(U(text).c_str()));
    std::vector<std::string> rules;
    for (uint32_t i = 0; i < sheet->GetRules().GetSize(); i++)
    {
      const GRPWIDGETSTYLECLASS* rule = sheet->GetRules().Get(i);
      rules.push_back(N(rule->selector.name) + "|" + std::to_string(rule->selector.kind) + "|" +
                      std::to_string(rule->selector.pseudoclass) + "|" + N(rule->name));
    }
    return rules;
  }

  GRPWIDGETSTYLE* Declaration(uint32_t rule, GRPWIDGETSTYLETYPE property)
  {
    return sheet->GetRules().Get(rule)->GetDeclaration(property);
  }

  GRPWIDGETSTYLEPARSER parser;
  std::unique_ptr<GRPSTYLESHEET> sheet;
};
} // namespace

TEST_F(GRPWidgetStyleParserTest, SelectorsGiveKindPseudoClassAndSubject)
{
  using V = std::vector<std::string>;
  EXPECT_EQ(Rules("a:hover{color:red}"), V({"a:hover|0|1|a"}));
  EXPECT_EQ(Rules("#bar{color:red}"), V({"#bar|1|0|bar"}));
  EXPECT_EQ(Rules(".bar{color:red}"), V({".bar|2|0|bar"}));
  EXPECT_EQ(Rules("*{color:red}"), V({"*|4|0|"}));
  EXPECT_EQ(Rules("@media{color:red}"), V({"@media|3|0|media"}));
  // Only the last compound is the subject; lists make one rule per selector, in order.
  EXPECT_EQ(Rules("div .bar{color:red}"), V({".bar|2|0|bar"}));
  EXPECT_EQ(Rules("h1 h2{color:red}"), V({"h2|0|0|h2"}));
  EXPECT_EQ(Rules("h1, h2,h3{color:red}"), V({"h1|0|0|h1", "h2|0|0|h2", "h3|0|0|h3"}));
  // Pseudo-classes are case-sensitive; an unknown one is none.
  EXPECT_EQ(Rules("a:HOVER{color:red}"), V({"a:HOVER|0|0|a"}));
  EXPECT_EQ(Rules("a:visited{color:red} a:focus{} a:disabled{} a:active{}"),
            V({"a:visited|0|3|a", "a:focus|0|4|a", "a:disabled|0|7|a", "a:active|0|2|a"}));
}

TEST_F(GRPWidgetStyleParserTest, BrokenSheetsKeepTheRulesBeforeTheBreak)
{
  using V = std::vector<std::string>;
  EXPECT_EQ(Rules(""), V());
  // No closing brace: one piece, its rule made from what follows the opening brace.
  EXPECT_EQ(Rules("p{color:red"), V({"p|0|0|p"}));
  EXPECT_NE(Declaration(0, GRPWIDGETSTYLETYPE_COLOR), nullptr);
  // A stray closing brace ends the parse there.
  EXPECT_EQ(Rules("p{color:red} } div{color:blue}"), V({"p|0|0|p"}));
  // Braces inside comments do not count; an unterminated comment runs to the end.
  EXPECT_EQ(Rules("p{color:red}/* } x{ */div{color:blue}"), V({"p|0|0|p", "div|0|0|div"}));
  EXPECT_EQ(Rules("p{color:red}/* div{color:blue}"), V({"p|0|0|p"}));
  // "/*/" closes itself.
  EXPECT_EQ(Rules("/*/p{color:red}"), V({"p|0|0|p"}));
  // A block without a colon makes a rule without declarations.
  EXPECT_EQ(Rules("p{nothing}"), V({"p|0|0|p"}));
  EXPECT_EQ(sheet->GetRules().Get(0)->GetDeclarations().GetSize(), 0u);
}

TEST_F(GRPWidgetStyleParserTest, DeclarationsTakeTheirUnitFromTheirEnd)
{
  Rules("p{width:100px; height:50%; margin-left:1.5em; top:7; color:#ff0000; left:100 px;"
        " margin:10px 5px; padding:10px 5; font-family: a:b; border-color:red ; display:block;"
        " width:200px;}");
  struct CASE
  {
    GRPWIDGETSTYLETYPE property;
    const char* value;
    int32_t unit;
  } cases[] = {
      // The second width wins.
      {GRPWIDGETSTYLETYPE_WIDTH, "200", GRPWIDGETSTYLEUNIT_PIXELS},
      {GRPWIDGETSTYLETYPE_HEIGHT, "50", GRPWIDGETSTYLEUNIT_PERCENT},
      {GRPWIDGETSTYLETYPE_MARGINLEFT, "24", GRPWIDGETSTYLEUNIT_PIXELS},
      {GRPWIDGETSTYLETYPE_TOP, "7", GRPWIDGETSTYLEUNIT_PLAIN},
      {GRPWIDGETSTYLETYPE_COLOR, "#ff0000", GRPWIDGETSTYLEUNIT_PLAIN},
      {GRPWIDGETSTYLETYPE_LEFT, "100 ", GRPWIDGETSTYLEUNIT_PIXELS},
      // Only the last part loses its unit.
      {GRPWIDGETSTYLETYPE_MARGIN, "10px 5", GRPWIDGETSTYLEUNIT_PIXELS},
      {GRPWIDGETSTYLETYPE_PADDING, "10px 5", GRPWIDGETSTYLEUNIT_PLAIN},
      // A value is cut at a colon; trailing blanks stay.
      {GRPWIDGETSTYLETYPE_FONTFAMILY, "a", GRPWIDGETSTYLEUNIT_PIXELS},
      {GRPWIDGETSTYLETYPE_BORDERCOLOR, "red ", GRPWIDGETSTYLEUNIT_PIXELS},
      {GRPWIDGETSTYLETYPE_DISPLAY, "block", GRPWIDGETSTYLEUNIT_PIXELS},
  };
  for (const CASE& c : cases)
  {
    const GRPWIDGETSTYLE* declaration = Declaration(0, c.property);
    ASSERT_NE(declaration, nullptr) << c.property;
    EXPECT_EQ(N(declaration->value), c.value) << c.property;
    EXPECT_EQ(declaration->unit, c.unit) << c.property;
  }
}

TEST_F(GRPWidgetStyleParserTest, UnknownPropertiesAreReportedAndDroppedWithoutGrowingTheNameTable)
{
  Rules("p{list-style-type:decimal; Width:10px; width:5px}");
  EXPECT_TRUE(Traced().find("GRPWIDGETSTYLE: unknown style  list-style-type") != std::string::npos);
  EXPECT_TRUE(Traced().find("GRPWIDGETSTYLE: unknown style  Width") != std::string::npos);
  EXPECT_EQ(sheet->GetRules().Get(0)->GetDeclarations().GetSize(), 1u);
  EXPECT_EQ(parser.GetPropertyNumber(XT("Width")), GRPWIDGETSTYLETYPE_NONE);
  EXPECT_EQ(parser.GetPropertyNumber(XT("width")), GRPWIDGETSTYLETYPE_WIDTH);
  EXPECT_EQ(parser.GetPropertyNumber(XT("border-left-color")), GRPWIDGETSTYLETYPE_BORDERCOLOR);
}

TEST_F(GRPWidgetStyleParserTest, DefaultsTableHoldsInheritanceAndPercentReferences)
{
  struct CASE
  {
    GRPWIDGETSTYLETYPE property;
    bool inherited;
    GRPWIDGETSTYLETYPE reference;
  } cases[] = {
      {GRPWIDGETSTYLETYPE_WIDTH, true, GRPWIDGETSTYLETYPE_WIDTH},
      {GRPWIDGETSTYLETYPE_TOP, false, GRPWIDGETSTYLETYPE_HEIGHT},
      {GRPWIDGETSTYLETYPE_MARGINLEFT, false, GRPWIDGETSTYLETYPE_WIDTH},
      {GRPWIDGETSTYLETYPE_FONTSIZE, true, GRPWIDGETSTYLETYPE_FONTSIZE},
      {GRPWIDGETSTYLETYPE_COLOR, true, GRPWIDGETSTYLETYPE_NONE},
      {GRPWIDGETSTYLETYPE_DISPLAY, false, GRPWIDGETSTYLETYPE_NONE},
      {GRPWIDGETSTYLETYPE_TEXTFLAG, false, GRPWIDGETSTYLETYPE_NONE},
  };
  for (const CASE& c : cases)
  {
    const GRPWIDGETSTYLE* definition = parser.GetDefinition(c.property);
    ASSERT_NE(definition, nullptr) << c.property;
    EXPECT_EQ(definition->inherited, c.inherited) << c.property;
    EXPECT_EQ(definition->reference, c.reference) << c.property;
  }
  EXPECT_EQ(parser.GetDefinition(static_cast<GRPWIDGETSTYLETYPE>(12)), nullptr);
  EXPECT_EQ(parser.GetDefinition(static_cast<GRPWIDGETSTYLETYPE>(96)), nullptr);
}

TEST_F(GRPWidgetStyleParserTest, BuiltInSheetConvertsItsEmsToPixels)
{
  GRPSTYLESHEET defaults;
  ASSERT_TRUE(parser.LoadDefault(&defaults));
  // 41 written rules expand to 108 by their selector lists, then the anonymous text rule.
  ASSERT_EQ(defaults.GetRules().GetSize(), 109u);
  const auto value = [&defaults](const char* tag, GRPWIDGETSTYLETYPE property)
  {
    for (uint32_t i = 0; i < defaults.GetRules().GetSize(); i++)
    {
      const GRPWIDGETSTYLECLASS* rule = defaults.GetRules().Get(i);
      if (N(rule->name) == tag && rule->GetDeclaration(property))
        return N(rule->GetDeclaration(property)->value);
    }
    return std::string("-");
  };
  EXPECT_EQ(value("html", GRPWIDGETSTYLETYPE_FONTSIZE), "16");
  EXPECT_EQ(value("h1", GRPWIDGETSTYLETYPE_FONTSIZE), "32");
  EXPECT_EQ(value("h3", GRPWIDGETSTYLETYPE_FONTSIZE), "18");
  EXPECT_EQ(value("h5", GRPWIDGETSTYLETYPE_FONTSIZE), "13");
  EXPECT_EQ(value("small", GRPWIDGETSTYLETYPE_FONTSIZE), "13");
  EXPECT_EQ(value("h6", GRPWIDGETSTYLETYPE_FONTSIZE), "12");
  EXPECT_EQ(value("p", GRPWIDGETSTYLETYPE_MARGIN), "17");
  EXPECT_EQ(value("h1", GRPWIDGETSTYLETYPE_MARGIN), ".67em 0");
  EXPECT_EQ(value("body", GRPWIDGETSTYLETYPE_PADDING), "8");
  EXPECT_EQ(value("table", GRPWIDGETSTYLETYPE_BORDERSPACING), "2");
  EXPECT_EQ(value("anonymous_text", GRPWIDGETSTYLETYPE_DISPLAY), "inline");
  EXPECT_EQ(value("caption", GRPWIDGETSTYLETYPE_DISPLAY), "table-caption");
}

TEST_F(GRPWidgetStyleParserTest, LargeHostileSheetsParse)
{
  using V = std::vector<std::string>;
  // Two megabytes each of comments, of closing braces (empty pieces) and of one selector of many
  // compounds: each parsed in one pass over the text.
  std::string comments;
  while (comments.size() < 2000000)
    comments += "/**/";
  EXPECT_EQ(Rules(comments + "div{color:blue}"), V({"div|0|0|div"}));
  EXPECT_EQ(Rules(std::string(2000000, '}') + "div{color:blue}"), V({"div|0|0|div"}));
  std::string compounds;
  while (compounds.size() < 2000000)
    compounds += "a ";
  EXPECT_EQ(Rules(compounds + "p{color:red}"), V({"p|0|0|p"}));
  EXPECT_NE(Declaration(0, GRPWIDGETSTYLETYPE_COLOR), nullptr);
}

// Ems are converted where they stand: at the end of a value of several parts only the last part is, and
// the parts before keep their own units, as with pixels and percent. The whole value read as one number in
// ems was 0: a shadow of "2px 1em" lost both its offsets, and with them itself.
TEST_F(GRPWidgetStyleParserTest, EmsAtTheEndOfAValueOfSeveralPartsConvertThatPartAlone)
{
  Rules("p{box-shadow:2px 1em; border-spacing:1em 2em; padding:1.5em 0 0 .5em; text-shadow:1em 1em red;"
        " width:0.75em; height: 1 em; margin:.67em 0; outline:1e1em}");
  struct CASE
  {
    GRPWIDGETSTYLETYPE property;
    const char* value;
    int32_t unit;
  } cases[] = {
      {GRPWIDGETSTYLETYPE_BOXSHADOW, "2px 16", GRPWIDGETSTYLEUNIT_PIXELS},
      {GRPWIDGETSTYLETYPE_BORDERSPACING, "1em 32", GRPWIDGETSTYLEUNIT_PIXELS},
      {GRPWIDGETSTYLETYPE_PADDING, "1.5em 0 0 8", GRPWIDGETSTYLEUNIT_PIXELS},
      // Not at the end: read by the property, part by part.
      {GRPWIDGETSTYLETYPE_TEXTSHADOW, "1em 1em red", GRPWIDGETSTYLEUNIT_PLAIN},
      {GRPWIDGETSTYLETYPE_MARGIN, ".67em 0", GRPWIDGETSTYLEUNIT_PLAIN},
      // One part: the whole value, truncated toward zero.
      {GRPWIDGETSTYLETYPE_WIDTH, "12", GRPWIDGETSTYLEUNIT_PIXELS},
      {GRPWIDGETSTYLETYPE_OUTLINE, "160", GRPWIDGETSTYLEUNIT_PIXELS},
      // A blank before the unit leaves no part after the last blank: the whole value is read, and is no
      // number.
      {GRPWIDGETSTYLETYPE_HEIGHT, "0", GRPWIDGETSTYLEUNIT_PIXELS},
  };
  for (const CASE& c : cases)
  {
    const GRPWIDGETSTYLE* declaration = Declaration(0, c.property);
    ASSERT_NE(declaration, nullptr) << c.property;
    EXPECT_EQ(N(declaration->value), c.value) << c.property;
    EXPECT_EQ(declaration->unit, c.unit) << c.property;
  }
}
