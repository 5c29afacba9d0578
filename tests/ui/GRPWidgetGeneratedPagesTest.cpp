// Pages generated from fixed seeds, of random sheets over nested blocks, inline elements, list items,
// words and tables (tables in a table's row place among them), with borders, outlines, backgrounds and
// colours, and hover rules: each is loaded, then changed again and again as a program changes a page,
// through every public change operation: new text, a declaration added to an element's style attribute
// and its restyle (a size, a position, a display, a drawn property or one the widgets below inherit,
// back to its first value too), the hover entered and left, the classes replaced and their rules
// collected again, a child added, deleted or moved with Reparent or AddChild, a subtree made outside the
// page, changed there (new text, a restyle, children added) and linked in. The declarations, in the
// sheet and in restyles, are of every property the style parser takes, in every form of value
// (StyleDraws.h: lengths in pixels, ems and percentages, auto, inherit, invalid and huge values,
// keywords, colours, images), and draw one image, which every widget showing it and the page loaded
// fresh share, as backgrounds and contents that rules of classes, hover rules and the style attribute
// give and take, with opacities in the style attribute; elements with sizes of their own hold
// others with sizes of their own and values that are percentages of their parent's width or height
// (border spacing, the shadows' offsets), and a change gives a new width, height or font size to a widget
// above such values. One to eight changes, on one widget or several, before each update from the root.
// After every update the page has settled within the bound on builds and layouts the widget's header
// states (twice a round, three times on a page where a table, or another widget that is neither a row
// nor a cell, stands in a table's row place, before the update or after it), and every widget,
// the holders and words the page made included, stands, resolves its properties, colours and font and
// draws its sections (their programs, materials, colours and opacities too) as on the same page loaded
// fresh in its changed form (while an element is hovered, every element takes the rules that reach it as
// rules of its name, the hover rules too for a hovered one, once each in the order the page collects
// them: a plain load, no state set).
//
// By hand: OSTREL_PAGES_FIRST_SEED and OSTREL_PAGES_SEEDS run other seeds than the default ones, and
// OSTREL_PAGES_SCRIPT=<file> replays the script a failure prints (a page and its changes) alone, as
// scripts/shrink-widget-page does while it makes the script smaller.
#include "StyleDraws.h"
#include "WidgetTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

// Updates per page; the default seeds, which the environment may replace.
constexpr int UPDATES = 24;
constexpr uint32_t FIRSTSEED = 0;
constexpr uint32_t SEEDS = 40;

uint32_t Setting(const char* name, uint32_t fallback)
{
  const char* value = getenv(name);
  return value && *value ? static_cast<uint32_t>(strtoul(value, nullptr, 10)) : fallback;
}

const char* Script()
{
  const char* script = getenv("OSTREL_PAGES_SCRIPT");
  return script && *script ? script : nullptr;
}

// An element of a generated page, as its HTML writes it, and whether the page's widget of it is hovered.
struct ELEMENT
{
  std::string tag;
  std::string id;
  std::string classes;
  std::string style;
  std::string text;
  std::vector<std::unique_ptr<ELEMENT>> children;
  bool hovered = false;

  std::string Html() const
  {
    std::string html = "<" + tag + " id=\"" + id + "\"";
    if (!classes.empty())
      html += " class=\"" + classes + "\"";
    if (!style.empty())
      html += " style=\"" + style + "\"";
    html += ">" + text;
    for (const auto& child : children)
      html += child->Html();
    return html + "</" + tag + ">";
  }

  // Reads an element as Html writes it, from the '<' at at; at is left past its end tag.
  static std::unique_ptr<ELEMENT> Read(const std::string& html, size_t& at)
  {
    auto element = std::make_unique<ELEMENT>();
    size_t end = html.find_first_of(" >", at);
    element->tag = html.substr(at + 1, end - at - 1);
    at = end;
    while (at < html.size() && html[at] == ' ')
    {
      const size_t equals = html.find('=', at);
      const size_t close = html.find('"', equals + 2);
      if (equals == std::string::npos || close == std::string::npos)
        return nullptr;
      const std::string name = html.substr(at + 1, equals - at - 1);
      const std::string value = html.substr(equals + 2, close - equals - 2);
      (name == "id" ? element->id : name == "class" ? element->classes : element->style) = value;
      at = close + 1;
    }
    const size_t text = at + 1;
    at = html.find('<', text);
    if (at == std::string::npos)
      return nullptr;
    element->text = html.substr(text, at - text);
    while (html.compare(at, 2, "</") != 0)
    {
      std::unique_ptr<ELEMENT> child = Read(html, at);
      if (!child)
        return nullptr;
      element->children.push_back(std::move(child));
    }
    at = html.find('>', at) + 1;
    return element;
  }

  bool TablePart() const { return tag == "table" || tag == "tr"; }
  // A table standing in a row's place: its rows are sized by both tables.
  bool InRowPlace(const ELEMENT* parent) const { return tag == "table" && parent && parent->tag == "table"; }

  bool Holds(const ELEMENT* element) const
  {
    if (element == this)
      return true;
    for (const auto& child : children)
      if (child->Holds(element))
        return true;
    return false;
  }

  // Something stands in a table's row place that is neither a row nor a cell: a table, whose rows both
  // tables size, or an element that groups its children, whose holders the table sizes as cells and its
  // text gives new words. Below it a round may build a widget three times.
  bool HasThirdBuild() const
  {
    for (const auto& child : children)
      if ((tag == "table" && child->tag != "tr" && child->tag != "td") || child->HasThirdBuild())
        return true;
    return false;
  }

  // Every element of the subtree, in document order, with its parent.
  void Collect(std::vector<ELEMENT*>& all, std::vector<ELEMENT*>& parents, ELEMENT* parent)
  {
    all.push_back(this);
    parents.push_back(parent);
    for (auto& child : children)
      child->Collect(all, parents, this);
  }
};

// Takes the element out of the list (children, or the elements made outside the page).
std::unique_ptr<ELEMENT> TakeOut(std::vector<std::unique_ptr<ELEMENT>>& list, const ELEMENT* element)
{
  for (size_t i = 0; i < list.size(); i++)
    if (list[i].get() == element)
    {
      std::unique_ptr<ELEMENT> taken = std::move(list[i]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return taken;
    }
  return nullptr;
}

// A rule of the page's sheet: its selector (a tag, ".class", "#id"), whether it holds while hovered, its
// declarations.
struct RULE
{
  std::string selector;
  bool hover = false;
  std::string declarations;

  std::string Css() const { return selector + (hover ? ":hover" : "") + "{" + declarations + "}"; }
  // The page collects the rules of a sheet that reach a widget by kind: the universal ones, its tag's, its
  // classes', its name's, each kind in the order of the sheet.
  int Kind() const { return selector[0] == '*' ? 0 : selector[0] == '.' ? 2 : selector[0] == '#' ? 3 : 1; }
  bool Reaches(const ELEMENT& element) const
  {
    if (selector[0] == '#')
      return selector.substr(1) == element.id;
    if (selector[0] == '.')
      return (" " + element.classes + " ").find(" " + selector.substr(1) + " ") != std::string::npos;
    return selector == "*" || selector == element.tag;
  }
};

// A page and the elements made outside it that are not linked yet.
struct MODEL
{
  std::vector<RULE> rules;
  ELEMENT body;
  std::vector<std::unique_ptr<ELEMENT>> outside;

  // The sheet as written. For the page loaded fresh while an element is hovered, each element takes the
  // rules that reach it as rules of its name, in the order the page collects them, a hovered element's
  // hover rules in their places among the others: each rule reaches it once, in the order the changed
  // page applies them, so that a rule whose effect depends on what an earlier one gave (a background
  // position or size, which needs the image) gives the same on both pages. Every element's, not only the
  // hovered one's: a rule as written that stayed would reach the hovered element a second time, and one
  // written by name for the other elements it reaches alone would come after their rules of a class.
  std::string Sheet(bool fresh)
  {
    std::vector<ELEMENT*> all;
    std::vector<ELEMENT*> parents;
    body.Collect(all, parents, nullptr);
    const bool hovered =
        fresh && std::any_of(all.begin(), all.end(), [](const ELEMENT* element) { return element->hovered; });
    std::string sheet;
    if (!hovered)
    {
      for (const RULE& rule : rules)
        sheet += (sheet.empty() ? "" : " ") + rule.Css();
      return sheet;
    }
    for (const ELEMENT* element : all)
      for (int kind = 0; kind < 4; kind++)
        for (const RULE& rule : rules)
          if (rule.Kind() == kind && (!rule.hover || element->hovered) && rule.Reaches(*element))
            sheet += (sheet.empty() ? "#" : " #") + element->id + "{" + rule.declarations + "}";
    return sheet;
  }

  std::string Page(bool fresh)
  {
    return "<html><head><style>" + Sheet(fresh) + "</style></head>" + body.Html() + "</html>";
  }

  // The element of the name, linked or outside, and its parent (null for the body and for an element
  // outside at the top of its subtree).
  ELEMENT* Find(const std::string& id, ELEMENT** parent = nullptr)
  {
    std::vector<ELEMENT*> all;
    std::vector<ELEMENT*> parents;
    body.Collect(all, parents, nullptr);
    for (const auto& made : outside)
      made->Collect(all, parents, nullptr);
    for (size_t i = 0; i < all.size(); i++)
      if (all[i]->id == id)
      {
        if (parent)
          *parent = parents[i];
        return all[i];
      }
    return nullptr;
  }

  bool Linked(const ELEMENT* element) const { return body.Holds(element); }

  // Takes the element from its parent, or from the top of the elements outside.
  std::unique_ptr<ELEMENT> Take(ELEMENT* element, ELEMENT* parent)
  {
    return TakeOut(parent ? parent->children : outside, element);
  }
};

// What a seed makes: the sheet, the body's elements, and the changes that follow, drawn one by one.
class GENERATOR
{
public:
  explicit GENERATOR(uint32_t seed) : random(seed) {}

  // A whole number below n, the same on every machine: a plain remainder of the engine's numbers, where
  // the standard leaves a distribution's mapping to each library.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random() % n); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  template <size_t N> const char* Pick(const char* const (&list)[N]) { return list[Below(N)]; }

  std::string Length()
  {
    if (Chance(40))
      return std::to_string(Below(100) + 1) + "%";
    return std::to_string(Below(300)) + "px";
  }

  std::string SizeDeclaration()
  {
    static const char* const SIZES[] = {"width",       "height",       "max-width",     "max-height",
                                        "padding-top", "padding-left", "padding-right", "padding-bottom",
                                        "margin-top",  "margin-left",  "margin-right",  "margin-bottom",
                                        "padding"};
    const std::string property = Pick(SIZES);
    const bool small =
        property.find("padding") != std::string::npos || property.find("margin") != std::string::npos;
    std::string value = Length();
    if (small && value.back() == 'x')
      value = std::to_string(Below(30)) + "px";
    return property + ":" + value + ";";
  }

  // A property the widgets below take when their own rules do not give it, now and then its first
  // value (normal, 0, visible, left) below an ancestor that may set another.
  std::string InheritedDeclaration()
  {
    const bool first = Chance(25);
    switch (Below(12))
    {
    case 0:
      return "font-size:" + std::to_string(first ? 16 : 8 + Below(33)) + "px;";
    case 1:
      return !first && Chance(50) ? "font-weight:bold;" : "font-weight:normal;";
    case 2:
      return !first && Chance(50) ? "font-style:italic;" : "font-style:normal;";
    case 3:
      return "text-indent:" + std::to_string(first ? 0 : Below(40)) + "px;";
    case 4:
      return "line-height:" + std::to_string(first ? 0 : Below(40)) + "px;";
    case 5:
      return "word-spacing:" + std::to_string(first ? 0 : Below(20)) + "px;";
    case 6:
    {
      static const char* const SPACES[] = {"nowrap", "pre"};
      return std::string("white-space:") + (!first && Chance(50) ? Pick(SPACES) : "normal") + ";";
    }
    case 7:
    {
      static const char* const ALIGNS[] = {"left", "center", "right", "justify"};
      return std::string("text-align:") + ALIGNS[first ? 0 : Below(4)] + ";";
    }
    case 8:
      return "border-spacing:" + std::to_string(first ? 0 : Below(9)) + "px;";
    case 9:
      return std::string("color:") + Colour() + ";";
    case 10:
      return Chance(50) ? "font-family:Liberation Sans;" : "font-family:DejaVu Sans;";
    default:
      return !first && Chance(50) ? "visibility:hidden;" : "visibility:visible;";
    }
  }

  const char* Colour()
  {
    static const char* const COLOURS[] = {"#008080", "#ff0000", "#ffa500", "#00ff00", "#ff00ff", "#000000"};
    return Pick(COLOURS);
  }

  // What the sections draw: a border, an outline, a background, a colour, a decoration, a shadow, an
  // image (the one every widget and page naming it shares) or an opacity.
  std::string DrawnDeclaration()
  {
    const std::string width = std::to_string(Below(5)) + "px";
    switch (Below(11))
    {
    case 9:
    case 10:
      return DrawImageDeclaration(*this);
    case 0:
    case 1:
      return "border:" + width + " solid " + Colour() + ";";
    case 2:
      return std::string(Chance(50) ? "border-top-width:" : "border-left-width:") + width + ";";
    case 3:
      return "outline:" + width + " solid " + Colour() + ";";
    case 4:
    case 5:
      return std::string("background-color:") + Colour() + ";";
    case 6:
      return std::string("color:") + Colour() + ";";
    case 7:
      return Chance(50) ? "text-decoration:underline;" : "text-decoration:none;";
    default:
      return Chance(50) ? "box-shadow:3px 4px;" : "text-shadow:2px 2px;";
    }
  }

  std::string Declarations()
  {
    std::string declarations;
    for (uint32_t i = Below(4); i > 0; i--)
      declarations += SizeDeclaration();
    if (Chance(10))
      declarations += std::string("vertical-align:") + VALIGNS[Below(4)] + ";";
    if (Chance(30))
      declarations += InheritedDeclaration();
    if (Chance(35))
      declarations += DrawnDeclaration();
    // Any property in any form; what places a widget another way only where the element's own
    // restyles give it.
    if (Chance(25))
      declarations += DrawDeclaration(*this, false);
    return declarations;
  }

  // What a hover rule gives: mostly drawn properties, now and then a size, a display or the white space.
  std::string HoverDeclarations()
  {
    std::string declarations = DrawnDeclaration();
    switch (Below(6))
    {
    case 0:
      return declarations + SizeDeclaration();
    case 1:
      return declarations + (Chance(50) ? "display:block;" : "display:inline-block;");
    case 2:
      return declarations + "white-space:nowrap;";
    case 3:
      return declarations + "font-size:" + std::to_string(8 + Below(33)) + "px;";
    default:
      return declarations;
    }
  }

  std::vector<RULE> Rules()
  {
    static const char* const SELECTORS[] = {"div",   "p",  "span", "b",   "td", "tr",
                                            "table", "li", ".c0",  ".c1", ".c2"};
    // The family where the words inherit it: the page's own rules for html never reach its root.
    std::vector<RULE> rules = {{"body", false, "font-family:Liberation Sans; font-size:16px;"},
                               {".c1", false, "display:inline-block;"}};
    // Cells drawn: their backgrounds follow the sizes their tables give them.
    if (Chance(50))
      rules.push_back({"td", false, std::string("background-color:") + Colour() + ";"});
    for (uint32_t i = 4 + Below(10); i > 0; i--)
    {
      RULE rule;
      rule.selector = Chance(25) ? "#e" + std::to_string(Below(16)) : Pick(SELECTORS);
      rule.hover = Chance(20);
      rule.declarations = rule.hover ? HoverDeclarations() : Declarations();
      rules.push_back(rule);
    }
    return rules;
  }

  std::string Words(uint32_t most)
  {
    static const char* const WORDS[] = {"go", "layout", "a", "shrink", "boxes", "word", "WWWWWW", "iiii"};
    std::string words;
    for (uint32_t i = Below(most + 1); i > 0; i--)
      words += std::string(words.empty() ? "" : " ") + Pick(WORDS);
    return words;
  }

  std::unique_ptr<ELEMENT> Element(const std::string& tag, int depth)
  {
    auto element = std::make_unique<ELEMENT>();
    element->tag = tag;
    element->id = NewId();
    if (Chance(50))
      element->classes = "c" + std::to_string(Below(3));
    if (Chance(30))
      element->style = Declarations();
    // Sizes of its own, and values that are percentages of its parent's size: below one another they
    // make the chains whose percentages a new size above must reach.
    if (Chance(20))
    {
      element->style += Chance(50) ? "width:" : "height:";
      element->style += std::to_string(20 + Below(300)) + "px;";
    }
    if (Chance(25))
      element->style += DrawPercentageDeclaration(*this);
    if (tag == "table")
    {
      // Now and then a table stands in a row's place.
      for (uint32_t r = 1 + Below(3); r > 0; r--)
        element->children.push_back(Element(depth < 3 && Chance(15) ? "table" : "tr", depth + 1));
      return element;
    }
    if (tag == "tr")
    {
      for (uint32_t c = 1 + Below(3); c > 0; c--)
      {
        std::unique_ptr<ELEMENT> cell = Element("td", depth + 1);
        if (Chance(25))
          cell->style += "colspan:2;";
        if (Chance(15))
          cell->style += "rowspan:2;";
        element->children.push_back(std::move(cell));
      }
      return element;
    }
    if (Chance(60))
      element->text = Words(6);
    if (depth < 4)
      for (uint32_t i = Below(depth < 2 ? 4 : 3); i > 0; i--)
        element->children.push_back(Element(Tag(depth), depth + 1));
    return element;
  }

  // The tag of an element of the body at the depth; a cell outside a table now and then.
  std::string Tag(int depth)
  {
    static const char* const TAGS[] = {"div", "p", "span", "b", "div", "span", "li", "ul"};
    if (depth < 3 && Chance(10))
      return "table";
    if (Chance(3))
      return "td";
    return Pick(TAGS);
  }

  // The tag of a widget made outside the page.
  std::string MadeTag()
  {
    static const char* const TAGS[] = {"div", "p", "span", "b", "li", "ul"};
    return Pick(TAGS);
  }

  std::string NewId() { return "e" + std::to_string(next++); }

  static constexpr const char* VALIGNS[] = {"top", "middle", "bottom", "baseline"};

private:
  std::mt19937 random;
  uint32_t next = 0;
};

// The words of a line: the first blank-separated ones apart, the rest of the line as it stands.
std::vector<std::string> Split(const std::string& line, size_t words)
{
  std::vector<std::string> parts;
  size_t at = 0;
  while (parts.size() + 1 < words)
  {
    const size_t blank = line.find(' ', at);
    if (blank == std::string::npos)
      break;
    parts.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  parts.push_back(at <= line.size() ? line.substr(at) : "");
  return parts;
}

class GRPWidgetGeneratedPagesTest : public TextPageTest, public ::testing::WithParamInterface<uint32_t>
{
protected:
  // The programs the sections take by name, made and never compiled: the pages are not drawn, and the
  // program is part of what a section must show as on the fresh page.
  void SetUp() override
  {
    TextPageTest::SetUp();
    GRPSHADERLIBRARY::GetInstance()->Ini();
  }

  // The widget of the element: one made outside the page, else the page's.
  GRPWIDGET* Widget(const std::string& id)
  {
    const auto found = made.find(id);
    return found != made.end() ? found->second : page->FindWidget(U(id).c_str());
  }

  void ForgetMade(const ELEMENT& element)
  {
    made.erase(element.id);
    for (const auto& child : element.children)
      ForgetMade(*child);
  }

  // Applies one change, a line of the script, to the page and to the model; false (nothing done) when it
  // does not apply to the page as it stands (a script made smaller may name an element it no longer has,
  // or ask for what the generator never asks).
  //   text ID WORDS          SetText
  //   style ID DECLARATION   the declaration added to the style attribute, and AddDirty(STYLE)
  //   class ID CLASSES       SetClasses (CLASSES "-" for none, else blank-separated), the rules
  //                          collected again and AddDirty(STYLE)
  //   hover ID / leave ID    the hover entered (as the page's input tells it) and left
  //   make ID TAG CLASS TEXT a widget made outside the page (CLASS "-" for none), with its text
  //   add PARENT ID          AddChild: a widget made outside linked, or one of the page's moved
  //   move ID TARGET         Reparent
  //   delete ID
  bool Apply(const std::string& line)
  {
    const std::vector<std::string> words = Split(line, 3);
    const std::string& verb = words[0];
    const std::string id = words.size() > 1 ? words[1] : "";
    ELEMENT* parent = nullptr;
    ELEMENT* element = model.Find(id, &parent);
    if (verb == "make")
    {
      const std::vector<std::string> parts = Split(line, 5);
      if (element || parts.size() < 4)
        return false;
      auto added = std::make_unique<ELEMENT>();
      added->tag = parts[2];
      added->id = id;
      added->classes = parts[3] == "-" ? "" : parts[3];
      added->text = parts.size() > 4 ? parts[4] : "";
      const std::string classes = added->tag + (added->classes.empty() ? "" : " " + added->classes);
      GRPWIDGET* widget = page->CreateWidget(U(added->tag).c_str(), U(id).c_str(), U(classes).c_str(), XT(""),
                                             U(added->text).c_str());
      EXPECT_NE(widget, nullptr) << line;
      if (!widget)
        return false;
      made[id] = widget;
      model.outside.push_back(std::move(added));
      return true;
    }
    GRPWIDGET* widget = element ? Widget(id) : nullptr;
    if (!widget)
      return false;
    const bool linked = model.Linked(element);
    if (verb == "text")
    {
      if (element->TablePart())
        return false;
      element->text = words.size() > 2 ? words[2] : "";
      widget->SetText(U(element->text).c_str());
      return true;
    }
    if (verb == "style")
    {
      if (words.size() < 3)
        return false;
      element->style += words[2];
      page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(U(words[2]).c_str()));
      widget->AddDirty(GRPWIDGETDIRTY_STYLE);
      return true;
    }
    if (verb == "class")
    {
      if (words.size() < 3)
        return false;
      // A page's widget takes its tag first among its classes, as the page reader gives them.
      element->classes = words[2] == "-" ? "" : words[2];
      widget->SetClasses(U(element->tag + (element->classes.empty() ? "" : " " + element->classes)).c_str());
      widget->GetCollectedRules().DeleteAll();
      page->CollectStyles(widget);
      widget->AddDirty(GRPWIDGETDIRTY_STYLE);
      return true;
    }
    if (verb == "hover" || verb == "leave")
    {
      if (!linked)
        return false;
      if (verb == "hover")
        widget->Notify(GRPWIDGETMSG_HOVER, page);
      else
        widget->SetState(GRPWIDGETSTATE_NONE);
      element->hovered = widget->GetState() == GRPWIDGETSTATE_HOVER;
      return true;
    }
    if (verb == "delete")
    {
      if (!linked || !parent || element->tag == "td" || element->tag == "tr" || element->InRowPlace(parent))
        return false;
      std::unique_ptr<ELEMENT> taken = TakeOut(parent->children, element);
      ForgetMade(*taken);
      delete widget;
      return true;
    }
    if (verb == "add" || verb == "move")
    {
      // add names the parent first, move the moved widget.
      const std::string otherid = words.size() > 2 ? words[2] : "";
      ELEMENT* otherparent = nullptr;
      ELEMENT* other = model.Find(otherid, &otherparent);
      GRPWIDGET* otherwidget = other ? Widget(otherid) : nullptr;
      if (!otherwidget)
        return false;
      ELEMENT* moved = verb == "add" ? other : element;
      ELEMENT* movedparent = verb == "add" ? otherparent : parent;
      ELEMENT* target = verb == "add" ? element : other;
      GRPWIDGET* movedwidget = verb == "add" ? otherwidget : widget;
      GRPWIDGET* targetwidget = verb == "add" ? widget : otherwidget;
      // A widget of the page goes only into the page; one made outside goes into the page or into another
      // made outside.
      const bool movedlinked = model.Linked(moved);
      if (moved->TablePart() || moved->tag == "td" || target->TablePart() || moved->Holds(target) ||
          (movedlinked && (!movedparent || !model.Linked(target))) || (!movedlinked && movedparent))
        return false;
      std::unique_ptr<ELEMENT> taken = model.Take(moved, movedparent);
      target->children.push_back(std::move(taken));
      EXPECT_TRUE(verb == "add" ? targetwidget->AddChild(movedwidget) : movedwidget->Reparent(targetwidget))
          << line;
      return true;
    }
    return false;
  }

  // What the failure is, if the update that ran left one: an update that did not settle, a widget built
  // or laid out more often than the header's bound, a page that is not the page loaded fresh.
  std::string Check(uint32_t bound)
  {
    std::string failure;
    if (!Traced().empty())
      failure += "the update did not settle:\n" + Traced();
    Traced().clear();
    for (GRPWIDGET* widget : Subtree(page->GetRoot()))
      if (widget->GetMostBuildsInARound() > bound || widget->GetMostLayoutsInARound() > bound)
        failure += Path(widget) + " builds " + std::to_string(widget->GetMostBuildsInARound()) + " layouts " +
                   std::to_string(widget->GetMostLayoutsInARound()) + " in a round, bound " +
                   std::to_string(bound) + "\n";
    WriteFile("fresh.html", model.Page(true));
    GRPWIDGETPAGEHTML* fresh = pass->CreatePage(XT("fresh.html"));
    EXPECT_TRUE(fresh->Load());
    fresh->GetRoot()->Update();
    const std::string differences = LinesThatDiffer(State(page->GetRoot()), State(fresh->GetRoot()));
    if (!differences.empty())
      failure += "the changed page (-) against the page loaded fresh (+):\n" + differences;
    pass->GetPages().Delete(fresh);
    delete fresh;
    // What the fresh page traced is not the changed page's.
    Traced().clear();
    return failure;
  }

  // Something stands in a table's row place that is neither a row nor a cell, by its tag or by the display
  // a rule gives it: a round may build a widget three times below it.
  bool ThirdBuild() { return model.body.HasThirdBuild() || widgettest::HasThirdBuild(page->GetRoot()); }

  // Loads the model's page; the script starts with it. The image the declarations name is in the
  // graphics folder.
  bool Start()
  {
    CopyQuadImage();
    script = "sheet " + model.Sheet(false) + "\npage " + model.body.Html() + "\n";
    Traced().clear();
    XTRACE::SetSink(KeepUnsettled);
    WriteFile("changed.html", model.Page(false));
    page = pass->CreatePage(XT("changed.html"));
    if (!page->Load())
      return false;
    page->GetRoot()->Update();
    return true;
  }

  // Updates the page from its root after the batch and checks it; false, with the failure told, when it
  // is not as it should be.
  bool UpdateAndCheck(bool thirdbuild, const std::string& what)
  {
    script += "update\n";
    page->GetRoot()->Update();
    const std::string failure = Check(thirdbuild || ThirdBuild() ? 3u : 2u);
    if (failure.empty())
      return true;
    ADD_FAILURE() << what << ": " << failure << "\nthe script (OSTREL_PAGES_SCRIPT=<file> replays it):\n"
                  << script << "the page loaded fresh: " << model.Page(true) << "\n";
    return false;
  }

  // One change drawn for the model as it stands, as a line of the script; empty when the element drawn
  // does not take the change drawn.
  std::string Draw(GENERATOR& generator, std::vector<std::string>& outside)
  {
    std::vector<ELEMENT*> all;
    std::vector<ELEMENT*> parents;
    model.body.Collect(all, parents, nullptr);
    ELEMENT* element = all[generator.Below(static_cast<uint32_t>(all.size()))];
    const bool part = element->TablePart() || element->tag == "td" || element == &model.body;
    switch (generator.Below(20))
    {
    case 0:
    case 1:
      // Words before the children, as a page writes them.
      return "text " + element->id + " " + generator.Words(20);
    case 2:
    case 3:
    case 4:
      return "style " + element->id + " " + Declaration(generator, part);
    case 5:
    case 6:
    {
      // The hover left, mostly where it was entered.
      for (ELEMENT* hovered : all)
        if (hovered->hovered && generator.Chance(60))
          return "leave " + hovered->id;
      return (element->hovered ? "leave " : "hover ") + element->id;
    }
    case 7:
    {
      // A new widget, its text given as it is made.
      const std::string id = generator.NewId();
      const std::string line = Made(generator, id, generator.Words(5));
      return Apply(line) ? "add " + element->id + " " + id + "\n" + line : "";
    }
    case 8:
    case 9:
    {
      // A widget made outside the page, which the batch changes and links later.
      const std::string id = generator.NewId();
      outside.push_back(id);
      return Made(generator, id, generator.Chance(50) ? generator.Words(5) : "");
    }
    case 10:
    case 11:
    {
      if (outside.empty())
        return "";
      const std::string id = outside[generator.Below(static_cast<uint32_t>(outside.size()))];
      ELEMENT* top = model.Find(id);
      if (!top)
        return "";
      std::vector<ELEMENT*> subtree;
      std::vector<ELEMENT*> subtreeparents;
      top->Collect(subtree, subtreeparents, nullptr);
      ELEMENT* changed = subtree[generator.Below(static_cast<uint32_t>(subtree.size()))];
      switch (generator.Below(3))
      {
      case 0:
        return "text " + changed->id + " " + generator.Words(8);
      case 1:
        return "style " + changed->id + " " + Declaration(generator, false);
      default:
      {
        const std::string child = generator.NewId();
        const std::string line = Made(generator, child, generator.Chance(50) ? generator.Words(4) : "");
        return Apply(line) ? "add " + changed->id + " " + child + "\n" + line : "";
      }
      }
    }
    case 12:
    case 13:
    {
      ELEMENT* target = all[generator.Below(static_cast<uint32_t>(all.size()))];
      return (generator.Chance(50) ? "move " + element->id + " " + target->id
                                   : "add " + target->id + " " + element->id);
    }
    case 14:
    case 15:
      return "delete " + element->id;
    case 18:
    case 19:
    {
      // Other classes, none now and then: what their rules and hover rules give comes and goes. Not for
      // the parts of a table and the body, which the rules of a class could place another way.
      if (part)
        return "";
      std::string classes = generator.Chance(25) ? "-" : "c" + std::to_string(generator.Below(3));
      if (classes != "-" && generator.Chance(30))
        classes += " c" + std::to_string(generator.Below(3));
      return "class " + element->id + " " + classes;
    }
    default:
      return "style " + Above(generator, all, parents) + " " + DrawSizeAbove(generator);
    }
  }

  // An element above one whose values are percentages of its parent's size, one to three levels up
  // (any element's parent when no element has such values): the one whose new size they must take.
  static std::string Above(GENERATOR& generator, const std::vector<ELEMENT*>& all,
                           const std::vector<ELEMENT*>& parents)
  {
    std::vector<size_t> percentages;
    for (size_t i = 0; i < all.size(); i++)
      if (parents[i] && all[i]->style.find('%') != std::string::npos)
        percentages.push_back(i);
    size_t at = percentages.empty() ? generator.Below(static_cast<uint32_t>(all.size()))
                                    : percentages[generator.Below(static_cast<uint32_t>(percentages.size()))];
    for (uint32_t up = 1 + generator.Below(3); up > 0 && parents[at]; up--)
      at = static_cast<size_t>(std::find(all.begin(), all.end(), parents[at]) - all.begin());
    return all[at]->id;
  }

  // A widget made outside the page; the line that makes it.
  static std::string Made(GENERATOR& generator, const std::string& id, const std::string& text)
  {
    // The tag drawn before the class, each in its own statement: one expression would draw them in the
    // order the compiler evaluates it.
    const std::string tag = generator.MadeTag();
    const std::string classes = generator.Chance(50) ? "c" + std::to_string(generator.Below(3)) : "-";
    return "make " + id + " " + tag + " " + classes + " " + text;
  }

  // A declaration for a restyle: no display or position for the parts of a table and the body.
  static std::string Declaration(GENERATOR& generator, bool part)
  {
    const uint32_t kind = generator.Below(14);
    if (kind == 0)
      return generator.Chance(50) ? "visibility:hidden;" : "visibility:visible;";
    if (kind == 1 && !part)
    {
      static const char* const DISPLAYS[] = {"block", "inline", "inline-block", "none", "list-item"};
      return std::string("display:") + generator.Pick(DISPLAYS) + ";";
    }
    if (kind == 2)
      return std::string("vertical-align:") + GENERATOR::VALIGNS[generator.Below(4)] + ";";
    if (kind == 3 && !part)
      return generator.Chance(50) ? "position:absolute;" : "position:relative;";
    if (kind >= 4 && kind <= 6)
      return generator.InheritedDeclaration();
    if (kind >= 7 && kind <= 8)
      return generator.DrawnDeclaration();
    if (kind >= 11 && kind <= 12)
      return DrawDeclaration(generator, !part);
    if (kind == 13)
      return DrawPercentageDeclaration(generator);
    return generator.SizeDeclaration();
  }

  void Generate(uint32_t seed)
  {
    GENERATOR generator(seed);
    model.rules = generator.Rules();
    model.body.tag = "body";
    model.body.id = "body";
    for (uint32_t i = 1 + generator.Below(3); i > 0; i--)
      model.body.children.push_back(generator.Element(generator.Tag(1), 1));
    ASSERT_TRUE(Start()) << script;
    ASSERT_EQ(Traced(), "") << script;
    for (int update = 0; update < UPDATES; update++)
    {
      const bool thirdbuild = ThirdBuild();
      // One change, or up to eight on one widget or several, before one update.
      const uint32_t batch = generator.Chance(40) ? 1 : 2 + generator.Below(7);
      std::vector<std::string> outside;
      for (uint32_t done = 0, tries = 0; done < batch && tries < 100; tries++)
      {
        const std::string lines = Draw(generator, outside);
        // A new widget is made (and its line written) before the line that links it.
        const size_t split = lines.find('\n');
        const std::string line = split == std::string::npos ? lines : lines.substr(0, split);
        if (line.empty() || !Apply(line))
        {
          if (split != std::string::npos)
            script += lines.substr(split + 1) + "\n";
          continue;
        }
        script += (split == std::string::npos ? "" : lines.substr(split + 1) + "\n") + line + "\n";
        done++;
      }
      // What was made outside goes into the page before the update.
      std::vector<ELEMENT*> all;
      std::vector<ELEMENT*> parents;
      model.body.Collect(all, parents, nullptr);
      while (!model.outside.empty())
      {
        ELEMENT* target = all[generator.Below(static_cast<uint32_t>(all.size()))];
        const std::string line = "add " + target->id + " " + model.outside.front()->id;
        if (Apply(line))
          script += line + "\n";
      }
      if (!UpdateAndCheck(thirdbuild,
                          "seed " + std::to_string(seed) + ", update " + std::to_string(update + 1)))
        return;
    }
  }

  // Replays a script a failure printed: its page, then its changes and updates.
  void Replay(const std::string& file)
  {
    std::ifstream in(file);
    std::string line;
    ASSERT_TRUE(std::getline(in, line) && line.rfind("sheet ", 0) == 0) << file;
    std::istringstream rules(line.substr(6));
    std::string text;
    while (std::getline(rules, text, '}'))
    {
      const size_t open = text.find('{');
      const size_t start = text.find_first_not_of(' ');
      if (open == std::string::npos || start >= open)
        continue;
      RULE read;
      read.selector = text.substr(start, open - start);
      read.hover =
          read.selector.size() > 6 && read.selector.compare(read.selector.size() - 6, 6, ":hover") == 0;
      if (read.hover)
        read.selector.resize(read.selector.size() - 6);
      read.declarations = text.substr(open + 1);
      model.rules.push_back(read);
    }
    ASSERT_TRUE(std::getline(in, line) && line.rfind("page ", 0) == 0) << file;
    size_t at = 5;
    std::unique_ptr<ELEMENT> body = ELEMENT::Read(line, at);
    ASSERT_TRUE(body) << line;
    model.body.tag = body->tag;
    model.body.id = body->id;
    model.body.classes = body->classes;
    model.body.style = body->style;
    model.body.text = body->text;
    model.body.children = std::move(body->children);
    ASSERT_TRUE(Start()) << script;
    bool thirdbuild = ThirdBuild();
    int updates = 0;
    while (std::getline(in, line))
    {
      if (line == "update")
      {
        // Whatever is still outside goes into the body, as the generator links it.
        while (!model.outside.empty())
          ASSERT_TRUE(Apply("add body " + model.outside.front()->id)) << line;
        if (!UpdateAndCheck(thirdbuild, file + ", update " + std::to_string(++updates)))
          return;
        thirdbuild = ThirdBuild();
      }
      else if (!line.empty() && Apply(line))
        script += line + "\n";
    }
  }

  MODEL model;
  GRPWIDGETPAGEHTML* page = nullptr;
  std::map<std::string, GRPWIDGET*> made;
  std::string script;
};
} // namespace

TEST_P(GRPWidgetGeneratedPagesTest, ChangedPagesSettleWithinTheBoundAndAreThePageLoadedFresh)
{
  if (Script())
    Replay(Script());
  else
    Generate(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeds, GRPWidgetGeneratedPagesTest,
                         ::testing::Range(Setting("OSTREL_PAGES_FIRST_SEED", FIRSTSEED),
                                          Setting("OSTREL_PAGES_FIRST_SEED", FIRSTSEED) +
                                              (Script() ? 1 : Setting("OSTREL_PAGES_SEEDS", SEEDS))));
