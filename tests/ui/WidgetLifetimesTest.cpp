// What widgets keep of objects with a life of their own, each deleted before its holder: the nodes the
// scene made for a page's widgets and their sections, which the scene's end deletes first.
#include "WidgetTestSupport.h"

#include "GRPNode.h"
#include "GRPScene.h"
#include "GRPWidget.h"
#include "GRPWidgetPage.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

using WidgetLifetimesTest = PageTest;
} // namespace

// The scene ends while the page stays: every widget forgets the nodes the scene made for it, and the
// page is changed, updated and deleted afterwards without reaching them.
TEST_F(WidgetLifetimesTest, NodesTheScenesEndDeletesAreForgotten)
{
  for (const bool change : {false, true})
  {
    SCOPED_TRACE(change);
    GRPWIDGETPAGEHTML* page =
        LoadBody("#b{background-color:red;border:1px solid blue}", "<div id=\"b\"><p id=\"p\">a few words</p></div>");
    ASSERT_NE(nullptr, page->GetRoot());
    GRPWIDGET* block = Find(page, "b");
    ASSERT_NE(nullptr, block->GetNode());
    scene->End();
    EXPECT_EQ(nullptr, block->GetNode());
    if (change)
    {
      Find(page, "p")->SetText(XT("other words"));
      page->GetParser()->ParseDeclarations(block->GetInlineStyle(), XSTRING(XT("width:50px")));
      block->AddDirty(GRPWIDGETDIRTY_STYLE);
      page->GetRoot()->Update();
      delete Find(page, "p");
    }
    delete page;
  }
}
