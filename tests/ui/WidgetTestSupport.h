// What the widget tests share: the platform factory, a screen without a window, a scene and widget pass
// for pages to live in, pages written to a scratch graphics folder and loaded, widget lookups and
// captured trace lines.
#pragma once

#include <gtest/gtest.h>

#include "GRPColor.h"
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPFactory.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPStyleSheet.h"
#include "GRPTextElement.h"
#include "GRPWidget.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"
#include "GRPWidgetStyleParser.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XPathsManager.h"
#include "XPublisher.h"
#include "XTrace.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer's count of the bytes in use (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace widgettest
{
// The graphics factory's bitmap operations, which image loading needs; no screen or context.
class BitmapFactory : public GRPFACTORY
{
public:
  GRPSCREEN* CreateScreen() override { return nullptr; }
  bool DeleteScreen(GRPSCREEN*) override { return false; }
  GRPCONTEXT* CreateContext() override { return nullptr; }
  bool DeleteContext(GRPCONTEXT*) override { return false; }
  void CreateTextureFormats() override {}
};

class FactoryEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    XFACTORY::SetInstance(&factory);
    GRPFACTORY::SetInstance(&graphics);
  }
  void TearDown() override
  {
    GRPFACTORY::SetInstance(nullptr);
    XFACTORY::SetInstance(nullptr);
  }

private:
  XLINUXFACTORY factory;
  BitmapFactory graphics;
};

// A screen of a given size without a window: what the page reads of it.
class PlainScreen : public GRPSCREEN
{
public:
  bool Create(int32_t) override { return true; }
  bool Update() override { return true; }
  bool Delete() override { return true; }
};

inline std::string& Traced()
{
  static std::string text;
  return text;
}

inline void Capture(const char* text, size_t size)
{
  Traced().append(text, size);
}

// Keeps only the lines that say a tree did not settle: thousands of changes trace too much to keep.
inline void KeepUnsettled(const char* text, size_t size)
{
  const std::string line(text, size);
  if (line.find("did not settle") != std::string::npos)
    Capture(text, size);
}

inline std::u16string U(const std::string& text)
{
  return std::u16string(text.begin(), text.end());
}

inline std::string N(const XSTRING& text)
{
  std::string narrow;
  for (int i = 0; i < text.GetSize(); i++)
    narrow.push_back(static_cast<char>(text.Get()[i]));
  return narrow;
}

// The bytes the program has allocated and not freed: AddressSanitizer's count under it, else the C
// library's.
inline size_t LiveHeapBytes()
{
#ifdef __SANITIZE_ADDRESS__
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The most times one round of the last Update built one widget of the subtree, and laid one out.
struct WORK
{
  uint32_t builds = 0;
  uint32_t layouts = 0;
};
inline WORK MostWork(GRPWIDGET* top)
{
  WORK most;
  std::vector<GRPWIDGET*> pending = {top};
  while (!pending.empty())
  {
    GRPWIDGET* widget = pending.back();
    pending.pop_back();
    most.builds = std::max(most.builds, widget->GetMostBuildsInARound());
    most.layouts = std::max(most.layouts, widget->GetMostLayoutsInARound());
    for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
      pending.push_back(widget->GetChildren().Get(i));
  }
  return most;
}

// The laid-out subtree as text, one line per widget indented by its depth: its name, its box (size,
// margins, paddings, borders), where it stands on the page and how many children it has; then one
// line per drawn section, in drawing order, with where its mesh reaches on the page and its colour. A
// widget that is not displayed shows nothing, its subtree neither: only its name is given. Two pages
// that lay out and build alike give the same text.
inline std::string Layout(GRPWIDGET* widget, int depth = 0)
{
  std::string name;
  for (int i = 0; i < widget->GetName()->GetSize(); i++)
    name.push_back(static_cast<char>(widget->GetName()->Get()[i]));
  if (widget->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY) == GRPWIDGETDISPLAY_NONE)
    return std::string(static_cast<size_t>(depth) * 2, ' ') + name + " not displayed\n";
  GRPNODE* node = widget->GetNode();
  if (node)
  {
    node->Update();
    node->UpdateWorldMatrix();
  }
  const GRPVECTOR at = node ? node->GetWorldPosition() : GRPVECTOR();
  const GRPWIDGETBOX& b = widget->GetBox();
  char line[512];
  snprintf(
      line, sizeof(line),
      "%*s%s %.2fx%.2f margins %.2f %.2f %.2f %.2f paddings %.2f %.2f %.2f %.2f borders %.2f %.2f %.2f %.2f"
      " at %.2f,%.2f, %u children\n",
      depth * 2, "", name.c_str(), double(b.width), double(b.height), double(b.margintop),
      double(b.marginright), double(b.marginbottom), double(b.marginleft), double(b.paddingtop),
      double(b.paddingright), double(b.paddingbottom), double(b.paddingleft), double(b.bordertop),
      double(b.borderright), double(b.borderbottom), double(b.borderleft), double(at.x), double(at.y),
      widget->GetChildren().GetSize());
  std::string tree = line;
  XMAP<uint32_t, GRPELEMENT*>& sections = widget->GetSectionElements();
  for (uint32_t i = 0; i < sections.GetSize(); i++)
  {
    GRPELEMENT* element = sections.GetElement(i);
    GRPNODE* sectionnode = element->GetNode();
    GRPVECTOR origin;
    if (sectionnode)
    {
      sectionnode->Update();
      sectionnode->UpdateWorldMatrix();
      origin = sectionnode->GetWorldPosition();
    }
    float extent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const GRPMESH* mesh = element->GetMesh();
    for (int32_t v = 0; mesh && v < mesh->GetNumVertex(); v++)
    {
      const float* p = mesh->GetVertexData()[v].position;
      extent[0] = v ? std::min(extent[0], p[0]) : p[0];
      extent[1] = v ? std::min(extent[1], p[1]) : p[1];
      extent[2] = v ? std::max(extent[2], p[0]) : p[0];
      extent[3] = v ? std::max(extent[3], p[1]) : p[1];
    }
    const GRPCOLOR& colour = element->GetColor();
    snprintf(line, sizeof(line), "%*s  section %u from %.2f,%.2f to %.2f,%.2f colour %.2f %.2f %.2f %.2f\n",
             depth * 2, "", sections.GetKey(i), double(origin.x + extent[0]), double(origin.y + extent[1]),
             double(origin.x + extent[2]), double(origin.y + extent[3]), double(colour.GetRed()),
             double(colour.GetGreen()), double(colour.GetBlue()), double(colour.GetAlpha()));
    tree += line;
  }
  for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    tree += Layout(widget->GetChildren().Get(i), depth + 1);
  return tree;
}

// Everything a page shows of its widgets, for a changed page to be compared with the same page loaded
// fresh: per widget, in tree order (the holders and words the page made included), its name, tag and
// text, its box, where its node stands and under which node, whether it is shown, every property as it
// resolves, the colour of each section as it resolves, the font of its words; then its drawn sections
// as Layout gives them. A widget that is not displayed gives its line and not its subtree.
inline std::string State(GRPWIDGET* widget, int depth = 0)
{
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  std::string state = indent + N(*widget->GetName()) + " <" + N(widget->GetTag()) + ">";
  if (widget->IsText())
    state += " \"" + N(widget->GetText()) + "\"";
  GRPNODE* node = widget->GetNode();
  if (node)
  {
    const GRPWIDGET* parent = widget->GetParent();
    const bool underparent = parent && node->GetParent() == parent->GetNode();
    const bool underroot = widget->GetRoot() && node->GetParent() == widget->GetRoot()->GetNode();
    state += std::string(node->IsVisible() ? " shown" : " hidden") +
             (underparent ? "" : (underroot ? " under the root" : " elsewhere"));
  }
  state += "\n" + indent + " ";
  const GRPWIDGETSTYLEPARSER* parser = widget->GetPage() ? widget->GetPage()->GetParser() : nullptr;
  for (uint32_t id = 1; parser && id <= GRPWIDGETSTYLETYPE_TEXTFLAG; id++)
  {
    const GRPWIDGETSTYLETYPE property = static_cast<GRPWIDGETSTYLETYPE>(id);
    if (!parser->GetDefinition(property))
      continue;
    const uint32_t value = widget->GetProperty(property);
    if (value)
      state += " " + std::to_string(id) + "=" + std::to_string(static_cast<int32_t>(value));
  }
  for (uint32_t section = 0; section <= GRPWIDGETSECTION_TEXTSHADOW; section++)
  {
    const GRPCOLOR* colour = widget->GetColor(static_cast<GRPWIDGETSECTION>(section));
    char text[96];
    if (colour)
      snprintf(text, sizeof(text), " c%u=%.3f,%.3f,%.3f,%.3f", section, double(colour->GetRed()),
               double(colour->GetGreen()), double(colour->GetBlue()), double(colour->GetAlpha()));
    state += colour ? text : "";
  }
  const GRPTEXTELEMENT* text = dynamic_cast<GRPTEXTELEMENT*>(widget->GetSectionElement(GRPWIDGETSECTION_TEXT));
  if (text && text->GetFont())
    state += " font " + N(text->GetFont()->GetFileName());
  state += "\n";
  // The box, the position and the sections, as Layout writes them, without its subtree.
  std::string own = Layout(widget, depth);
  const size_t end = own.find('\n');
  size_t cut = end + 1;
  while (cut < own.size() && own.compare(cut, static_cast<size_t>(depth) * 2 + 9, indent + "  section") == 0)
    cut = own.find('\n', cut) + 1;
  state += own.substr(0, cut);
  if (widget->GetProperty(GRPWIDGETSTYLETYPE_DISPLAY) == GRPWIDGETDISPLAY_NONE)
    return state;
  for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    state += State(widget->GetChildren().Get(i), depth + 1);
  return state;
}

// The lines of two texts that differ, each pair as "- got" and "+ wanted", with the line before the
// first of them; empty when the texts are equal.
inline std::string LinesThatDiffer(const std::string& got, const std::string& wanted)
{
  const auto lines = [](const std::string& text)
  {
    std::vector<std::string> split;
    size_t start = 0;
    while (start < text.size())
    {
      const size_t end = text.find('\n', start);
      split.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return split;
  };
  const std::vector<std::string> a = lines(got);
  const std::vector<std::string> b = lines(wanted);
  std::string differences;
  for (size_t i = 0; i < std::max(a.size(), b.size()); i++)
  {
    const std::string left = i < a.size() ? a[i] : "(none)";
    const std::string right = i < b.size() ? b[i] : "(none)";
    if (left == right)
      continue;
    if (differences.empty() && i > 0)
      differences += "  " + a[i - 1] + "\n";
    differences += "- " + left + "\n+ " + right + "\n";
  }
  return differences;
}

// A screen, a scene and a widget pass on it, and a scratch graphics folder that pages are written to.
// Without a GL context: widgets are laid out, and their sections are built without programs.
class PageTest : public ::testing::Test
{
protected:
  static constexpr uint32_t WIDTH = 800;
  static constexpr uint32_t HEIGHT = 600;

  void SetUp() override
  {
    char pattern[] = "/tmp/ostrel-widgets-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = std::string(pattern) + "/";
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, U(folder).c_str());
    GRPMATERIALLIBRARY::GetInstance()->SetResourcePath(XPATH(U(folder).c_str()));
    screen = new PlainScreen();
    screen->SetSize(WIDTH, HEIGHT);
    scene = new GRPSCENE(screen);
    pass = new GRPWIDGETPASS();
    pass->SetScene(scene);
    Traced().clear();
    XTRACE::SetSink(Capture);
  }

  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    delete pass;
    delete scene;
    delete screen;
    GRPPASSMANAGER::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    GRPSHADERLIBRARY::DelInstance();
    XPATHSMANAGER::DelInstance();
    XPUBLISHER::DelInstance();
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  void WriteFile(const std::string& name, const std::string& content)
  {
    std::ofstream out(folder + name, std::ios::binary);
    out << content;
  }

  // The page written as a file of the graphics folder, made by the pass and loaded.
  GRPWIDGETPAGEHTML* LoadPage(const std::string& content, bool expected = true)
  {
    WriteFile("page.html", content);
    GRPWIDGETPAGEHTML* page = pass->CreatePage(XT("page.html"));
    EXPECT_EQ(page->Load(), expected);
    return page;
  }

  // A page of the body's content, with the style element first.
  GRPWIDGETPAGEHTML* LoadBody(const std::string& style, const std::string& body)
  {
    return LoadPage("<html><head><style>" + style + "</style></head><body>" + body + "</body></html>");
  }

  static GRPWIDGET* Find(GRPWIDGETPAGE* page, const char* name)
  {
    GRPWIDGET* widget = page->FindWidget(U(name).c_str());
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // The widget's node position in page space.
  static GRPVECTOR WorldPosition(GRPWIDGET* widget)
  {
    widget->GetNode()->Update();
    widget->GetNode()->UpdateWorldMatrix();
    return widget->GetNode()->GetWorldPosition();
  }

  static bool WasTraced(const std::string& text) { return Traced().find(text) != std::string::npos; }

  std::string folder;
  PlainScreen* screen = nullptr;
  GRPSCENE* scene = nullptr;
  GRPWIDGETPASS* pass = nullptr;
};

// The project's fonts folder (arial.ttf, of the family "Liberation Sans"), as the application sets it.
inline std::string FontsFolder()
{
  return std::string(OSTREL_RESOURCES) + "/fonts/";
}

// Pages whose words find their fonts: the fonts folder is the project's, and the object builder has
// its font manager.
class TextPageTest : public PageTest
{
protected:
  void SetUp() override
  {
    PageTest::SetUp();
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, U(FontsFolder()).c_str());
    ASSERT_TRUE(GRPOBJECTBUILDER::GetInstance()->Ini());
  }

  // The widget's words (its text children), in order.
  static std::vector<GRPWIDGET*> Words(GRPWIDGET* widget)
  {
    std::vector<GRPWIDGET*> words;
    for (uint32_t i = 0; widget && i < widget->GetChildren().GetSize(); i++)
      if (widget->GetChildren().Get(i)->IsText())
        words.push_back(widget->GetChildren().Get(i));
    return words;
  }
};
} // namespace widgettest
