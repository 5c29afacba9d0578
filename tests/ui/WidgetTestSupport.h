// What the widget tests share: the platform factory, a screen without a window, a scene and widget pass
// for pages to live in, pages written to a scratch graphics folder and loaded, widget lookups and
// captured trace lines.
#pragma once

#include <gtest/gtest.h>

#include "GRPColor.h"
#include "GRPElement.h"
#include "GRPFactory.h"
#include "GRPFont.h"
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
#include "WidgetState.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XPathsManager.h"
#include "XPublisher.h"
#include "XTrace.h"
#include "../graphics/render/WindowlessScreen.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
  for (GRPWIDGET* widget : Subtree(top))
  {
    most.builds = std::max(most.builds, widget->GetMostBuildsInARound());
    most.layouts = std::max(most.layouts, widget->GetMostLayoutsInARound());
  }
  return most;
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
    screen = new WINDOWLESSSCREEN();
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

  // The test data's image of 40 by 20 pixels, as "quad.png" of the graphics folder.
  void CopyQuadImage()
  {
    std::ifstream image(std::string(OSTREL_TEST_DATA) + "/widgets/quad.png", std::ios::binary);
    WriteFile("quad.png", std::string(std::istreambuf_iterator<char>(image), {}));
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
  WINDOWLESSSCREEN* screen = nullptr;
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
