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
#include <cmath>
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

  // A value written as a length, and the whole number it reads as (before a percentage is taken).
  struct LENGTHFORM
  {
    const char* value;
    int32_t read;
    bool percent;
  };

  // Places each form (at {}) in a declaration of every length property, applies it to w, a child of a
  // parent of 300 by 200 pixels, and checks what the property reads: a percentage is of the parent's
  // size where the property takes one, the number where it does not, and stops where a length does.
  static void ExpectEveryLengthPropertyReads(GRPWIDGETPAGE* page, GRPWIDGET* w,
                                             const std::vector<LENGTHFORM>& forms)
  {
    constexpr int64_t MOST = static_cast<int64_t>(GRPWIDGETSTYLE::MAXLENGTH);
    const struct
    {
      const char* declaration;
      GRPWIDGETSTYLETYPE property;
      // What a percentage is of (0: taken as pixels), and where the box keeps the length, if it does.
      int32_t of;
      float GRPWIDGETBOX::*field;
    } rows[] = {
        {"width: {}", GRPWIDGETSTYLETYPE_WIDTH, 300, nullptr},
        {"height: {}", GRPWIDGETSTYLETYPE_HEIGHT, 200, nullptr},
        {"left: {}", GRPWIDGETSTYLETYPE_LEFT, 300, nullptr},
        {"top: {}", GRPWIDGETSTYLETYPE_TOP, 200, nullptr},
        {"border-radius: {}", GRPWIDGETSTYLETYPE_BORDERRADIUS, 0, nullptr},
        {"border-width: {}", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::borderleft},
        {"border-top-width: {}", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::bordertop},
        {"border-left-width: {}", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::borderleft},
        {"border-bottom-width: {}", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::borderbottom},
        {"border-right-width: {}", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, &GRPWIDGETBOX::borderright},
        {"text-indent: {}", GRPWIDGETSTYLETYPE_TEXTINDENT, 0, nullptr},
        {"font-size: {}", GRPWIDGETSTYLETYPE_FONTSIZE, 0, nullptr},
        {"line-height: {}", GRPWIDGETSTYLETYPE_LINEHEIGHT, 0, nullptr},
        {"word-spacing: {}", GRPWIDGETSTYLETYPE_WORDSPACING, 0, nullptr},
        {"border-spacing: {}", GRPWIDGETSTYLETYPE_BORDERSPACINGX, 300, nullptr},
        {"border-spacing: 3px {}", GRPWIDGETSTYLETYPE_BORDERSPACINGY, 200, nullptr},
        {"box-shadow: {} 3px", GRPWIDGETSTYLETYPE_BOXSHADOWX, 300, nullptr},
        {"box-shadow: 3px {}", GRPWIDGETSTYLETYPE_BOXSHADOWY, 200, nullptr},
        {"text-shadow: {} 3px red", GRPWIDGETSTYLETYPE_TEXTSHADOWX, 300, nullptr},
        {"outline: {} solid red", GRPWIDGETSTYLETYPE_OUTLINEWIDTH, 0, nullptr},
        {"outline: 1px solid red; outline-offset: {}", GRPWIDGETSTYLETYPE_OUTLINEOFFSET, 0, nullptr},
        {"border: {} solid red", GRPWIDGETSTYLETYPE_BORDERWIDTH, 0, nullptr},
        {"padding: {}", GRPWIDGETSTYLETYPE_PADDINGLEFT, 300, nullptr},
    };
    for (const auto& row : rows)
      for (const LENGTHFORM& form : forms)
      {
        std::string declaration = row.declaration;
        declaration.replace(declaration.find("{}"), 2, form.value);
        Apply(page, w, declaration.c_str());
        const int64_t pixels = std::clamp<int64_t>(
            form.percent && row.of ? int64_t{form.read} * row.of / 100 : form.read, -MOST, MOST);
        EXPECT_EQ(static_cast<int32_t>(w->GetProperty(row.property)), pixels) << declaration;
        if (row.field)
        {
          EXPECT_EQ(w->GetBox().*row.field, static_cast<float>(form.read)) << declaration;
        }
      }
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
      // Of the image's 300 by 150 pixels, held as the length they are of.
      {"background-position-x: 999999999999%", MOST, MOST},
      {"background-position-y: -999999999999%", MOST, -MOST},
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
  CopyQuadImage();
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
  CopyQuadImage();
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
// the lengths read with fractions do: 999999999999px wrapped round to -727,379,969 pixels. Each form is
// a value written in pixels, ems or percent, given to every length property.
TEST_F(GRPWidgetTest, WholeNumberLengthsOfAnySizeSaturateAtTheLargestLength)
{
  GRPWIDGETPAGEHTML* page = Page("#p{width:300px; height:200px}", "<div id=\"p\"><div id=\"w\"/></div>");
  GRPWIDGET* w = Find(page, "w");
  constexpr int32_t MOST = static_cast<int32_t>(GRPWIDGETSTYLE::MAXLENGTH);
  const std::vector<LENGTHFORM> forms = {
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
  ExpectEveryLengthPropertyReads(page, w, forms);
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

// Every length property reads a number with a fraction or an exponent as the length reader does and
// truncates it toward zero, in every unit: 12.5px is 12 and 1e30px the largest length, where the
// properties read as whole numbers took 12.5px, and even 12.0px, as 0 (a font size that hid its text),
// and dropped a width of 10.5px, while the values of several parts read 10.5px as 10.
TEST_F(GRPWidgetTest, LengthsWithAFractionOrAnExponentAreTruncatedTowardZeroInEveryProperty)
{
  GRPWIDGETPAGEHTML* page = Page("#p{width:300px; height:200px}", "<div id=\"p\"><div id=\"w\"/></div>");
  GRPWIDGET* w = Find(page, "w");
  constexpr int32_t MOST = static_cast<int32_t>(GRPWIDGETSTYLE::MAXLENGTH);
  const std::vector<LENGTHFORM> forms = {
      {"12.5px", 12, false},
      {"12.0px", 12, false},
      {"-12.5px", -12, false},
      {"12.999", 12, false},
      {"1e2px", 100, false},
      {"1.5e1px", 15, false},
      {"2E1", 20, false},
      {"-25e-1px", -2, false},
      {"0.75em", 12, false},
      {"1.5e1em", 240, false},
      // Past the exact halves of a single-precision number: read in double precision, not rounded up.
      {"8388609.5px", 8388609, false},
      {"16777215.5px", 16777215, false},
      {"16777216.5px", MOST, false},
      {"1e30px", MOST, false},
      {"-1e30px", -MOST, false},
      {"12.5%", 12, true},
      {"1.5e1%", 15, true},
  };
  ExpectEveryLengthPropertyReads(page, w, forms);
}

// The position and size of a background image read fractions and exponents in the same way, each part
// of the two-part values in its own unit.
TEST_F(GRPWidgetTest, BackgroundLengthsWithAFractionOrAnExponentAreTruncatedTowardZero)
{
  GRPWIDGETPAGEHTML* page = WideBackgroundPage();
  ASSERT_NE(page, nullptr);
  GRPWIDGET* d = Find(page, "d");
  constexpr float MOST = GRPWIDGETSTYLE::MAXLENGTH;
  // Of the image's 300 by 150 pixels.
  const struct
  {
    const char* declaration;
    float (GRPWIDGET::*read)() const;
    bool vertical;
  } rows[] = {
      {"background-position-x: {}", &GRPWIDGET::GetBackgroundOffsetX, false},
      {"background-position-y: {}", &GRPWIDGET::GetBackgroundOffsetY, true},
      {"background-position: {} 7px", &GRPWIDGET::GetBackgroundOffsetX, false},
      {"background-position: 7px {}", &GRPWIDGET::GetBackgroundOffsetY, true},
      {"background-size: {} 7px", &GRPWIDGET::GetBackgroundScaleX, false},
      {"background-size: 7px {}", &GRPWIDGET::GetBackgroundScaleY, true},
  };
  const struct
  {
    const char* value;
    float x;
    float y;
  } forms[] = {
      {"12.5px", 12.0f, 12.0f},  {"-12.5px", -12.0f, -12.0f}, {"12.0", 12.0f, 12.0f},
      {"1e2px", 100.0f, 100.0f}, {"1.5e1", 15.0f, 15.0f},     {"1e30px", MOST, MOST},
      {"-1e30px", -MOST, -MOST}, {"0.75em", 12.0f, 12.0f},    {"12.5%", 36.0f, 18.0f},
      {"1.5e1%", 45.0f, 22.5f},
  };
  for (const auto& row : rows)
    for (const auto& form : forms)
    {
      std::string declaration = row.declaration;
      declaration.replace(declaration.find("{}"), 2, form.value);
      Apply(page, d, declaration.c_str());
      EXPECT_EQ((d->*row.read)(), row.vertical ? form.y : form.x) << declaration;
    }
}

// The two parts of a background position or size each take their own unit: over the image's 300 by 150
// pixels, "20px 50%" was read as 20 % and 50 %, "50% 10px" as 50 and 10 pixels. Parts past the second
// are not read; ems are 16 pixels in either place.
TEST_F(GRPWidgetTest, EachPartOfABackgroundPositionOrSizeIsReadWithItsOwnUnit)
{
  GRPWIDGETPAGEHTML* page = WideBackgroundPage();
  ASSERT_NE(page, nullptr);
  GRPWIDGET* d = Find(page, "d");
  const struct
  {
    const char* value;
    float x;
    float y;
  } cases[] = {
      {"20px 50%", 20.0f, 75.0f},   {"50% 10px", 150.0f, 10.0f},    {"10% 20%", 30.0f, 30.0f},
      {"20px 10px", 20.0f, 10.0f},  {"20 50%", 20.0f, 75.0f},       {"50% 10", 150.0f, 10.0f},
      {"1em 50%", 16.0f, 75.0f},    {"50% 1em", 150.0f, 16.0f},     {"1em 2em", 16.0f, 32.0f},
      {"-10% 10px", -30.0f, 10.0f}, {"20px 50% 7px", 20.0f, 75.0f}, {"50% 10px 7%", 150.0f, 10.0f},
  };
  for (const auto& c : cases)
  {
    const std::string size = std::string("background-size: ") + c.value;
    Apply(page, d, size.c_str());
    EXPECT_EQ(d->GetBackgroundScaleX(), c.x) << size;
    EXPECT_EQ(d->GetBackgroundScaleY(), c.y) << size;
    const std::string position = std::string("background-position: ") + c.value;
    Apply(page, d, position.c_str());
    EXPECT_EQ(d->GetBackgroundOffsetX(), c.x) << position;
    EXPECT_EQ(d->GetBackgroundOffsetY(), c.y) << position;
    // The position's properties hold it in pixels.
    EXPECT_EQ(static_cast<int32_t>(d->GetProperty(GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONX)),
              static_cast<int32_t>(c.x))
        << position;
    EXPECT_EQ(static_cast<int32_t>(d->GetProperty(GRPWIDGETSTYLETYPE_BACKGROUNDPOSITIONY)),
              static_cast<int32_t>(c.y))
        << position;
  }
}

// A percentage stops at the largest length as the number it is of does: 999999999999% of a parent 200
// pixels wide was 33,554,432 pixels, and of a parent of the largest length 2,147,483,647 (the product held
// only to 32 bits). Every value in percent of the parent's width or height, resolved or written into the
// box (the margins), under a parent of 200 by 100 pixels and one of 999999999999 pixels (the largest
// length), at the bound, just past it and far past it, both ways.
TEST_F(GRPWidgetTest, PercentagesPastTheLargestLengthGiveTheLargestLength)
{
  constexpr int32_t MOST = static_cast<int32_t>(GRPWIDGETSTYLE::MAXLENGTH);
  const struct
  {
    const char* parent;
    const char* value;
    // Of the parent's width, of its height.
    int32_t across;
    int32_t down;
  } cases[] = {
      {"width:200px; height:100px", "999999999999%", MOST, MOST},
      {"width:200px; height:100px", "-999999999999%", -MOST, -MOST},
      {"width:200px; height:100px", "8388608%", MOST, 8388608},
      {"width:200px; height:100px", "8388609%", MOST, 8388609},
      {"width:200px; height:100px", "-8388609%", -MOST, -8388609},
      {"width:200px; height:100px", "16777216%", MOST, MOST},
      {"width:200px; height:100px", "16777217%", MOST, MOST},
      {"width:999999999999px; height:999999999999px", "100%", MOST, MOST},
      {"width:999999999999px; height:999999999999px", "101%", MOST, MOST},
      {"width:999999999999px; height:999999999999px", "-101%", -MOST, -MOST},
      {"width:999999999999px; height:999999999999px", "999999999999%", MOST, MOST},
      {"width:999999999999px; height:999999999999px", "50%", MOST / 2, MOST / 2},
      {"width:999999999999px; height:999999999999px", "25%", MOST / 4, MOST / 4},
  };
  const struct
  {
    GRPWIDGETSTYLETYPE property;
    bool down;
  } resolved[] = {
      {GRPWIDGETSTYLETYPE_WIDTH, false},          {GRPWIDGETSTYLETYPE_HEIGHT, true},
      {GRPWIDGETSTYLETYPE_LEFT, false},           {GRPWIDGETSTYLETYPE_TOP, true},
      {GRPWIDGETSTYLETYPE_BORDERSPACINGX, false}, {GRPWIDGETSTYLETYPE_BORDERSPACINGY, true},
      {GRPWIDGETSTYLETYPE_BOXSHADOWX, false},     {GRPWIDGETSTYLETYPE_BOXSHADOWY, true},
      {GRPWIDGETSTYLETYPE_TEXTSHADOWX, false},    {GRPWIDGETSTYLETYPE_TEXTSHADOWY, true},
      {GRPWIDGETSTYLETYPE_PADDINGLEFT, false},    {GRPWIDGETSTYLETYPE_PADDINGTOP, true},
  };
  for (const auto& c : cases)
  {
    const std::string v = c.value;
    const std::string style = "width:" + v + "; height:" + v + "; left:" + v + "; top:" + v +
                              "; border-spacing:" + v + " " + v + "; box-shadow:" + v + " " + v +
                              "; text-shadow:" + v + " " + v + " red; padding:" + v + "; margin-left:" + v +
                              "; margin-top:" + v;
    GRPWIDGETPAGEHTML* page = Page("", "<div id=\"p\" style=\"" + std::string(c.parent) +
                                           "\"><div id=\"w\" style=\"" + style + "\"/></div>");
    GRPWIDGET* w = Find(page, "w");
    const std::string what = std::string(c.value) + " of " + c.parent;
    for (const auto& r : resolved)
      EXPECT_EQ(static_cast<int32_t>(w->GetProperty(r.property)), r.down ? c.down : c.across)
          << what << ", property " << r.property;
    EXPECT_EQ(w->GetBox().marginleft, static_cast<float>(c.across)) << what;
    EXPECT_EQ(w->GetBox().margintop, static_cast<float>(c.down)) << what;
    pass->GetPages().Delete(page);
    delete page;
  }
}

// Every length a page gives, at the largest length and past it both ways, nested eight deep with words
// and in a table: every length the widgets compute stays within the largest length, the values they
// resolve (percentages of percentages, inherited values), the boxes and the sizes layout adds up (outer
// and inner sizes, where a child is placed on its line or row, where a section is placed and the size of
// its background), and no sum overflows on the way (the sanitized build stops at a signed overflow). The
// rings of borders, outlines and shadows and a word's glyphs reach as far as their strokes and the font's
// shapes take them past the box: only the sizes they are built from are held. Where a widget stands on
// the page is not held: it is the sum of its place and the places of the boxes around it, each within
// the largest length, so no farther than that many times the largest length (a word four boxes deep at
// x = 83,886,080, five times the largest length), added up in floats from the outermost box in, so that
// past 16,777,216 pixels it is rounded at each box as a float rounds.
TEST_F(GRPWidgetTest, EveryLengthAtAndPastTheLargestStaysWithinItNestedAndInATable)
{
  constexpr float MOST = GRPWIDGETSTYLE::MAXLENGTH;
  const std::vector<GRPWIDGETSTYLETYPE> lengths = {GRPWIDGETSTYLETYPE_WIDTH,
                                                   GRPWIDGETSTYLETYPE_HEIGHT,
                                                   GRPWIDGETSTYLETYPE_TOP,
                                                   GRPWIDGETSTYLETYPE_LEFT,
                                                   GRPWIDGETSTYLETYPE_BORDERWIDTH,
                                                   GRPWIDGETSTYLETYPE_BORDERRADIUS,
                                                   GRPWIDGETSTYLETYPE_BORDERSPACINGX,
                                                   GRPWIDGETSTYLETYPE_BORDERSPACINGY,
                                                   GRPWIDGETSTYLETYPE_FONTSIZE,
                                                   GRPWIDGETSTYLETYPE_TEXTINDENT,
                                                   GRPWIDGETSTYLETYPE_LINEHEIGHT,
                                                   GRPWIDGETSTYLETYPE_WORDSPACING,
                                                   GRPWIDGETSTYLETYPE_BOXSHADOWX,
                                                   GRPWIDGETSTYLETYPE_BOXSHADOWY,
                                                   GRPWIDGETSTYLETYPE_BOXSHADOWBLUR,
                                                   GRPWIDGETSTYLETYPE_BOXSHADOWSPREAD,
                                                   GRPWIDGETSTYLETYPE_TEXTSHADOWX,
                                                   GRPWIDGETSTYLETYPE_TEXTSHADOWY,
                                                   GRPWIDGETSTYLETYPE_OUTLINEWIDTH,
                                                   GRPWIDGETSTYLETYPE_OUTLINEOFFSET,
                                                   GRPWIDGETSTYLETYPE_MARGINTOP,
                                                   GRPWIDGETSTYLETYPE_MARGINRIGHT,
                                                   GRPWIDGETSTYLETYPE_MARGINBOTTOM,
                                                   GRPWIDGETSTYLETYPE_MARGINLEFT,
                                                   GRPWIDGETSTYLETYPE_PADDINGTOP,
                                                   GRPWIDGETSTYLETYPE_PADDINGRIGHT,
                                                   GRPWIDGETSTYLETYPE_PADDINGBOTTOM,
                                                   GRPWIDGETSTYLETYPE_PADDINGLEFT,
                                                   GRPWIDGETSTYLETYPE_MAXWIDTH,
                                                   GRPWIDGETSTYLETYPE_MAXHEIGHT};
  const auto within = [MOST](double length) { return length >= -MOST && length <= MOST; };
  for (const char* form : {"16777216px", "-16777216px", "999999999999px", "-999999999999px", "999999999999%",
                           "-999999999999%", "1e30px", "-1e30px", "1048577em", "16777217", "16777215px"})
  {
    SCOPED_TRACE(form);
    const std::string v = form;
    std::string style;
    for (const char* property :
         {"width", "height", "top", "left", "border-radius", "border-width", "border-top-width", "font-size",
          "text-indent", "line-height", "word-spacing", "margin-top", "margin-right", "margin-bottom",
          "margin-left", "padding-top", "padding-right", "padding-bottom", "padding-left"})
      style += std::string(property) + ":" + v + ";";
    style += "border-spacing:" + v + " " + v + ";border:" + v + " solid red;box-shadow:" + v + " " + v + " " +
             v + " " + v + " red;text-shadow:" + v + " " + v + " red;outline:" + v +
             " solid blue;outline-offset:" + v + ";background-color:green;margin:" + v + ";padding:" + v;
    const std::string styled = " style=\"" + style + "\"";
    std::string body;
    for (int depth = 0; depth < 8; depth++)
      body += "<div" + styled + ">words of " + std::to_string(depth) + "<span" + styled + ">more</span>";
    body += "<table" + styled + "><tr" + styled + "><td" + styled + ">a cell</td><td" + styled +
            " colspan=\"2\">b</td></tr><tr" + styled + "><td" + styled +
            " rowspan=\"2\">c</td><td>d</td></tr></table>";
    for (int depth = 0; depth < 8; depth++)
      body += "</div>";
    GRPWIDGETPAGEHTML* page = Page("body{font-family:Liberation Sans}", body);
    page->GetRoot()->Update();
    std::string outside;
    for (GRPWIDGET* widget : Subtree(page->GetRoot()))
    {
      const std::string path = Path(widget);
      for (GRPWIDGETSTYLETYPE id : lengths)
        if (!within(static_cast<int32_t>(widget->GetProperty(id))))
          outside += path + " property " + std::to_string(id) + "\n";
      const GRPWIDGETBOX& b = widget->GetBox();
      for (float length :
           {b.width, b.height, b.marginleft, b.marginright, b.margintop, b.marginbottom, b.paddingleft,
            b.paddingright, b.paddingtop, b.paddingbottom, b.borderleft, b.borderright, b.bordertop,
            b.borderbottom, b.GetOuterWidth(), b.GetOuterHeight(), b.GetInnerWidth(), b.GetInnerHeight()})
        if (!within(length))
          outside += path + " box " + std::to_string(length) + "\n";
      const GRPVECTOR* at = widget->GetNode()->GetPosition();
      if (!within(at->x) || !within(at->y))
        outside += path + " placed at " + std::to_string(at->x) + "," + std::to_string(at->y) + "\n";
      // On the page: the places of the nodes it hangs under, from the outermost, added up in floats.
      std::vector<GRPNODE*> chain;
      for (GRPNODE* link = widget->GetNode(); link; link = link->GetParent())
        chain.push_back(link);
      float pagex = 0.0f;
      float pagey = 0.0f;
      for (auto link = chain.rbegin(); link != chain.rend(); ++link)
      {
        pagex += (*link)->GetPosition()->x;
        pagey += (*link)->GetPosition()->y;
      }
      const GRPVECTOR onpage = WorldPosition(widget);
      const double farthest = static_cast<double>(chain.size()) * MOST;
      if (onpage.x != pagex || onpage.y != pagey || std::fabs(onpage.x) > farthest ||
          std::fabs(onpage.y) > farthest)
        outside +=
            path + " on the page at " + std::to_string(onpage.x) + "," + std::to_string(onpage.y) + "\n";
      if (v == "16777216px" && path == ">body>div>div>div>div>anonymousholder>words")
      {
        EXPECT_EQ(onpage.x, 5.0f * MOST);
      }
      XMAP<uint32_t, GRPELEMENT*>& sections = widget->GetSectionElements();
      for (uint32_t i = 0; i < sections.GetSize(); i++)
      {
        const uint32_t section = sections.GetKey(i);
        const GRPVECTOR* sectionat = sections.GetElement(i)->GetNode()->GetPosition();
        if (!within(sectionat->x) || !within(sectionat->y))
          outside +=
              path + " section " + std::to_string(section) + " at " + std::to_string(sectionat->x) + "\n";
        // The background is a rectangle of the size the widget gives it.
        const GRPMESH* mesh = sections.GetElement(i)->GetMesh();
        for (int32_t n = 0; section == GRPWIDGETSECTION_BACKGROUND && mesh && n < mesh->GetNumVertex(); n++)
        {
          const float* p = mesh->GetVertexData()[n].position;
          if (!within(p[0]) || !within(p[1]))
          {
            outside +=
                path + " background reaches " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "\n";
            break;
          }
        }
      }
    }
    EXPECT_EQ(outside, "");
    pass->GetPages().Delete(page);
    delete page;
  }
}
