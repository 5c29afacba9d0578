// A page changed after its load is the same page loaded fresh in its changed form: every widget, the
// holders and words the page made included, stands, resolves its properties and colours, takes its
// font and draws as on the fresh page, whatever road the change took (a restyle, new text, a widget
// added or moved, a subtree made outside the page and linked in).
#include "WidgetTestSupport.h"

#include <functional>
#include <string>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

class GRPWidgetChangeTest : public TextPageTest
{
protected:
  // The image the pages name, and the programs the sections take by name (made, never compiled: these
  // pages are not drawn).
  void SetUp() override
  {
    TextPageTest::SetUp();
    CopyQuadImage();
    GRPSHADERLIBRARY::GetInstance()->Ini();
  }

  // The page of the style and the body's element (with its attributes), with the family where the
  // words inherit it.
  static std::string Page(const std::string& style, const std::string& body)
  {
    return "<html><head><style>body{font-family:Liberation Sans} " + style + "</style></head>" + body +
           "</html>";
  }

  // The page under a root of another name than "html", which the page's defaults do not style, with the
  // family and font size on the body.
  static std::string Rootless(const std::string& size, const std::string& body)
  {
    return "<doc><head><style>body{font-family:Liberation Sans; font-size:" + size + "}</style></head>" +
           body + "</doc>";
  }

  GRPWIDGETPAGEHTML* Load(const std::string& name, const std::string& content)
  {
    WriteFile(name, content);
    GRPWIDGETPAGEHTML* page = pass->CreatePage(U(name).c_str());
    EXPECT_TRUE(page->Load()) << content;
    page->GetRoot()->Update();
    return page;
  }
};

// A declaration added to the widget's style attribute, and its restyle.
void Restyle(GRPWIDGETPAGE* page, const char* id, const char* declaration)
{
  GRPWIDGET* widget = page->FindWidget(U(id).c_str());
  ASSERT_NE(widget, nullptr) << id;
  page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(U(declaration).c_str()));
  widget->AddDirty(GRPWIDGETDIRTY_STYLE);
}

GRPWIDGET* Named(GRPWIDGETPAGE* page, const char* id)
{
  GRPWIDGET* widget = page->FindWidget(U(id).c_str());
  EXPECT_NE(widget, nullptr) << id;
  return widget;
}
} // namespace

TEST_F(GRPWidgetChangeTest, AChangedPageIsThePageLoadedFresh)
{
  struct CASE
  {
    const char* name;
    std::string page;
    // Batches of changes, each followed by one update of the page.
    std::vector<std::vector<std::function<void(GRPWIDGETPAGE*)>>> batches;
    std::string fresh;
  };
  const auto restyle = [](const char* id, const char* declaration)
  { return [id, declaration](GRPWIDGETPAGE* page) { Restyle(page, id, declaration); }; };
  const auto move = [](const char* id, const char* to)
  { return [id, to](GRPWIDGETPAGE* page) { EXPECT_TRUE(Named(page, id)->Reparent(Named(page, to))); }; };
  const auto add = [](const char* to, const char* id)
  { return [id, to](GRPWIDGETPAGE* page) { EXPECT_TRUE(Named(page, to)->AddChild(Named(page, id))); }; };
  const auto moveout = [](const char* id)
  { return [id](GRPWIDGETPAGE* page) { EXPECT_TRUE(Named(page, id)->Reparent(page->GetRoot())); }; };
  const auto text = [](const char* id, const char* words)
  { return [id, words](GRPWIDGETPAGE* page) { EXPECT_TRUE(Named(page, id)->SetText(U(words).c_str())); }; };
  const auto hover = [](const char* id, bool on)
  {
    return [id, on](GRPWIDGETPAGE* page)
    { Named(page, id)->SetState(on ? GRPWIDGETSTATE_HOVER : GRPWIDGETSTATE_NONE); };
  };
  // The widget's classes replaced, its rules collected again for them, and its restyle.
  const auto classes = [](const char* id, const char* words)
  {
    return [id, words](GRPWIDGETPAGE* page)
    {
      GRPWIDGET* widget = Named(page, id);
      widget->SetClasses(U(words).c_str());
      widget->GetCollectedRules().DeleteAll();
      EXPECT_TRUE(page->CollectStyles(widget));
      widget->AddDirty(GRPWIDGETDIRTY_STYLE);
    };
  };
  // A widget made outside the page, given its text before it is linked under another.
  const auto textoutside = [](const char* tag, const char* id, const char* words, const char* to)
  {
    return [tag, id, words, to](GRPWIDGETPAGE* page)
    {
      GRPWIDGET* made = page->CreateWidget(U(tag).c_str(), U(id).c_str(), U(tag).c_str(), XT(""), XT(""));
      ASSERT_NE(made, nullptr);
      EXPECT_TRUE(made->SetText(U(words).c_str()));
      EXPECT_TRUE(Named(page, to)->AddChild(made));
    };
  };
  const CASE cases[] = {
      {"a font style set back to normal below a bold ancestor",
       Page("", "<body style=\"font-weight:bold\"><p id=\"p\" style=\"font-style:regular\">layout words</p>"
                "</body>"),
       {{restyle("p", "font-style:normal")}},
       Page("", "<body style=\"font-weight:bold\"><p id=\"p\" style=\"font-style:normal\">layout words</p>"
                "</body>")},
      {"a font weight set back to normal reaches the element below",
       Page("",
            "<body><strong id=\"e1\"><span id=\"e21\"><span id=\"e25\">layout</span></span></strong></body>"),
       {{restyle("e21", "font-weight:normal")}},
       Page("",
            "<body><strong id=\"e1\"><span id=\"e21\" style=\"font-weight:normal\"><span id=\"e25\">layout"
            "</span></span></strong></body>")},
      {"a font size in a table standing in a table's row place",
       Page("", "<body><table id=\"t1\"><table id=\"t0\" style=\"height:144px\">go<span id=\"x\">w</span>"
                "</table></table></body>"),
       {{restyle("t0", "font-size:30px")}},
       Page("",
            "<body><table id=\"t1\"><table id=\"t0\" style=\"height:144px;font-size:30px\">go<span id=\"x\">"
            "w</span></table></table></body>")},
      {"text in the cell of a table standing in a table's row place",
       Page("", "<body><table id=\"t1\"><table id=\"t2\"><tr id=\"r\"><td id=\"c\"></td></tr></table></table>"
                "</body>"),
       {{text("c", "word")}},
       Page("", "<body><table id=\"t1\"><table id=\"t2\"><tr id=\"r\"><td id=\"c\">word</td></tr></table>"
                "</table></body>")},
      {"a widget of the page added to another widget",
       Page("", "<body><div id=\"a\" style=\"text-indent:20px;font-size:30px\"><span id=\"s\">go</span></div>"
                "<div id=\"b\"></div></body>"),
       {{add("b", "s")}},
       Page(
           "",
           "<body><div id=\"a\" style=\"text-indent:20px;font-size:30px\"></div><div id=\"b\"><span id=\"s\">"
           "go</span></div></body>")},
      {"a widget of the page moved under another widget",
       Page("", "<body><div id=\"a\" style=\"text-indent:20px;font-size:30px\"><span id=\"s\">go</span></div>"
                "<div id=\"b\"></div></body>"),
       {{move("s", "b")}},
       Page(
           "",
           "<body><div id=\"a\" style=\"text-indent:20px;font-size:30px\"></div><div id=\"b\"><span id=\"s\">"
           "go</span></div></body>")},
      {"a subtree made outside the page and linked into it",
       Page("", "<body id=\"body\"></body>"),
       {{[](GRPWIDGETPAGE* page)
         {
           GRPWIDGET* div = page->CreateWidget(XT("div"), XT("e1"), XT("div"), XT(""), XT(""));
           GRPWIDGET* span = page->CreateWidget(XT("span"), XT("e2"), XT("span"), XT(""), XT("long word"));
           ASSERT_TRUE(div && span);
           EXPECT_TRUE(div->AddChild(span));
           EXPECT_TRUE(Named(page, "body")->AddChild(div));
         }}},
       Page("", "<body id=\"body\"><div id=\"e1\"><span id=\"e2\">long word</span></div></body>")},
      {"an absolute position made relative",
       Page("",
            "<body style=\"margin-top:30px\"><div id=\"d\" style=\"position:absolute\">boxes</div></body>"),
       {{restyle("d", "position:relative")}},
       Page("",
            "<body style=\"margin-top:30px\"><div id=\"d\" style=\"position:relative\">boxes</div></body>")},
      {"a move, a new display and new white space around a run of inline children",
       Page("", "<body id=\"body\"><strong id=\"e0\">Q<center id=\"e1\"></center><em id=\"e12\"></em>"
                "<ul id=\"e5\"></ul></strong></body>"),
       {{move("e1", "e5")}, {restyle("e12", "display:list-item")}, {restyle("body", "white-space:pre")}},
       Page("", "<body id=\"body\" style=\"white-space:pre\"><strong id=\"e0\">Q<em id=\"e12\" "
                "style=\"display:list-item\"></em><ul id=\"e5\"><center "
                "id=\"e1\"></center></ul></strong></body>")},
      {"an own border spacing of 0 under a table restyled",
       Page("",
            "<body><table id=\"o\"><tr><td><table id=\"i\" style=\"border-spacing:0px\"><tr><td>x</td><td>y"
            "</td></tr></table></td></tr></table></body>"),
       {{restyle("o", "border-spacing:9px")}},
       Page("",
            "<body><table id=\"o\" style=\"border-spacing:9px\"><tr><td><table id=\"i\" "
            "style=\"border-spacing:0px\"><tr><td>x</td><td>y</td></tr></table></td></tr></table></body>")},
      {"an absolute cell of an inline-block table under a body made hidden",
       Page("", "<body id=\"body\"><table style=\"display:inline-block\"><tr><td id=\"c\" "
                "style=\"position:absolute\">x</td></tr></table></body>"),
       {{restyle("body", "visibility:hidden")}},
       Page("", "<body id=\"body\" style=\"visibility:hidden\"><table style=\"display:inline-block\"><tr>"
                "<td id=\"c\" style=\"position:absolute\">x</td></tr></table></body>")},
      // Under a root that is not "html" no family reaches what stands beside the body: its words show
      // no glyphs, and take neither the size nor the gaps of those they showed. Glyphs of 8 px give a
      // line too thin to draw, so only the size and gaps of the words tell.
      {"words moved where no family reaches them",
       Rootless("16px", "<body><div id=\"a\"><p id=\"p\">words</p></div></body>"),
       {{moveout("p")}},
       Rootless("16px", "<body><div id=\"a\"></div></body><p id=\"p\">words</p>")},
      {"words of 8 px moved where no family reaches them",
       Rootless("8px", "<body><div id=\"a\"><p id=\"p\">words</p></div></body>"),
       {{moveout("p")}},
       Rootless("8px", "<body><div id=\"a\"></div></body><p id=\"p\">words</p>")},
      {"words moved where the family reaches them, then out again",
       Rootless("16px", "<body id=\"b\"></body><p id=\"p\">words <span id=\"s\">more</span></p>"),
       {{move("p", "b")}, {moveout("p")}},
       Rootless("16px", "<body id=\"b\"></body><p id=\"p\">words <span id=\"s\">more</span></p>")},
      {"words of 8 px moved where the family reaches them, then out again",
       Rootless("8px", "<body id=\"b\"></body><p id=\"p\">words <span id=\"s\">more</span></p>"),
       {{move("p", "b")}, {moveout("p")}},
       Rootless("8px", "<body id=\"b\"></body><p id=\"p\">words <span id=\"s\">more</span></p>")},
      {"a cell's new text and colour in one batch, in a column another cell widens",
       Page("td{background-color:teal}",
            "<body><table id=\"e5\"><tr id=\"e6\"><td id=\"e10\">a</td></tr><tr id=\"e39\"><td "
            "style=\"width:300px\">wide</td></tr></table></body>"),
       {{text("e10", "b c"), restyle("e10", "color:red")}},
       Page("td{background-color:teal}", "<body><table id=\"e5\"><tr id=\"e6\"><td id=\"e10\" "
                                         "style=\"color:red\">b c</td></tr><tr id=\"e39\">"
                                         "<td style=\"width:300px\">wide</td></tr></table></body>")},
      {"a cell's new text, position and text again in one batch",
       Page("td{background-color:teal}",
            "<body><table id=\"e5\"><tr id=\"e6\"><td id=\"e10\">a</td></tr><tr id=\"e39\"><td "
            "style=\"width:300px\">wide</td></tr></table></body>"),
       {{text("e10", "b"), restyle("e10", "position:absolute"), text("e10", "c d")}},
       Page(
           "td{background-color:teal}",
           "<body><table id=\"e5\"><tr id=\"e6\"><td id=\"e10\" style=\"position:absolute\">c d</td></tr><tr "
           "id=\"e39\"><td style=\"width:300px\">wide</td></tr></table></body>")},
      {"a display, a white space and a display again around a cell's word",
       Page("", "<body><tr id=\"e41\" style=\"white-space:pre;\"><td id=\"e43\">Q<td id=\"e10\"></td><li "
                "id=\"e24\"></li></td></tr></body>"),
       {{restyle("e10", "display:list-item"), restyle("e43", "white-space:normal"),
         restyle("e43", "display:inline")}},
       Page(
           "",
           "<body><tr id=\"e41\" style=\"white-space:pre;\"><td id=\"e43\" "
           "style=\"white-space:normal;display:inline\">Q<td id=\"e10\" style=\"display:list-item\"></td><li "
           "id=\"e24\"></li></td></tr></body>")},
      {"words added where their colour is lost, then moved back under it",
       Page("", "<body><div id=\"e1\"><td id=\"e11\" style=\"color:orange;\"><span id=\"e41\">shrink<ul "
                "id=\"e46\"></ul></span><span id=\"e43\"></span></td></div></body>"),
       {{add("e1", "e41"), move("e41", "e43")}},
       Page("", "<body><div id=\"e1\"><td id=\"e11\" style=\"color:orange;\"><span id=\"e43\"><span "
                "id=\"e41\">shrink<ul id=\"e46\"></ul></span></span></td></div></body>")},
      {"text given to a widget made outside the page before it is linked",
       Page("", "<body><div id=\"a\"></div></body>"),
       {{textoutside("div", "x", "one two three", "a")}},
       Page("", "<body><div id=\"a\"><div id=\"x\">one two three</div></div></body>")},
      {"a list made outside the page, given text and linked into a list item",
       Page("", "<body><ul><li id=\"li\">item</li></ul></body>"),
       {{textoutside("ul", "x", "some text", "li")}},
       Page("", "<body><ul><li id=\"li\">item<ul id=\"x\">some text</ul></li></ul></body>")},
      {"a border a hover rule gives, once the hover ends",
       Page("p:hover{border:1px solid teal}", "<body><p id=\"p\">some words</p></body>"),
       {{hover("p", true)}, {hover("p", false)}},
       Page("p:hover{border:1px solid teal}", "<body><p id=\"p\">some words</p></body>")},
      {"an outline a hover rule gives, once the hover ends",
       Page("p:hover{outline:2px solid teal}", "<body><p id=\"p\">some words</p></body>"),
       {{hover("p", true)}, {hover("p", false)}},
       Page("p:hover{outline:2px solid teal}", "<body><p id=\"p\">some words</p></body>")},
      {"a border a hover rule gives, while hovered",
       Page("p:hover{border:1px solid teal}", "<body><p id=\"p\">some words</p></body>"),
       {{hover("p", true)}},
       Page("p{border:1px solid teal}", "<body><p id=\"p\">some words</p></body>")},
      {"a colour a word finds on its element, while a hover above it gives another",
       Page(".c1:hover{border:3px solid #000000;font-size:28px;} .c0:hover{border:1px solid #008080;"
            "display:inline-block;} span{border:3px solid #000000;}",
            "<body><span id=\"e29\" class=\"c0\" style=\"padding-left:25px;background-color:#ff00ff;\"><ul "
            "id=\"e30\" class=\"c1\">shrink</ul></span></body>"),
       {{hover("e30", true)}, {hover("e29", true)}},
       Page("#e30{border:3px solid #000000;font-size:28px;} #e29{border:1px solid "
            "#008080;display:inline-block;}"
            " span{border:3px solid #000000;}",
            "<body><span id=\"e29\" class=\"c0\" style=\"padding-left:25px;background-color:#ff00ff;\"><ul "
            "id=\"e30\" class=\"c1\">shrink</ul></span></body>")},
      // A hover that ends and begins again before one update, as a frame's drawing ends it and the next
      // input sets it again, keeps the styling it had only while nothing else changed meanwhile.
      {"a hover that ends and begins again, with a declaration given between",
       Page("p:hover{color:teal; border:1px solid}", "<body><p id=\"p\">some words</p></body>"),
       {{hover("p", true)}, {hover("p", false), restyle("p", "font-size:30px"), hover("p", true)}},
       Page("#p{color:teal; border:1px solid}", "<body><p id=\"p\" style=\"font-size:30px\">some words</p>"
                                                "</body>")},
      {"a hover that ends and begins again, while the block above takes another colour",
       Page("p:hover{border:1px solid}", "<body><div id=\"d\"><p id=\"p\">some words</p></div></body>"),
       {{hover("p", true)}, {hover("p", false), restyle("d", "color:#204060"), hover("p", true)}},
       Page("#p{border:1px solid}", "<body><div id=\"d\" style=\"color:#204060\"><p id=\"p\">some words</p>"
                                    "</div></body>")},
      {"a hover that ends and begins again, while the block above takes a width its margin is a part of",
       Page("p{margin-left:10%} p:hover{color:teal}",
            "<body><div id=\"d\" style=\"width:200px\"><p id=\"p\">some words</p></div></body>"),
       {{hover("p", true)}, {hover("p", false), restyle("d", "width:300px"), hover("p", true)}},
       Page("p{margin-left:10%} #p{color:teal}",
            "<body><div id=\"d\" style=\"width:200px;width:300px\"><p id=\"p\">some words</p></div></body>")},
      // A background position needs the image when its rule applies: one given before the image gives
      // nothing, whether a hover rule of the element's class makes it apply again or not.
      {"a background position a rule gives before the image, while a hover applies the class's rules",
       Page(".zp:hover{color:teal} .zp{background-position-x:30px} .zp{background:url('quad.png')}",
            "<body><div id=\"a\" class=\"zp\">x</div></body>"),
       {{hover("a", true)}},
       Page("#a{color:teal} #a{background-position-x:30px} #a{background:url('quad.png')}",
            "<body><div id=\"a\" class=\"zp\">x</div></body>")},
      {"a hover that begins and ends again",
       Page("p:hover{color:teal; border:1px solid}", "<body><p id=\"p\">some words</p></body>"),
       {{hover("p", true), hover("p", false)}},
       Page("", "<body><p id=\"p\">some words</p></body>")},
      // The words keep the colour they find, of the block nearest to them that has one: a block given
      // the colour of the one around it in the same values is found instead, and a colour taken away
      // leaves the one around it to be found again.
      {"a hover that gives a block the colour around it, then ends, before that colour changes",
       Page("#outer{color:#c04000} #inner:hover{color:#c04000}",
            "<body><div id=\"outer\">top words<div id=\"inner\">more <b>bold</b> words</div></div></body>"),
       {{hover("inner", true)}, {hover("inner", false)}, {restyle("outer", "color:#008000")}},
       Page("#outer{color:#c04000}",
            "<body><div id=\"outer\" style=\"color:#008000\">top words<div id=\"inner\">more <b>bold"
            "</b> words</div></div></body>")},
      {"a hover that gives a block the colour around it, while that colour changes",
       Page("#outer{color:#c04000} #inner:hover{color:#c04000; border:1px solid}",
            "<body><div id=\"outer\">top words<div id=\"inner\">more <b>bold</b> words</div></div></body>"),
       {{hover("inner", true)}, {restyle("outer", "color:#008000")}},
       Page("#outer{color:#c04000} #inner{color:#c04000; border:1px solid}",
            "<body><div id=\"outer\" style=\"color:#008000\">top words<div id=\"inner\">more <b>bold</b> "
            "words</div></div></body>")},
      {"a colour given in the values around it, then in others",
       Page("#outer{color:#c04000}",
            "<body><div id=\"outer\">top words<div id=\"inner\">more <b>bold</b> words</div></div></body>"),
       {{restyle("inner", "color:#c04000")}, {restyle("inner", "color:#0000ff")}},
       Page("#outer{color:#c04000}",
            "<body><div id=\"outer\">top words<div id=\"inner\" style=\"color:#0000ff\">more <b>bold</b> "
            "words</div></div></body>")},
      {"a family given as the one around it, then another",
       Page("", "<body><div id=\"d\">some <b>bold</b> words</div></body>"),
       {{restyle("d", "font-family:Liberation Sans")}, {restyle("d", "font-family:Nowhere Sans")}},
       Page("",
            "<body><div id=\"d\" style=\"font-family:Nowhere Sans\">some <b>bold</b> words</div></body>")},
      // A block in a table's row place is a row of the table, its holders cells: the text that gives a
      // holder new words builds it again, and the table sizes it.
      {"a block with text and a block child linked into a table's row place",
       Page("", "<body><table id=\"t\"><tr><td>cell</td></tr></table></body>"),
       {{[](GRPWIDGETPAGE* page)
         {
           GRPWIDGET* item = page->CreateWidget(XT("li"), XT("li"), XT("li"), XT(""), XT(""));
           GRPWIDGET* block = page->CreateWidget(XT("div"), XT("d"), XT("div"), XT(""), XT("below"));
           ASSERT_TRUE(item && block);
           EXPECT_TRUE(item->SetText(XT("some words")));
           EXPECT_TRUE(item->AddChild(block));
           EXPECT_TRUE(Named(page, "t")->AddChild(item));
         }},
        {restyle("t", "font-size:20px"), text("li", "other words here")}},
       Page("", "<body><table id=\"t\" style=\"font-size:20px\"><tr><td>cell</td></tr><li id=\"li\">other "
                "words here<div id=\"d\">below</div></li></table></body>")},
      {"a cell outside a table whose height is a percentage of a restyled body",
       Page("", "<body id=\"body\" style=\"font-size:30px\"><td id=\"e47\" style=\"height:3%\"><table "
                "id=\"e48\"><tr id=\"e52\"><div id=\"e62\">layout</div><td id=\"e54\" "
                "style=\"width:283px;height:92%;background-color:#8b8489\"></td></tr></table></td></body>"),
       {{restyle("body", "height:75%")}},
       Page("",
            "<body id=\"body\" style=\"font-size:30px;height:75%\"><td id=\"e47\" style=\"height:3%\"><table "
            "id=\"e48\"><tr id=\"e52\"><div id=\"e62\">layout</div><td id=\"e54\" "
            "style=\"width:283px;height:92%;background-color:#8b8489\"></td></tr></table></td></body>")},
      // A percentage is of the size of the box above, which its own size does not replace: the values
      // below a widget of its own width or height that are percentages of that box's size follow it.
      {"a table's spacing in percent, below a width restyled above the table's own width",
       Page("body{font-size:16px}",
            "<body><div id=\"A\" style=\"width:200px;\"><div id=\"B\"><table id=\"T\" "
            "style=\"width:40px;border-spacing:10%\"><tr><td>a</td><td>b</td></tr>"
            "</table></div></div></body>"),
       {{restyle("A", "width:300px")}},
       Page("body{font-size:16px}",
            "<body><div id=\"A\" style=\"width:300px;\"><div id=\"B\"><table id=\"T\" "
            "style=\"width:40px;border-spacing:10%\"><tr><td>a</td><td>b</td></tr>"
            "</table></div></div></body>")},
      {"a text shadow in percent, below a height restyled above the element's own height",
       Page("", "<body><div id=\"A\" style=\"height:200px;\"><div id=\"B\"><p id=\"C\" "
                "style=\"height:20px;text-shadow:10% 10% red;\">one two</p></div></div></body>"),
       {{restyle("A", "height:300px")}},
       Page("", "<body><div id=\"A\" style=\"height:300px;\"><div id=\"B\"><p id=\"C\" "
                "style=\"height:20px;text-shadow:10% 10% red;\">one two</p></div></div></body>")},
      {"a box shadow in percent, below a height restyled above the widget's own height",
       Page("", "<body><div id=\"A\" style=\"height:200px;\"><div id=\"B\"><div id=\"C\" "
                "style=\"height:20px;box-shadow:10% 10% 2px 1px red;\">x</div></div></div></body>"),
       {{restyle("A", "height:300px")}},
       Page("", "<body><div id=\"A\" style=\"height:300px;\"><div id=\"B\"><div id=\"C\" "
                "style=\"height:20px;box-shadow:10% 10% 2px 1px red;\">x</div></div></div></body>")},
      // Each value in percent is of its own parent's size: the inner shadows are of the middle box's own
      // height, which stays, the middle box's of the height restyled.
      {"shadows in percent at two levels of own heights, below a height restyled",
       Page("",
            "<body><div id=\"A\" style=\"height:200px\"><div id=\"C\" style=\"height:20px;box-shadow:10% "
            "10% red\"><div id=\"D\" style=\"height:30px;box-shadow:10% 10% red;text-shadow:10% 10% blue\">"
            "x</div></div></div></body>"),
       {{restyle("A", "height:300px")}},
       Page("",
            "<body><div id=\"A\" style=\"height:300px\"><div id=\"C\" style=\"height:20px;box-shadow:10% "
            "10% red\"><div id=\"D\" style=\"height:30px;box-shadow:10% 10% red;text-shadow:10% 10% blue\">"
            "x</div></div></div></body>")},
      // A spacing given twice: a length replaces the rule's percentage, and a percentage the rule's length.
      {"spacings given by a rule and again inline, below a width restyled",
       Page("table{border-spacing:10%} .px{border-spacing:3px}",
            "<body><div id=\"A\" style=\"width:200px\"><table class=\"px\" style=\"width:40px;"
            "border-spacing:10%\"><tr><td>a</td><td>b</td></tr></table><table style=\"width:40px;"
            "border-spacing:3px\"><tr><td>c</td><td>d</td></tr></table></div></body>"),
       {{restyle("A", "width:300px")}},
       Page("table{border-spacing:10%} .px{border-spacing:3px}",
            "<body><div id=\"A\" style=\"width:300px\"><table class=\"px\" style=\"width:40px;"
            "border-spacing:10%\"><tr><td>a</td><td>b</td></tr></table><table style=\"width:40px;"
            "border-spacing:3px\"><tr><td>c</td><td>d</td></tr></table></div></body>")},
      // Offsets of a box of its own size and a table's paddings in percent, below a box whose size is a
      // percentage, given by a hover that begins and then by one that ends.
      {"offsets and a table's paddings in percent, below sizes a hover gives",
       Page("#A{width:200px;height:100px} #A:hover{width:300px;height:150px}",
            "<body><div id=\"A\"><div id=\"B\" style=\"height:50%\"><div "
            "style=\"position:relative;left:10%;top:10%;width:20px;height:10px;box-shadow:5% 5% red\">x</div>"
            "<table style=\"width:60px;height:20px;padding:10%\"><tr><td>a</td></tr></table></div></div>"
            "</body>"),
       {{hover("A", true)}, {hover("A", false)}, {hover("A", true)}},
       Page("#A{width:300px;height:150px}",
            "<body><div id=\"A\"><div id=\"B\" style=\"height:50%\"><div "
            "style=\"position:relative;left:10%;top:10%;width:20px;height:10px;box-shadow:5% 5% red\">x</div>"
            "<table style=\"width:60px;height:20px;padding:10%\"><tr><td>a</td></tr></table></div></div>"
            "</body>")},
      // The height is past what a length reads as: the fresh page reads it the same way.
      {"a list's spacing in percent, below a huge height restyled on the cell above its own height",
       Page("", "<body><td id=\"e19\"><ul id=\"e20\" style=\"height:111px;border-spacing:7%;\"></ul></td>"
                "</body>"),
       {{restyle("e19", "height:999999999999px")}},
       Page("", "<body><td id=\"e19\" style=\"height:999999999999px\"><ul id=\"e20\" "
                "style=\"height:111px;border-spacing:7%;\"></ul></td></body>")},
      // A display lays out below only what a table sized or will size.
      {"a block made inline-block and back, above a table and a list",
       Page("", "<body><div id=\"d\"><p>some words</p><table><tr><td>cell words</td></tr></table><ul><li>item"
                "</li></ul></div></body>"),
       {{restyle("d", "display:inline-block")}, {restyle("d", "display:block")}},
       Page("",
            "<body><div id=\"d\" style=\"display:inline-block;display:block\"><p>some words</p><table><tr>"
            "<td>cell words</td></tr></table><ul><li>item</li></ul></div></body>")},
      {"a block made a table, then a row",
       Page("", "<body><div id=\"d\"><div>a</div><span>b</span><p>c d</p></div></body>"),
       {{restyle("d", "display:table")}, {restyle("d", "display:table-row")}},
       Page("",
            "<body><div id=\"d\" style=\"display:table;display:table-row\"><div>a</div><span>b</span><p>c "
            "d</p></div></body>")},
      {"a table made a block, and a cell made inline",
       Page("", "<body><table id=\"t\"><tr><td id=\"c\">wide words</td><td>x</td></tr><tr><td>y</td></tr>"
                "</table></body>"),
       {{restyle("c", "display:inline")}, {restyle("t", "display:block")}},
       Page("", "<body><table id=\"t\" style=\"display:block\"><tr><td id=\"c\" style=\"display:inline\">"
                "wide words</td><td>x</td></tr><tr><td>y</td></tr></table></body>")},
      {"a block in a table's row place made a list item",
       Page("", "<body><table id=\"t\"><tr><td>a</td></tr><div id=\"d\">some words<p>x</p></div></table>"
                "</body>"),
       {{restyle("d", "display:list-item")}},
       Page("", "<body><table id=\"t\"><tr><td>a</td></tr><div id=\"d\" style=\"display:list-item\">some "
                "words<p>x</p></div></table></body>")},
      // A grid of 1,000 columns: a cell spanning 999 of them down into the row below leaves the first
      // cell there the last column and the second none, one spanning 1,000 (as a larger span is cut to)
      // leaves none. A cell left out stands where its own row placed it, not where the table placed it
      // before: in a row that lays out with the changed cell and in one that does not, as a word or a
      // block's holder and child in the table's row place, and back in the grid once the span goes.
      {"a span that leaves no column to the cell of a row below",
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2\">x</td></tr><tr><td>y</td><td>z</td></tr>"
                "</table></body>"),
       {{restyle("a", "colspan:1000")}},
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2;colspan:1000\">x</td></tr><tr><td>y</td>"
                "<td>z</td></tr></table></body>")},
      {"a span that leaves the last column to the cell of a row below",
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2\">x</td></tr><tr><td>y</td><td>z</td></tr>"
                "</table></body>"),
       {{restyle("a", "colspan:999")}},
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2;colspan:999\">x</td></tr><tr><td>y</td>"
                "<td>z</td></tr></table></body>")},
      {"a span past the largest that leaves no column to the word in a table's row place",
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2\"></td></tr><td>boxes</td></table></body>"),
       {{restyle("a", "colspan:999999999999")}},
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2;colspan:999999999999\"></td></tr>"
                "<td>boxes</td></table></body>")},
      {"a span that leaves no column to the holder and block of a block in a table's row place",
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2\">x</td></tr><div>some words<p>block</p>"
                "</div></table></body>"),
       {{restyle("a", "colspan:1000")}},
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2;colspan:1000\">x</td></tr><div>some words"
                "<p>block</p></div></table></body>")},
      {"a span that leaves no column to the next cell of its own row",
       Page("", "<body><table><tr><td id=\"a\">x</td><td>y</td></tr><tr><td>z</td></tr></table></body>"),
       {{restyle("a", "colspan:1000")}},
       Page("", "<body><table><tr><td id=\"a\" style=\"colspan:1000\">x</td><td>y</td></tr><tr><td>z</td>"
                "</tr></table></body>")},
      {"a span that leaves no column to the cell of a row below, then taken away",
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2\">x</td></tr><tr><td>y</td><td>z</td></tr>"
                "<td>boxes</td></table></body>"),
       {{restyle("a", "colspan:1000")}, {restyle("a", "colspan:1")}},
       Page("", "<body><table><tr><td id=\"a\" style=\"rowspan:2;colspan:1\">x</td></tr><tr><td>y</td>"
                "<td>z</td></tr><td>boxes</td></table></body>")},
      // A block cell the table grew places a child floated right at the grown box's right edge; once the
      // table no longer grows it (it is left out of the grid, its column narrowed by the next cell, or
      // the table narrowed), the child stands in the cell's own box again.
      {"a span that leaves no column to a block in a table's row place whose block floats right",
       Page("",
            "<body><table style=\"width:400px\"><tr><td id=\"a\" style=\"rowspan:2\">x</td></tr><div><div>"
            "<div style=\"float:right;width:10px\">r</div></div></div></table></body>"),
       {{restyle("a", "colspan:1000")}},
       Page("", "<body><table style=\"width:400px\"><tr><td id=\"a\" style=\"rowspan:2;colspan:1000\">x</td>"
                "</tr><div><div><div style=\"float:right;width:10px\">r</div></div></div></table></body>")},
      {"a table narrowed below the own width of a cell whose block floats right",
       Page("", "<body><table id=\"t\" style=\"width:400px\"><tr><div><div style=\"float:right;width:10px\">r"
                "</div></div></tr></table></body>"),
       {{restyle("t", "width:5px")}},
       Page("", "<body><table id=\"t\" style=\"width:400px;width:5px\"><tr><div><div "
                "style=\"float:right;width:10px\">r</div></div></tr></table></body>")},
      {"a column narrowed below the own width of a cell whose block floats right, by the next cell",
       Page("", "<body><table style=\"width:400px\"><tr><div><div style=\"float:right;width:10px\">r</div>"
                "</div><td id=\"w\" style=\"width:100px\"></td></tr></table></body>"),
       {{restyle("w", "width:395px")}},
       Page("", "<body><table style=\"width:400px\"><tr><div><div style=\"float:right;width:10px\">r</div>"
                "</div><td id=\"w\" style=\"width:100px;width:395px\"></td></tr></table></body>")},
      // The first word of each element takes the indent, in a holder too, and an own indent of 0 stays.
      {"a text indent at the top, over words beside a block and an own indent of 0",
       Page("", "<body><div id=\"a\"><p id=\"p\">first words<div>block</div></p><p style=\"text-indent:0px\">"
                "other words</p><span>inline words</span></div></body>"),
       {{restyle("a", "text-indent:30px")},
        {restyle("p", "text-indent:5px"), restyle("a", "text-indent:12px")}},
       Page("", "<body><div id=\"a\" style=\"text-indent:30px;text-indent:12px\"><p id=\"p\" "
                "style=\"text-indent:5px\">first words<div>block</div></p><p style=\"text-indent:0px\">other "
                "words</p><span>inline words</span></div></body>")},
      // A part of a section's look that goes while the section stays: the section looks as the fresh
      // page's, where nothing was built before. Pages under another root than "html" give no colour
      // to fall back on.
      {"a background image a class gives, the class taken away",
       Page(".zp{background:url('quad.png')}",
            "<body><div id=\"a\" class=\"zp\" style=\"background-color:navy\">x</div></body>"),
       {{classes("a", "")}},
       Page(".zp{background:url('quad.png')}",
            "<body><div id=\"a\" style=\"background-color:navy\">x</div></body>")},
      {"a background image a class gives, the class given",
       Page(".zp{background:url('quad.png')}",
            "<body><div id=\"a\" style=\"background-color:navy\">x</div></body>"),
       {{classes("a", "zp")}},
       Page(".zp{background:url('quad.png')}",
            "<body><div id=\"a\" class=\"zp\" style=\"background-color:navy\">x</div></body>")},
      {"a background image a hover rule gives, once the hover ends",
       Page(".zp:hover{background:url('quad.png')}",
            "<body><div id=\"a\" class=\"zp\" style=\"background-color:navy\">x</div></body>"),
       {{hover("a", true)}, {hover("a", false)}},
       Page(".zp:hover{background:url('quad.png')}",
            "<body><div id=\"a\" class=\"zp\" style=\"background-color:navy\">x</div></body>")},
      {"a background colour a class gives, the class taken away from an image",
       Rootless("16px", "<body><style>.zp{background-color:rgba(0,0,255,0.5)}</style><div id=\"a\" "
                        "class=\"zp\" style=\"background:url('quad.png')\">x</div></body>"),
       {{classes("a", "")}},
       Rootless("16px", "<body><style>.zp{background-color:rgba(0,0,255,0.5)}</style><div id=\"a\" "
                        "style=\"background:url('quad.png')\">x</div></body>")},
      {"a box shadow's colour a class gives, the class taken away",
       Rootless("16px", "<body><style>.zp{box-shadow:3px 4px rgba(0,0,255,0.5)}</style><div id=\"a\" "
                        "class=\"zp\" style=\"box-shadow:3px 4px\">x</div></body>"),
       {{classes("a", "")}},
       Rootless("16px", "<body><style>.zp{box-shadow:3px 4px rgba(0,0,255,0.5)}</style><div id=\"a\" "
                        "style=\"box-shadow:3px 4px\">x</div></body>")},
      {"a text shadow's colour a class gives, the class taken away",
       Rootless("16px", "<body><style>.zp{text-shadow:2px 2px rgba(0,0,255,0.5)}</style><p id=\"p\" "
                        "class=\"zp\" style=\"text-shadow:2px 2px\">some words</p></body>"),
       {{classes("p", "")}},
       Rootless("16px", "<body><style>.zp{text-shadow:2px 2px rgba(0,0,255,0.5)}</style><p id=\"p\" "
                        "style=\"text-shadow:2px 2px\">some words</p></body>")},
      {"a text colour a class gives, the class taken away",
       Rootless("16px", "<body><style>.zp{color:rgba(0,0,255,0.5)}</style><p id=\"p\" class=\"zp\">some "
                        "words</p></body>"),
       {{classes("p", "")}},
       Rootless("16px",
                "<body><style>.zp{color:rgba(0,0,255,0.5)}</style><p id=\"p\">some words</p></body>")},
      {"an outline's colour a class gives, the class taken away",
       Page(".zp{outline-color:rgba(0,0,255,0.5)}",
            "<body><div id=\"a\" class=\"zp\" style=\"outline:2px solid\">x</div></body>"),
       {{classes("a", "")}},
       Page(".zp{outline-color:rgba(0,0,255,0.5)}",
            "<body><div id=\"a\" style=\"outline:2px solid\">x</div></body>")},
      {"a border's colour a class gives, the class taken away",
       Page(".zp{border-color:rgba(0,0,255,0.5)}",
            "<body><div id=\"a\" class=\"zp\" style=\"border:2px solid\">x</div></body>"),
       {{classes("a", "")}},
       Page(".zp{border-color:rgba(0,0,255,0.5)}",
            "<body><div id=\"a\" style=\"border:2px solid\">x</div></body>")},
      {"a word's decoration a class gives, the class taken away from another",
       Page(".zp{text-decoration:underline;color:rgba(0,0,255,0.5)} p{text-decoration:overline}",
            "<body><p id=\"p\" class=\"zp\">some words</p></body>"),
       {{classes("p", "")}},
       Page(".zp{text-decoration:underline;color:rgba(0,0,255,0.5)} p{text-decoration:overline}",
            "<body><p id=\"p\">some words</p></body>")},
      {"a content image a class gives, the class taken away",
       Page(".zp{content:url('quad.png')}", "<body><div id=\"a\" class=\"zp\">x</div></body>"),
       {{classes("a", "")}},
       Page(".zp{content:url('quad.png')}", "<body><div id=\"a\">x</div></body>")},
      // A widget's opacity is its own: the image's material, which every widget and page showing the
      // image shares, takes none of it.
      {"an opacity given to one of two widgets showing one image",
       Page("div{background:url('quad.png');width:40px;height:20px}",
            "<body><div id=\"a\">x</div><div id=\"b\">y</div></body>"),
       {{restyle("a", "opacity:0.5")}},
       Page("div{background:url('quad.png');width:40px;height:20px}",
            "<body><div id=\"a\" style=\"opacity:0.5\">x</div><div id=\"b\">y</div></body>")},
      // An opacity that reads as -1 is an opacity all the same.
      {"an opacity of -1 given to a widget's border, background and content",
       Page(".zp{content:url('quad.png')}",
            "<body><div id=\"a\" style=\"border:2px solid red;background-color:navy\">x</div><div id=\"b\" "
            "class=\"zp\"></div></body>"),
       {{restyle("a", "opacity:-1"), restyle("b", "opacity:-1")}},
       Page(".zp{content:url('quad.png')}",
            "<body><div id=\"a\" style=\"border:2px solid red;background-color:navy;opacity:-1\">x</div><div "
            "id=\"b\" class=\"zp\" style=\"opacity:-1\"></div></body>")},
      {"an opacity given to one of two widgets showing one content image",
       Page("div{content:url('quad.png')}", "<body><div id=\"a\"></div><div id=\"b\"></div></body>"),
       {{restyle("a", "opacity:0.25")}},
       Page("div{content:url('quad.png')}",
            "<body><div id=\"a\" style=\"opacity:0.25\"></div><div id=\"b\"></div></body>")},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    GRPWIDGETPAGEHTML* changed = Load("changed.html", c.page);
    for (const auto& batch : c.batches)
    {
      // The header's bound on the builds and layouts of a round, for the page before or after the batch.
      const bool thirdbuild = HasThirdBuild(changed->GetRoot());
      // The page read between its changes, every property as it resolves, as a caller may read it: no
      // value read then may stay once a change makes it another.
      State(changed->GetRoot());
      for (const auto& change : batch)
        change(changed);
      changed->GetRoot()->Update();
      const uint32_t bound = thirdbuild || HasThirdBuild(changed->GetRoot()) ? 3 : 2;
      EXPECT_LE(MostWork(changed->GetRoot()).builds, bound);
      EXPECT_LE(MostWork(changed->GetRoot()).layouts, bound);
    }
    GRPWIDGETPAGEHTML* fresh = Load("fresh.html", c.fresh);
    const std::string differences = LinesThatDiffer(State(changed->GetRoot()), State(fresh->GetRoot()));
    EXPECT_TRUE(differences.empty()) << differences;
    pass->GetPages().Delete(fresh);
    delete fresh;
    pass->GetPages().Delete(changed);
    delete changed;
  }
}

// A length of 0 an element's own rule gives an inherited property is its own: it does not take the
// value of an ancestor that gives another, at the load and after a restyle of the ancestor; a keyword
// that reads as 0 ("inherit") still takes the ancestor's.
TEST_F(GRPWidgetChangeTest, AnOwnLengthOfZeroStaysTheElementsOwn)
{
  const std::string style = "#outer{font-size:20px; line-height:30px; text-indent:12px; word-spacing:4px;"
                            " border-spacing:5px; white-space:nowrap}"
                            " #inner{font-size:0px; line-height:0px; text-indent:0px; word-spacing:0px;"
                            " border-spacing:0px; white-space:inherit}";
  GRPWIDGETPAGEHTML* page =
      Load("page.html", Page(style, "<body><div id=\"outer\"><div id=\"inner\">words</div></div></body>"));
  const GRPWIDGETSTYLETYPE zero[] = {GRPWIDGETSTYLETYPE_FONTSIZE,       GRPWIDGETSTYLETYPE_LINEHEIGHT,
                                     GRPWIDGETSTYLETYPE_TEXTINDENT,     GRPWIDGETSTYLETYPE_WORDSPACING,
                                     GRPWIDGETSTYLETYPE_BORDERSPACINGX, GRPWIDGETSTYLETYPE_BORDERSPACINGY};
  for (int restyled = 0; restyled < 2; restyled++)
  {
    SCOPED_TRACE(restyled ? "after the ancestor's restyle" : "at the load");
    GRPWIDGET* inner = Named(page, "inner");
    for (const GRPWIDGETSTYLETYPE id : zero)
      EXPECT_EQ(inner->GetProperty(id), 0u) << id;
    EXPECT_EQ(inner->GetProperty(GRPWIDGETSTYLETYPE_WHITESPACE),
              Named(page, "outer")->GetProperty(GRPWIDGETSTYLETYPE_WHITESPACE));
    Restyle(page, "outer", "font-size:24px; text-indent:20px; border-spacing:7px");
    page->GetRoot()->Update();
  }
}

// A colour, a visibility or a spacing that no table below takes, restyled at the top of a page, reaches
// the widgets below that take it from the top without laying any of them out, and leaves the page
// loaded fresh with it; so does a display that no table sizes by, which places the widgets below anew
// without laying them out.
TEST_F(GRPWidgetChangeTest, WhatNoLayoutBelowReadsLaysNothingOutBelow)
{
  const std::string style = "table{border-spacing:3px} .own{color:teal; visibility:visible}";
  const std::string body = "<p>first words<span class=\"own\">own colour</span></p><table><tr><td>cell "
                           "words</td></tr></table><ul><li>item</li></ul>";
  const char* const declarations[] = {"color:#204060", "visibility:hidden", "border-spacing:9px",
                                      "display:inline-block"};
  for (const char* declaration : declarations)
  {
    SCOPED_TRACE(declaration);
    GRPWIDGETPAGEHTML* changed =
        Load("changed.html", Page(style, "<body><div id=\"top\">" + body + "</div></body>"));
    Restyle(changed, "top", declaration);
    changed->GetRoot()->Update();
    GRPWIDGET* top = Named(changed, "top");
    for (uint32_t i = 0; i < top->GetChildren().GetSize(); i++)
      EXPECT_EQ(MostWork(top->GetChildren().Get(i)).layouts, 0u) << i;
    GRPWIDGETPAGEHTML* fresh = Load(
        "fresh.html",
        Page(style, "<body><div id=\"top\" style=\"" + std::string(declaration) + "\">" + body + "</div></body>"));
    const std::string differences = LinesThatDiffer(State(changed->GetRoot()), State(fresh->GetRoot()));
    EXPECT_TRUE(differences.empty()) << differences;
    pass->GetPages().Delete(fresh);
    delete fresh;
    pass->GetPages().Delete(changed);
    delete changed;
  }
}
