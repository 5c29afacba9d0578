// Pages read from the graphics folder: the tree they build, class words and names, the cascade of the
// built-in sheet, style elements and style attributes, entity decoding, attributes that turn into
// declarations, and what broken and hostile pages do.
#include "GRPColor.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetStyleClass.h"

#include "WidgetTestSupport.h"

#include "../graphics/scene/SubjectEndTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

class GRPWidgetPageTest : public PageTest
{
protected:
  // The text colour the widget ends with, as 0..255 channels "r,g,b".
  static std::string Colour(GRPWIDGET* widget)
  {
    const GRPCOLOR* colour = widget ? widget->GetColor(GRPWIDGETSECTION_TEXT) : nullptr;
    if (!colour)
      return "none";
    return std::to_string(static_cast<int>(colour->GetRed() * 255 + 0.5f)) + "," +
           std::to_string(static_cast<int>(colour->GetGreen() * 255 + 0.5f)) + "," +
           std::to_string(static_cast<int>(colour->GetBlue() * 255 + 0.5f));
  }
};
} // namespace

TEST_F(GRPWidgetPageTest, BuildsTheTreeWithTagsClassWordsAndNames)
{
  GRPWIDGETPAGEHTML* page = LoadPage("<html><!-- no widget --><body><p id=\"x\" class=\"big\"/>"
                                     "<div name=\"byname\" id=\"byid\" class=\"\"><span id=\"inner\"/></div>"
                                     "</body></html>");
  GRPWIDGET* root = page->GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(N(root->GetTag()), "html");
  EXPECT_EQ(root->GetRoot(), root);
  EXPECT_FLOAT_EQ(root->GetBox().width, WIDTH);
  EXPECT_EQ(root->GetProperty(GRPWIDGETSTYLETYPE_MAXHEIGHT), HEIGHT);
  ASSERT_EQ(root->GetChildren().GetSize(), 1u);
  GRPWIDGET* body = root->GetChildren().Get(0);
  EXPECT_EQ(N(body->GetTag()), "body");
  // The name attribute wins over id.
  GRPWIDGET* div = Find(page, "byname");
  EXPECT_EQ(page->FindWidget(XT("byid")), nullptr);
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(N(div->GetClasses()), "div");
  EXPECT_EQ(N(div->GetAttributes().Get(XT("id"))), "byid");
  EXPECT_EQ(Find(page, "inner")->GetParent(), div);
  EXPECT_EQ(page->FindWidget(XT("missing")), nullptr);
  // The tag is a class word.
  EXPECT_EQ(N(Find(page, "x")->GetClasses()), "p big");
}

TEST_F(GRPWidgetPageTest, CascadeRunsBySheetThenSelectorKindThenSourceOrderWithTheStyleAttributeLast)
{
  GRPWIDGETPAGEHTML* page = LoadBody(
      "#a{color:#000001} .c{color:#000002} p{color:#000003} *{color:#000004}"
      " .d{color:#000005} .c{color:#000006} .p{color:#000007}"
      " div .bar{color:#000008} i:visited{color:#000009} @x{color:#00000a}",
      "<p id=\"a\" class=\"c d\"/><p id=\"b\" class=\"d c\"/><div id=\"e\" class=\"c\" style=\"color:#00000b\"/>"
      "<div id=\"f\"/><em id=\"g\" class=\"bar\"/><i id=\"h\"/>");
  // Id over class over tag over universal; within classes the later rule, whatever the word order.
  EXPECT_EQ(Colour(Find(page, "a")), "0,0,1");
  EXPECT_EQ(Colour(Find(page, "b")), "0,0,7");
  EXPECT_EQ(Colour(Find(page, "e")), "0,0,11");
  EXPECT_EQ(Colour(Find(page, "f")), "0,0,4");
  // "div .bar" applies to every .bar.
  EXPECT_EQ(Colour(Find(page, "g")), "0,0,8");
  // Never-set states and "@" rules never apply: the universal rule colours the i.
  EXPECT_EQ(Colour(Find(page, "h")), "0,0,4");
}

TEST_F(GRPWidgetPageTest, RulesAreCollectedBySheetKindAndSourceOrderEachOnce)
{
  GRPWIDGETPAGEHTML* page = LoadPage("<html><head><style>x{} .x{} #x{} *{} .y{} .x{} x:hover{} @x{} .z{} y{}"
                                     " #y{}</style></head><body><x id=\"x\" class=\"y x y\"/>"
                                     "<style>.y{} *{}</style><x id=\"later\" class=\"y\"/></body></html>");
  // The selectors of the rules the widget collected from the page's own sheets, in order.
  const auto Collected = [&](const char* name) {
    std::string selectors;
    XVECTOR<GRPWIDGETSTYLECLASS*>& rules = Find(page, name)->GetCollectedRules();
    const XVECTOR<GRPWIDGETSTYLECLASS*>& builtin = page->GetStyleSheets().Get(0)->GetRules();
    for (uint32_t i = 0; i < rules.GetSize(); i++)
    {
      bool ofbuiltin = false;
      for (uint32_t b = 0; b < builtin.GetSize() && !ofbuiltin; b++)
        ofbuiltin = builtin.Get(b) == rules.Get(i);
      if (!ofbuiltin)
        selectors += N(rules.Get(i)->selector.name) + " ";
    }
    return selectors;
  };
  // Universal, tag (pseudo-classes included), class (once per rule, whichever words name it, the tag
  // among them), id; the rules of the later style element join the page's sheet and reach only the
  // later element.
  EXPECT_EQ(Collected("x"), "* x x:hover .x .y .x #x ");
  EXPECT_EQ(Collected("later"), "* * x x:hover .x .y .x .y ");
}

TEST_F(GRPWidgetPageTest, LaterSheetsWinAndStyleElementsReachOnlyLaterElements)
{
  GRPWIDGETPAGEHTML* page =
      LoadPage("<html><body><p id=\"early\"/><style>p{display:none;color:red}</style><p id=\"late\"/>"
               "<style>*{display:block}</style><p id=\"latest\"/></body></html>");
  EXPECT_EQ(Find(page, "early")->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY), GRPWIDGETDISPLAY_BLOCK);
  EXPECT_EQ(Colour(Find(page, "early")), "0,0,0");
  EXPECT_EQ(Find(page, "late")->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY), GRPWIDGETDISPLAY_NONE);
  // A universal rule of the page sheet beats the built-in sheet's tag rule, and the page's own tag
  // rule (universal comes before tag within a sheet).
  EXPECT_EQ(Find(page, "latest")->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY), GRPWIDGETDISPLAY_NONE);
  EXPECT_EQ(Colour(Find(page, "latest")), "255,0,0");
}

TEST_F(GRPWidgetPageTest, InheritanceOfColourSizeVisibilityAndAlignment)
{
  GRPWIDGETPAGEHTML* page = LoadBody("#outer{color:#102030; font-size:20px; visibility:hidden; text-align:center}",
                                     "<div id=\"outer\"><div id=\"mid\"><span id=\"leaf\"/></div></div>");
  GRPWIDGET* leaf = Find(page, "leaf");
  EXPECT_EQ(Colour(leaf), "16,32,48");
  EXPECT_EQ(leaf->GetProperty(GRPWIDGETSTYLETYPE_FONTSIZE), 20u);
  EXPECT_EQ(leaf->GetProperty(GRPWIDGETSTYLETYPE_VISIBILITY), GRPWIDGETVISIBILITY_HIDDEN);
  EXPECT_EQ(leaf->GetProperty(GRPWIDGETSTYLETYPE_TEXTALIGN), GRPWIDGETTEXTALIGN_CENTER);
  // Not inherited: display and margins.
  EXPECT_EQ(leaf->GetProperty(GRPWIDGETSTYLETYPE_MARGINLEFT), 0u);
}

TEST_F(GRPWidgetPageTest, EntitiesDecodeInOnePassAndTextBecomesWords)
{
  struct CASE
  {
    const char* written;
    std::u16string decoded;
  } cases[] = {
      {"&Aacute;&eacute;&euro;&cent;&copy;&reg;", u"\u00C1\u00E9\u20AC\u00A2\u00A9\u00AE"},
      {"&lt;&gt;&quot;&apos;&amp;", u"<>\"'&"},
      {"A&nbsp;B", u"A B"},
      {"&nacute;", u"\u00F1"},
      // Decoded once: what an "&amp;" gives is not read again.
      {"&amp;lt;", u"&lt;"},
      {"&hellip; &amp", u"&hellip; &amp"},
  };
  for (const CASE& c : cases)
  {
    XSTRING text(c.written);
    GRPWIDGETPAGEHTML::DecodeEntities(text);
    EXPECT_EQ(std::u16string(text.Get()), c.decoded) << c.written;
  }
  // Line ends and tabs inside the text are blanks, those around it go; every blank splits a word;
  // text comes before child elements.
  const struct
  {
    const char16_t* written;
    const char16_t* read;
  } lineends[] = {
      {XT("one\ntwo"), XT("one two")}, {XT("one\r\ntwo"), XT("one two")},
      {XT("one\rtwo"), XT("one two")}, {XT("one\ttwo"), XT("one two")},
      {XT("a\n\n\tb"), XT("a   b")},   {XT("\r\n  one\n"), XT("  one")},
      {XT("\n\t\r\n"), XT("")},        {XT("\n"), XT("")},
      {XT("one"), XT("one")},
  };
  for (const auto& c : lineends)
  {
    XSTRING text(c.written);
    GRPWIDGETPAGEHTML::LineEndsToBlanks(text);
    EXPECT_EQ(std::u16string(text.Get()), c.read) << N(XSTRING(c.written));
  }
  GRPWIDGETPAGEHTML* page = LoadBody("", "<p id=\"p\">one\ntwo  three&nbsp;four\r\n\tfive<b id=\"b\"/></p>");
  GRPWIDGET* p = Find(page, "p");
  std::string words;
  for (uint32_t i = 0; i < p->GetChildren().GetSize(); i++)
  {
    GRPWIDGET* child = p->GetChildren().Get(i);
    words += child->IsText() ? N(child->GetText()) + "|" : "<" + N(child->GetTag()) + ">|";
  }
  EXPECT_EQ(words, "one|two|three|four|five|<b>|");
  EXPECT_EQ(N(p->GetChildren().Get(0)->GetTag()), "anonymous_text");
  EXPECT_EQ(p->GetChildren().Get(0)->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY), GRPWIDGETDISPLAY_INLINE);
}

TEST_F(GRPWidgetPageTest, AttributesBecomeDeclarationsThatCannotInjectOthers)
{
  WriteFile("red.png", "not an image");
  GRPWIDGETPAGEHTML* page = LoadBody(
      "", "<table><tr><td id=\"span\" colspan=\"3\" rowspan=\"2;width:999\" style=\"box-shadow:none\"/>"
          "<td id=\"huge\" colspan=\"99999999\"/></tr></table>"
          "<img id=\"img\" src=\"x');width:999;a:url('y\" style=\"content:url('red.png');height:5px\"/>");
  GRPWIDGET* span = Find(page, "span");
  EXPECT_EQ(span->GetProperty(GRPWIDGETSTYLETYPE_COLSPAN), 2u);
  // The injected text is no number: one row.
  EXPECT_EQ(span->GetProperty(GRPWIDGETSTYLETYPE_ROWSPAN), 0u);
  EXPECT_FALSE(span->IsDeclared(GRPWIDGETSTYLETYPE_WIDTH));
  EXPECT_EQ(Find(page, "huge")->GetProperty(GRPWIDGETSTYLETYPE_COLSPAN), 999u);
  GRPWIDGET* img = Find(page, "img");
  EXPECT_FALSE(img->IsDeclared(GRPWIDGETSTYLETYPE_WIDTH));
  EXPECT_TRUE(img->IsDeclared(GRPWIDGETSTYLETYPE_HEIGHT));
  // The src replaced the style attribute's content.
  const GRPWIDGETSTYLE* content = img->GetInlineStyle()->GetDeclaration(GRPWIDGETSTYLETYPE_CONTENT);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(N(content->value), "url('x');width:999;a:url('y')");
}

TEST_F(GRPWidgetPageTest, ImageNamesStayInsideTheGraphicsFolder)
{
  struct CASE
  {
    const char* value;
    bool accepted;
    const char* name;
  } cases[] = {
      {"url('a.png')", true, "a.png"},
      {"url('sub/a.png')", true, "sub/a.png"},
      {"url('a.png", true, "a.png"},
      {"url('../a.png')", false, ""},
      {"url('sub/../../a.png')", false, ""},
      {"url('/etc/passwd')", false, ""},
      {"url('..')", false, ""},
      {"url('a\\\\b.png')", false, ""},
      {"url('frame%d.png')", false, ""},
      {"url('')", false, ""},
      {"url(a.png)", false, ""},
      {"none", false, ""},
  };
  for (const CASE& c : cases)
  {
    XSTRING name;
    EXPECT_EQ(GRPWIDGETSTYLECLASS::ReadImageName(XSTRING(c.value), name), c.accepted) << c.value;
    if (c.accepted)
    {
      EXPECT_EQ(N(name), c.name) << c.value;
    }
  }
  XSTRING name;
  EXPECT_TRUE(GRPWIDGETSTYLECLASS::ReadImageName(XSTRING(("url('" + std::string(500, 'a') + "')").c_str()), name));
  EXPECT_FALSE(GRPWIDGETSTYLECLASS::ReadImageName(XSTRING(("url('" + std::string(501, 'a') + "')").c_str()), name));
  // A refused name loads nothing and says so.
  GRPWIDGETPAGEHTML* page = LoadBody("", "<img id=\"i\" src=\"../../outside.png\"/>");
  EXPECT_EQ(Find(page, "i")->GetMaterial(GRPWIDGETSECTION_CONTENT), nullptr);
  EXPECT_TRUE(WasTraced("Failed loading content image"));
}

TEST_F(GRPWidgetPageTest, MissingAndBrokenPagesFailWithTheirMessage)
{
  GRPWIDGETPAGEHTML* missing = pass->CreatePage(XT("absent.html"));
  EXPECT_FALSE(missing->Load());
  EXPECT_TRUE(WasTraced("Unable to open page file"));
  EXPECT_EQ(missing->FindWidget(XT("anything")), nullptr);
  // Nested deeper than the XML reader allows.
  std::string deep;
  for (int i = 0; i < 100000; i++)
    deep += "<div>";
  GRPWIDGETPAGEHTML* page = LoadPage("<html><body>" + deep + "</body></html>", false);
  EXPECT_TRUE(WasTraced("Parse error on file"));
  EXPECT_EQ(page->GetRoot(), nullptr);
  // A page loads once; loading again answers the same.
  EXPECT_FALSE(page->Load());
}

TEST_F(GRPWidgetPageTest, SingleQuotedAttributesAndLooseEndTagsAsPagesWriteThem)
{
  // The span's end tag closes the open p, as the page reader closes elements whatever their end
  // tags name.
  GRPWIDGETPAGEHTML* page = LoadPage("<html><body><div id='hud' class='big wide' title=\"t\">"
                                     "<p id=\"a\">x</span></div><p id='b' title='1 > 0'/></body></html>");
  GRPWIDGET* hud = Find(page, "hud");
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(N(hud->GetClasses()), "div big wide");
  EXPECT_EQ(N(hud->GetAttributes().Get(XT("title"))), "t");
  EXPECT_EQ(Find(page, "a")->GetParent(), hud);
  GRPWIDGET* b = Find(page, "b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetParent(), hud->GetParent());
  EXPECT_EQ(N(b->GetAttributes().Get(XT("title"))), "1 > 0");
}

// An apostrophe inside an unquoted value belongs to the value: the elements after it are built,
// and a value written over two lines reads with one blank between them.
TEST_F(GRPWidgetPageTest, AnApostropheInAnUnquotedValueStaysInTheValue)
{
  GRPWIDGETPAGEHTML* page = LoadBody("", "<img id=i alt=don't src=\"a.png\"/>"
                                         "<p id=\"after\" title=\"one\r\ntwo\">it's</p>");
  GRPWIDGET* img = Find(page, "i");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(N(img->GetAttributes().Get(XT("alt"))), "don't");
  const GRPWIDGETSTYLE* content = img->GetInlineStyle()->GetDeclaration(GRPWIDGETSTYLETYPE_CONTENT);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(N(content->value), "url('a.png')");
  GRPWIDGET* after = Find(page, "after");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(N(after->GetTag()), "p");
  EXPECT_EQ(N(after->GetAttributes().Get(XT("title"))), "one two");
}

TEST_F(GRPWidgetPageTest, APageWithoutAnElementIsAParseError)
{
  GRPWIDGETPAGEHTML* page = LoadPage("<!-- <html></html> --> hello", false);
  EXPECT_TRUE(WasTraced("Parse error on file"));
  EXPECT_EQ(page->GetRoot(), nullptr);
}

TEST_F(GRPWidgetPageTest, HostileValuesDegradeCleanly)
{
  const std::string big(10 * 1024 * 1024, 'x');
  GRPWIDGETPAGEHTML* page = LoadBody(
      "#n{width:99999999999999999999px; height:-5px; margin:1e39 1e39 1e39 1e39; padding:1 2 3 4 5 6 7;"
      " border:1e30px solid red; font-size:2147483648; left:-99999999999; top:1e10%; border-spacing:1e20px}"
      " #m{margin-top:50%; border: 1px inset}",
      "<div id=\"n\" title=\"" + big + "\" style=\"color:" + big + "\"><p id=\"m\"/></div>");
  GRPWIDGET* n = Find(page, "n");
  ASSERT_NE(n, nullptr);
  // The size is no wider than the screen grows it and no negative height is kept.
  EXPECT_LE(n->GetBox().width, GRPWIDGETSTYLE::MAXLENGTH);
  EXPECT_GE(n->GetBox().height, 0.0f);
  // The fifth padding part would have made it a text widget.
  EXPECT_FALSE(n->IsText());
  EXPECT_EQ(N(n->GetAttributes().Get(XT("title"))).size(), big.size());
  // Two parts of a three-part border take effect, the third stays as it was.
  EXPECT_EQ(Find(page, "m")->GetProperty(GRPWIDGETSTYLETYPE_BORDERWIDTH), 1u);
}

TEST_F(GRPWidgetPageTest, LongTextIsCutAtThePagesWidgetLimit)
{
  std::string words;
  while (words.size() < 100000)
    words += "w ";
  GRPWIDGETPAGEHTML* page = LoadBody("", "<p id=\"p\">" + words + "</p>");
  EXPECT_EQ(page->GetWidgetCount(), GRPWIDGETPAGE::MAXWIDGETS);
  EXPECT_TRUE(WasTraced("makes more than"));
  EXPECT_EQ(Find(page, "p")->GetChildren().GetSize(), GRPWIDGETPAGE::MAXWIDGETS - 4);
}

// What watches a page (its pass) may ask it what it is when it announces its end.
TEST_F(GRPWidgetPageTest, APageAnnouncesItsEndAsAWidgetPage)
{
  EXPECT_TRUE(subjecttest::EndsAs(new GRPWIDGETPAGEHTML(XT("page.html")), GRPSUBJECTTYPE_WIDGET));
}

TEST_F(GRPWidgetPageTest, APageOfMoreWidgetsThanTheLimitIsCutThere)
{
  std::string body;
  for (int i = 0; i < 5000; i++)
    body += "<div id=\"d" + std::to_string(i) + "\"/>";
  GRPWIDGETPAGEHTML* page = LoadBody("div{display:block; height:1px}", body);
  ASSERT_NE(page->GetRoot(), nullptr);
  EXPECT_EQ(page->GetWidgetCount(), GRPWIDGETPAGE::MAXWIDGETS);
  // html, head and body, then the divs in document order up to the limit.
  EXPECT_NE(page->FindWidget(XT("d4092")), nullptr);
  EXPECT_EQ(page->FindWidget(XT("d4093")), nullptr);
  EXPECT_EQ(page->FindWidget(XT("d4999")), nullptr);
  EXPECT_FLOAT_EQ(WorldPosition(Find(page, "d4092")).y - WorldPosition(Find(page, "d0")).y, 4092.0f);
  const std::string line = "makes more than 4096 widgets";
  const size_t first = Traced().find(line);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(Traced().find(line, first + 1), std::string::npos);
  EXPECT_FALSE(WasTraced("Parse error"));
  // The pass that owns the page sets up and draws it.
  EXPECT_TRUE(pass->Ini());
}

namespace
{
// Pages whose words have glyphs, so that they share word meshes.
class GRPWidgetPageTextTest : public TextPageTest
{
protected:
  GRPWIDGETPAGEHTML* LoadNamed(const std::string& name, const std::string& body)
  {
    WriteFile(name, "<html><head><style>*{font-family:Liberation Sans}</style></head><body>" + body +
                        "</body></html>");
    GRPWIDGETPAGEHTML* page = pass->CreatePage(U(name).c_str());
    EXPECT_TRUE(page->Load());
    return page;
  }

  void DeletePage(GRPWIDGETPAGE* page)
  {
    pass->GetPages().Delete(page);
    delete page;
  }
};
} // namespace

// A page deletes every widget it made, those it never linked into its tree as well, before the sheets,
// the parser and the word meshes they use; a widget deleted before its page leaves the page's count.
TEST_F(GRPWidgetPageTextTest, APageTakesTheWidgetsItMadeWithIt)
{
  GRPWIDGETPAGEHTML* page = LoadNamed("page.html", "<p id=\"p\">word go</p>");
  const uint32_t widgets = page->GetWidgetCount();
  GRPWIDGET* early = page->CreateWidget(XT("p"), XT("early"), XT("p"), XT(""), XT("gone early"));
  ASSERT_NE(early, nullptr);
  early->Rebuild();
  delete early;
  EXPECT_EQ(page->GetWidgetCount(), widgets);
  GRPWIDGET* loose = page->CreateWidget(XT("p"), XT("loose"), XT("p"), XT(""), XT("word go"));
  ASSERT_NE(loose, nullptr);
  loose->Rebuild();
  loose->Update();
  // Outside the tree nothing is inherited, white-space "normal" neither: its text is one word.
  EXPECT_EQ(page->GetWidgetCount(), widgets + 2);
  EXPECT_EQ(page->GetWordMeshes().GetSize(), 3u);
  subjecttest::ENDWITNESS witness;
  loose->AddObserver(&witness);
  DeletePage(page);
  ASSERT_EQ(witness.types.size(), 1u);
  EXPECT_EQ(witness.types[0], GRPSUBJECTTYPE_WIDGET);
}

// A widget made by one page and moved into another page's tree belongs to the page that made it: it
// goes with that page, out of the other page's tree, which lays out and draws on without it.
TEST_F(GRPWidgetPageTextTest, AWidgetMovedIntoAnotherPagesTreeGoesWithThePageThatMadeIt)
{
  GRPWIDGETPAGEHTML* maker = LoadNamed("maker.html", "<p id=\"moved\">word go</p><p id=\"stays\">word</p>");
  GRPWIDGETPAGEHTML* other = LoadNamed("other.html", "<div id=\"host\">go <b>x</b></div>");
  GRPWIDGET* host = Find(other, "host");
  const uint32_t children = host->GetChildren().GetSize();
  GRPWIDGET* moved = Find(maker, "moved");
  ASSERT_NE(moved, nullptr);
  host->AddChild(moved);
  other->GetRoot()->Update();
  // The block stands below a holder of the host's inline children, as where a page is loaded with it.
  ASSERT_EQ(host->GetChildren().GetSize(), 2u);
  ASSERT_EQ(host->GetChildren().Get(1), moved);
  EXPECT_EQ(host->GetChildren().Get(0)->GetChildren().GetSize(), children);
  subjecttest::ENDWITNESS witness;
  moved->AddObserver(&witness);
  DeletePage(maker);
  EXPECT_EQ(witness.types.size(), 1u);
  EXPECT_EQ(host->GetChildren().Find(moved), -1);
  EXPECT_EQ(other->FindWidget(XT("moved")), nullptr);
  host->AddDirty(GRPWIDGETDIRTY_STYLE | GRPWIDGETDIRTY_LAYOUT);
  EXPECT_TRUE(other->GetRoot()->Update());
  EXPECT_EQ(host->GetChildren().GetSize(), children);
  EXPECT_EQ(other->GetWordMeshes().GetSize(), 2u);
}

// A page whose root was deleted before it has no root: nothing is found, the pass draws nothing, and the
// page deletes what it still has. A widget taken out of the tree before keeps no pointer to the deleted
// root, which an absolute position would hang its node under.
TEST_F(GRPWidgetPageTextTest, APageWhoseRootWasDeletedHasNoneAndDeletesWhatItStillHas)
{
  GRPWIDGETPAGEHTML* page = LoadNamed(
      "page.html", "<div id=\"t\">words <div id=\"inner\"><b id=\"deep\" style=\"position:absolute\">x</b></div></div>");
  GRPWIDGET* outside = page->CreateWidget(XT("div"), XT("outside"), XT("div"), XT(""), XT("outside words"));
  ASSERT_NE(outside, nullptr);
  GRPWIDGET* deep = Find(page, "deep");
  outside->AddChild(Find(page, "inner"));
  // The tree keeps html, head, body, t and its word.
  const uint32_t left = page->GetWidgetCount() - 5;
  delete page->GetRoot();
  EXPECT_EQ(page->GetRoot(), nullptr);
  EXPECT_EQ(page->FindWidget(XT("t")), nullptr);
  EXPECT_EQ(page->GetWidgetCount(), left);
  EXPECT_TRUE(pass->DrawElementsMatrices());
  EXPECT_EQ(deep->GetRoot(), nullptr);
  deep->AddDirty(GRPWIDGETDIRTY_STYLE);
  EXPECT_TRUE(outside->Update());
  subjecttest::ENDWITNESS witness;
  deep->AddObserver(&witness);
  DeletePage(page);
  EXPECT_EQ(witness.types.size(), 1u);
}

namespace
{
// Acts once when the widget it watches announces its end, from inside that widget's deletion.
class ONEND : public GRPOBSERVER
{
public:
  explicit ONEND(std::function<void()> then) : act(std::move(then)) {}
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code == GRPMSG_DESTROYED && act)
      std::exchange(act, nullptr)();
    return true;
  }

private:
  std::function<void()> act;
};
} // namespace

// A widget's deletion takes each child off its list before the child goes: what an observer of a child
// deletes or adds while the parent is being deleted is deleted once, and nothing reached again is gone.
TEST_F(GRPWidgetPageTextTest, WhatAnObserverDeletesOrAddsDuringADeletionGoesOnce)
{
  const std::string table = "<table id=\"t\"><tr id=\"r1\"><td id=\"c1\">one</td><td id=\"c2\">two</td>"
                            "<td id=\"c3\">three</td></tr><tr id=\"r2\"><td id=\"c4\">four</td></tr></table>"
                            "<p id=\"after\">after</p>";
  struct CASE
  {
    const char* name;
    // What the observer of c1 does as c1 goes: deletes the widget of that name (found before), or adds
    // a cell to the row.
    const char* deleted;
    bool add;
    // The widgets of these names are gone afterwards.
    std::vector<const char*> gone;
  };
  const CASE cases[] = {
      {"the next cell deleted", "c2", false, {"r1", "c1", "c2", "c3"}},
      {"the last cell deleted", "c3", false, {"r1", "c1", "c2", "c3"}},
      {"the row's next sibling deleted", "r2", false, {"r1", "c1", "c2", "c3", "r2", "c4"}},
      {"a cell added to the row", nullptr, true, {"r1", "c1", "c2", "c3", "added"}},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    GRPWIDGETPAGEHTML* page = LoadNamed("page.html", table);
    page->GetRoot()->Update();
    const uint32_t widgets = page->GetWidgetCount();
    subjecttest::ENDWITNESS witness;
    GRPWIDGET* row = Find(page, "r1");
    GRPWIDGET* victim = c.deleted ? Find(page, c.deleted) : nullptr;
    ONEND observer(
        [&]
        {
          delete victim;
          if (!c.add)
            return;
          GRPWIDGET* added = page->CreateWidget(XT("td"), XT("added"), XT("td"), XT(""), XT("added"));
          ASSERT_NE(added, nullptr);
          added->AddObserver(&witness);
          row->AddChild(added);
        });
    ASSERT_TRUE(Find(page, "c1")->AddObserver(&observer));
    for (const char* name : c.gone)
      if (GRPWIDGET* widget = page->FindWidget(U(name).c_str()))
        widget->AddObserver(&witness);
    delete row;
    // Each of them told once that it went, the added cell too.
    EXPECT_EQ(witness.types.size(), c.gone.size());
    for (const char* name : c.gone)
      EXPECT_EQ(page->FindWidget(U(name).c_str()), nullptr) << name;
    EXPECT_LT(page->GetWidgetCount(), widgets);
    EXPECT_NE(Find(page, "after"), nullptr);
    EXPECT_TRUE(page->GetRoot()->Update());
    DeletePage(page);
  }
}

// A widget is never moved into itself or below itself, and the root is not moved: the tree would be a
// loop. The move is refused with one line and the page lays out as before.
TEST_F(GRPWidgetPageTextTest, AMoveIntoTheWidgetsOwnSubtreeOrOfTheRootIsRefused)
{
  const std::string body = "<div id=\"a\">a words<div id=\"b\"><p id=\"c\">deep words</p></div></div>"
                           "<p id=\"d\">d words</p>";
  struct CASE
  {
    const char* name;
    std::function<bool(GRPWIDGETPAGE*)> move;
  };
  const auto widget = [](GRPWIDGETPAGE* page, const XCHAR* name) { return page->FindWidget(name); };
  const CASE cases[] = {
      {"into itself", [&](GRPWIDGETPAGE* page) { return widget(page, XT("a"))->Reparent(widget(page, XT("a"))); }},
      {"into its child", [&](GRPWIDGETPAGE* page) { return widget(page, XT("a"))->Reparent(widget(page, XT("b"))); }},
      {"into a deeper descendant",
       [&](GRPWIDGETPAGE* page) { return widget(page, XT("a"))->Reparent(widget(page, XT("c"))); }},
      {"the root", [&](GRPWIDGETPAGE* page) { return page->GetRoot()->Reparent(widget(page, XT("d"))); }},
      {"an ancestor added as a child",
       [&](GRPWIDGETPAGE* page) { return widget(page, XT("c"))->AddChild(widget(page, XT("a"))); }},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    GRPWIDGETPAGEHTML* page = LoadNamed("page.html", body);
    page->GetRoot()->Update();
    const std::string before = Layout(page->GetRoot());
    Traced().clear();
    EXPECT_FALSE(c.move(page));
    EXPECT_TRUE(WasTraced("GRPWIDGET::")) << Traced();
    EXPECT_TRUE(page->GetRoot()->Update());
    EXPECT_EQ(Layout(page->GetRoot()), before);
    DeletePage(page);
  }
}

// An observer may delete any widget or the page at any moment of a deletion, a text change or an
// update: the work in progress stops on what went, nothing is reached after it went, and what is left
// updates and is deleted once.
TEST_F(GRPWidgetPageTextTest, AnObserverMayDeleteAnyWidgetOrThePageWhileThePageWorks)
{
  const auto first = [](GRPWIDGETPAGE* page) { return Find(page, "w")->GetChildren().Get(0); };
  const auto last = [](GRPWIDGETPAGE* page) { return Find(page, "w")->GetChildren().GetLast(); };
  const auto setText = [](GRPWIDGETPAGE* page) { Find(page, "w")->SetText(XT("new words")); };
  const auto emptyText = [](GRPWIDGETPAGE* page) { Find(page, "w")->SetText(XT("")); };
  const auto deleteBlock = [](GRPWIDGETPAGE* page)
  {
    delete Find(page, "block");
    page->GetRoot()->Update();
  };
  const auto nowrap = [](GRPWIDGETPAGE* page)
  {
    GRPWIDGET* w = Find(page, "w");
    page->GetParser()->ParseDeclarations(w->GetInlineStyle(), XSTRING(XT("white-space:nowrap")));
    w->AddDirty(GRPWIDGETDIRTY_STYLE);
    page->GetRoot()->Update();
  };
  const std::string text = "<div id=\"parent\"><p id=\"w\">old words here</p></div><p id=\"after\">after</p>";
  const std::string held =
      "<div id=\"parent\"><div id=\"w\">held words<div id=\"block\"></div></div></div><p id=\"after\">after</p>";
  struct CASE
  {
    const char* name;
    std::string body;
    // The widget the observer watches, and what it deletes ("page" for the page) when told of its end.
    std::function<GRPWIDGET*(GRPWIDGETPAGE*)> watched;
    const char* deleted;
    std::function<void(GRPWIDGETPAGE*)> work;
  };
  std::vector<CASE> cases;
  for (const char* deleted : {"w", "parent", "page"})
  {
    cases.push_back({"new text, the first old word's observer", text, first, deleted, setText});
    cases.push_back({"new text, the last old word's observer", text, last, deleted, setText});
    cases.push_back({"an empty text, the first old word's observer", text, first, deleted, emptyText});
    cases.push_back({"a regrouping update, the old holder's observer", held, first, deleted, deleteBlock});
    cases.push_back({"an update that splits the text anew, a word's observer", text, first, deleted, nowrap});
  }
  cases.push_back({"a cell deleted, its child's observer deletes the row",
                   "<table id=\"t\"><tr id=\"r\"><td id=\"c\"><b id=\"x\">x</b></td><td>y</td></tr></table>"
                   "<p id=\"after\">after</p>",
                   [](GRPWIDGETPAGE* page) { return Find(page, "x"); }, "r",
                   [](GRPWIDGETPAGE* page) { delete Find(page, "c"); }});
  cases.push_back({"a widget deleted, its observer deletes the page", text,
                   [](GRPWIDGETPAGE* page) { return Find(page, "w"); }, "page",
                   [](GRPWIDGETPAGE* page) { delete Find(page, "w"); }});
  cases.push_back({"a widget deleted, its child's observer deletes the page", text, first, "page",
                   [](GRPWIDGETPAGE* page) { delete Find(page, "parent"); }});
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(std::string(c.name) + ", deleting " + c.deleted);
    GRPWIDGETPAGEHTML* page = LoadNamed("page.html", c.body);
    page->GetRoot()->Update();
    const bool whole = std::string(c.deleted) == "page";
    GRPWIDGET* victim = whole ? nullptr : Find(page, c.deleted);
    ONEND observer(
        [&]
        {
          if (whole)
            delete page;
          else
            delete victim;
        });
    GRPWIDGET* watched = c.watched(page);
    ASSERT_NE(watched, nullptr);
    ASSERT_TRUE(watched->AddObserver(&observer));
    c.work(page);
    if (whole)
    {
      // The pass forgot the page: it draws nothing and deletes nothing twice.
      EXPECT_EQ(pass->GetPages().Find(page), -1);
      EXPECT_TRUE(pass->DrawElementsMatrices());
      continue;
    }
    EXPECT_EQ(page->FindWidget(U(c.deleted).c_str()), nullptr);
    EXPECT_NE(page->FindWidget(XT("after")), nullptr);
    EXPECT_TRUE(page->GetRoot()->Update());
    DeletePage(page);
  }
}
