// Fuzz program of the page reader: any bytes as an HTML page of the graphics folder, read, built into
// widgets whose words take glyphs of the project's default font, laid out and updated on a scene
// without a window; then changed as a program changes a page, through every public change operation:
// new text, a declaration added to the style attribute and its restyle, a child added, deleted or moved,
// the hover entered or left, a subtree made outside the page, changed there (new text, a restyle, a child
// added) and linked in, a new width, height or font size given to a widget one to three levels above
// another, and another widget's classes (or none) given with the rules collected again. The
// declarations are of a fixed list, or of every property the style parser takes with a value in any
// form (StyleDraws.h: lengths in pixels, ems and percentages of the parent's size, auto, inherit, invalid
// and huge values, keywords, colours, images), or give and take the one image every widget and page
// naming it shares, or an opacity. Each kind twice, in an order and with
// values drawn from the input, one to eight changes before each update. A copy of the page's elements
// follows every change; after each update the page is compared with that copy loaded fresh, its hovered
// widgets hovered once it is loaded. An update that does not settle (it reaches its bound of rounds), one
// that builds or lays out a widget more often in a round than the widget's header says (three times, twice on
// a page where nothing but rows and cells stands in a table's row place), a move under the widget itself or
// below it that is not refused, and a changed page that is not the page loaded fresh are failures.
#include "FuzzFile.h"
#include "StyleDraws.h"
#include "WidgetState.h"

#include "GRPFactory.h"
#include "GRPMaterialLibrary.h"
#include "GRPObjectBuilder.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPWidget.h"
#include "GRPWidgetAlignTable.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"
#include "GRPWidgetStyleParser.h"
#include "XFileXML2.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <unistd.h> // Required for: unlink

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
class FuzzScreen : public GRPSCREEN
{
public:
  bool Create(int32_t) override { return true; }
  bool Update() override { return true; }
  bool Delete() override { return true; }
};

// Image files of a page are read through the graphics factory's bitmap operations.
class FuzzGraphics : public GRPFACTORY
{
public:
  GRPSCREEN* CreateScreen() override { return nullptr; }
  bool DeleteScreen(GRPSCREEN*) override { return false; }
  GRPCONTEXT* CreateContext() override { return nullptr; }
  bool DeleteContext(GRPCONTEXT*) override { return false; }
  void CreateTextureFormats() override {}
};

GRPSCENE* scene = nullptr;
// What the changes of the input did so far, and the copy of the page before the changes of the update
// that runs (empty without a copy), for the one who reads a failure.
std::string changes;
std::string before;

// Only a tree that did not settle is of interest among the traces of hostile input, which may quote any
// text of the page: the line is told by the update's own words around the widget's name.
void AbortUnsettled(const char* text, size_t size)
{
  const std::string_view line(text, size);
  if (line.starts_with("GRPWIDGET::Update: ") && line.ends_with(" did not settle"))
    abort();
}

// The same numbers for the same input, whatever ran before it.
class DRAWS
{
public:
  DRAWS(const uint8_t* data, size_t size)
  {
    for (size_t i = 0; i < size; i++)
      state = (state ^ data[i]) * 1099511628211ull;
  }
  uint32_t Below(uint32_t n)
  {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % n);
  }

private:
  uint64_t state = 14695981039346656037ull;
};

// Names as the page compares them: ASCII letters in either case.
bool SameName(const std::u16string& a, const char16_t* b)
{
  return XSTRING(a.c_str()).Compare(b) == 0;
}

// An element of the page as the reader hands it over, written back as a page that reads the same.
struct ELEMENT
{
  std::u16string tag;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
  std::u16string text;
  std::vector<std::unique_ptr<ELEMENT>> children;
  // The page's widget of the element is hovered: not written, given to the page loaded fresh.
  bool hovered = false;

  static std::unique_ptr<ELEMENT> Read(XFILEXMLELEMENT* read)
  {
    // Whole strings, whatever characters they hold (a 0 included).
    const auto whole = [](const XSTRING* text)
    { return std::u16string(text->Get(), static_cast<size_t>(text->GetSize())); };
    auto element = std::make_unique<ELEMENT>();
    element->tag = whole(read->GetName());
    for (int i = 0; i < read->GetAttributeCount(); i++)
      element->attributes.emplace_back(whole(read->GetAttribute(i)->GetName()),
                                       whole(read->GetAttribute(i)->GetValue()));
    element->text = whole(read->GetValue());
    for (int i = 0; i < read->GetChildCount(); i++)
      if (read->GetChild(i)->GetType() == XFILEXMLELEMENTTYPE_NORMAL)
        element->children.push_back(Read(read->GetChild(i)));
    return element;
  }

  bool operator==(const ELEMENT& other) const
  {
    if (tag != other.tag || attributes != other.attributes || text != other.text ||
        children.size() != other.children.size())
      return false;
    for (size_t i = 0; i < children.size(); i++)
      if (!(*children[i] == *other.children[i]))
        return false;
    return true;
  }

  // The page as text; false when a value cannot be written so that it reads back.
  bool Write(std::u16string& page) const
  {
    if (text.find(u'<') != std::u16string::npos)
      return false;
    page += u"<" + tag;
    for (const auto& [name, value] : attributes)
    {
      const bool apostrophes = value.find(u'\'') != std::u16string::npos;
      if (apostrophes && value.find(u'"') != std::u16string::npos)
        return false;
      const char16_t quote = apostrophes ? u'"' : u'\'';
      page += u" " + name + u"=" + quote + value + quote;
    }
    page += u">" + text;
    for (const auto& child : children)
      if (!child->Write(page))
        return false;
    page += u"</" + tag + u">";
    return true;
  }

  // The first attribute of the name, the one the page reads.
  std::u16string* Attribute(const char16_t* name)
  {
    for (auto& [attribute, value] : attributes)
      if (SameName(attribute, name))
        return &value;
    return nullptr;
  }

  // The elements the page makes widgets of, in the order of the tree: a style element makes none, nor
  // does what it holds.
  void Collect(std::vector<ELEMENT*>& elements, std::vector<ELEMENT*>& parents, ELEMENT* parent)
  {
    if (SameName(tag, u"style"))
      return;
    elements.push_back(this);
    parents.push_back(parent);
    for (const auto& child : children)
      child->Collect(elements, parents, this);
  }

  std::unique_ptr<ELEMENT> Take(const ELEMENT* child)
  {
    for (size_t i = 0; i < children.size(); i++)
      if (children[i].get() == child)
      {
        std::unique_ptr<ELEMENT> taken = std::move(children[i]);
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        return taken;
      }
    return nullptr;
  }

  // A style element in the subtree: its rules reach the elements built after it, wherever they end.
  bool HoldsStyle() const
  {
    if (SameName(tag, u"style"))
      return true;
    for (const auto& child : children)
      if (child->HoldsStyle())
        return true;
    return false;
  }

  // Each style element comes before every element that is not one of its ancestors: every element
  // takes every rule, wherever a change puts it, on the changed page as on the page loaded fresh.
  bool StylesFirst() const
  {
    bool content = false;
    return StylesFirst(content);
  }
  bool StylesFirst(bool& content) const
  {
    if (SameName(tag, u"style"))
      return !content;
    // The words of an element's text are made before its children are read.
    const bool styles = HoldsStyle();
    if (styles && !text.empty())
      return false;
    for (const auto& child : children)
      if (!child->StylesFirst(content))
        return false;
    content = content || !styles;
    return true;
  }

  bool Holds(const ELEMENT* element) const
  {
    if (element == this)
      return true;
    for (const auto& child : children)
      if (child->Holds(element))
        return true;
    return false;
  }
};

// The page's element tree as the page reader reads the file; null when it reads none.
std::unique_ptr<ELEMENT> ReadTree(const std::string& path)
{
  XFILEXML2 file;
  if (!file.Open(XPATH(std::u16string(path.begin(), path.end()).c_str()), true) || !file.ReadAndParse())
    return nullptr;
  XFILEXMLELEMENT* root = file.GetRoot();
  std::unique_ptr<ELEMENT> tree = root ? ELEMENT::Read(root) : nullptr;
  file.Close();
  return tree;
}

// The tree written as a page of the scratch folder; false when it cannot be.
bool WriteTree(const ELEMENT& tree, const std::string& path)
{
  std::u16string page;
  if (!tree.Write(page))
    return false;
  XSTRING text;
  text.Set(page.c_str(), static_cast<int>(page.size()));
  std::vector<uint8_t> bytes(static_cast<size_t>(text.GetUTF8Size()) + 1);
  int count = 0;
  if (!text.ConvertToUTF8(bytes.data(), count))
    return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), count);
  return static_cast<bool>(out);
}

// Every widget of the page's own elements (not the words and holders the page made, but what the
// holders hold), the root first, in the order of the page's elements.
void Collect(GRPWIDGET* widget, std::vector<GRPWIDGET*>& widgets)
{
  if (widget->IsText())
    return;
  if (!widget->GetTag().IsEmpty())
    widgets.push_back(widget);
  for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    Collect(widget->GetChildren().Get(i), widgets);
}

// The page's widgets and the copy's elements, one for one in the order of the tree, with each element's
// parent (none without a copy).
struct MATCH
{
  std::vector<GRPWIDGET*> widgets;
  std::vector<ELEMENT*> elements;
  std::vector<ELEMENT*> parents;

  MATCH(GRPWIDGETPAGE* page, ELEMENT* tree)
  {
    Collect(page->GetRoot(), widgets);
    if (tree)
      tree->Collect(elements, parents, nullptr);
  }
};

bool Inside(GRPWIDGET* widget, GRPWIDGET* ancestor)
{
  for (; widget; widget = widget->GetParent())
    if (widget == ancestor)
      return true;
  return false;
}

// However deep the page, a round builds and lays out a widget at most twice: once, once more for what its
// parent's sections gave it or for the table that sizes it; three times below what stands in a table's
// row place and is neither a row nor a cell (before or after the changes of the round).
void CheckWork(GRPWIDGET* root, bool thirdbuild)
{
  const uint32_t bound = thirdbuild || widgettest::HasThirdBuild(root) ? 3 : 2;
  std::vector<GRPWIDGET*> pending = {root};
  while (!pending.empty())
  {
    GRPWIDGET* widget = pending.back();
    pending.pop_back();
    if (widget->GetMostBuildsInARound() > bound || widget->GetMostLayoutsInARound() > bound)
    {
      fprintf(stderr,
              "changes:\n%s%s builds %u and lays out %u times in a round, bound %u\npage before the changes "
              "of the update:\n%s\n",
              changes.c_str(), widgettest::Path(widget).c_str(), widget->GetMostBuildsInARound(),
              widget->GetMostLayoutsInARound(), bound, before.c_str());
      abort();
    }
    for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
      pending.push_back(widget->GetChildren().Get(i));
  }
}

std::string Words(DRAWS& draws)
{
  static const char* const WORDS[] = {"go", "layout", "a", "shrink", "WWWWWW", "iiii", ""};
  std::string text;
  for (uint32_t i = draws.Below(8); i > 0; i--)
    text += std::string(text.empty() ? "" : " ") + WORDS[draws.Below(7)];
  return text;
}

std::string Declaration(DRAWS& draws)
{
  static const char* const DECLARATIONS[] = {"width:37px",
                                             "width:60%",
                                             "height:12%",
                                             "height:144px",
                                             "max-width:50px",
                                             "max-height:20%",
                                             "padding-left:20%",
                                             "padding-top:9px",
                                             "margin-top:95%",
                                             "margin-right:7px",
                                             "display:none",
                                             "display:block",
                                             "display:inline",
                                             "display:inline-block",
                                             "visibility:hidden",
                                             "visibility:visible",
                                             "vertical-align:top",
                                             "vertical-align:middle",
                                             "font-size:30px",
                                             "line-height:40px",
                                             "text-align:center",
                                             "white-space:nowrap",
                                             "border:3px solid red",
                                             "colspan:2",
                                             "font-weight:bold",
                                             "font-style:italic",
                                             "text-indent:20px",
                                             "word-spacing:5px",
                                             "border-spacing:4px",
                                             "color:#00ff00",
                                             "font-size:16px",
                                             "rowspan:2",
                                             "font-weight:normal",
                                             "font-style:normal",
                                             "text-indent:0px",
                                             "white-space:normal",
                                             "position:absolute",
                                             "position:relative",
                                             "display:list-item",
                                             "border:0px solid #008080",
                                             "border-top-width:2px",
                                             "outline:2px solid #ffa500",
                                             "background-color:#008080",
                                             "color:#ffa500",
                                             "text-decoration:underline",
                                             "box-shadow:3px 4px",
                                             "text-shadow:2px 2px",
                                             "height:75%"};
  switch (draws.Below(5))
  {
  case 0:
    return widgettest::DrawDeclaration(draws, true);
  case 1:
    return widgettest::DrawPercentageDeclaration(draws);
  case 2:
    return widgettest::DrawImageDeclaration(draws);
  default:
    return DECLARATIONS[draws.Below(sizeof(DECLARATIONS) / sizeof(DECLARATIONS[0]))];
  }
}

// The declaration added to the widget's style attribute, and its restyle; false when the element's copy
// would not read as the widget then is.
bool Restyle(GRPWIDGETPAGE* page, GRPWIDGET* widget, ELEMENT* element, const std::string& declaration)
{
  // A span attribute's declaration, and the content image of a src or href attribute, come after the
  // style attribute's on a loaded page, where one given here would not: the element keeps its own.
  if (element &&
      ((declaration.starts_with("colspan") && element->Attribute(u"colspan")) ||
       (declaration.starts_with("rowspan") && element->Attribute(u"rowspan")) ||
       (declaration.starts_with("content") && (element->Attribute(u"src") || element->Attribute(u"href")))))
    return false;
  page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(declaration.c_str()));
  widget->AddDirty(GRPWIDGETDIRTY_STYLE);
  if (!element)
    return true;
  // The declaration joins the style attribute.
  std::u16string* style = element->Attribute(u"style");
  const std::u16string added(declaration.begin(), declaration.end());
  if (style)
    *style += u";" + added;
  else
    element->attributes.emplace_back(u"style", added);
  return true;
}

// The widget's new text, drawn, and its element's; the text.
std::string Retext(GRPWIDGET* widget, ELEMENT* element, DRAWS& draws)
{
  const std::string text = Words(draws);
  const std::u16string words(text.begin(), text.end());
  widget->SetText(words.c_str());
  if (element)
    element->text = words;
  return text;
}

// A widget made by the page and not linked, of a tag and text drawn, and its element.
GRPWIDGET* Make(GRPWIDGETPAGE* page, DRAWS& draws, std::unique_ptr<ELEMENT>& element)
{
  static const char16_t* const TAGS[] = {u"div", u"span", u"li", u"ul", u"p"};
  const std::u16string tag = TAGS[draws.Below(5)];
  const std::u16string classes = tag + u" added";
  const std::string text = draws.Below(2) ? std::string("added words") : Words(draws);
  const std::u16string words(text.begin(), text.end());
  GRPWIDGET* widget = page->CreateWidget(tag.c_str(), XT("added"), classes.c_str(), XT(""), words.c_str());
  element = std::make_unique<ELEMENT>();
  element->tag = tag;
  element->attributes = {{u"id", u"added"}, {u"class", u"added"}};
  element->text = words;
  return widget;
}

// One change of the page and of the copy of its elements (null once the copy no longer follows it).
void Change(GRPWIDGETPAGE* page, ELEMENT* tree, DRAWS& draws, uint32_t kind)
{
  const MATCH match(page, tree);
  const std::vector<GRPWIDGET*>& widgets = match.widgets;
  const std::vector<ELEMENT*>& elements = match.elements;
  const std::vector<ELEMENT*>& parents = match.parents;
  if (widgets.size() < 2)
    return;
  const uint32_t at = 1 + draws.Below(static_cast<uint32_t>(widgets.size() - 1));
  GRPWIDGET* widget = widgets[at];
  ELEMENT* element = tree ? elements[at] : nullptr;
  const std::string name = widgettest::N(*widget->GetName()) + "<" + widgettest::N(widget->GetTag()) + ">";
  switch (kind)
  {
  case 0:
  {
    // Words made before a style element below them are read would not take its rules.
    if (element && element->HoldsStyle())
      break;
    changes += "text of " + name + ": " + Retext(widget, element, draws) + "\n";
    break;
  }
  case 1:
  {
    const std::string declaration = Declaration(draws);
    if (Restyle(page, widget, element, declaration))
      changes += "restyle of " + name + ": " + declaration + "\n";
    break;
  }
  case 2:
  {
    // A new widget, or one of the page's, which is refused when it is the widget or above it.
    const bool made = draws.Below(4) != 0;
    const uint32_t taken = made ? 0 : draws.Below(static_cast<uint32_t>(widgets.size()));
    if (!made && element && elements[taken]->HoldsStyle())
      break;
    std::unique_ptr<ELEMENT> added;
    GRPWIDGET* child = made ? Make(page, draws, added) : widgets[taken];
    const bool refused = child && Inside(widget, child);
    if (child && widget->AddChild(child) == refused)
      abort();
    changes +=
        "added to " + name + ": " + (child ? widgettest::N(*child->GetName()) : std::string("none")) + "\n";
    if (!element || !child || refused)
      break;
    element->children.push_back(made ? std::move(added) : parents[taken]->Take(elements[taken]));
    break;
  }
  case 3:
    if (element && element->HoldsStyle())
      break;
    changes += "deleted " + name + "\n";
    delete widget;
    if (element)
      parents[at]->Take(element);
    break;
  case 4:
  {
    const uint32_t to = draws.Below(static_cast<uint32_t>(widgets.size()));
    if (element && element->HoldsStyle())
      break;
    const bool refused = Inside(widgets[to], widget);
    if (widget->Reparent(widgets[to]) == refused)
      abort();
    changes += "moved " + name + " into " + widgettest::N(*widgets[to]->GetName()) + "\n";
    if (element && !refused)
      elements[to]->children.push_back(parents[at]->Take(element));
    break;
  }
  case 5:
  {
    // The hover entered as the page's input tells it, or left; a widget without hover rules takes none.
    const bool enter = widget->GetState() != GRPWIDGETSTATE_HOVER;
    if (enter)
      widget->Notify(GRPWIDGETMSG_HOVER, page);
    else
      widget->SetState(GRPWIDGETSTATE_NONE);
    changes += std::string(enter ? "hover entered on " : "hover left on ") + name + "\n";
    if (element)
      element->hovered = widget->GetState() == GRPWIDGETSTATE_HOVER;
    break;
  }
  case 8:
  {
    // The classes of another widget of the page (their rules and hover rules come and go), or none,
    // and the rules collected again. Not for an element that holds a style element, whose rules the
    // load read after it.
    if (element && element->HoldsStyle())
      break;
    const GRPWIDGET* other = widgets[draws.Below(static_cast<uint32_t>(widgets.size()))];
    // A widget's classes are its tag, then what its class attribute gives.
    const XSTRING& given = other->GetClasses();
    const int blank = draws.Below(4) == 0 ? -1 : given.FindCharacter(' ');
    const std::u16string words =
        blank < 0 ? std::u16string()
                  : std::u16string(given.Get() + blank + 1, static_cast<size_t>(given.GetSize() - blank - 1));
    const std::u16string classes =
        std::u16string(widget->GetTag().Get()) + (words.empty() ? u"" : u" " + words);
    widget->SetClasses(classes.c_str());
    widget->GetCollectedRules().DeleteAll();
    page->CollectStyles(widget);
    widget->AddDirty(GRPWIDGETDIRTY_STYLE);
    changes += "classes of " + name + ": " + std::string(words.begin(), words.end()) + "\n";
    if (!element)
      break;
    std::u16string* attribute = element->Attribute(u"class");
    if (attribute)
      *attribute = words;
    else if (!words.empty())
      element->attributes.emplace_back(u"class", words);
    break;
  }
  case 7:
  {
    // A new size one to three levels above the widget, for the values below that are percentages of it.
    uint32_t above = at;
    const GRPWIDGET* climber = widgets[at];
    for (uint32_t up = 1 + draws.Below(3); up > 0 && climber->GetParent();)
    {
      climber = climber->GetParent();
      const auto found = std::find(widgets.begin(), widgets.end(), climber);
      // The root keeps the screen's size; the holders the page made are passed by.
      if (found == widgets.begin())
        break;
      if (found == widgets.end())
        continue;
      above = static_cast<uint32_t>(found - widgets.begin());
      up--;
    }
    const std::string declaration = widgettest::DrawSizeAbove(draws);
    if (Restyle(page, widgets[above], tree ? elements[above] : nullptr, declaration))
      changes += "new size of " + widgettest::N(*widgets[above]->GetName()) + ": " + declaration + "\n";
    break;
  }
  default:
  {
    // A subtree made outside the page, given new text, restyled and given children there, then linked.
    std::unique_ptr<ELEMENT> top;
    GRPWIDGET* made = Make(page, draws, top);
    if (!made)
      break;
    std::vector<GRPWIDGET*> subtree = {made};
    std::vector<ELEMENT*> subtreeelements = {top.get()};
    changes += "made outside: " + widgettest::N(made->GetTag()) + "\n";
    for (uint32_t i = 1 + draws.Below(3); i > 0; i--)
    {
      const uint32_t in = draws.Below(static_cast<uint32_t>(subtree.size()));
      GRPWIDGET* changed = subtree[in];
      ELEMENT* changedelement = subtreeelements[in];
      switch (draws.Below(3))
      {
      case 0:
        changes += "  its text: " + Retext(changed, changedelement, draws) + "\n";
        break;
      case 1:
      {
        const std::string declaration = Declaration(draws);
        if (Restyle(page, changed, changedelement, declaration))
          changes += "  its restyle: " + declaration + "\n";
        break;
      }
      default:
      {
        std::unique_ptr<ELEMENT> added;
        GRPWIDGET* child = Make(page, draws, added);
        if (!child)
          break;
        if (!changed->AddChild(child))
          abort();
        subtree.push_back(child);
        subtreeelements.push_back(added.get());
        changedelement->children.push_back(std::move(added));
        changes += "  a child added: " + widgettest::N(child->GetTag()) + "\n";
        break;
      }
      }
    }
    if (!widget->AddChild(made))
      abort();
    changes += "linked into " + name + "\n";
    if (element)
      element->children.push_back(std::move(top));
    break;
  }
  }
}

void KeepBefore(const ELEMENT* tree)
{
  std::u16string written;
  if (!tree || !tree->Write(written))
    written.clear();
  before.assign(written.begin(), written.end());
}

// The page and the copy of its elements loaded fresh are the same; the copy is given up (null) when it
// cannot be written so that it reads back.
void CheckFresh(GRPWIDGETPASS& pass, GRPWIDGETPAGE* page, std::unique_ptr<ELEMENT>& tree)
{
  const std::string path = fuzzfile::Folder() + "/fresh.html";
  if (!tree || !WriteTree(*tree, path))
  {
    tree.reset();
    return;
  }
  GRPWIDGETPAGEHTML* fresh = pass.CreatePage(XT("fresh.html"));
  const bool loaded = fresh && fresh->Load() && fresh->GetRoot();
  unlink(path.c_str());
  if (!loaded || !fresh->GetRoot() || !page->GetRoot())
    abort();
  fresh->GetRoot()->Update();
  // A state is no part of the file: the widgets hovered on the changed page are hovered on the fresh one.
  const MATCH match(fresh, tree.get());
  bool hovered = false;
  for (size_t i = 0; i < match.widgets.size() && i < match.elements.size(); i++)
    if (match.elements[i]->hovered)
    {
      match.widgets[i]->Notify(GRPWIDGETMSG_HOVER, fresh);
      hovered = true;
    }
  if (hovered)
    fresh->GetRoot()->Update();
  const std::string differences =
      widgettest::LinesThatDiffer(widgettest::State(page->GetRoot()), widgettest::State(fresh->GetRoot()));
  if (!differences.empty())
  {
    // What differs, and the page it should be, for the one who reads the failure.
    std::u16string written;
    tree->Write(written);
    fprintf(stderr, "changes:\n%schanged page against the page loaded fresh:\n%s\nfresh page:\n%s\n",
            changes.c_str(), differences.c_str(), std::string(written.begin(), written.end()).c_str());
    abort();
  }
  pass.GetPages().Delete(fresh);
  delete fresh;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.html");
  GRPFACTORY::SetInstance(new FuzzGraphics());
  const std::string& folder = fuzzfile::Folder();
  // The image the drawn declarations name.
  std::filesystem::copy_file(std::string(OSTREL_TEST_DATA) + "/widgets/quad.png",
                             folder + "/" + widgettest::STYLEIMAGE,
                             std::filesystem::copy_options::overwrite_existing);
  XPATH path;
  path.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(folder.data()), static_cast<int>(folder.size()));
  path.Add(XT("/"));
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, path);
  GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(path);
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS,
                                               XT(OSTREL_RESOURCES "/fonts/"));
  GRPOBJECTBUILDER::GetInstance()->Ini();
  // The programs the sections take by name, made and never compiled (nothing is drawn): a section's
  // program is compared with the fresh page's too.
  GRPSHADERLIBRARY::GetInstance()->Ini();
  FuzzScreen* screen = new FuzzScreen();
  screen->SetSize(640, 480);
  scene = new GRPSCENE(screen);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  fuzzfile::WriteFile(data, size);
  GRPWIDGETPASS pass;
  pass.SetScene(scene);
  GRPWIDGETPAGEHTML* page = pass.CreatePage(XT("input.html"));
  XTRACE::SetSink(AbortUnsettled);
  if (page && page->Load() && page->GetRoot())
  {
    page->GetRoot()->Update();
    CheckWork(page->GetRoot(), false);
    // The copy follows the page only while its elements are the page's widgets one for one (a page cut
    // at the widget limit is not) and it reads back as it was read.
    std::unique_ptr<ELEMENT> tree = ReadTree(fuzzfile::File());
    const MATCH match(page, tree.get());
    changes.clear();
    const std::string copy = fuzzfile::Folder() + "/copy.html";
    std::unique_ptr<ELEMENT> reread = tree && WriteTree(*tree, copy) ? ReadTree(copy) : nullptr;
    unlink(copy.c_str());
    if (!tree || match.elements.size() != match.widgets.size() || !reread || !(*reread == *tree) ||
        !tree->StylesFirst())
      tree.reset();
    // Each kind of change twice, in an order of the input's, one to eight before each update.
    DRAWS draws(data, size);
    constexpr uint32_t KINDS = 9;
    constexpr uint32_t CHANGES = 2 * KINDS;
    uint32_t kinds[CHANGES];
    for (uint32_t i = 0; i < CHANGES; i++)
      kinds[i] = i % KINDS;
    for (uint32_t i = CHANGES - 1; i > 0; i--)
      std::swap(kinds[i], kinds[draws.Below(i + 1)]);
    bool thirdbuild = widgettest::HasThirdBuild(page->GetRoot());
    KeepBefore(tree.get());
    for (uint32_t i = 0, batch = 1 + draws.Below(8); i < CHANGES; i++)
    {
      Change(page, tree.get(), draws, kinds[i]);
      if (--batch > 0 && i + 1 < CHANGES)
        continue;
      batch = 1 + draws.Below(8);
      changes += "update\n";
      page->GetRoot()->Update();
      CheckWork(page->GetRoot(), thirdbuild);
      CheckFresh(pass, page, tree);
      thirdbuild = widgettest::HasThirdBuild(page->GetRoot());
      KeepBefore(tree.get());
    }
    page->GetRoot()->Update();
    CheckWork(page->GetRoot(), thirdbuild);
    CheckFresh(pass, page, tree);
  }
  XTRACE::SetSink(fuzzfile::DiscardTrace);
  return 0;
}
