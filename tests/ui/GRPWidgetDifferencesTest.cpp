// Where this engine's layout and style rules differ from a browser's on purpose: each case says the
// rule it follows, and pins the engine's answer (a browser would give another one).
#include "GRPColor.h"

#include "WidgetTestSupport.h"

#include <string>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

class GRPWidgetDifferencesTest : public PageTest
{
};
} // namespace

// Rule: "em" is 16 pixels, converted when the sheet is parsed, whatever the font size.
TEST_F(GRPWidgetDifferencesTest, EmIsSixteenPixelsWhateverTheFontSize)
{
  GRPWIDGETPAGEHTML* page = LoadBody("#big{font-size:40px} #x{width:2em; height:1em; display:block}",
                                     "<div id=\"big\"><div id=\"x\"/></div>");
  EXPECT_FLOAT_EQ(Find(page, "x")->GetBox().width, 32.0f);
  EXPECT_FLOAT_EQ(Find(page, "x")->GetBox().height, 16.0f);
}

// Rules: width is an inherited property; a block without a declared width shrink-wraps its content;
// percentages are of the parent's width property, not of its laid-out box.
TEST_F(GRPWidgetDifferencesTest, WidthsInheritShrinkWrapAndPercentagesReadTheParentsProperty)
{
  GRPWIDGETPAGEHTML* page = LoadBody("#outer{width:300px} #wrap{display:block} #leaf{width:50px; height:5px}"
                                     " #half{width:50%; height:5px}",
                                     "<div id=\"outer\"><div id=\"wrap\"><div id=\"leaf\"/><div id=\"half\"/></div></div>");
  GRPWIDGET* wrap = Find(page, "wrap");
  EXPECT_EQ(wrap->GetProperty(GRPWIDGETSTYLETYPE_WIDTH), 300u);
  // The wrapper holds a 50 px box and one of half of the inherited 300: 150 wide, not 300.
  EXPECT_FLOAT_EQ(wrap->GetBox().width, 150.0f);
  EXPECT_FLOAT_EQ(Find(page, "half")->GetBox().width, 150.0f);
}

// Rule: the padding shorthand sets properties only; the box's paddings come from the longhands.
TEST_F(GRPWidgetDifferencesTest, PaddingShorthandMovesNothing)
{
  GRPWIDGETPAGEHTML* page = LoadBody("#p{padding:20px; width:100px; height:100px} #c{width:10px; height:10px}"
                                     " #q{padding-left:20px; padding-top:7px; width:100px; height:100px}",
                                     "<div id=\"p\"><div id=\"c\"/></div><div id=\"q\"><div id=\"d\"/></div>");
  EXPECT_FLOAT_EQ(WorldPosition(Find(page, "c")).x - WorldPosition(Find(page, "p")).x, 0.0f);
  GRPVECTOR d = WorldPosition(Find(page, "d"));
  GRPVECTOR q = WorldPosition(Find(page, "q"));
  EXPECT_FLOAT_EQ(d.x - q.x, 20.0f);
  EXPECT_FLOAT_EQ(d.y - q.y, 7.0f);
}

// Rules: multi-part values keep only the last part's unit; a margin of two or three parts does
// nothing; trailing blanks defeat keywords and colour names; unknown colour names are white.
TEST_F(GRPWidgetDifferencesTest, ValuesAreReadByTheirWrittenText)
{
  GRPWIDGETPAGEHTML* page = LoadBody("#a{margin:10px 20px 10px 20px} #b{margin:5px 6px} #c{color:red ; display:none }"
                                     " #d{color:Red}",
                                     "<div id=\"a\"/><div id=\"b\"/><div id=\"c\"/><div id=\"d\"/>");
  const GRPWIDGETBOX& a = Find(page, "a")->GetBox();
  EXPECT_FLOAT_EQ(a.margintop, 0.0f);
  EXPECT_FLOAT_EQ(a.marginleft, 20.0f);
  EXPECT_FLOAT_EQ(Find(page, "b")->GetBox().margintop, 0.0f);
  GRPWIDGET* c = Find(page, "c");
  EXPECT_EQ(c->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY), GRPWIDGETDISPLAY_BLOCK);
  EXPECT_EQ(*c->GetColor(GRPWIDGETSECTION_TEXT), GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(*Find(page, "d")->GetColor(GRPWIDGETSECTION_TEXT), GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
}

// Rules: the default position is relative, so top and left move every element; float left is normal
// flow; thead, tbody and col are no table parts (their display keywords are unknown: they stay inline).
TEST_F(GRPWidgetDifferencesTest, PositionFloatAndTableSections)
{
  GRPWIDGETPAGEHTML* page = LoadBody("div{width:10px; height:10px} #m{left:7px; top:3px} #f{float:left}",
                                     "<div id=\"m\"/><div id=\"f\"/><table><tbody id=\"tb\"/></table>");
  EXPECT_FLOAT_EQ(WorldPosition(Find(page, "m")).x, 7.0f);
  EXPECT_FLOAT_EQ(WorldPosition(Find(page, "m")).y, 3.0f);
  EXPECT_FLOAT_EQ(WorldPosition(Find(page, "f")).y, 10.0f);
  EXPECT_EQ(Find(page, "tb")->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY), GRPWIDGETDISPLAY_INLINE);
}

// Rules: only a selector's last compound counts ("div > p" is every p); a compound such as "p.x" is a
// tag named "p.x" and never matches; unknown pseudo-classes apply in every state; everything is
// case-sensitive.
TEST_F(GRPWidgetDifferencesTest, SelectorsDegrade)
{
  GRPWIDGETPAGEHTML* page = LoadBody("div > p{width:11px} p.x{height:12px} p:first-child{line-height:13px}"
                                     " P{width:99px}",
                                     "<p id=\"p\" class=\"x\"/>");
  GRPWIDGET* p = Find(page, "p");
  EXPECT_FLOAT_EQ(p->GetBox().width, 11.0f);
  EXPECT_FALSE(p->IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT));
  EXPECT_EQ(p->GetProperty(GRPWIDGETSTYLETYPE_LINEHEIGHT), 13u);
}

// Rule: justify spreads text only on lines of more than three items, and never the last line; boxes
// that are not text never take a gap.
TEST_F(GRPWidgetDifferencesTest, JustifyNeedsMoreThanThreeItems)
{
  for (uint32_t items : {3u, 4u})
  {
    SCOPED_TRACE(items);
    GRPWIDGETPAGEHTML* page = LoadBody("div{display:block; width:100px; text-align:justify}"
                                       " span{display:inline-block; width:100px; height:5px}",
                                       "<div id=\"d\"><span id=\"wide\"/><span id=\"last\" style=\"width:30px\"/>"
                                       "<span id=\"after\" style=\"width:30px\"/></div>");
    GRPWIDGET* d = Find(page, "d");
    // Words of 20 pixels on the first line; the wide box takes the second line, the two others the last.
    std::vector<GRPWIDGET*> words;
    for (uint32_t i = 0; i < items; i++)
    {
      GRPWIDGET* word = page->CreateWidget(GRPWIDGET::ANONYMOUSTEXT, XT("w"), GRPWIDGET::ANONYMOUSTEXT, XT(""), XT(""));
      word->SetProperty(GRPWIDGETSTYLETYPE_TEXTFLAG, 1, GRPWIDGETSTYLEUNIT_PIXELS);
      d->GetChildren().Insert(i, word);
      word->GetBox().width = 20.0f;
      word->GetBox().height = 5.0f;
      word->GetNode()->SetParent(d->GetNode());
      words.push_back(word);
    }
    d->AddDirty(GRPWIDGETDIRTY_LAYOUT);
    page->GetRoot()->Update();
    const float left = WorldPosition(d).x;
    // Four words of 80 leave 20 pixels, spread over the three gaps.
    const float gap = items > 3 ? 20.0f / 3.0f : 0.0f;
    for (uint32_t i = 0; i < items; i++)
      EXPECT_NEAR(WorldPosition(words[i]).x - left, static_cast<float>(i) * (20.0f + gap), 0.01f) << "word " << i;
    EXPECT_FLOAT_EQ(WorldPosition(Find(page, "wide")).x - left, 0.0f);
    EXPECT_FLOAT_EQ(WorldPosition(Find(page, "after")).x - left, 30.0f);
  }
}

// Rule: font-size, line-height, text-indent and border-radius are read as whole numbers of pixels, a
// percentage too (a browser takes it of the parent's font size, of the element's own, of the
// containing block's width or of the box's size); widths, margins and paddings take percentages.
TEST_F(GRPWidgetDifferencesTest, SomePropertiesReadAPercentageAsPixels)
{
  GRPWIDGETPAGEHTML* page =
      LoadBody("#outer{width:400px; font-size:20px}"
               " #p{font-size:50%; line-height:150%; text-indent:10%; border-radius:25%;"
               " width:50%}",
               "<div id=\"outer\"><p id=\"p\"/></div>");
  GRPWIDGET* p = Find(page, "p");
  EXPECT_EQ(p->GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE), 50u);
  EXPECT_EQ(p->GetProperty(GRPWIDGETSTYLETYPE_LINEHEIGHT), 150u);
  EXPECT_EQ(p->GetProperty(GRPWIDGETSTYLETYPE_TEXTINDENT), 10u);
  EXPECT_EQ(p->GetProperty(GRPWIDGETSTYLETYPE_BORDERRADIUS), 25u);
  EXPECT_FLOAT_EQ(p->GetBox().width, 200.0f);
}
