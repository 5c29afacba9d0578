// Layout: holders around runs of non-block children, block stacking, inline lines with wrapping,
// alignment and justification, tables with shared and declared columns and spans, and positions.
// Expected positions are worked out by hand from the box model.
#include "WidgetTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

class GRPWidgetLayoutTest : public PageTest
{
protected:
  // x,y of the widget's node in page space, as integers.
  std::string At(GRPWIDGETPAGE* page, const char* name)
  {
    GRPWIDGET* widget = Find(page, name);
    if (!widget)
      return "missing";
    const GRPVECTOR p = WorldPosition(widget);
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }

  std::string Size(GRPWIDGETPAGE* page, const char* name)
  {
    GRPWIDGET* widget = Find(page, name);
    if (!widget)
      return "missing";
    return std::to_string(static_cast<int>(widget->GetBox().width)) + "x" +
           std::to_string(static_cast<int>(widget->GetBox().height));
  }
};
} // namespace

TEST_F(GRPWidgetLayoutTest, RunsOfNonBlockChildrenGetHolders)
{
  GRPWIDGETPAGEHTML* page =
      LoadBody("", "<div id=\"c\"><span id=\"s1\"/><div id=\"d1\"/><span id=\"s2\"/><i id=\"s3\"/><div id=\"d2\"/></div>"
                   "<div id=\"only\"><span/><span/></div>");
  GRPWIDGET* c = Find(page, "c");
  std::vector<std::string> names;
  for (uint32_t i = 0; i < c->GetChildren().GetSize(); i++)
    names.push_back(N(*c->GetChildren().Get(i)->GetName()));
  EXPECT_EQ(names, std::vector<std::string>({"anonymousholder", "d1", "anonymousholder", "d2"}));
  EXPECT_EQ(c->GetChildren().Get(2)->GetChildren().GetSize(), 2u);
  EXPECT_EQ(Find(page, "s2")->GetParent(), c->GetChildren().Get(2));
  // Only inline children: no holder.
  EXPECT_EQ(Find(page, "only")->GetChildren().GetSize(), 2u);
}

TEST_F(GRPWidgetLayoutTest, AListItemAmongInlineChildrenStaysABlockOfItsOwn)
{
  GRPWIDGETPAGEHTML* page = LoadBody("", "<div id=\"d\"><span id=\"s\">a</span><li id=\"li\">x</li><i id=\"i\"/>"
                                         "<p id=\"p\">y</p></div><ul id=\"u\">intro<li id=\"item\">z</li></ul>");
  GRPWIDGET* d = Find(page, "d");
  std::vector<std::string> names;
  for (uint32_t i = 0; i < d->GetChildren().GetSize(); i++)
    names.push_back(N(*d->GetChildren().Get(i)->GetName()));
  EXPECT_EQ(names, std::vector<std::string>({"anonymousholder", "li", "anonymousholder", "p"}));
  EXPECT_EQ(Find(page, "s")->GetParent()->GetParent(), d);
  EXPECT_EQ(Find(page, "i")->GetParent()->GetParent(), d);
  EXPECT_EQ(Find(page, "item")->GetParent(), Find(page, "u"));
}

TEST_F(GRPWidgetLayoutTest, BlocksStackWithMarginsAndBordersAndGrowTheirContainer)
{
  GRPWIDGETPAGEHTML* page = LoadBody(
      "body{margin:0} div{width:100px; height:20px} #b{margin-top:5px; margin-left:7px; margin-bottom:9px}"
      " #c{border-width:3px; border-style:solid; border-color:red} #hidden{visibility:hidden} #none{display:none}"
      " #right{float:right} #box{width:300px; height:200px}",
      "<div id=\"box\"><div id=\"a\"/><div id=\"b\"/><div id=\"hidden\"/><div id=\"none\"/><div id=\"c\"/>"
      "<div id=\"right\"/></div>");
  // body's padding shorthand moves nothing: the box starts at the origin.
  EXPECT_EQ(At(page, "box"), "0,0");
  EXPECT_EQ(At(page, "a"), "0,0");
  EXPECT_EQ(At(page, "b"), "7,25");
  // The bottom margin pushes the next block; hidden keeps its space, none takes none.
  EXPECT_EQ(At(page, "hidden"), "0,54");
  // The node sits inside the border.
  EXPECT_EQ(At(page, "c"), "3,77");
  EXPECT_EQ(At(page, "right"), "200,100");
  EXPECT_FALSE(Find(page, "hidden")->GetNode()->IsVisible());
  // The body shrink-wraps to its widest child and total height.
  const GRPWIDGETBOX& body = page->GetRoot()->GetChildren().Get(1)->GetBox();
  EXPECT_FLOAT_EQ(body.width, 300.0f);
  EXPECT_FLOAT_EQ(body.height, 200.0f);
}

TEST_F(GRPWidgetLayoutTest, DeclaredHeightSmallerThanItsContentSettles)
{
  GRPWIDGETPAGEHTML* page = LoadBody("#outer{height:10px; width:50px} #inner{height:40px; width:40px; display:block}",
                                     "<div id=\"outer\"><div id=\"inner\"/></div>");
  EXPECT_EQ(Size(page, "outer"), "50x10");
  EXPECT_FALSE(WasTraced("did not settle"));
}

// A size declared twice, by a tag rule and an id rule, a rule and the style attribute, or two rules of
// the same selector, the larger first: the last declaration is the box's size, and the page settles at
// its load and at every update after it, whether a block or words fill the box.
TEST_F(GRPWidgetLayoutTest, ASizeDeclaredTwiceTakesTheLastAndSettles)
{
  struct CASE
  {
    const char* name;
    std::string style;
    std::string attribute;
    const char* size;
  };
  const CASE cases[] = {
      {"width, tag then id", "div{width:400px} #t{width:200px}", "", "200x"},
      {"width, sheet then attribute", "#t{width:400px}", "width:200px", "200x"},
      {"width, two id rules", "#t{width:200px} #t{width:100px}", "", "100x"},
      {"height, tag then id", "div{height:400px} #t{height:200px}", "", "x200"},
      {"height, sheet then attribute", "#t{height:400px}", "height:200px", "x200"},
      {"height, two id rules", "#t{height:200px} #t{height:100px}", "", "x100"},
      {"both, tag then id", "div{width:400px; height:400px} #t{width:200px; height:100px}", "", "200x100"},
  };
  const std::string fills[] = {"<div class=\"fill\"/>", "<p>some words here</p>"};
  for (const CASE& c : cases)
    for (const std::string& fill : fills)
    {
      SCOPED_TRACE(std::string(c.name) + ", " + fill);
      Traced().clear();
      GRPWIDGETPAGEHTML* page =
          LoadBody(".fill{display:block; width:40px; height:30px} " + c.style,
                   "<div id=\"t\" style=\"" + c.attribute + "\">" + fill + "</div><p>below</p>");
      EXPECT_FALSE(WasTraced("did not settle"));
      page->GetRoot()->Update();
      EXPECT_FALSE(WasTraced("did not settle"));
      const std::string size = Size(page, "t");
      const std::string expected = c.size;
      if (expected.front() == 'x')
        EXPECT_EQ(size.substr(size.find('x')), expected);
      else if (expected.back() == 'x')
        EXPECT_EQ(size.substr(0, size.find('x') + 1), expected);
      else
        EXPECT_EQ(size, expected);
    }
}

TEST_F(GRPWidgetLayoutTest, InlineBoxesWrapAndAlign)
{
  GRPWIDGETPAGEHTML* page = LoadBody(
      "#line{width:100px; display:block} span{display:inline-block; height:10px}"
      " #a{width:60px} #b{width:50px; height:20px} #c{width:30px}"
      " #wide{width:40px; display:block} #w{width:90px}",
      "<div id=\"line\"><span id=\"a\"/><span id=\"b\"/><span id=\"c\"/></div>"
      "<div id=\"wide\"><span id=\"w\"/><span id=\"after\" style=\"width:5px\"/></div>");
  // Line 1 holds a; line 2 b and c, bottom-aligned on the taller b.
  EXPECT_EQ(At(page, "a"), "0,0");
  EXPECT_EQ(At(page, "b"), "0,10");
  EXPECT_EQ(At(page, "c"), "50,20");
  EXPECT_EQ(Size(page, "line"), "100x30");
  // A box wider than the line sits alone on its line and keeps its width.
  const int top = static_cast<int>(WorldPosition(Find(page, "wide")).y);
  EXPECT_EQ(At(page, "w"), "0," + std::to_string(top));
  EXPECT_EQ(At(page, "after"), "0," + std::to_string(top + 10));
  EXPECT_EQ(Size(page, "w"), "90x10");
}

// A box shorter than its line: top puts its top on the line's top, middle its middle on the line's
// middle, baseline (the default) its bottom on the line's bottom.
TEST_F(GRPWidgetLayoutTest, VerticalAlignPlacesABoxOnATallerLine)
{
  GRPWIDGETPAGEHTML* page =
      LoadBody("#line{display:block; width:200px} span{display:inline-block; width:10px; height:10px}"
               " #tall{height:40px} #top{vertical-align:top} #middle{vertical-align:middle}"
               " #bottom{vertical-align:bottom}",
               "<div id=\"line\"><span id=\"tall\"/><span id=\"top\"/><span id=\"middle\"/><span id=\"base\"/>"
               "<span id=\"bottom\"/></div>");
  const float line = WorldPosition(Find(page, "line")).y;
  const struct
  {
    const char* id;
    float y;
  } cases[] = {{"tall", 0.0f}, {"top", 0.0f}, {"middle", 15.0f}, {"base", 30.0f}, {"bottom", 30.0f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(WorldPosition(Find(page, c.id)).y - line, c.y) << c.id;
}

TEST_F(GRPWidgetLayoutTest, TextAlignAndJustifyMoveOnlyLinesOfText)
{
  GRPWIDGETPAGEHTML* page = LoadBody("div{display:block; width:100px} span{display:inline-block; width:20px; height:5px}",
                                     "<div id=\"centre\" style=\"text-align:center\"><span id=\"s\"/></div>");
  // The line starts with a box, not text: no shift.
  EXPECT_EQ(At(page, "s"), "0,0");
  // With a text widget first on the line it shifts by half the free space.
  GRPWIDGET* centre = Find(page, "centre");
  GRPWIDGET* word = page->CreateWidget(GRPWIDGET::ANONYMOUSTEXT, XT("w"), GRPWIDGET::ANONYMOUSTEXT, XT(""), XT(""));
  word->SetProperty(GRPWIDGETSTYLETYPE_TEXTFLAG, 1, GRPWIDGETSTYLEUNIT_PIXELS);
  centre->GetChildren().Insert(0, word);
  word->GetBox().width = 10.0f;
  word->GetNode()->SetParent(centre->GetNode());
  centre->AddDirty(GRPWIDGETDIRTY_LAYOUT);
  page->GetRoot()->Update();
  EXPECT_EQ(static_cast<int>(WorldPosition(word).x - WorldPosition(centre).x), 35);
}

TEST_F(GRPWidgetLayoutTest, TablesShareColumnsAndRowsAndShiftCellsBelowARowspan)
{
  GRPWIDGETPAGEHTML* page = LoadBody(
      "table{width:200px; height:100px} tr{height:30px}",
      "<table id=\"t\"><tr id=\"r0\"><td id=\"a\" rowspan=\"2\"/><td id=\"b\"/></tr>"
      "<tr id=\"r1\"><td id=\"c\"/></tr></table>"
      "<table id=\"t2\"><tr><td id=\"d\" colspan=\"2\"/><td id=\"e\" style=\"width:50px\"/></tr>"
      "<tr><td id=\"f\"/><td id=\"g\"/><td id=\"h\"/></tr></table>");
  // (200 - 3 * 2) / 2 = 97 per column.
  EXPECT_EQ(Size(page, "b"), "97x30");
  const GRPVECTOR table = WorldPosition(Find(page, "t"));
  const GRPVECTOR b = WorldPosition(Find(page, "b"));
  EXPECT_EQ(static_cast<int>(b.x - table.x), 101);
  EXPECT_EQ(static_cast<int>(b.y - table.y), 2);
  // The rowspan covers two rows and a spacing; the next row's first cell moves to column 1.
  EXPECT_EQ(Size(page, "a"), "97x62");
  const GRPVECTOR c = WorldPosition(Find(page, "c"));
  EXPECT_EQ(static_cast<int>(c.x - table.x), 101);
  EXPECT_EQ(static_cast<int>(c.y - table.y), 34);
  // Declared column 50 wide; the two others share (200 - 50 - 4 * 2) / 2 = 71; the colspan covers
  // both and the spacing between them.
  EXPECT_EQ(Size(page, "d"), "144x30");
  const GRPVECTOR t2 = WorldPosition(Find(page, "t2"));
  EXPECT_EQ(static_cast<int>(WorldPosition(Find(page, "e")).x - t2.x), 148);
  EXPECT_EQ(static_cast<int>(WorldPosition(Find(page, "g")).x - t2.x), 75);
}

// A cell that spans columns and declares its width fixes its first column at that width; the table
// gives it the columns it spans, which must not widen that column again at the next pass. At its load
// and after a restyle of that width the page settles, and the restyled page is laid out as the page
// loaded with the new width.
// Percentages far past what a property holds resolve to its largest or smallest number: a table's
// paddings of that size, and its spacing added to them, place its rows without leaving the numbers.
TEST_F(GRPWidgetLayoutTest, TablePaddingsAtTheLargestNumbersPlaceTheirRows)
{
  for (const char* percent : {"-99999999999%", "99999999999%"})
  {
    SCOPED_TRACE(percent);
    const std::string value = percent;
    GRPWIDGETPAGEHTML* page = LoadBody("", "<div style=\"width:" + value + "\"><table id=\"t\" style=\"padding:" +
                                               value + "\"><tr id=\"r\"><td>c</td></tr></table></div>");
    ASSERT_NE(Find(page, "r"), nullptr);
    EXPECT_TRUE(std::isfinite(WorldPosition(Find(page, "r")).x));
  }
}

TEST_F(GRPWidgetLayoutTest, ACellSpanningColumnsWithADeclaredWidthSettles)
{
  const auto table = [](const std::string& width)
  {
    return "<table id=\"t\"><tr><td id=\"d\" colspan=\"2\" style=\"width:" + width +
           "\">a</td><td id=\"e\"/></tr><tr><td id=\"f\"/><td id=\"g\"/><td id=\"h\"/></tr></table>";
  };
  struct CASE
  {
    const char* width;
    // Spacing 2: the first column takes the declared width, the other two share
    // 200 - width - 4 * 2; the spanning cell covers the first two and the spacing between them. A
    // width the table cannot hold grows the table to it, and leaves the others nothing.
    const char* spanning;
    const char* column;
  };
  const CASE cases[] = {{"120px", "158x", "36x"}, {"60px", "128x", "66x"}, {"300px", "302x", "0x"}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.width);
    Traced().clear();
    GRPWIDGETPAGEHTML* page = LoadBody("table{width:200px}", table(c.width));
    EXPECT_FALSE(WasTraced("did not settle"));
    EXPECT_EQ(Size(page, "d").substr(0, Size(page, "d").find('x') + 1), c.spanning);
    EXPECT_EQ(Size(page, "g").substr(0, Size(page, "g").find('x') + 1), c.column);
    page->GetRoot()->Update();
    EXPECT_FALSE(WasTraced("did not settle"));
  }
  GRPWIDGETPAGEHTML* page = LoadBody("table{width:200px}", table("120px"));
  GRPWIDGET* cell = Find(page, "d");
  Traced().clear();
  page->GetParser()->ParseDeclarations(cell->GetInlineStyle(), XSTRING(XT("width:60px")));
  cell->AddDirty(GRPWIDGETDIRTY_STYLE);
  page->GetRoot()->Update();
  EXPECT_FALSE(WasTraced("did not settle"));
  EXPECT_EQ(Size(page, "d").substr(0, Size(page, "d").find('x') + 1), "128x");
  EXPECT_EQ(Size(page, "g").substr(0, Size(page, "g").find('x') + 1), "66x");
}

TEST_F(GRPWidgetLayoutTest, AbsoluteAndRelativeOffsets)
{
  GRPWIDGETPAGEHTML* page = LoadBody(
      "body{margin:0} div{width:50px; height:50px} #frame{width:300px; height:300px; margin-left:20px}"
      " #abs{position:absolute; left:100px; top:40px} #rel{left:5px; top:6px}",
      "<div id=\"frame\"><div id=\"first\"/><div id=\"abs\"/><div id=\"rel\"/></div>");
  // The absolute box hangs on the root's node: placed from the page's origin, taking no room.
  EXPECT_EQ(At(page, "abs"), "100,40");
  EXPECT_EQ(Find(page, "abs")->GetNode()->GetParent(), page->GetRoot()->GetNode());
  EXPECT_EQ(At(page, "rel"), "25,56");
}
