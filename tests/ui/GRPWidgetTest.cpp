// The widget model: property resolution (inheritance, percentages), states and their events, growing
// boxes, hit testing, section building and the update loop; and rule application property by
// property.
#include "GRPColor.h"
#include "GRPElement.h"
#include "GRPWidgetStyleClass.h"
#include "INPCursor.h"
#include "INPDevice.h"

#include "WidgetTestSupport.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

// Counts the events a widget sends to its observers.
class Listener : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code == GRPWIDGETMSG_ACTIVATED)
      activations++;
    return true;
  }
  int activations = 0;
};

class GRPWidgetTest : public PageTest
{
protected:
  // A page whose body holds the markup, with the rules given.
  GRPWIDGETPAGEHTML* Page(const std::string& style, const std::string& body) { return LoadBody(style, body); }

  // A page whose div "d" of 10 by 10 pixels has a background image of 300 by 150; null if the image
  // could not be made or the background was not drawn.
  GRPWIDGETPAGEHTML* WideBackgroundPage()
  {
    const std::string command = "convert-im6.q16 -size 300x150 xc:red PNG24:'" + folder + "wide.png'";
    if (std::system(command.c_str()) != 0)
      return nullptr;
    GRPWIDGETPAGEHTML* page =
        Page("#d{width:10px; height:10px; background:url('wide.png')}", "<div id=\"d\"/>");
    return Find(page, "d")->GetMaterial(GRPWIDGETSECTION_BACKGROUND) != nullptr ? page : nullptr;
  }

  // Applies one rule of the declarations to the widget.
  static void Apply(GRPWIDGETPAGE* page, GRPWIDGET* widget, const char* declarations)
  {
    GRPWIDGETSTYLECLASS rule;
    page->GetParser()->ParseDeclarations(&rule, XSTRING(declarations));
    rule.Apply(widget);
  }
};
} // namespace

TEST_F(GRPWidgetTest, FreshWidgetsTakeInheritedAndPercentValuesFromTheirParent)
{
  GRPWIDGETPAGEHTML* page = Page("#p{width:300px} #q{width:301px}", "<div id=\"p\"><span id=\"c\"/></div>"
                                                                     "<div id=\"q\"><span id=\"d\"/></div>");
  GRPWIDGET* child = Find(page, "c");
  EXPECT_EQ(child->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY), GRPWIDGETDISPLAY_INLINE);
  EXPECT_EQ(child->GetProperty(GRPWIDGETSTYLETYPE_POSITION), GRPWIDGETPOSITION_RELATIVE);
  EXPECT_EQ(child->GetProperty(GRPWIDGETSTYLETYPE_FLOAT), 1u);
  EXPECT_EQ(child->GetProperty(GRPWIDGETSTYLETYPE_VERTICALALIGN), GRPWIDGETVALIGN_BASELINE);
  // Width is inherited while unset.
  EXPECT_EQ(child->GetProperty(GRPWIDGETSTYLETYPE_WIDTH), 300u);
  child->SetProperty(GRPWIDGETSTYLETYPE_WIDTH, 50, GRPWIDGETSTYLEUNIT_PERCENT);
  EXPECT_EQ(child->GetProperty(GRPWIDGETSTYLETYPE_WIDTH), 150u);
  child->SetProperty(GRPWIDGETSTYLETYPE_WIDTH, 50, GRPWIDGETSTYLEUNIT_PIXELS);
  EXPECT_EQ(child->GetProperty(GRPWIDGETSTYLETYPE_WIDTH), 50u);
  EXPECT_EQ(child->GetUnit(GRPWIDGETSTYLETYPE_WIDTH), GRPWIDGETSTYLEUNIT_PIXELS);
  GRPWIDGET* other = Find(page, "d");
  other->SetProperty(GRPWIDGETSTYLETYPE_WIDTH, 50, GRPWIDGETSTYLEUNIT_PERCENT);
  EXPECT_EQ(other->GetProperty(GRPWIDGETSTYLETYPE_WIDTH), 150u);
  // A negative percentage stays a negative length.
  other->SetProperty(GRPWIDGETSTYLETYPE_MARGINLEFT, static_cast<uint32_t>(-10), GRPWIDGETSTYLEUNIT_PERCENT);
  EXPECT_EQ(static_cast<int32_t>(other->GetProperty(GRPWIDGETSTYLETYPE_MARGINLEFT)), -30);
  // A number no property has is reported.
  EXPECT_EQ(other->GetProperty(static_cast<GRPWIDGETSTYLETYPE>(96)), 0u);
  EXPECT_TRUE(WasTraced("unknown property 96 "));
}

// Every percentage comes out exact when it is a whole number of pixels, and is truncated toward zero
// otherwise: those a widget resolves as it reads a property (of the parent's value of the property
// the defaults table names), and those rule application writes into the box (margins of the parent's
// box, paddings of the widget's own). A hundredth taken first, in single precision, leaves 21 % of
// 300 at 62, and 165 of the 7,550 whole-pixel cases of 1 to 150 % of 1 to 1,000 pixels a pixel short.
TEST_F(GRPWidgetTest, PercentagesThatAreWholePixelsComeOutExact)
{
  GRPWIDGETPAGEHTML* page = Page("", "<div id=\"p\"><span id=\"c\"/></div>");
  GRPWIDGET* parent = Find(page, "p");
  GRPWIDGET* child = Find(page, "c");
  const GRPWIDGETSTYLEPARSER* parser = page->GetParser();
  std::vector<GRPWIDGETSTYLETYPE> read;
  for (uint32_t id = 1; id <= GRPWIDGETSTYLETYPE_TEXTFLAG; id++)
  {
    const GRPWIDGETSTYLE* definition = parser->GetDefinition(static_cast<GRPWIDGETSTYLETYPE>(id));
    if (definition && definition->reference != GRPWIDGETSTYLETYPE_NONE)
      read.push_back(static_cast<GRPWIDGETSTYLETYPE>(id));
  }
  // Widths, heights, left, top, margins, paddings, border radius, text indent, font size, line height.
  for (GRPWIDGETSTYLETYPE id :
       {GRPWIDGETSTYLETYPE_WIDTH, GRPWIDGETSTYLETYPE_HEIGHT, GRPWIDGETSTYLETYPE_LEFT, GRPWIDGETSTYLETYPE_TOP,
        GRPWIDGETSTYLETYPE_MARGINLEFT, GRPWIDGETSTYLETYPE_MARGINTOP, GRPWIDGETSTYLETYPE_PADDINGRIGHT,
        GRPWIDGETSTYLETYPE_PADDINGBOTTOM, GRPWIDGETSTYLETYPE_BORDERRADIUS, GRPWIDGETSTYLETYPE_TEXTINDENT,
        GRPWIDGETSTYLETYPE_FONTSIZE, GRPWIDGETSTYLETYPE_LINEHEIGHT})
    EXPECT_NE(std::find(read.begin(), read.end(), id), read.end()) << id;
  const struct
  {
    const char* name;
    float GRPWIDGETBOX::*field;
  } written[] = {
      {"margin-top", &GRPWIDGETBOX::margintop},     {"margin-bottom", &GRPWIDGETBOX::marginbottom},
      {"margin-left", &GRPWIDGETBOX::marginleft},   {"margin-right", &GRPWIDGETBOX::marginright},
      {"padding-top", &GRPWIDGETBOX::paddingtop},   {"padding-bottom", &GRPWIDGETBOX::paddingbottom},
      {"padding-left", &GRPWIDGETBOX::paddingleft}, {"padding-right", &GRPWIDGETBOX::paddingright}};
  // Every way of resolving the percentage of the number of pixels; what each gives that is not the
  // truncation of the exact result, one line per miss.
  const auto misses = [&](int32_t percent, int32_t of, int32_t pixels)
  {
    std::string missed;
    const std::string which = " (" + std::to_string(percent) + " % of " + std::to_string(of) + "): ";
    for (GRPWIDGETSTYLETYPE id : read)
    {
      parent->SetProperty(parser->GetDefinition(id)->reference, static_cast<uint32_t>(of),
                          GRPWIDGETSTYLEUNIT_PIXELS);
      child->SetProperty(id, static_cast<uint32_t>(percent), GRPWIDGETSTYLEUNIT_PERCENT);
      const int32_t got = static_cast<int32_t>(child->GetProperty(id));
      if (got != pixels)
        missed += "property " + std::to_string(id) + which + std::to_string(got) + "\n";
    }
    parent->GetBox().width = parent->GetBox().height = static_cast<float>(of);
    child->GetBox().width = child->GetBox().height = static_cast<float>(of);
    for (const auto& w : written)
    {
      Apply(page, child, (std::string(w.name) + ": " + std::to_string(percent) + "%").c_str());
      const float got = child->GetBox().*w.field;
      if (static_cast<int32_t>(got) != pixels)
        missed += std::string(w.name) + which + std::to_string(got) + "\n";
    }
    return missed;
  };
  // The margins that came out a pixel short, the widths that did before (in double precision too when
  // divided first), and results that are not whole.
  const struct
  {
    int32_t percent;
    int32_t of;
    int32_t pixels;
  } cases[] = {{21, 300, 63},   {42, 150, 63},   {39, 300, 117}, {52, 225, 117}, {26, 450, 117},
               {21, 600, 126},  {7, 100, 7},     {14, 100, 14},  {28, 100, 28},  {29, 100, 29},
               {53, 100, 53},   {56, 100, 56},   {57, 100, 57},  {58, 100, 58},  {59, 100, 59},
               {113, 100, 113}, {-57, 100, -57}, {53, 300, 159}, {33, 300, 99},  {1, 300, 3},
               {-21, 300, -63}, {-33, 300, -99}, {50, 301, 150}, {1, 150, 1},    {-1, 150, -1},
               {33, 100, 33},   {1, 99, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(misses(c.percent, c.of, c.pixels), "");
  std::string missed;
  for (int32_t of = 1; of <= 1000; of++)
    for (int32_t percent = 1; percent <= 150; percent++)
      if (percent * of % 100 == 0 && missed.size() < 2000)
        missed += misses(percent, of, percent * of / 100);
  EXPECT_EQ(missed, "");
}

// Percentages of a background image's size (its position and its scale) come out exact in the same way.
TEST_F(GRPWidgetTest, PercentagesOfABackgroundImageThatAreWholePixelsComeOutExact)
{
  GRPWIDGETPAGEHTML* page = WideBackgroundPage();
  ASSERT_NE(page, nullptr);
  GRPWIDGET* d = Find(page, "d");
  Apply(page, d, "background-size: 21% 42%");
  EXPECT_EQ(d->GetBackgroundScaleX(), 63.0f);
  EXPECT_EQ(d->GetBackgroundScaleY(), 63.0f);
  Apply(page, d, "background-position: 39% 78%");
  EXPECT_EQ(d->GetBackgroundOffsetX(), 117.0f);
  EXPECT_EQ(d->GetBackgroundOffsetY(), 117.0f);
  EXPECT_EQ(d->GetProperty(GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONX), 117u);
  Apply(page, d, "background-position-x: 53%");
  EXPECT_EQ(d->GetBackgroundOffsetX(), 159.0f);
  Apply(page, d, "background-position-y: 42%");
  EXPECT_EQ(d->GetBackgroundOffsetY(), 63.0f);
}

// The position of a background image read as a whole number, and its lengths written in ems, stop at the
// largest length too.
TEST_F(GRPWidgetTest, BackgroundLengthsOfAnySizeSaturateAtTheLargestLength)
{
  GRPWIDGETPAGEHTML* page = WideBackgroundPage();
  ASSERT_NE(page, nullptr);
  GRPWIDGET* d = Find(page, "d");
  constexpr float MOST = GRPWIDGETSTYLE::MAXLENGTH;
  const struct
  {
    const char* declaration;
    float x;
    float y;
  } cases[] = {
      {"background-position-x: 16777216px", MOST, 0.0f},
      {"background-position-x: 999999999999px", MOST, 0.0f},
      {"background-position-y: -999999999999px", MOST, -MOST},
      {"background-position-y: 16777217", MOST, MOST},
      // Of the image's 300 by 150 pixels.
      {"background-position-x: 999999999999%", 3.0f * MOST, MOST},
      {"background-position-y: -999999999999%", 3.0f * MOST, -1.5f * MOST},
      {"background-position: 1048577em 999999999999px", MOST, MOST},
      {"background-position: -1048577em 12px", -MOST, 12.0f},
  };
  for (const auto& c : cases)
  {
    Apply(page, d, c.declaration);
    EXPECT_EQ(d->GetBackgroundOffsetX(), c.x) << c.declaration;
    EXPECT_EQ(d->GetBackgroundOffsetY(), c.y) << c.declaration;
  }
  Apply(page, d, "background-size: 1048577em 999999999999px");
  EXPECT_EQ(d->GetBackgroundScaleX(), MOST);
  EXPECT_EQ(d->GetBackgroundScaleY(), MOST);
}

// An opacity the style attribute gives is the widget's own, on its own nodes: the image's material,
// which every widget and page showing the image shares, keeps what the library loaded, and every other
// widget showing it (on the same page or another, built before or after) shows it at full opacity, also
// once built again.
TEST_F(GRPWidgetTest, AnInlineOpacityIsTheWidgetsOwnAndNeverTheImagesItShows)
{
  {
    std::ifstream image(std::string(OSTREL_TEST_DATA) + "/widgets/quad.png", std::ios::binary);
    std::ofstream out(folder + "quad.png", std::ios::binary);
    out << image.rdbuf();
  }
  const struct
  {
    const char* property;
    GRPWIDGETSECTION section;
  } cases[] = {{"background", GRPWIDGETSECTION_BACKGROUND}, {"content", GRPWIDGETSECTION_CONTENT}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.property);
    const std::string rule = std::string("div{width:40px; height:20px; ") + c.property + ":url('quad.png')}";
    GRPWIDGETPAGEHTML* before = Page(rule, "<div id=\"plain\"/>");
    GRPWIDGETPAGEHTML* faded = Page(rule, "<div id=\"a\" style=\"opacity:0.5\"/><div id=\"b\"/>");
    GRPWIDGETPAGEHTML* after = Page(rule, "<div id=\"plain\"/>");
    // Each widget built again, the faded one last.
    for (GRPWIDGETPAGEHTML* page : {before, after, faded})
    {
      for (GRPWIDGET* widget :
           {page->FindWidget(XT("plain")), page->FindWidget(XT("b")), page->FindWidget(XT("a"))})
        if (widget)
          widget->AddDirty(GRPWIDGETDIRTY_CREATEBACKGROUND | GRPWIDGETDIRTY_CREATECONTENT);
      page->GetRoot()->Update();
    }
    const auto opacity = [&c](GRPWIDGETPAGE* page, const char* name)
    {
      GRPELEMENT* element = Find(page, name)->GetSectionElement(c.section);
      return element && element->GetNode() ? element->GetNode()->GetMaterialAttributes()->GetOpacity()
                                           : -1.0f;
    };
    EXPECT_FLOAT_EQ(opacity(faded, "a"), 0.5f);
    EXPECT_FLOAT_EQ(opacity(faded, "b"), 1.0f);
    EXPECT_FLOAT_EQ(opacity(before, "plain"), 1.0f);
    EXPECT_FLOAT_EQ(opacity(after, "plain"), 1.0f);
    GRPMATERIAL* material = Find(faded, "a")->GetMaterial(c.section);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material, Find(before, "plain")->GetMaterial(c.section));
    EXPECT_FLOAT_EQ(material->GetAttributes().GetOpacity(), 1.0f);
    EXPECT_EQ(material->GetAttributes().GetDiffuse(), GRPCOLOR::WHITE);
  }
}

// A content image covers the box as all the widget's rules give it, whichever rule, or which row of a
// rule, gives its size; a background image or size declared after it maps the image at its own size.
TEST_F(GRPWidgetTest, AContentImageCoversTheBoxAsAllTheRulesGiveIt)
{
  {
    std::ifstream image(std::string(OSTREL_TEST_DATA) + "/widgets/quad.png", std::ios::binary);
    std::ofstream out(folder + "quad.png", std::ios::binary);
    out << image.rdbuf();
  }
  const struct
  {
    const char* rules;
    float x;
    float y;
  } cases[] = {
      // The image's own size of 40 by 20 where no rule gives one.
      {"#d{content:url('quad.png')}", 40.0f, 20.0f},
      {"#d{content:url('quad.png'); width:80px}", 80.0f, 20.0f},
      {"#d{content:url('quad.png'); width:80px; height:30px}", 80.0f, 30.0f},
      {"div{content:url('quad.png')} #d{width:80px; height:30px}", 80.0f, 30.0f},
      {"#p{width:200px; height:100px} #d{content:url('quad.png'); width:50%; height:10%}", 100.0f, 10.0f},
      {"div{background:url('quad.png')} #d{content:url('quad.png'); width:80px; height:30px}", 80.0f, 30.0f},
      {"div{content:url('quad.png')} #d{background:url('quad.png'); width:80px; height:30px}", 40.0f, 20.0f},
  };
  for (const auto& c : cases)
  {
    GRPWIDGETPAGEHTML* page = Page(c.rules, "<div id=\"p\"><div id=\"d\"/></div>");
    GRPWIDGET* d = Find(page, "d");
    EXPECT_EQ(d->GetBackgroundScaleX(), c.x) << c.rules;
    EXPECT_EQ(d->GetBackgroundScaleY(), c.y) << c.rules;
    // A restyle maps it again as the load did.
    d->AddDirty(GRPWIDGETDIRTY_STYLE);
    page->GetRoot()->Update();
    EXPECT_EQ(d->GetBackgroundScaleX(), c.x) << c.rules;
    EXPECT_EQ(d->GetBackgroundScaleY(), c.y) << c.rules;
  }
}

TEST_F(GRPWidgetTest, StatesNeedRulesExceptTheNormalOneAndActivationIsReportedOncePerFrame)
{
  GRPWIDGETPAGEHTML* page = Page("a:hover{color:red} a:active{color:blue}", "<a id=\"a\"/><b id=\"b\"/>");
  GRPWIDGET* b = Find(page, "b");
  b->ClearDirty(0xFFFFFFFF);
  b->SetState(GRPWIDGETSTATE_HOVER);
  EXPECT_EQ(b->GetState(), GRPWIDGETSTATE_NONE);
  EXPECT_EQ(b->GetDirty(), 0u);

  GRPWIDGET* a = Find(page, "a");
  Listener listener;
  a->AddObserver(&listener);
  a->Notify(GRPWIDGETMSG_PRESSED, page);
  EXPECT_EQ(a->GetState(), GRPWIDGETSTATE_ACTIVE);
  a->Notify(GRPWIDGETMSG_PRESSED, page);
  EXPECT_EQ(listener.activations, 1);
  // The a has only state rules; it still goes back to normal after the frame.
  a->SetState(GRPWIDGETSTATE_NONE);
  EXPECT_EQ(a->GetState(), GRPWIDGETSTATE_NONE);
  a->Notify(GRPWIDGETMSG_PRESSED, page);
  EXPECT_EQ(listener.activations, 2);
  a->RemoveObserver(&listener);
  // Code 2 from something that is not a widget.
  EXPECT_FALSE(a->Notify(GRPMSG_DESTROYED, page));
}

TEST_F(GRPWidgetTest, HoverValuesApplyWhileHoveredAndGoAfterwards)
{
  GRPWIDGETPAGEHTML* page = Page("a{color:green} a:hover{color:red; font-size:30px}", "<a id=\"a\"/>");
  GRPWIDGET* a = Find(page, "a");
  const uint32_t size = a->GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE);
  a->Notify(GRPWIDGETMSG_HOVER, page);
  page->GetRoot()->Update();
  EXPECT_FLOAT_EQ(a->GetColor(GRPWIDGETSECTION_TEXT)->GetRed(), 1.0f);
  EXPECT_EQ(a->GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE), 30u);
  a->SetState(GRPWIDGETSTATE_NONE);
  page->GetRoot()->Update();
  // Styled as the page is loaded: the plain rule's colour, and the size it inherits.
  EXPECT_FLOAT_EQ(a->GetColor(GRPWIDGETSECTION_TEXT)->GetRed(), 0.0f);
  EXPECT_EQ(a->GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE), size);
}

TEST_F(GRPWidgetTest, BoxesGrowOnlyUpToTheScreen)
{
  GRPWIDGETPAGEHTML* page = Page("", "<div id=\"d\"/>");
  GRPWIDGET* d = Find(page, "d");
  EXPECT_TRUE(d->SetMinWidth(5000.0f));
  EXPECT_FLOAT_EQ(d->GetBox().width, WIDTH);
  EXPECT_FALSE(d->SetMinWidth(5000.0f));
  EXPECT_FALSE(d->SetMinHeight(-20.0f));
  EXPECT_TRUE(d->SetMinHeight(1e30f));
  EXPECT_FLOAT_EQ(d->GetBox().height, HEIGHT);
  EXPECT_EQ(d->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT), HEIGHT);
}

// Layout grows a box, not its height property: a percentage of a height is of the height the rules
// give, through every ancestor, whenever it is read: as the page was built, after layout grew the
// parents, and after one of them is given another height.
TEST_F(GRPWidgetTest, PercentagesOfAHeightAreOfTheHeightTheRulesGive)
{
  GRPWIDGETPAGEHTML* page = Page("#mid{height:50%} #c{height:50%}",
                                 "<div id=\"outer\"><div id=\"mid\"><div id=\"c\"/></div></div>");
  GRPWIDGET* outer = Find(page, "outer");
  GRPWIDGET* mid = Find(page, "mid");
  GRPWIDGET* c = Find(page, "c");
  // The screen's 600 pixels reach the outer block, which grew to hold the middle one: its property is
  // still the one it inherits.
  EXPECT_FLOAT_EQ(outer->GetBox().height, 300.0f);
  EXPECT_EQ(outer->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT), 600u);
  EXPECT_EQ(mid->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT), 300u);
  EXPECT_EQ(c->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT), 150u);
  ASSERT_TRUE(outer->SetMinHeight(500.0f));
  EXPECT_FLOAT_EQ(outer->GetBox().height, 500.0f);
  EXPECT_EQ(outer->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT), 600u);
  EXPECT_EQ(mid->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT), 300u);
  EXPECT_EQ(c->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT), 150u);
  Apply(page, c, "height: 50%");
  EXPECT_FLOAT_EQ(c->GetBox().height, 150.0f);
  Apply(page, outer, "height: 200px");
  EXPECT_EQ(mid->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT), 100u);
  EXPECT_EQ(c->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT), 50u);
}

TEST_F(GRPWidgetTest, InsideIsStrictlyWithinTheBox)
{
  GRPWIDGETPAGEHTML* page = Page("body{margin:0} #d{width:40px; height:20px; margin-left:10px; margin-top:5px}",
                                 "<div id=\"d\"/>");
  GRPWIDGET* d = Find(page, "d");
  WorldPosition(d);
  EXPECT_TRUE(d->IsInside(11.0f, 6.0f));
  EXPECT_TRUE(d->IsInside(49.0f, 24.0f));
  EXPECT_FALSE(d->IsInside(10.0f, 10.0f));
  EXPECT_FALSE(d->IsInside(20.0f, 5.0f));
  EXPECT_FALSE(d->IsInside(50.0f, 10.0f));
}

TEST_F(GRPWidgetTest, SectionsAreBuiltFromColoursAndBordersInDrawingOrder)
{
  GRPWIDGETPAGEHTML* page =
      Page("#d{width:40px; height:20px; background-color:#ff0000; border:2px solid blue; box-shadow:3px 4px 10px 5px}"
           " #e{width:40px; height:20px; border-style:solid} #f{width:10px; height:10px; outline:1px solid red}",
           "<div id=\"d\"/><div id=\"e\"/><div id=\"f\"/>");
  GRPWIDGET* d = Find(page, "d");
  XMAP<uint32_t, GRPELEMENT*>& sections = d->GetSectionElements();
  ASSERT_EQ(sections.GetSize(), 3u);
  // The shadow is drawn just before the background, the border after it.
  EXPECT_EQ(sections.GetKey(0), GRPWIDGETSECTION_BOXSHADOW);
  EXPECT_EQ(sections.GetKey(1), GRPWIDGETSECTION_BACKGROUND);
  EXPECT_EQ(sections.GetKey(2), GRPWIDGETSECTION_BORDER);
  EXPECT_EQ(d->GetSectionElement(GRPWIDGETSECTION_BACKGROUND)->GetColor(), GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(d->GetSectionElement(GRPWIDGETSECTION_BORDER)->GetColor(), GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(d->GetBox().borderleft, 2.0f);
  const GRPVECTOR* shadow = d->GetSectionNode(GRPWIDGETSECTION_BOXSHADOW)->GetPosition();
  EXPECT_FLOAT_EQ(shadow->x, 3.0f);
  EXPECT_FLOAT_EQ(shadow->y, 4.0f);
  // Border style alone, no side present: no border.
  EXPECT_EQ(Find(page, "e")->GetSectionElement(GRPWIDGETSECTION_BORDER), nullptr);
  EXPECT_EQ(Find(page, "e")->GetDirty() & GRPWIDGETDIRTY_CREATEBORDER, 0u);
  EXPECT_NE(Find(page, "f")->GetSectionElement(GRPWIDGETSECTION_OUTLINE), nullptr);
  // A new width with the resize bits rebuilds border, background and shadow.
  d->GetBox().width = 80.0f;
  d->AddDirty(GRPWIDGETDIRTY_RESIZED);
  page->GetRoot()->Update();
  EXPECT_EQ(d->GetDirty(), 0u);
  EXPECT_EQ(sections.GetSize(), 3u);
  d->GetSectionElement(GRPWIDGETSECTION_BACKGROUND)->UpdateBoundingBox();
  EXPECT_FLOAT_EQ(d->GetSectionElement(GRPWIDGETSECTION_BACKGROUND)->GetBoundingBox()->extents[0], 80.0f);
}

TEST_F(GRPWidgetTest, RuleApplicationPropertyByProperty)
{
  GRPWIDGETPAGEHTML* page = Page("#p{width:200px; height:100px}", "<div id=\"p\"><div id=\"w\"/></div>");
  GRPWIDGET* w = Find(page, "w");
  const GRPWIDGETBOX& box = w->GetBox();

  Apply(page, w, "border: 2px solid red; border-width: 4px");
  EXPECT_FLOAT_EQ(box.bordertop, 4.0f);
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH), 4u);

  Apply(page, w, "width: 50%");
  EXPECT_EQ(w->GetUnit(GRPWIDGETSTYLETYPE_WIDTH), GRPWIDGETSTYLEUNIT_PERCENT);
  EXPECT_FLOAT_EQ(box.width, 100.0f);
  Apply(page, w, "width: auto");
  EXPECT_FLOAT_EQ(box.width, 0.0f);

  Apply(page, w, "margin: 10px 20px 10px 20px");
  EXPECT_FLOAT_EQ(box.margintop, 0.0f);
  EXPECT_FLOAT_EQ(box.marginleft, 20.0f);
  Apply(page, w, "margin: 17");
  EXPECT_FLOAT_EQ(box.marginright, 17.0f);
  Apply(page, w, "margin: 1 2");
  EXPECT_FLOAT_EQ(box.marginright, 17.0f);
  Apply(page, w, "margin-top: 10%");
  EXPECT_FLOAT_EQ(box.margintop, 10.0f);

  Apply(page, w, "padding: 8px");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_PADDINGLEFT), 8u);
  EXPECT_FLOAT_EQ(box.paddingleft, 0.0f);
  Apply(page, w, "padding-left: 5");
  EXPECT_FLOAT_EQ(box.paddingleft, 0.0f);
  Apply(page, w, "padding-left: 5px");
  EXPECT_FLOAT_EQ(box.paddingleft, 5.0f);

  Apply(page, w, "font-style: italic; font-weight: bold");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_FONTSTYLE), 3u);
  Apply(page, w, "font-style: regular");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_FONTSTYLE), 0u);

  // A shadow value of one part is passed over; the rest of the rule still applies.
  Apply(page, w, "box-shadow: none; border-spacing: 3px 4px; colspan: 3");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_BOXSHADOW), 0u);
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_BORDERSPACINGX), 3u);
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_BORDERSPACINGY), 4u);
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_COLSPAN), 2u);
  Apply(page, w, "colspan: 0");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_COLSPAN), 0u);

  // Any rule without overflow makes it visible again; one without declarations does not.
  Apply(page, w, "overflow: hidden");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_OVERFLOW), GRPWIDGETOVERFLOW_HIDDEN);
  Apply(page, w, "");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_OVERFLOW), GRPWIDGETOVERFLOW_HIDDEN);
  Apply(page, w, "color: red");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_OVERFLOW), 3u);

  // float: any other word is 0.
  Apply(page, w, "float: sideways");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_FLOAT), 0u);
  // Keywords are case-sensitive and a trailing blank defeats them.
  Apply(page, w, "display: Block");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY), GRPWIDGETDISPLAY_BLOCK);
  Apply(page, w, "display: none ");
  EXPECT_EQ(w->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY), GRPWIDGETDISPLAY_BLOCK);
}

// A value of several lengths reads each with the unit written on it, whatever the compiler: a unit
// taken from the part before would make a percentage of the parent's size a number of pixels, and the
// other way round. The last part's unit is the declaration's, which the parser took off.
TEST_F(GRPWidgetTest, EachPartOfAValueIsReadWithItsOwnUnit)
{
  GRPWIDGETPAGEHTML* page =
      Page("#p{width:300px; height:200px} #twice{box-shadow:10% 10%}",
           "<div id=\"p\"><div id=\"a\" style=\"box-shadow:4px 10% 2px 1px red\"/>"
           "<div id=\"b\" style=\"box-shadow:10% 4px\"/><div id=\"c\" style=\"box-shadow:10% 10%\"/>"
           "<div id=\"d\" style=\"box-shadow:1em 2px\"/><div id=\"twice\" style=\"box-shadow:4px 5px\"/>"
           "<div id=\"e\" style=\"text-shadow:3px 10% blue\"/><div id=\"f\" style=\"text-shadow:10% 4px\"/>"
           "<div id=\"g\" style=\"outline:10% solid red\"/><div id=\"h\" style=\"outline:3px solid red\"/>"
           "<div id=\"i\" style=\"border:10% solid red\"/><div id=\"j\" style=\"border:3px solid red\"/>"
           "<div id=\"k\" style=\"border-spacing:10% 4px\"/>"
           "<div id=\"l\" style=\"padding:10% 4px 5% 6px\"/></div>");
  constexpr int32_t PX = GRPWIDGETSTYLEUNIT_PIXELS;
  constexpr int32_t PERCENT = GRPWIDGETSTYLEUNIT_PERCENT;
  struct PART
  {
    GRPWIDGETSTYLETYPE property;
    int32_t value;
    int32_t unit;
  };
  const struct
  {
    const char* id;
    std::vector<PART> parts;
  } cases[] = {
      {"a",
       {{GRPWIDGETSTYLETYPE_BOXSHADOWX, 4, PX},
        {GRPWIDGETSTYLETYPE_BOXSHADOWY, 20, PERCENT},
        {GRPWIDGETSTYLETYPE_BOXSHADOWBLUR, 2, PX},
        {GRPWIDGETSTYLETYPE_BOXSHADOWSPREAD, 1, PX}}},
      {"b", {{GRPWIDGETSTYLETYPE_BOXSHADOWX, 30, PERCENT}, {GRPWIDGETSTYLETYPE_BOXSHADOWY, 4, PX}}},
      {"c", {{GRPWIDGETSTYLETYPE_BOXSHADOWX, 30, PERCENT}, {GRPWIDGETSTYLETYPE_BOXSHADOWY, 20, PERCENT}}},
      {"d", {{GRPWIDGETSTYLETYPE_BOXSHADOWX, 16, PX}, {GRPWIDGETSTYLETYPE_BOXSHADOWY, 2, PX}}},
      // The inline value after the rule's: its own units, nothing of the rule's.
      {"twice", {{GRPWIDGETSTYLETYPE_BOXSHADOWX, 4, PX}, {GRPWIDGETSTYLETYPE_BOXSHADOWY, 5, PX}}},
      {"e", {{GRPWIDGETSTYLETYPE_TEXTSHADOWX, 3, PX}, {GRPWIDGETSTYLETYPE_TEXTSHADOWY, 20, PERCENT}}},
      {"f", {{GRPWIDGETSTYLETYPE_TEXTSHADOWX, 30, PERCENT}, {GRPWIDGETSTYLETYPE_TEXTSHADOWY, 4, PX}}},
      {"g", {{GRPWIDGETSTYLETYPE_OUTLINEWIDTH, 10, PERCENT}}},
      {"h", {{GRPWIDGETSTYLETYPE_OUTLINEWIDTH, 3, PX}}},
      {"i", {{GRPWIDGETSTYLETYPE_BORDERWIDTH, 10, PERCENT}}},
      {"j", {{GRPWIDGETSTYLETYPE_BORDERWIDTH, 3, PX}}},
      {"k", {{GRPWIDGETSTYLETYPE_BORDERSPACINGX, 30, PERCENT}, {GRPWIDGETSTYLETYPE_BORDERSPACINGY, 4, PX}}},
      {"l",
       {{GRPWIDGETSTYLETYPE_PADDINGTOP, 20, PERCENT},
        {GRPWIDGETSTYLETYPE_PADDINGRIGHT, 4, PX},
        {GRPWIDGETSTYLETYPE_PADDINGBOTTOM, 10, PERCENT},
        {GRPWIDGETSTYLETYPE_PADDINGLEFT, 6, PX}}},
  };
  for (const auto& c : cases)
  {
    GRPWIDGET* widget = Find(page, c.id);
    for (const PART& part : c.parts)
    {
      EXPECT_EQ(static_cast<int32_t>(widget->GetProperty(part.property)), part.value)
          << c.id << " property " << part.property;
      EXPECT_EQ(widget->GetUnit(part.property), part.unit) << c.id << " property " << part.property;
    }
    // The box shadow is drawn at its offsets.
    if (c.parts[0].property != GRPWIDGETSTYLETYPE_BOXSHADOWX)
      continue;
    ASSERT_NE(widget->GetSectionNode(GRPWIDGETSECTION_BOXSHADOW), nullptr) << c.id;
    const GRPVECTOR* at = widget->GetSectionNode(GRPWIDGETSECTION_BOXSHADOW)->GetPosition();
    EXPECT_FLOAT_EQ(at->x, static_cast<float>(c.parts[0].value)) << c.id;
    EXPECT_FLOAT_EQ(at->y, static_cast<float>(c.parts[1].value)) << c.id;
  }
}

// Whole-number lengths of any size keep their sign and stop at the largest length a value may give, as
// the lengths read with fractions do: 999999999999px wrapped round to -727,379,969 pixels. Each row is a
// property read as a whole number, each form a value written in pixels, ems or percent (a percentage of
// the parent's 300 by 200 pixels where the property takes one, the number as pixels where it does not).
TEST_F(GRPWidgetTest, WholeNumberLengthsOfAnySizeSaturateAtTheLargestLength)
{
  GRPWIDGETPAGEHTML* page = Page("#p{width:300px; height:200px}", "<div id=\"p\"><div id=\"w\"/></div>");
  GRPWIDGET* w = Find(page, "w");
  constexpr int32_t MOST = static_cast<int32_t>(GRPWIDGETSTYLE::MAXLENGTH);
  const struct
  {
    const char* name;
    GRPWIDGETSTYLETYPE property;
    // What a percentage is of (0: taken as pixels), and where the box keeps the length, if it does.
    int32_t of;
    float GRPWIDGETBOX::*field;
  } rows[] = {
      {"width", GRPWIDGETSTYLETYPE_WIDTH, 300, nullptr},
      {"height", GRPWIDGETSTYLETYPE_HEIGHT, 200, nullptr},
      {"left", GRPWIDGETSTYLETYPE_LEFT, 300, nullptr},
      {"top", GRPWIDGETSTYLETYPE_TOP, 200, nullptr},
      {"border-radius", GRPWIDGETSTYLETYPE_BORDERRADIUS, 0, nullptr},
      {"border-width", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::borderright},
      {"border-top-width", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::bordertop},
      {"border-left-width", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::borderleft},
      {"border-bottom-width", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::borderbottom},
      {"border-right-width", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::borderright},
      {"text-indent", GRPWIDGETSTYLETYPE_TEXTINDENT, 0, nullptr},
      {"font-size", GRPWIDGETSTYLETYPE_FONTSIZE, 0, nullptr},
      {"line-height", GRPWIDGETSTYLETYPE_LINEHEIGHT, 0, nullptr},
  };
  const struct
  {
    const char* value;
    int32_t read;
    bool percent;
  } forms[] = {
      // The largest that passes unchanged, the first that saturates, and far past it, both ways.
      {"16777216px", MOST, false},
      {"16777217px", MOST, false},
      {"999999999999px", MOST, false},
      {"-16777216px", -MOST, false},
      {"-16777217px", -MOST, false},
      {"-999999999999px", -MOST, false},
      {"99999999999999999999999999999", MOST, false},
      {"1048576em", MOST, false},
      {"1048577em", MOST, false},
      {"999999999999em", MOST, false},
      {"-999999999999em", -MOST, false},
      {"999999999999%", MOST, true},
      {"-999999999999%", -MOST, true},
      {"12px", 12, false},
      {"-12%", -12, true},
  };
  for (const auto& row : rows)
    for (const auto& form : forms)
    {
      const std::string declaration = std::string(row.name) + ": " + form.value;
      Apply(page, w, declaration.c_str());
      const int64_t pixels = form.percent && row.of ? int64_t{form.read} * row.of / 100 : form.read;
      EXPECT_EQ(static_cast<int32_t>(w->GetProperty(row.property)), pixels) << declaration;
      if (row.field)
      {
        EXPECT_EQ(w->GetBox().*row.field, static_cast<float>(form.read)) << declaration;
      }
    }
  // Spans are cut at their own limits, a huge negative span is one.
  for (const auto& [declaration, stored] :
       std::vector<std::pair<std::string, uint32_t>>{{"colspan: 999999999999", 999u},
                                                     {"colspan: -999999999999", 0u},
                                                     {"rowspan: 999999999999", 65533u},
                                                     {"rowspan: -999999999999", 0u}})
  {
    Apply(page, w, declaration.c_str());
    EXPECT_EQ(w->GetProperty(declaration[0] == 'c' ? GRPWIDGETSTYLETYPE_COLSPAN : GRPWIDGETSTYLETYPE_ROWSPAN),
              stored)
        << declaration;
  }
}

// A percentage of a huge size is of the saturated size: the border spacing of a list below a cell of
// 999999999999 pixels is 7 % of the largest length.
TEST_F(GRPWidgetTest, PercentagesOfAHugeSizeAreOfTheLargestLength)
{
  GRPWIDGETPAGEHTML* page = Page("", "<td id=\"e19\" style=\"height:999999999999px\">"
                                     "<ul id=\"e20\" style=\"height:111px;border-spacing:7%\"></ul></td>");
  EXPECT_EQ(static_cast<int32_t>(Find(page, "e19")->GetProperty(GRPWIDGETSTYLETYPE_HEIGHT)), 16777216);
  EXPECT_EQ(static_cast<int32_t>(Find(page, "e20")->GetProperty(GRPWIDGETSTYLETYPE_BORDERSPACINGY)), 1174405);
}

TEST_F(GRPWidgetTest, CursorPositionsTurnIntoPagePointsByTheScreenHeightAndThePassScale)
{
  // A cursor 50 pixels above the bottom of the 600-pixel screen, at x 100, with scale 2: the page
  // point (200, 1100).
  GRPWIDGETPAGEHTML* page = Page("#t{position:absolute; left:190px; top:1090px; width:20px; height:20px}"
                                 " #t:hover{color:red}",
                                 "<div id=\"t\"/>");
  pass->Resize(2.0f);
  EXPECT_FLOAT_EQ(pass->GetScale(), 2.0f);
  class ONECURSOR : public INPDEVICE
  {
  public:
    ONECURSOR()
    {
      cursor.Set(100.0f, 50.0f, 0.0f);
      cursors.Add(&cursor);
    }
    ~ONECURSOR() override { cursors.DeleteAll(); }
    bool SetScreen(GRPSCREEN*) override { return true; }
    XVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
    INPCURSOR cursor;
    XVECTOR<INPCURSOR*> cursors;
  } device;
  page->AddInputDevice(&device);
  page->ProcessInput();
  EXPECT_EQ(Find(page, "t")->GetState(), GRPWIDGETSTATE_HOVER);
  EXPECT_EQ(N(*pass->GetName()), "UI");
}
