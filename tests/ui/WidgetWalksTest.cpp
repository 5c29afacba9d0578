// The walks of the widget layer that call out, each driven by an observer that deletes or moves, in
// turn, what the walk stands on: the list's owner, the element it calls, the next and the previous one,
// what it drives, and the element moved to another owner; each followed by two more frames or updates.
// The walks: a page's input over the widgets under its cursor, a widget pass's over its pages and their
// drawing, a widget's update over its children and its holders, and a widget's deletion or rebuilding
// over its section nodes and elements.
#include "WidgetState.h"
#include "WidgetTestSupport.h"

#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPNode.h"
#include "GRPScene.h"
#include "GRPWatch.h"
#include "GRPWidget.h"
#include "GRPWidgetPage.h"
#include "GRPWidgetPageHTML.h"
#include "GRPWidgetPass.h"
#include "INPButton.h"
#include "INPCursor.h"
#include "INPDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

// Does what it is given, once, when told the code by the subject named (any subject when none is).
class ONCE : public GRPOBSERVER
{
public:
  ONCE(int32_t code, std::function<void()> then, const GRPSUBJECT* from = nullptr)
      : code(code), from(from), act(std::move(then))
  {
  }
  bool Notify(int32_t told, GRPSUBJECT* subject) override
  {
    if (told == code && (!from || subject == from) && act)
    {
      fired = true;
      std::exchange(act, nullptr)();
    }
    return true;
  }
  bool HasActed() const { return fired; }

private:
  bool fired = false;
  int32_t code;
  const GRPSUBJECT* from;
  std::function<void()> act;
};

// Counts the activations a widget tells.
class ACTIVATIONS : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    count += code == GRPWIDGETMSG_ACTIVATED;
    return true;
  }
  int count = 0;
};

// A device whose one cursor stands on a point of the page and whose button is held: each frame's input
// presses what is under it.
class PRESSINGDEVICE : public INPDEVICE
{
public:
  PRESSINGDEVICE(float x, float y, float screenheight)
  {
    cursor.Set(x, screenheight - y, 0.0f);
    cursors.Add(&cursor);
    button.SetState(INPBUTTON_STATE_HELD);
    buttons.Add(&button);
  }
  ~PRESSINGDEVICE() override
  {
    cursors.DeleteAll();
    buttons.DeleteAll();
  }
  bool SetScreen(GRPSCREEN*) override { return true; }
  XVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
  XVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }

private:
  INPCURSOR cursor;
  INPBUTTON button;
  XVECTOR<INPCURSOR*> cursors;
  XVECTOR<INPBUTTON*> buttons;
};

// A widget pass that draws one frame of its current page as the scene's drawing of it does: through the
// view its camera gives, taken before the frame.
class FRAMEPASS : public GRPWIDGETPASS
{
public:
  void Frame()
  {
    viewmatrix = GetViewMatrix();
    DrawElementsMatrices();
  }
};

// A page that does what it is given, once, when it has loaded.
class ACTINGPAGE : public GRPWIDGETPAGEHTML
{
public:
  using GRPWIDGETPAGEHTML::GRPWIDGETPAGEHTML;
  bool Load() override
  {
    const bool loaded = GRPWIDGETPAGEHTML::Load();
    if (act)
      std::exchange(act, nullptr)();
    return loaded;
  }
  std::function<void()> act;
};

class WidgetWalksTest : public TextPageTest
{
protected:
  static std::string Html(const std::string& body)
  {
    return "<html><head><style>*{font-family:Liberation Sans}</style></head><body>" + body + "</body></html>";
  }

  GRPWIDGETPAGEHTML* LoadNamed(const std::string& name, const std::string& body, GRPWIDGETPASS* into)
  {
    WriteFile(name, Html(body));
    GRPWIDGETPAGEHTML* page = into->CreatePage(U(name).c_str());
    EXPECT_TRUE(page->Load());
    return page;
  }

  static void Settles(GRPWIDGETPAGE* page)
  {
    for (int frame = 0; frame < 2 && page->GetRoot(); frame++)
    {
      EXPECT_TRUE(page->GetRoot()->Update());
    }
    EXPECT_FALSE(WasTraced("did not settle"));
  }

  // The page taken out of the pass that lists it and deleted.
  void Drop(GRPWIDGETPAGE* page)
  {
    pass->GetPages().Delete(page);
    delete page;
  }

  // The page settles and is the page of the body loaded fresh; both go.
  void ExpectFresh(GRPWIDGETPAGE* page, const std::string& body)
  {
    Settles(page);
    GRPWIDGETPAGEHTML* fresh = LoadNamed("fresh.html", body, pass);
    EXPECT_TRUE(fresh->GetRoot()->Update());
    EXPECT_EQ(LinesThatDiffer(State(page->GetRoot()), State(fresh->GetRoot())), "");
    Drop(page);
    Drop(fresh);
  }
};
} // namespace

// The page's input over the widgets under its cursor (a, b inside it, c inside b): an observer told that
// b became active deletes the page, b, the widget after it or the one before it (which takes b along),
// also one another page made, or that page; or moves b, or the widget after it, into another page's
// tree. The frame's input ends at a deletion, tells no widget that left the tree, and the next frames
// press what is under the cursor then.
TEST_F(WidgetWalksTest, AnObserverOfTheInputDeletesOrMovesWhatTheInputWalks)
{
  const std::string nested =
      "<div id=\"a\" style=\"width:300px;height:300px\"><div id=\"b\" style=\"width:200px;"
      "height:200px\"><div id=\"c\" style=\"width:100px;height:100px\"></div></div></div>";
  struct CASE
  {
    const char* name;
    // c is a widget of the other page, moved into b before the input.
    bool foreign;
    std::function<void(GRPWIDGETPAGE* page, GRPWIDGETPAGE* other)> act;
    // The widgets that are gone afterwards, and whether c stays in the page's tree.
    std::vector<const char*> gone;
    bool cstays;
  };
  const auto find = [](GRPWIDGETPAGE* page, const char* name) { return page->FindWidget(U(name).c_str()); };
  const CASE cases[] = {
      {"the page deleted", false, [](GRPWIDGETPAGE* page, GRPWIDGETPAGE*) { delete page; }, {}, false},
      {"the current widget deleted",
       false,
       [&](GRPWIDGETPAGE* page, GRPWIDGETPAGE*) { delete find(page, "b"); },
       {"b", "c"},
       false},
      {"the next widget deleted",
       false,
       [&](GRPWIDGETPAGE* page, GRPWIDGETPAGE*) { delete find(page, "c"); },
       {"c"},
       false},
      {"the previous widget deleted",
       false,
       [&](GRPWIDGETPAGE* page, GRPWIDGETPAGE*) { delete find(page, "a"); },
       {"a", "b", "c"},
       false},
      {"the next widget, another page's, deleted",
       true,
       [&](GRPWIDGETPAGE* page, GRPWIDGETPAGE*) { delete find(page, "c"); },
       {"c"},
       false},
      {"the other page, whose widget is next, deleted",
       true,
       [&](GRPWIDGETPAGE*, GRPWIDGETPAGE* other) { Drop(other); },
       {"c"},
       false},
      {"the current widget moved into another page's tree",
       false,
       [&](GRPWIDGETPAGE* page, GRPWIDGETPAGE* other) { find(other, "host")->AddChild(find(page, "b")); },
       {},
       false},
      {"the next widget moved into another page's tree",
       false,
       [&](GRPWIDGETPAGE* page, GRPWIDGETPAGE* other) { find(other, "host")->AddChild(find(page, "c")); },
       {},
       false},
      {"the pass deleted",
       false,
       [&](GRPWIDGETPAGE*, GRPWIDGETPAGE*)
       {
         delete pass;
         pass = nullptr;
       },
       {},
       false},
      {"nothing", false, [](GRPWIDGETPAGE*, GRPWIDGETPAGE*) {}, {}, true},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    if (!pass)
    {
      pass = new GRPWIDGETPASS();
      ASSERT_TRUE(pass->SetScene(scene));
    }
    GRPWIDGETPAGEHTML* page = LoadNamed("page.html", nested, pass);
    GRPWIDGETPAGEHTML* other = LoadNamed(
        "other.html", "<div id=\"host\"></div><div id=\"c\" style=\"width:100px;height:100px\"></div>", pass);
    if (c.foreign)
    {
      delete find(page, "c");
      find(page, "b")->AddChild(find(other, "c"));
    }
    page->GetRoot()->Update();
    GRPWIDGET* widgetc = find(page, "c");
    ACTIVATIONS told;
    widgetc->AddObserver(&told);
    PRESSINGDEVICE device(50.0f, 50.0f, static_cast<float>(HEIGHT));
    page->AddInputDevice(&device);
    GRPWATCH pagewatch(page);
    ONCE observer(
        GRPWIDGETMSG_ACTIVATED, [&] { c.act(page, other); }, find(page, "b"));
    ASSERT_TRUE(page->AddObserver(&observer));
    page->ProcessInput();
    // A widget that left the tree is not told by the page it left; one that stays is told the next frame.
    for (int frame = 0; frame < 2 && !pagewatch.IsGone(); frame++)
    {
      page->ProcessInput();
      if (page->GetRoot())
      {
        EXPECT_TRUE(page->GetRoot()->Update());
      }
    }
    EXPECT_EQ(told.count, c.cstays ? 3 : 0);
    if (pagewatch.IsGone())
      continue;
    for (const char* name : c.gone)
    {
      EXPECT_EQ(find(page, name), nullptr) << name;
    }
    if (pass && pass->GetPages().Find(other) != -1)
      Drop(other);
    Drop(page);
  }
}

// The widget pass's walks over its pages: its set-up loads each page, its frame takes the current
// page's input, updates it and draws it, and its deletion deletes each page, the last first. An observer
// of a page's load, of the current page's input or of its end deletes the pass, the current page, the
// next or the previous page, the scene or the camera the frame draws through, or moves a page to another
// pass (and then deletes the pass), or the pass to another scene. The set-up loads every page still
// listed, the frame stops on what went or left, the next two frames draw what is left, and the deletion
// deletes each page it still holds once.
TEST_F(WidgetWalksTest, AnObserverOfThePassesPagesDeletesOrMovesWhatThePassWalks)
{
  // What the observer may reach: the pass and its pages (0 the previous, 1 the current, 2 the next),
  // another pass, the scene and another scene.
  struct WORLD
  {
    FRAMEPASS* pass;
    std::vector<GRPWIDGETPAGE*> pages;
    GRPWIDGETPASS* other;
    GRPSCENE*& scene;
    GRPSCENE* otherscene;
  };
  struct CASE
  {
    const char* name;
    std::function<void(WORLD&)> act;
  };
  const auto deletepass = [](WORLD& world)
  {
    delete world.pass;
    world.pass = nullptr;
  };
  const auto deletepage = [](size_t index) { return [index](WORLD& world) { delete world.pages[index]; }; };
  const auto movepage = [](WORLD& world) { EXPECT_TRUE(world.pages[1]->SetPass(world.other)); };
  const std::vector<CASE> bothways = {
      {"the pass deleted", deletepass},
      {"the current page deleted", deletepage(1)},
      {"the next page deleted", deletepage(2)},
      {"the previous page deleted", deletepage(0)},
      {"the current page moved to another pass", movepage},
      {"the current page moved to another pass, then the pass deleted",
       [&](WORLD& world)
       {
         movepage(world);
         deletepass(world);
       }},
  };
  const std::vector<CASE> drawing = {
      {"the scene deleted",
       [](WORLD& world)
       {
         delete world.scene;
         world.scene = nullptr;
       }},
      {"the camera deleted", [](WORLD& world) { delete world.pass->GetCamera(); }},
      {"the pass moved to another scene",
       [](WORLD& world) { EXPECT_TRUE(world.pass->SetScene(world.otherscene)); }},
  };
  // As the pass deletes its pages, the last first: the page after the current one in that order is the
  // first, the one before it the last, already gone.
  const std::vector<CASE> deleting = {
      {"the next page deleted", deletepage(0)},
      {"the next page moved to another pass",
       [](WORLD& world) { EXPECT_TRUE(world.pages[0]->SetPass(world.other)); }},
      {"the scene deleted", drawing[0].act},
  };
  enum TRIGGER
  {
    LOAD,
    INPUT,
    DELETION,
  };
  const std::string body = "<div id=\"b\" style=\"width:200px;height:200px\">words</div>";
  std::vector<std::pair<const CASE*, TRIGGER>> runs;
  for (const CASE& c : bothways)
  {
    runs.emplace_back(&c, LOAD);
    runs.emplace_back(&c, INPUT);
  }
  for (const CASE& c : drawing)
    runs.emplace_back(&c, INPUT);
  for (const CASE& c : deleting)
    runs.emplace_back(&c, DELETION);
  for (const auto& [c, trigger] : runs)
  {
    const bool load = trigger == LOAD;
    SCOPED_TRACE(std::string(c->name) + (load                  ? ", as the current page loads"
                                         : trigger == DELETION ? ", as the current page goes with the pass"
                                                               : ", from the current page's input"));
    if (!scene)
      scene = new GRPSCENE(screen);
    WORLD world{new FRAMEPASS(), {}, new GRPWIDGETPASS(), scene, new GRPSCENE(screen)};
    ASSERT_TRUE(world.pass->SetScene(scene));
    ASSERT_TRUE(world.other->SetScene(scene));
    for (const char* name : {"p0.html", "p1.html", "p2.html"})
    {
      WriteFile(name, Html(body));
      ACTINGPAGE* page = new ACTINGPAGE(U(name).c_str());
      ASSERT_TRUE(page->SetPass(world.pass));
      world.pages.push_back(page);
    }
    world.pass->SetCurrentPage(1);
    GRPWATCH previous(world.pages[0]);
    GRPWATCH current(world.pages[1]);
    GRPWATCH next(world.pages[2]);
    const auto act = [&world, c] { c->act(world); };
    if (load)
      static_cast<ACTINGPAGE*>(world.pages[1])->act = act;
    PRESSINGDEVICE device(50.0f, 50.0f, static_cast<float>(HEIGHT));
    const bool set = world.pass->Ini();
    if (world.pass)
    {
      EXPECT_TRUE(set);
    }
    // Every page still listed by a pass loaded in the set-up.
    const GRPWATCH* watches[] = {&previous, &current, &next};
    for (size_t i = 0; i < 3; i++)
      if (!watches[i]->IsGone() && world.pages[i]->GetPass() == world.pass && world.pass)
      {
        EXPECT_NE(world.pages[i]->GetRoot(), nullptr) << i;
      }
    if (trigger == INPUT && world.pass)
    {
      ONCE observer(GRPWIDGETMSG_ACTIVATED, act, world.pages[1]->FindWidget(XT("b")));
      world.pages[1]->AddInputDevice(&device);
      ASSERT_TRUE(world.pages[1]->AddObserver(&observer));
      world.pass->Frame();
    }
    ONCE ending(GRPMSG_DESTROYED, act, world.pages[1]);
    if (trigger == DELETION)
    {
      ASSERT_TRUE(world.pages[1]->AddObserver(&ending));
      delete world.pass;
      world.pass = nullptr;
      EXPECT_TRUE(ending.HasActed());
      EXPECT_TRUE(previous.IsGone() || world.pages[0]->GetPass() == world.other);
      EXPECT_TRUE(next.IsGone());
    }
    for (int frame = 0; frame < 2 && world.pass; frame++)
      world.pass->Frame();
    if (!current.IsGone() && world.pages[1]->GetRoot())
    {
      EXPECT_TRUE(world.pages[1]->GetRoot()->Update());
    }
    delete world.pass;
    delete world.other;
    delete world.otherscene;
  }
}

// A widget's update over its children: the first walk restyles them (a widget whose block child went
// regroups, opening the holder of its words and its other holders), the second builds them (a widget
// whose white space changed makes its words anew, deleting the old ones). An observer told that cur's
// first holder or first word goes deletes cur (the walk's current child, and the owner of the holders
// it opens), the child after or before it, their parent (the owner of the children walked), cur's next
// holder, or the page, or moves cur under another widget. The page updates what is left, settles, and
// is the page loaded fresh in the form it is left in.
TEST_F(WidgetWalksTest, AnObserverOfAWidgetsPartsDeletesOrMovesWhatTheUpdateWalks)
{
  struct WALK
  {
    const char* name;
    bool building;
    // What the observer watches, and the change the update then makes.
    std::function<GRPWIDGET*(GRPWIDGETPAGE*)> watched;
    std::function<void(GRPWIDGETPAGE*)> change;
  };
  const WALK walks[] = {
      {"restyling, cur's first holder opened", false,
       [](GRPWIDGETPAGE* page) { return Find(page, "cur")->GetChildren().Get(0); },
       [](GRPWIDGETPAGE* page) { delete Find(page, "block"); }},
      {"building, cur's first word made anew", true,
       [](GRPWIDGETPAGE* page) { return Find(page, "cur")->GetChildren().Get(0)->GetChildren().Get(0); },
       [](GRPWIDGETPAGE* page)
       {
         GRPWIDGET* cur = Find(page, "cur");
         page->GetParser()->ParseDeclarations(cur->GetInlineStyle(), XSTRING(XT("white-space:nowrap")));
         cur->AddDirty(GRPWIDGETDIRTY_STYLE);
       }},
  };
  struct CASE
  {
    const char* name;
    // What the observer deletes ("page" for the page, "holder" for cur's second holder, which holds
    // "more"), or, with none, moves cur under "after".
    const char* deleted;
  };
  const CASE cases[] = {{"the current child deleted", "cur"},   {"the next child deleted", "next"},
                        {"the previous child deleted", "prev"}, {"the owner deleted", "parent"},
                        {"the page deleted", "page"},           {"cur's next holder deleted", "holder"},
                        {"the current child moved", nullptr}};
  // The page, with what went left out, cur where it stands, and cur's block child and white space as
  // the change left them.
  const auto markup = [](const std::string& deleted, bool changed, bool building)
  {
    const auto stays = [&deleted](const char* name) { return deleted != name; };
    std::string cur =
        "<div id=\"cur\"" + std::string(changed && building ? " style=\"white-space:nowrap\"" : "") +
        ">cur words" + (changed && !building ? "" : "<div id=\"block\"></div>") +
        (stays("holder") ? "<span id=\"more\">more</span>" : "") + "<div id=\"end\"></div></div>";
    const bool moved = deleted == "moved";
    std::string inside = (stays("prev") ? "<p id=\"prev\">prev words</p>" : "") +
                         (stays("cur") && !moved ? cur : "") +
                         (stays("next") ? "<p id=\"next\">next words</p>" : "");
    return (stays("parent") ? "<div id=\"parent\">" + inside + "</div>" : "") +
           "<p id=\"after\">after words" + (moved ? cur : "") + "</p>";
  };
  for (const WALK& walk : walks)
    for (const CASE& c : cases)
    {
      SCOPED_TRACE(std::string(walk.name) + ", " + c.name);
      Traced().clear();
      GRPWIDGETPAGEHTML* page = LoadNamed("page.html", markup("", false, walk.building), pass);
      ASSERT_TRUE(page->GetRoot()->Update());
      GRPWATCH pagewatch(page);
      GRPWIDGET* cur = Find(page, "cur");
      ASSERT_EQ(cur->GetChildren().GetSize(), 4u);
      const std::string deleted = c.deleted ? c.deleted : "moved";
      GRPWIDGET* victim = nullptr;
      if (deleted == "holder")
        victim = cur->GetChildren().Get(2);
      else if (deleted != "page" && deleted != "moved")
        victim = Find(page, c.deleted);
      ONCE observer(GRPMSG_DESTROYED,
                    [&]
                    {
                      if (victim)
                        delete victim;
                      else if (deleted == "page")
                        delete page;
                      else
                      {
                        EXPECT_TRUE(Find(page, "after")->AddChild(Find(page, "cur")));
                      }
                    });
      ASSERT_TRUE(walk.watched(page)->AddObserver(&observer));
      walk.change(page);
      page->GetRoot()->Update();
      EXPECT_TRUE(observer.HasActed());
      if (!pagewatch.IsGone())
        ExpectFresh(page, markup(deleted, true, walk.building));
    }
}

// A container whose child became a block wraps the run of inline children before it in a holder,
// moving each (which rebuilds it). An observer told that the first child's background goes deletes the
// container (the owner of the run), that child, the next or the previous one, the holder (what the
// walk fills), or the page, or moves the next child under another widget. The page groups what is left
// as it groups it fresh, at the latest at its next update, and settles.
TEST_F(WidgetWalksTest, AnObserverOfAWrappedChildDeletesOrMovesWhatTheGroupingWalks)
{
  const std::string s0 = "<span id=\"s0\">zero</span>";
  const std::string s1 = "<span id=\"s1\" style=\"background-color:red\">one</span>";
  const std::string s2 = "<span id=\"s2\">two</span>";
  const auto markup = [&](const std::string& run, const std::string& t, const std::string& elsewhere)
  {
    return "<div id=\"c\">" + run + "<span id=\"t\"" + t + ">t</span></div><div id=\"elsewhere\">" +
           elsewhere + "</div>";
  };
  const std::string body = markup(s0 + s1 + s2, "", "");
  const std::string block = " style=\"display:block\"";
  struct CASE
  {
    const char* name;
    // What the observer deletes ("page", "holder"), or, with none, moves s2 under "elsewhere".
    const char* deleted;
    // The same page loaded fresh.
    std::string fresh;
  };
  const CASE cases[] = {
      {"the owner deleted", "c", "<div id=\"elsewhere\"></div>"},
      {"the current child deleted", "s1", markup(s0 + s2, block, "")},
      {"the next child deleted", "s2", markup(s0 + s1, block, "")},
      {"the previous child deleted", "s0", markup(s1 + s2, block, "")},
      {"the holder deleted, the children moved into it with it", "holder", markup(s2, block, "")},
      {"the page deleted", "page", ""},
      {"the next child moved", nullptr, markup(s0 + s1, block, s2)}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    Traced().clear();
    GRPWIDGETPAGEHTML* page = LoadNamed("page.html", body, pass);
    ASSERT_TRUE(page->GetRoot()->Update());
    GRPWATCH pagewatch(page);
    GRPWIDGET* container = Find(page, "c");
    const std::string deleted = c.deleted ? c.deleted : "";
    GRPWIDGET* victim =
        deleted.empty() || deleted == "page" || deleted == "holder" ? nullptr : Find(page, c.deleted);
    ONCE observer(GRPMSG_DESTROYED,
                  [&]
                  {
                    if (deleted.empty())
                      EXPECT_TRUE(Find(page, "elsewhere")->AddChild(Find(page, "s2")));
                    else if (victim)
                      delete victim;
                    else if (deleted == "page")
                      delete page;
                    else
                      delete container->GetChildren().Get(0);
                  });
    ASSERT_TRUE(Find(page, "s1")->GetSectionElement(GRPWIDGETSECTION_BACKGROUND)->AddObserver(&observer));
    GRPWIDGET* t = Find(page, "t");
    page->GetParser()->ParseDeclarations(t->GetInlineStyle(), XSTRING(XT("display:block")));
    t->AddDirty(GRPWIDGETDIRTY_STYLE);
    page->GetRoot()->Update();
    EXPECT_TRUE(observer.HasActed());
    if (!pagewatch.IsGone())
      ExpectFresh(page, c.fresh);
  }
}

// A widget's deletion deletes its section nodes, and its rebuilding (as it moves under another widget),
// or a section built anew, deletes its section elements. An observer told that the background's node or
// element goes deletes the widget (the owner of what is walked), its other section nodes (those after
// it), its parent, or the page, or ends the scene, which deletes the nodes it made. What is left
// updates, and every node goes once.
TEST_F(WidgetWalksTest, AnObserverOfAWidgetsSectionsDeletesWhatTheirWalksStandOn)
{
  const std::string body = "<div id=\"holder\"><div id=\"w\" style=\"background-color:red;border:1px solid "
                           "blue;box-shadow:2px 2px "
                           "2px red;outline:1px solid green\">w words</div></div><div id=\"other\"></div>";
  enum WORK
  {
    DELETION,
    MOVE,
    RESTYLE,
  };
  struct CASE
  {
    const char* name;
    WORK work;
    // What the observer deletes: a widget by name, "page", "nodes" (the widget's other section nodes), or
    // "scene" (ends it).
    const char* deleted;
  };
  const CASE cases[] = {
      {"deleted, the other section nodes deleted", DELETION, "nodes"},
      {"deleted, the scene ended", DELETION, "scene"},
      {"deleted, the page deleted", DELETION, "page"},
      {"deleted, the parent deleted", DELETION, "holder"},
      {"moved, the widget deleted", MOVE, "w"},
      {"moved, its new parent deleted", MOVE, "other"},
      {"moved, the page deleted", MOVE, "page"},
      {"moved, the scene ended", MOVE, "scene"},
      {"restyled, the widget deleted", RESTYLE, "w"},
      {"restyled, its parent deleted", RESTYLE, "holder"},
      {"restyled, the page deleted", RESTYLE, "page"},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pass->SetScene(scene));
    GRPWIDGETPAGEHTML* page = LoadNamed("page.html", body, pass);
    ASSERT_TRUE(page->GetRoot()->Update());
    GRPWATCH pagewatch(page);
    GRPWIDGET* w = Find(page, "w");
    GRPNODE* watchednode = w->GetSectionNode(GRPWIDGETSECTION_BACKGROUND);
    GRPELEMENT* watchedelement = w->GetSectionElement(GRPWIDGETSECTION_BACKGROUND);
    ASSERT_NE(watchednode, nullptr);
    ASSERT_NE(watchedelement, nullptr);
    // The widget's other section nodes, each with a witness of its end.
    std::vector<GRPNODE*> others;
    for (uint32_t i = 0; i < w->GetSectionElements().GetSize(); i++)
      if (GRPNODE* node = w->GetSectionElements().GetElement(i)->GetNode(); node && node != watchednode)
        others.push_back(node);
    ASSERT_GE(others.size(), 2u);
    std::vector<int> ends(others.size(), 0);
    std::vector<std::unique_ptr<ONCE>> witnesses;
    for (size_t i = 0; i < others.size(); i++)
    {
      witnesses.push_back(std::make_unique<ONCE>(GRPMSG_DESTROYED, [&ends, i] { ends[i]++; }));
      others[i]->AddObserver(witnesses.back().get());
    }
    const std::string deleted = c.deleted;
    GRPWIDGET* victim =
        deleted == "page" || deleted == "nodes" || deleted == "scene" ? nullptr : Find(page, c.deleted);
    ONCE observer(GRPMSG_DESTROYED,
                  [&]
                  {
                    if (victim)
                      delete victim;
                    else if (deleted == "page")
                      delete page;
                    else if (deleted == "scene")
                      scene->End();
                    else
                      for (size_t i = 0; i < others.size(); i++)
                        if (!ends[i])
                          delete others[i];
                  });
    ASSERT_TRUE((c.work == DELETION ? static_cast<GRPSUBJECT*>(watchednode) : watchedelement)
                    ->AddObserver(&observer));
    if (c.work == DELETION)
      delete w;
    else if (c.work == MOVE)
      Find(page, "other")->AddChild(w);
    else
    {
      // Another shape: the background is built anew.
      page->GetParser()->ParseDeclarations(w->GetInlineStyle(), XSTRING(XT("border-radius:4px")));
      w->AddDirty(GRPWIDGETDIRTY_STYLE);
      page->GetRoot()->Update();
    }
    EXPECT_TRUE(observer.HasActed());
    if (pagewatch.IsGone())
      continue;
    Settles(page);
    Drop(page);
    // Each of the other nodes went once, whoever deleted it.
    for (size_t i = 0; i < others.size(); i++)
    {
      EXPECT_EQ(ends[i], 1) << i;
    }
  }
}
