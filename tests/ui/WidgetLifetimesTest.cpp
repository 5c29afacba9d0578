// What widgets keep of objects with a life of their own, each deleted before its holder: the nodes the
// scene made for a page's widgets and their sections, which the scene's end deletes first, the scene
// their pass is in, which may go or be another before, during or after a change of the page, and the
// family text and the colour a widget found on an ancestor that went or that it has left.
#include "WidgetState.h"
#include "WidgetTestSupport.h"

#include "GRPColor.h"
#include "GRPElement.h"
#include "GRPNode.h"
#include "GRPScene.h"
#include "GRPViewport.h"
#include "GRPWatch.h"
#include "GRPWidget.h"
#include "GRPWidgetPage.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// Widgets make their nodes in the scene their pass is in when each node is made: a scene that went, or
// that the pass left, is never reached, whoever deleted it and whenever.
class WidgetSceneLifetimesTest : public TextPageTest
{
protected:
  static constexpr const char* STYLE =
      "body{font-family:Liberation Sans} #b{background-color:red;border:1px solid blue}";
  // A block with a block child: words given to it stand in a holder the page makes.
  static constexpr const char* BODY = "<div id=\"b\"><p id=\"p\">a few words</p></div>";

  // New words for the block's child and for the block (in a new holder), a new width and the update:
  // new widgets, new sections and sections built again, each of which asks for nodes.
  static void Change(GRPWIDGETPAGE* page)
  {
    EXPECT_TRUE(Find(page, "p")->SetText(XT("other words")));
    EXPECT_TRUE(Find(page, "b")->SetText(XT("new words")));
    page->GetParser()->ParseDeclarations(Find(page, "b")->GetInlineStyle(), XSTRING(XT("width:50px")));
    Find(page, "b")->AddDirty(GRPWIDGETDIRTY_STYLE);
    EXPECT_TRUE(page->GetRoot()->Update());
  }

  // The nodes the subtree's widgets and their sections hang on.
  static std::vector<GRPNODE*> Nodes(GRPWIDGET* widget)
  {
    std::vector<GRPNODE*> nodes;
    if (widget->GetNode())
      nodes.push_back(widget->GetNode());
    for (uint32_t i = 0; i < widget->GetSectionElements().GetSize(); i++)
      if (GRPNODE* node = widget->GetSectionElements().GetElement(i)->GetNode())
        nodes.push_back(node);
    for (uint32_t i = 0; i < widget->GetChildren().GetSize(); i++)
    {
      const std::vector<GRPNODE*> below = Nodes(widget->GetChildren().Get(i));
      nodes.insert(nodes.end(), below.begin(), below.end());
    }
    return nodes;
  }

  static bool Lists(GRPSCENE* scene, GRPNODE* node) { return scene->GetNodes()->Find(node) != -1; }

  // The scene and the pass the page is made in, anew where a case deleted them.
  void Ready()
  {
    if (!scene)
      scene = new GRPSCENE(screen);
    if (!pass)
      pass = new GRPWIDGETPASS();
    ASSERT_TRUE(pass->SetScene(scene));
  }
};

// Does what it is given, once, when told that what it watches goes.
class ONEND : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code == GRPMSG_DESTROYED && action)
      std::exchange(action, nullptr)();
    return true;
  }

  std::function<void()> action;
};

// The pass's scene goes, or the pass is set to another, before or during a change of the page: every node
// the changed page shows is one the scene its pass is in now lists (with none, the page shows none), and
// the scene it left lists none.
TEST_F(WidgetSceneLifetimesTest, APageChangedAfterItsPassLeftItsSceneMakesNoNodeThere)
{
  GRPSCENE* other = nullptr;
  ONEND deleter;
  struct CASE
  {
    const char* name;
    std::function<void(GRPWIDGETPAGE*)> first;
  };
  const CASE cases[] = {
      {"the scene ended", [&](GRPWIDGETPAGE*) { scene->End(); }},
      {"the scene ended twice",
       [&](GRPWIDGETPAGE*)
       {
         scene->End();
         scene->End();
       }},
      {"the scene deleted",
       [&](GRPWIDGETPAGE*)
       {
         delete scene;
         scene = nullptr;
       }},
      // The scene goes in the middle of the change, as its first step deletes the word.
      {"the scene deleted by an observer of a word the change deletes",
       [&](GRPWIDGETPAGE* page)
       {
         deleter.action = [&]
         {
           delete scene;
           scene = nullptr;
         };
         ASSERT_TRUE(Words(Find(page, "p")).front()->AddObserver(&deleter));
       }},
      // Given twice, the second changes nothing.
      {"the pass set to another scene, and the scene it left deleted",
       [&](GRPWIDGETPAGE*)
       {
         other = new GRPSCENE(screen);
         ASSERT_TRUE(pass->SetScene(other));
         ASSERT_TRUE(pass->SetScene(other));
         delete scene;
         scene = nullptr;
       }},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    Ready();
    GRPWIDGETPAGEHTML* changed = LoadBody(STYLE, BODY);
    changed->GetRoot()->Update();
    ASSERT_FALSE(Nodes(changed->GetRoot()).empty());
    c.first(changed);
    Change(changed);
    GRPSCENE* now = pass->GetScene();
    EXPECT_EQ(now, other);
    for (GRPNODE* node : Nodes(changed->GetRoot()))
      EXPECT_TRUE(now && Lists(now, node));
    if (scene)
    {
      EXPECT_EQ(0u, scene->GetNodes()->GetSize());
    }
    // The change was made all the same.
    std::vector<std::string> words;
    for (GRPWIDGET* word : Words(Find(changed, "p")))
      words.push_back(N(word->GetText()));
    EXPECT_EQ((std::vector<std::string>{"other", "words"}), words);
    delete changed;
    if (other)
    {
      EXPECT_EQ(0u, other->GetNodes()->GetSize());
      delete other;
      other = nullptr;
    }
  }
}

// The pass set to another scene while the one it left stays: the nodes a change asks for are made in the
// new one, those made before stay the old one's, and its end or the page's takes them out.
TEST_F(WidgetSceneLifetimesTest, APassSetToAnotherSceneHasTheNodesOfAChangeMadeThere)
{
  GRPWIDGETPAGEHTML* page = LoadBody(STYLE, BODY);
  page->GetRoot()->Update();
  const std::vector<GRPNODE*> before = Nodes(page->GetRoot());
  GRPSCENE* other = new GRPSCENE(screen);
  ASSERT_TRUE(pass->SetScene(other));
  Change(page);
  const auto shownbefore = [&](GRPNODE* node)
  { return std::find(before.begin(), before.end(), node) != before.end(); };
  XVECTOR<GRPNODE*>* left = scene->GetNodes();
  for (uint32_t i = 0; i < left->GetSize(); i++)
    EXPECT_TRUE(shownbefore(left->Get(i))) << i;
  EXPECT_LT(0u, other->GetNodes()->GetSize());
  for (GRPNODE* node : Nodes(page->GetRoot()))
    EXPECT_TRUE(Lists(shownbefore(node) ? scene : other, node));
  scene->End();
  EXPECT_EQ(other, pass->GetScene());
  for (GRPNODE* node : Nodes(page->GetRoot()))
    EXPECT_TRUE(Lists(other, node));
  EXPECT_TRUE(Find(page, "p")->SetText(XT("last words")));
  EXPECT_TRUE(page->GetRoot()->Update());
  delete page;
  EXPECT_EQ(0u, other->GetNodes()->GetSize());
  delete other;
}

// The page or its pass goes before the scene, or while the scene ends: the nodes of the page go with it,
// and the scene, ended and deleted afterwards, reaches none of them.
TEST_F(WidgetSceneLifetimesTest, APageOrPassThatGoesFirstTakesItsNodesOutOfTheScene)
{
  ONEND deleter;
  struct CASE
  {
    const char* name;
    std::function<void(GRPWIDGETPAGE*)> first;
  };
  const CASE cases[] = {
      {"the page first", [](GRPWIDGETPAGE* page) { delete page; }},
      {"the pass first, with its pages",
       [&](GRPWIDGETPAGE*)
       {
         delete pass;
         pass = nullptr;
       }},
      // Told before the pass, the page goes while the pass still draws in the scene.
      {"the page deleted by an observer told of the scene's end before the pass",
       [&](GRPWIDGETPAGE* page)
       {
         deleter.action = [page] { delete page; };
         ASSERT_TRUE(pass->SetScene(nullptr));
         ASSERT_TRUE(scene->AddObserver(&deleter));
         ASSERT_TRUE(pass->SetScene(scene));
         scene->End();
       }},
      {"the page deleted by an observer told of the scene's end after the pass",
       [&](GRPWIDGETPAGE* page)
       {
         deleter.action = [page] { delete page; };
         ASSERT_TRUE(scene->AddObserver(&deleter));
         scene->End();
       }},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    Ready();
    GRPWIDGETPAGEHTML* page = LoadBody(STYLE, BODY);
    Change(page);
    ASSERT_LT(0u, scene->GetNodes()->GetSize());
    c.first(page);
    EXPECT_EQ(nullptr, deleter.action);
    if (pass)
    {
      EXPECT_TRUE(pass->GetPages().IsEmpty());
    }
    EXPECT_EQ(0u, scene->GetNodes()->GetSize());
    scene->End();
    delete scene;
    scene = nullptr;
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

// A widget moved under another with Reparent names it as the widget it was moved under while it stands
// there: moved on (either way) and that widget deleted, it names none, never the one that went.
TEST_F(WidgetLifetimesTest, TheWidgetAWidgetWasMovedUnderIsNamedOnlyWhileItStandsThere)
{
  for (const bool reparent : {true, false})
  {
    SCOPED_TRACE(reparent);
    GRPWIDGETPAGEHTML* page =
        LoadBody("", "<div id=\"a\"></div><div id=\"b\"><p id=\"w\">words</p></div><div id=\"c\"></div>");
    GRPWIDGET* moved = Find(page, "w");
    ASSERT_TRUE(moved->Reparent(Find(page, "a")));
    EXPECT_EQ(moved->GetReparentTarget(), Find(page, "a"));
    if (reparent)
      ASSERT_TRUE(moved->Reparent(Find(page, "c")));
    else
      ASSERT_TRUE(Find(page, "c")->AddChild(moved));
    delete Find(page, "a");
    EXPECT_EQ(moved->GetReparentTarget(), reparent ? Find(page, "c") : nullptr);
    delete page;
  }
}

// The pass sizes its page projection by the screen of the scene it is in when it sizes it: set to
// another scene, or left by its scene, it never reaches the screen of the scene it left, which may go
// with that scene. Without a scene it has no screen. (The pass draws into a viewport of the test's own,
// so that only the screen is at stake.)
TEST_F(WidgetLifetimesTest, APassSizesItsProjectionByTheScreenOfTheSceneItIsInNow)
{
  GRPVIEWPORT own;
  pass->SetViewport(&own);
  constexpr uint32_t OTHERWIDTH = 320;
  constexpr uint32_t OTHERHEIGHT = 200;
  struct CASE
  {
    const char* name;
    // The pass is set to another scene.
    bool moved;
    // The first scene and its screen go before the pass is set to the other one.
    bool gonefirst;
    // The first scene ends (and goes after its screen) rather than being deleted.
    bool ended;
  };
  const CASE cases[] = {
      {"set to another scene, then the scene it left deleted with its screen", true, false, false},
      {"the scene deleted with its screen, then set to another scene", true, true, false},
      {"the scene ended and its screen deleted", false, true, true},
      {"the scene deleted with its screen", false, true, false},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    if (!scene)
    {
      screen = new WINDOWLESSSCREEN();
      screen->SetSize(WIDTH, HEIGHT);
      scene = new GRPSCENE(screen);
    }
    ASSERT_TRUE(pass->SetScene(scene));
    ASSERT_TRUE(pass->Ini());
    ASSERT_EQ(screen, pass->GetScreen());
    EXPECT_FLOAT_EQ(2.0f / WIDTH, pass->GetPageProjection().GetData()[0]);
    WINDOWLESSSCREEN otherscreen;
    otherscreen.SetSize(OTHERWIDTH, OTHERHEIGHT);
    GRPSCENE other(&otherscreen);
    if (c.moved && !c.gonefirst)
    {
      ASSERT_TRUE(pass->SetScene(&other));
    }
    if (c.ended)
      scene->End();
    else
    {
      delete scene;
      scene = nullptr;
    }
    delete screen;
    screen = nullptr;
    if (c.moved && c.gonefirst)
    {
      ASSERT_TRUE(pass->SetScene(&other));
    }
    pass->Resize(2.0f);
    if (c.moved)
    {
      EXPECT_EQ(&otherscreen, pass->GetScreen());
      EXPECT_FLOAT_EQ(2.0f / (2.0f * OTHERWIDTH), pass->GetPageProjection().GetData()[0]);
      EXPECT_FLOAT_EQ(-2.0f / (2.0f * OTHERHEIGHT), pass->GetPageProjection().GetData()[5]);
    }
    else
    {
      EXPECT_EQ(nullptr, pass->GetScreen());
    }
    ASSERT_TRUE(pass->SetScene(nullptr));
    delete scene;
    scene = nullptr;
  }
}

// A page's pass is the one that holds it: set to another pass, the page leaves the first one's list and
// joins the other's, which deletes it with itself; whichever pass goes first, the page is deleted once
// and never reaches a pass that went. Set to none, it is its caller's.
TEST_F(WidgetLifetimesTest, APageSetToAnotherPassIsHeldByItAlone)
{
  enum FIRST
  {
    FIRSTPASS,
    OTHERPASS,
    PAGE,
    NOPASS
  };
  for (const FIRST first : {FIRSTPASS, OTHERPASS, PAGE, NOPASS})
  {
    SCOPED_TRACE(first);
    GRPWIDGETPASS* from = new GRPWIDGETPASS();
    GRPWIDGETPASS* to = new GRPWIDGETPASS();
    ASSERT_TRUE(from->SetScene(scene));
    ASSERT_TRUE(to->SetScene(scene));
    WriteFile("page.html", "<html><body><p id=\"p\">words</p></body></html>");
    GRPWIDGETPAGEHTML* page = from->CreatePage(XT("page.html"));
    ASSERT_TRUE(page->Load());
    // Given twice, the second changes nothing.
    ASSERT_TRUE(page->SetPass(to));
    ASSERT_TRUE(page->SetPass(to));
    EXPECT_EQ(to, page->GetPass());
    EXPECT_EQ(-1, from->GetPages().Find(page));
    EXPECT_EQ(0, to->GetPages().Find(page));
    EXPECT_EQ(scene, page->GetScene());
    GRPWATCH watch(page);
    switch (first)
    {
    case FIRSTPASS:
      delete from;
      EXPECT_FALSE(watch.IsGone());
      EXPECT_TRUE(Find(page, "p")->SetText(XT("other words")));
      delete to;
      EXPECT_TRUE(watch.IsGone());
      break;
    case OTHERPASS:
      delete to;
      EXPECT_TRUE(watch.IsGone());
      EXPECT_TRUE(from->GetPages().IsEmpty());
      delete from;
      break;
    case PAGE:
      delete page;
      EXPECT_TRUE(to->GetPages().IsEmpty());
      delete to;
      delete from;
      break;
    case NOPASS:
      ASSERT_TRUE(page->SetPass(nullptr));
      EXPECT_TRUE(to->GetPages().IsEmpty());
      EXPECT_EQ(nullptr, page->GetScene());
      delete to;
      delete from;
      EXPECT_FALSE(watch.IsGone());
      delete page;
      break;
    }
  }
}

// A widget keeps the colour it found on an ancestor: when that colour goes (the hover that gave it ends),
// when another ancestor between gains one of the same values (the hover begins), and when the widget
// moves away and the ancestor is deleted, it reads and draws the colour of where it stands, never one
// that went.
using WidgetColourLifetimesTest = WidgetFamilyLifetimesTest;

TEST_F(WidgetColourLifetimesTest, AColourFoundOnAnAncestorThatWentIsForgotten)
{
  GRPWIDGETPAGEHTML* page =
      LoadBody("#a{color:#c04000} #b:hover{color:#c04000} #c{color:#0000ff}",
               "<div id=\"a\"><div id=\"b\"><p id=\"w\">some words</p></div></div><div id=\"c\"></div>");
  GRPWIDGET* element = Find(page, "w");
  GRPWIDGET* hovered = Find(page, "b");
  // The colour each word finds and the colour its glyphs are drawn in, as whole channels.
  const auto colours = [&element]()
  {
    std::vector<std::string> found;
    const auto channels = [](const GRPCOLOR& colour)
    {
      char text[32];
      snprintf(text, sizeof(text), "%d %d %d", static_cast<int>(std::lround(colour.GetRed() * 255.0f)),
               static_cast<int>(std::lround(colour.GetGreen() * 255.0f)),
               static_cast<int>(std::lround(colour.GetBlue() * 255.0f)));
      return std::string(text);
    };
    for (GRPWIDGET* word : Words(element))
    {
      const GRPCOLOR* colour = word->GetColor(GRPWIDGETSECTION_TEXT);
      const GRPELEMENT* glyphs = word->GetSectionElement(GRPWIDGETSECTION_TEXT);
      found.push_back((colour ? channels(*colour) : "none") + " drawn " +
                      (glyphs ? channels(glyphs->GetColor()) : "none"));
    }
    return found;
  };
  const auto update = [&page](const std::function<void()>& change)
  {
    change();
    page->GetRoot()->Update();
  };
  const std::vector<std::string> rust(2, "192 64 0 drawn 192 64 0");
  update([&] { hovered->SetState(GRPWIDGETSTATE_HOVER); });
  EXPECT_EQ(rust, colours());
  // The colour found on the hovered block goes, and the one around it is found again.
  update([&] { hovered->SetState(GRPWIDGETSTATE_NONE); });
  EXPECT_EQ(rust, colours());
  update(
      [&]
      {
        page->GetParser()->ParseDeclarations(Find(page, "a")->GetInlineStyle(), XSTRING(XT("color:#008000")));
        Find(page, "a")->AddDirty(GRPWIDGETDIRTY_STYLE);
      });
  EXPECT_EQ(std::vector<std::string>(2, "0 128 0 drawn 0 128 0"), colours());
  update([&] { hovered->SetState(GRPWIDGETSTATE_HOVER); });
  EXPECT_EQ(rust, colours());
  // Moved away from the block whose colour it found, which is then deleted, with new words.
  update(
      [&]
      {
        ASSERT_TRUE(element->Reparent(Find(page, "c")));
        delete hovered;
        EXPECT_TRUE(element->SetText(XT("other words")));
      });
  EXPECT_EQ(std::vector<std::string>(2, "0 0 255 drawn 0 0 255"), colours());
  delete page;
}
