// Pages generated from fixed seeds, of random sheets over nested blocks, inline elements, words and
// tables: each is loaded, then changed again and again as a program changes a page (new text, a restyle
// of a size or of a property the widgets below inherit, a child added, deleted or moved with Reparent).
// After every change the page has settled without building or laying out a widget more than twice in a
// round, and every element is laid out as on the same page loaded fresh in its changed form.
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
  // Its text was not empty once: new words stand where the old ones stood, before the children, as
  // they stand on the page loaded with them.
  bool hadtext = false;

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

  // A property the widgets below take when their own rules do not give it.
  std::string InheritedDeclaration()
  {
    switch (Below(12))
    {
    case 0:
      return "font-size:" + std::to_string(8 + Below(33)) + "px;";
    case 1:
      return Chance(50) ? "font-weight:bold;" : "font-weight:normal;";
    case 2:
      return Chance(50) ? "font-style:italic;" : "font-style:normal;";
    case 3:
      return "text-indent:" + std::to_string(Below(40)) + "px;";
    case 4:
      return "line-height:" + std::to_string(Below(40)) + "px;";
    case 5:
      return "word-spacing:" + std::to_string(Below(20)) + "px;";
    case 6:
      return Chance(50) ? "white-space:nowrap;" : "white-space:normal;";
    case 7:
    {
      static const char* const ALIGNS[] = {"left", "center", "right", "justify"};
      return std::string("text-align:") + ALIGNS[Below(4)] + ";";
    }
    case 8:
      return "border-spacing:" + std::to_string(Below(9)) + "px;";
    case 9:
      return Chance(50) ? "color:#00ff00;" : "color:#ff00ff;";
    case 10:
      return Chance(50) ? "font-family:Liberation Sans;" : "font-family:DejaVu Sans;";
    default:
      return Chance(50) ? "visibility:hidden;" : "visibility:visible;";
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
    std::string sheet = "html{font-family:Liberation Sans} body{font-size:16px} .c1{display:inline-block}";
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
      for (uint32_t r = 1 + Below(3); r > 0; r--)
      {
        std::unique_ptr<ELEMENT> row = Element("tr", depth + 1);
        element->children.push_back(std::move(row));
      }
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
    element->hadtext = !element->text.empty();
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

  // Every element of the tree, in document order.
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

  // Not displayed, by itself or an ancestor: where it stands is of no account.
  static bool Shown(GRPWIDGET* widget)
  {
    for (; widget; widget = widget->GetParent())
      if (widget->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY) == GRPWIDGETDISPLAY_NONE)
        return false;
    return true;
  }

  // The boxes of the elements of the changed page against those of the page loaded fresh: one line per
  // element that stands elsewhere or has another size.
  std::string Differences(GRPWIDGETPAGE* changed, GRPWIDGETPAGE* fresh, const std::vector<ELEMENT*>& all)
  {
    std::string differences;
    for (const ELEMENT* element : all)
    {
      GRPWIDGET* a = changed->FindWidget(U(element->id).c_str());
      GRPWIDGET* b = fresh->FindWidget(U(element->id).c_str());
      if (!a || !b)
      {
        differences += element->id + " missing\n";
        continue;
      }
      if (!Shown(a) && !Shown(b))
        continue;
      const GRPVECTOR pa = WorldPosition(a);
      const GRPVECTOR pb = WorldPosition(b);
      const float got[4] = {pa.x, pa.y, a->GetBox().width, a->GetBox().height};
      const float want[4] = {pb.x, pb.y, b->GetBox().width, b->GetBox().height};
      bool differs = Shown(a) != Shown(b);
      for (int i = 0; i < 4; i++)
        differs = differs || std::fabs(got[i] - want[i]) > 0.5f;
      if (differs)
      {
        char line[256];
        snprintf(line, sizeof(line), "%s at %.2f,%.2f %.2fx%.2f, fresh at %.2f,%.2f %.2fx%.2f\n",
                 element->id.c_str(), double(got[0]), double(got[1]), double(got[2]), double(got[3]),
                 double(want[0]), double(want[1]), double(want[2]), double(want[3]));
        differences += line;
      }
    }
    return differences;
  }
};
} // namespace

TEST_P(GRPWidgetGeneratedPagesTest, ChangedPagesSettleAndLayOutAsLoadedFresh)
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
    std::vector<ELEMENT*> all;
    std::vector<ELEMENT*> parents;
    Collect(&body, all, nullptr, parents);
    const uint32_t at = generator.Below(static_cast<uint32_t>(all.size()));
    ELEMENT* element = all[at];
    ELEMENT* parent = parents[at];
    GRPWIDGET* widget = page->FindWidget(U(element->id).c_str());
    ASSERT_NE(widget, nullptr) << element->id;
    switch (generator.Below(5))
    {
    case 0:
    {
      // Words before the children, as a page writes them.
      if (element->TablePart() || (!element->hadtext && !element->children.empty()))
        continue;
      element->text = generator.Words(20);
      element->hadtext = element->hadtext || !element->text.empty();
      log += "text of " + element->id + ": \"" + element->text + "\"\n";
      widget->SetText(U(element->text).c_str());
      break;
    }
    case 1:
    {
      std::string declaration = generator.SizeDeclaration();
      const uint32_t kind = generator.Below(8);
      if (kind == 0)
        declaration = generator.Chance(50) ? "visibility:hidden;" : "visibility:visible;";
      else if (kind == 1 && !element->TablePart() && element->tag != "td" && element != &body)
      {
        static const char* const DISPLAYS[] = {"block", "inline", "inline-block", "none"};
        declaration = std::string("display:") + DISPLAYS[generator.Below(4)] + ";";
      }
      else if (kind == 2)
        declaration = std::string("vertical-align:") + GENERATOR::VALIGNS[generator.Below(4)] + ";";
      else if (kind == 3 || kind == 4)
        declaration = generator.InheritedDeclaration();
      element->style += declaration;
      log += "restyle of " + element->id + ": " + declaration + "\n";
      page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(declaration.c_str()));
      widget->AddDirty(GRPWIDGETDIRTY_STYLE);
      break;
    }
    case 2:
    {
      if (element->TablePart())
        continue;
      auto added = std::make_unique<ELEMENT>();
      added->tag = generator.Tag(3);
      added->id = generator.NewId();
      if (generator.Chance(50))
        added->classes = "c" + std::to_string(generator.Below(3));
      added->text = generator.Words(5);
      added->hadtext = !added->text.empty();
      const std::string classes = added->tag + (added->classes.empty() ? "" : " " + added->classes);
      GRPWIDGET* child = page->CreateWidget(U(added->tag).c_str(), U(added->id).c_str(), U(classes).c_str(),
                                            XT(""), U(added->text).c_str());
      ASSERT_NE(child, nullptr);
      log += "added to " + element->id + ": " + added->Html() + "\n";
      element->children.push_back(std::move(added));
      widget->AddChild(child);
      break;
    }
    case 3:
    {
      if (!parent || element->tag == "td" || element->tag == "tr")
        continue;
      log += "deleted " + element->id + "\n";
      for (size_t i = 0; i < parent->children.size(); i++)
        if (parent->children[i].get() == element)
        {
          parent->children.erase(parent->children.begin() + static_cast<long>(i));
          break;
        }
      delete widget;
      break;
    }
    default:
    {
      ELEMENT* target = all[generator.Below(static_cast<uint32_t>(all.size()))];
      if (!parent || element->TablePart() || element->tag == "td" || target->TablePart() || Inside(target, element))
        continue;
      log += "moved " + element->id + " into " + target->id + "\n";
      std::unique_ptr<ELEMENT> moved;
      for (size_t i = 0; i < parent->children.size(); i++)
        if (parent->children[i].get() == element)
        {
          moved = std::move(parent->children[i]);
          parent->children.erase(parent->children.begin() + static_cast<long>(i));
          break;
        }
      target->children.push_back(std::move(moved));
      widget->Reparent(page->FindWidget(U(target->id).c_str()));
      break;
    }
    }
    page->GetRoot()->Update();
    ASSERT_EQ(Traced(), "") << log;
    // However deep the change, no round built or laid out a widget more than twice.
    const WORK most = MostWork(page->GetRoot());
    ASSERT_LE(most.builds, 2u) << log;
    ASSERT_LE(most.layouts, 2u) << log;
    all.clear();
    parents.clear();
    Collect(&body, all, nullptr, parents);
    WriteFile("fresh.html", Page(sheet, body));
    GRPWIDGETPAGEHTML* fresh = pass->CreatePage(XT("fresh.html"));
    ASSERT_TRUE(fresh->Load());
    fresh->GetRoot()->Update();
    ASSERT_EQ(Differences(page, fresh, all), "") << log << "fresh: " << Page(sheet, body) << "\nchanged:\n"
                                                 << Layout(page->GetRoot()) << "fresh:\n" << Layout(fresh->GetRoot());
    pass->GetPages().Delete(fresh);
    delete fresh;
  }
  XTRACE::SetSink(Capture);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GRPWidgetGeneratedPagesTest, ::testing::Range(0u, PAGES));
