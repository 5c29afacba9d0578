// What widgets keep of objects with a life of their own, each deleted before its holder: the nodes the
// scene made for a page's widgets and their sections, which the scene's end deletes first, and the
// family text a widget found on an ancestor it has left.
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
    // The scene's end lets its passes go: the pass is set to it again for each page.
    ASSERT_TRUE(pass->SetScene(scene));
    GRPWIDGETPAGEHTML* page = LoadBody("#b{background-color:red;border:1px solid blue}",
                                       "<div id=\"b\"><p id=\"p\">a few words</p></div>");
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

// A widget keeps the family it found on an ancestor; moved away from that ancestor (either way), the
// ancestor deleted, and new words made, it reads the family of where it stands, never the one that went.
class WidgetFamilyLifetimesTest : public TextPageTest
{
};

TEST_F(WidgetFamilyLifetimesTest, AFamilyFoundOnAnAncestorThatWentIsForgotten)
{
  for (const bool reparent : {true, false})
  {
    SCOPED_TRACE(reparent);
    GRPWIDGETPAGEHTML* page =
        LoadBody("#a{font-family:Alpha} #b{font-family:Beta}",
                 "<div id=\"a\"><div><p id=\"w\">words</p></div></div><div id=\"b\"></div>");
    GRPWIDGET* moved = Find(page, "w");
    ASSERT_FALSE(Words(moved).empty());
    if (reparent)
      ASSERT_TRUE(moved->Reparent(Find(page, "b")));
    else
      ASSERT_TRUE(Find(page, "b")->AddChild(moved));
    delete Find(page, "a");
    moved->SetText(XT("other words"));
    page->GetRoot()->Update();
    EXPECT_EQ(2u, Words(moved).size());
    EXPECT_EQ(Find(page, "b"), moved->GetParent());
    delete page;
  }
}
