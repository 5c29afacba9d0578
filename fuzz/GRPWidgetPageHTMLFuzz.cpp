// Fuzz program of the page reader: any bytes as an HTML page of the graphics folder, read, built into
// widgets whose words take glyphs of the project's default font, laid out and updated on a scene
// without a window; then changed as a program changes a page (new text, a restyle, a child added,
// deleted or moved), each kind twice, in an order and with values drawn from the input. An update
// that does not settle (it reaches its bound of rounds), one that builds or lays out a widget more than
// three times in a round, and a move under the widget itself or below it that is not refused, are
// failures.
#include "FuzzFile.h"

#include "GRPFactory.h"
#include "GRPMaterialLibrary.h"
#include "GRPObjectBuilder.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPWidget.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"
#include "GRPWidgetStyleParser.h"
#include "XPathsManager.h"
#include "XTrace.h"

#include <cstdlib>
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

// Every widget of the page's own elements (not the words and holders the page made), the root first.
void Collect(GRPWIDGET* widget, std::vector<GRPWIDGET*>& widgets)
{
  if (widget->IsText() || widget->GetTag().IsEmpty())
    return;
  widgets.push_back(widget);
  for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    Collect(widget->GetChildren().Get(i), widgets);
}

bool Inside(GRPWIDGET* widget, GRPWIDGET* ancestor)
{
  for (; widget; widget = widget->GetParent())
    if (widget == ancestor)
      return true;
  return false;
}

// However deep the page, a round builds and lays out a widget at most three times: once, once more for
// what its parent's sections gave it, and once for each table that sizes it, of which there are two only
// for the rows of a table in another table's row place.
void CheckWork(GRPWIDGET* root)
{
  std::vector<GRPWIDGET*> pending = {root};
  while (!pending.empty())
  {
    GRPWIDGET* widget = pending.back();
    pending.pop_back();
    if (widget->GetMostBuildsInARound() > 3 || widget->GetMostLayoutsInARound() > 3)
      abort();
    for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
      pending.push_back(widget->GetChildren().Get(i));
  }
}

void Change(GRPWIDGETPAGE* page, DRAWS& draws, uint32_t kind)
{
  static const char* const WORDS[] = {"go", "layout", "a", "shrink", "WWWWWW", "iiii", ""};
  static const char* const DECLARATIONS[] = {"width:37px",           "width:60%",
                                             "height:12%",           "height:144px",
                                             "max-width:50px",       "max-height:20%",
                                             "padding-left:20%",     "padding-top:9px",
                                             "margin-top:95%",       "margin-right:7px",
                                             "display:none",         "display:block",
                                             "display:inline",       "display:inline-block",
                                             "visibility:hidden",    "visibility:visible",
                                             "vertical-align:top",   "vertical-align:middle",
                                             "font-size:30px",       "line-height:40px",
                                             "text-align:center",    "white-space:nowrap",
                                             "border:3px solid red", "colspan:2",
                                             "font-weight:bold",     "font-style:italic",
                                             "text-indent:20px",     "word-spacing:5px",
                                             "border-spacing:4px",   "color:#00ff00",
                                             "font-size:16px",       "rowspan:2"};
  std::vector<GRPWIDGET*> widgets;
  Collect(page->GetRoot(), widgets);
  if (widgets.size() < 2)
    return;
  GRPWIDGET* widget = widgets[1 + draws.Below(static_cast<uint32_t>(widgets.size() - 1))];
  switch (kind)
  {
  case 0:
  {
    std::string text;
    for (uint32_t i = draws.Below(8); i > 0; i--)
      text += std::string(text.empty() ? "" : " ") + WORDS[draws.Below(7)];
    widget->SetText(std::u16string(text.begin(), text.end()).c_str());
    break;
  }
  case 1:
  {
    const std::string declaration = DECLARATIONS[draws.Below(sizeof(DECLARATIONS) / sizeof(DECLARATIONS[0]))];
    page->GetParser()->ParseDeclarations(widget->GetInlineStyle(), XSTRING(declaration.c_str()));
    widget->AddDirty(GRPWIDGETDIRTY_STYLE);
    break;
  }
  case 2:
  {
    // A new widget, or one of the page's, which is refused when it is the widget or above it.
    GRPWIDGET* child = draws.Below(4)
                           ? page->CreateWidget(draws.Below(2) ? XT("div") : XT("span"), XT("added"),
                                                XT("added"), XT(""), XT("added words"))
                           : widgets[draws.Below(static_cast<uint32_t>(widgets.size()))];
    if (child && widget->AddChild(child) == Inside(widget, child))
      abort();
    break;
  }
  case 3:
    delete widget;
    break;
  default:
  {
    GRPWIDGET* target = widgets[draws.Below(static_cast<uint32_t>(widgets.size()))];
    if (widget->Reparent(target) == Inside(target, widget))
      abort();
    break;
  }
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.html");
  GRPFACTORY::SetInstance(new FuzzGraphics());
  const std::string& folder = fuzzfile::Folder();
  XPATH path;
  path.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(folder.data()), static_cast<int>(folder.size()));
  path.Add(XT("/"));
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, path);
  GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(path);
  XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS,
                                               XT(OSTREL_RESOURCES "/fonts/"));
  GRPOBJECTBUILDER::GetInstance()->Ini();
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
    CheckWork(page->GetRoot());
    // Each kind of change twice, in an order of the input's.
    DRAWS draws(data, size);
    uint32_t kinds[] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
    for (uint32_t i = 9; i > 0; i--)
      std::swap(kinds[i], kinds[draws.Below(i + 1)]);
    for (uint32_t kind : kinds)
    {
      Change(page, draws, kind);
      page->GetRoot()->Update();
      CheckWork(page->GetRoot());
    }
  }
  XTRACE::SetSink(fuzzfile::DiscardTrace);
  return 0;
}
