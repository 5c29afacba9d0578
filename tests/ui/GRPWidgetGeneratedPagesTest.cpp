// Pages generated from fixed seeds, of random sheets over nested blocks, inline elements, words and
// tables (tables in a table's row place among them): each is loaded, then changed again and again as a
// program changes a page (new text, a restyle of a size, a position, a display or a property the
// widgets below inherit, back to its first value too, a child added, deleted or moved with Reparent or
// AddChild, a subtree made outside the page and linked in), one change or a few before each update.
// After every update the page has settled without building or laying out a widget more than twice in a
// round (three times for the rows of a table in a table's row place), and every widget, the holders
// and words the page made included, stands, resolves its properties, colours and font and draws as on
// the same page loaded fresh in its changed form.
#include "WidgetTestSupport.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

// Pages per program and changes per page.
constexpr uint32_t PAGES = 40;
constexpr int CHANGES = 24;

// An element of a generated page, as its HTML writes it.
struct ELEMENT
{
  std::string tag;
  std::string id;
  std::string classes;
  std::string style;
  std::string text;
  std::vector<std::unique_ptr<ELEMENT>> children;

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

  bool TablePart() const { return tag == "table" || tag == "tr"; }
  // A table standing in a table's row place: its rows are sized by both tables.
  bool InRowPlace(const ELEMENT* parent) const { return tag == "table" && parent && parent->tag == "table"; }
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

  std::string Length()
  {
    if (Chance(40))
      return std::to_string(Below(100) + 1) + "%";
    return std::to_string(Below(300)) + "px";
  }

  std::string SizeDeclaration()
  {
    static const char* const SIZES[] = {"width", "height", "max-width", "max-height", "padding-top",
                                        "padding-left", "padding-right", "padding-bottom", "margin-top",
                                        "margin-left", "margin-right", "margin-bottom", "padding"};
    const std::string property = SIZES[Below(sizeof(SIZES) / sizeof(SIZES[0]))];
    const bool small = property.find("padding") != std::string::npos || property.find("margin") != std::string::npos;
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
      return !first && Chance(50) ? "white-space:nowrap;" : "white-space:normal;";
    case 7:
    {
      static const char* const ALIGNS[] = {"left", "center", "right", "justify"};
      return std::string("text-align:") + ALIGNS[first ? 0 : Below(4)] + ";";
    }
    case 8:
      return "border-spacing:" + std::to_string(first ? 0 : Below(9)) + "px;";
    case 9:
      return Chance(50) ? "color:#00ff00;" : "color:#ff00ff;";
    case 10:
      return Chance(50) ? "font-family:Liberation Sans;" : "font-family:DejaVu Sans;";
    default:
      return !first && Chance(50) ? "visibility:hidden;" : "visibility:visible;";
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
    return declarations;
  }

  std::string Sheet()
  {
    static const char* const SELECTORS[] = {"div", "p", "span", "b", "td", "tr", "table", ".c0", ".c1", ".c2"};
    // The family where the words inherit it: the page's own rules for html never reach its root.
    std::string sheet = "body{font-family:Liberation Sans; font-size:16px} .c1{display:inline-block}";
    for (uint32_t i = 4 + Below(10); i > 0; i--)
    {
      const std::string selector = Chance(25) ? "#e" + std::to_string(Below(16))
                                              : SELECTORS[Below(sizeof(SELECTORS) / sizeof(SELECTORS[0]))];
      sheet += " " + selector + "{" + Declarations() + "}";
    }
    return sheet;
  }

  std::string Words(uint32_t most)
  {
    static const char* const WORDS[] = {"go", "layout", "a", "shrink", "boxes", "word", "WWWWWW", "iiii"};
    std::string words;
    for (uint32_t i = Below(most + 1); i > 0; i--)
      words += std::string(words.empty() ? "" : " ") + WORDS[Below(8)];
    return words;
  }

  std::unique_ptr<ELEMENT> Element(const std::string& tag, int depth)
  {
    auto element = std::make_unique<ELEMENT>();
    element->tag = tag;
    element->id = "e" + std::to_string(next++);
    if (Chance(50))
      element->classes = "c" + std::to_string(Below(3));
    if (Chance(30))
      element->style = Declarations();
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

  std::string Tag(int depth)
  {
    static const char* const TAGS[] = {"div", "p", "span", "b", "div", "span"};
    if (depth < 3 && Chance(10))
      return "table";
    return TAGS[Below(sizeof(TAGS) / sizeof(TAGS[0]))];
  }

  std::string NewId() { return "e" + std::to_string(next++); }

  static constexpr const char* VALIGNS[] = {"top", "middle", "bottom", "baseline"};

private:
  std::mt19937 random;
  uint32_t next = 0;
};

class GRPWidgetGeneratedPagesTest : public TextPageTest, public ::testing::WithParamInterface<uint32_t>
{
protected:
  std::string Page(const std::string& sheet, const ELEMENT& body)
  {
    return "<html><head><style>" + sheet + "</style></head>" + body.Html() + "</html>";
  }

  // Every element of the tree, in document order, with its parent.
  static void Collect(ELEMENT* element, std::vector<ELEMENT*>& all, ELEMENT* parent,
                      std::vector<ELEMENT*>& parents)
  {
    all.push_back(element);
    parents.push_back(parent);
    for (auto& child : element->children)
      Collect(child.get(), all, element, parents);
  }

  static bool Inside(const ELEMENT* element, const ELEMENT* ancestor)
  {
    if (element == ancestor)
      return true;
    for (const auto& child : ancestor->children)
      if (Inside(element, child.get()))
        return true;
    return false;
  }

  static bool HasTableInRowPlace(const ELEMENT* element)
  {
    for (const auto& child : element->children)
      if (child->InRowPlace(element) || HasTableInRowPlace(child.get()))
        return true;
    return false;
  }

  // Takes the element out of its parent's children.
  static std::unique_ptr<ELEMENT> Take(ELEMENT* parent, const ELEMENT* element)
  {
    std::unique_ptr<ELEMENT> taken;
    for (size_t i = 0; i < parent->children.size(); i++)
      if (parent->children[i].get() == element)
      {
        taken = std::move(parent->children[i]);
        parent->children.erase(parent->children.begin() + static_cast<long>(i));
        break;
      }
    return taken;
  }

  // A widget made by the page for the element, with its text and classes, not linked.
  static GRPWIDGET* Make(GRPWIDGETPAGE* page, const ELEMENT& element)
  {
    const std::string classes = element.tag + (element.classes.empty() ? "" : " " + element.classes);
    return page->CreateWidget(U(element.tag).c_str(), U(element.id).c_str(), U(classes).c_str(), XT(""),
                              U(element.text).c_str());
  }

  // One change of the page and of its HTML, drawn from the generator; false when the change drawn does
  // not apply to the element drawn. The log says what was done.
  bool Change(GENERATOR& generator, GRPWIDGETPAGE* page, ELEMENT& body, std::string& log)
  {
    std::vector<ELEMENT*> all;
    std::vector<ELEMENT*> parents;
    Collect(&body, all, nullptr, parents);
    const uint32_t at = generator.Below(static_cast<uint32_t>(all.size()));
    ELEMENT* element = all[at];
    ELEMENT* parent = parents[at];
    GRPWIDGET* widget = page->FindWidget(U(element->id).c_str());
    EXPECT_NE(widget, nullptr) << element->id;
    if (!widget)
      return false;
    switch (generator.Below(7))
    {
    case 0:
    {
      // Words before the children, as a page writes them.
      if (element->TablePart())
        return false;
      element->text = generator.Words(20);
      log += "text of " + element->id + ": \"" + element->text + "\"\n";
      widget->SetText(U(element->text).c_str());
      return true;
    }
    case 1:
    {
      std::string declaration = generator.SizeDeclaration();
      const uint32_t kind = generator.Below(9);
      const bool part = element->TablePart() || element->tag == "td" || element == &body;
      if (kind == 0)
        declaration = generator.Chance(50) ? "visibility:hidden;" : "visibility:visible;";
      else if (kind == 1 && !part)
      {
        static const char* const DISPLAYS[] = {"block", "inline", "inline-block", "none", "list-item"};
        declaration = std::string("display:") + DISPLAYS[generator.Below(5)] + ";";
      }
      else if (kind == 2)
        declaration = std::string("vertical-align:") + GENERATOR::VALIGNS[generator.Below(4)] + ";";
      else if (kind == 3 && !part)
        declaration = generator.Chance(50) ? "position:absolute;" : "position:relative;";
      else if (kind >= 4 && kind <= 6)
        declaration = generator.InheritedDeclaration();
      element->style += declaration;
      log += "restyle of " + element->id + ": " + declaration + "\n";
      page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(declaration.c_str()));
      widget->AddDirty(GRPWIDGETDIRTY_STYLE);
      return true;
    }
    case 2:
    case 3:
    {
      // A new widget, or a subtree of two made outside the page and linked in once whole.
      if (element->TablePart())
        return false;
      auto added = std::make_unique<ELEMENT>();
      added->tag = generator.Tag(3);
      if (added->tag == "table")
        added->tag = "div";
      added->id = generator.NewId();
      if (generator.Chance(50))
        added->classes = "c" + std::to_string(generator.Below(3));
      added->text = generator.Words(5);
      GRPWIDGET* child = Make(page, *added);
      EXPECT_NE(child, nullptr);
      if (!child)
        return false;
      if (generator.Chance(50))
      {
        auto inner = std::make_unique<ELEMENT>();
        inner->tag = generator.Chance(50) ? "span" : "p";
        inner->id = generator.NewId();
        inner->text = generator.Words(4);
        GRPWIDGET* grandchild = Make(page, *inner);
        EXPECT_NE(grandchild, nullptr);
        if (!grandchild)
          return false;
        EXPECT_TRUE(child->AddChild(grandchild));
        added->children.push_back(std::move(inner));
      }
      log += "added to " + element->id + ": " + added->Html() + "\n";
      element->children.push_back(std::move(added));
      widget->AddChild(child);
      return true;
    }
    case 4:
    {
      if (!parent || element->tag == "td" || element->tag == "tr" || element->InRowPlace(parent))
        return false;
      log += "deleted " + element->id + "\n";
      Take(parent, element);
      delete widget;
      return true;
    }
    default:
    {
      // Moved with Reparent, or with AddChild of the widget already in the page.
      ELEMENT* target = all[generator.Below(static_cast<uint32_t>(all.size()))];
      if (!parent || element->TablePart() || element->tag == "td" || target->TablePart() ||
          Inside(target, element))
        return false;
      const bool reparent = generator.Chance(50);
      log += std::string(reparent ? "moved " : "added ") + element->id + " into " + target->id + "\n";
      target->children.push_back(Take(parent, element));
      GRPWIDGET* to = page->FindWidget(U(target->id).c_str());
      EXPECT_TRUE(reparent ? widget->Reparent(to) : to->AddChild(widget));
      return true;
    }
    }
  }
};
} // namespace

TEST_P(GRPWidgetGeneratedPagesTest, ChangedPagesSettleAndAreThePageLoadedFresh)
{
  GENERATOR generator(GetParam());
  const std::string sheet = generator.Sheet();
  ELEMENT body;
  body.tag = "body";
  body.id = "body";
  for (uint32_t i = 1 + generator.Below(3); i > 0; i--)
    body.children.push_back(generator.Element(generator.Tag(1), 1));
  Traced().clear();
  XTRACE::SetSink(KeepUnsettled);
  WriteFile("changed.html", Page(sheet, body));
  GRPWIDGETPAGEHTML* page = pass->CreatePage(XT("changed.html"));
  ASSERT_TRUE(page->Load());
  page->GetRoot()->Update();
  std::string log = "loaded: " + Page(sheet, body) + "\n";
  ASSERT_EQ(Traced(), "") << log;
  for (int change = 0; change < CHANGES; change++)
  {
    // One change, or a few before one update.
    const uint32_t batch = generator.Chance(70) ? 1 : 2 + generator.Below(3);
    for (uint32_t i = 0; i < batch; i++)
      Change(generator, page, body, log);
    log += "update\n";
    page->GetRoot()->Update();
    ASSERT_EQ(Traced(), "") << log;
    // However deep the change, no round built or laid out a widget more than twice, three times for
    // the rows of a table in a table's row place.
    const uint32_t bound = HasTableInRowPlace(&body) ? 3u : 2u;
    const WORK most = MostWork(page->GetRoot());
    ASSERT_LE(most.builds, bound) << log;
    ASSERT_LE(most.layouts, bound) << log;
    WriteFile("fresh.html", Page(sheet, body));
    GRPWIDGETPAGEHTML* fresh = pass->CreatePage(XT("fresh.html"));
    ASSERT_TRUE(fresh->Load());
    fresh->GetRoot()->Update();
    const std::string differences = LinesThatDiffer(State(page->GetRoot()), State(fresh->GetRoot()));
    ASSERT_TRUE(differences.empty()) << log << "fresh: " << Page(sheet, body) << "\n" << differences;
    pass->GetPages().Delete(fresh);
    delete fresh;
  }
  XTRACE::SetSink(Capture);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GRPWidgetGeneratedPagesTest, ::testing::Range(0u, PAGES));
