// What the text layer keeps of objects with a life of their own, each deleted before its holder, in
// every order: a console's scene and a text box's; and a wrapped text's box, which its caller takes
// off before it goes. And the text layer's walks that call out, each with an observer that deletes, in
// turn, what the walk stands on: the console deleting its lines (a clear, a screen resize, its own
// end), a text box deleting its glyph nodes and elements (an update, a deletion of its elements, its
// own end), and the publications a console or a text makes, which no lock of theirs is held across.
#include "GRPConsole.h"
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPTextBox.h"
#include "GRPTextElement.h"
#include "GRPWatch.h"
#include "XPathsManager.h"
#include "XPublisher.h"

#include "FontTestSupport.h"
#include "../graphics/render/WindowlessScreen.h"
#include "../graphics/scene/ObserverTestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace fonttest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FontEnvironment());

class TextLifetimesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XT(OSTREL_RESOURCES "/"));
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts/"));
  }
  void TearDown() override
  {
    GRPPASSMANAGER::DelInstance();
    GRPMATERIALLIBRARY::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    XPATHSMANAGER::DelInstance();
    XPUBLISHER::DelInstance();
  }
  // A console of its own scene showing four lines.
  static GRPCONSOLE* MakeConsoleOfFourLines(GRPSCREEN* screen)
  {
    GRPCONSOLE* console = new GRPCONSOLE(screen);
    EXPECT_TRUE(console->Ini(0));
    for (const XCHAR* text : {XT("one"), XT("two"), XT("three"), XT("four")})
      console->Print(text);
    console->Update();
    EXPECT_EQ(4u, console->GetLines().GetSize());
    return console;
  }
  // A console on the screen with lines drawn and one waiting.
  static GRPCONSOLE* MakeConsole(GRPSCREEN* screen, int32_t flags)
  {
    GRPCONSOLE* console = new GRPCONSOLE(screen);
    EXPECT_TRUE(console->Ini(flags));
    console->Print(XT("drawn"));
    console->Update();
    console->Print(XT("waiting"));
    return console;
  }
};
} // namespace

// Whatever goes first, the console and its scene each go once: a scene, its own or one it was given,
// that ends or is deleted first deletes the console as one of its objects (a renderer the console
// joined takes its own scene over and deletes it); a console deleted first takes its own scene along
// and leaves a given one.
TEST_F(TextLifetimesTest, AConsoleAndItsSceneGoOnceInEveryOrder)
{
  enum FIRST
  {
    SCENEDELETED,
    SCENEENDED,
    CONSOLEDELETED
  };
  struct CASE
  {
    FIRST first;
    bool given;
    int32_t flags;
  };
  const CASE cases[] = {
      {SCENEDELETED, false, 0},  {SCENEDELETED, false, GRPCONSOLE_BACKGROUND},
      {SCENEENDED, false, 0},    {CONSOLEDELETED, false, GRPCONSOLE_BACKGROUND},
      {SCENEDELETED, true, 0},   {SCENEENDED, true, 0},
      {CONSOLEDELETED, true, 0},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(testing::Message() << "first " << test.first << ", given " << test.given << ", flags "
                                    << test.flags);
    WINDOWLESSSCREEN screen;
    screen.SetSize(640, 480);
    GRPSCENE* given = nullptr;
    if (test.given)
    {
      given = new GRPSCENE(&screen);
      ASSERT_TRUE(given->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA |
                                        GRPSCENESETUP_VIEWPORT));
    }
    GRPCONSOLE* console = given ? new GRPCONSOLE(given, &screen) : new GRPCONSOLE(&screen);
    ASSERT_TRUE(console->Ini(test.flags));
    console->Print(XT("drawn"));
    console->Update();
    console->Print(XT("waiting"));
    GRPSCENE* scene = console->GetScene();
    ASSERT_EQ(scene == given, test.given);
    GRPWATCH consolewatch(console);
    GRPWATCH scenewatch(scene);
    switch (test.first)
    {
    case SCENEDELETED:
      delete scene;
      EXPECT_TRUE(consolewatch.IsGone());
      break;
    case SCENEENDED:
      scene->End();
      EXPECT_TRUE(consolewatch.IsGone());
      EXPECT_FALSE(scenewatch.IsGone());
      delete scene;
      break;
    case CONSOLEDELETED:
      delete console;
      EXPECT_EQ(scenewatch.IsGone(), !test.given);
      delete given;
      break;
    }
    EXPECT_TRUE(scenewatch.IsGone());
    // Nothing is left to hear of the screen's resize.
    screen.SetSize(320, 240);
  }
}

// A text box whose scene goes first: one the scene had taken up goes with it; one it had not forgets
// the scene and makes no glyphs any more, whatever text it is given. A box that goes first, or was
// given another scene, leaves the scene alone.
TEST_F(TextLifetimesTest, ATextBoxAndItsSceneGoInEveryOrder)
{
  GRPFONT font;
  ASSERT_TRUE(font.Load(Wide(LIBERATIONSANS).Get()));
  enum FIRST
  {
    SCENE,
    SCENETAKINGTHEBOX,
    BOX,
    SCENELEFT
  };
  for (const FIRST first : {SCENE, SCENETAKINGTHEBOX, BOX, SCENELEFT})
  {
    SCOPED_TRACE(first);
    GRPSCENE* scene = new GRPSCENE();
    // The root is the caller's, so that only the scene goes.
    GRPNODE root;
    GRPTEXTBOX* box = font.CreateTextBox(scene, &root, XT("AB"), 0);
    ASSERT_NE(nullptr, box);
    ASSERT_TRUE(box->Update(false));
    ASSERT_EQ(2u, box->GetElements()->GetSize());
    GRPWATCH boxwatch(box);
    switch (first)
    {
    case SCENE:
      delete scene;
      EXPECT_FALSE(boxwatch.IsGone());
      EXPECT_EQ(nullptr, box->GetScene());
      box->SetText(XT("CD"));
      EXPECT_FALSE(box->Update(false));
      EXPECT_EQ(0u, box->GetElements()->GetSize());
      delete box;
      break;
    case SCENETAKINGTHEBOX:
      ASSERT_TRUE(box->SetFormat(XT("%.0f")));
      EXPECT_TRUE(box->SetAnimationValue(GRPTEXTCONTAINER_USERVALUE, 0, 12.0, 0.0));
      ASSERT_NE(-1, scene->GetObjects()->Find(box));
      delete scene;
      EXPECT_TRUE(boxwatch.IsGone());
      break;
    case BOX:
      delete box;
      delete scene;
      break;
    case SCENELEFT:
    {
      // Given another scene (twice), the box no longer hears of the first one, and makes its glyphs
      // in the other.
      GRPSCENE other;
      box->SetScene(&other);
      box->SetScene(&other);
      delete scene;
      EXPECT_EQ(&other, box->GetScene());
      EXPECT_TRUE(box->Update(false));
      delete box;
      break;
    }
    }
  }
}

// A wrapped text borrows its box: the caller takes it off before the box goes, and the text lays out
// on one line from then on.
TEST_F(TextLifetimesTest, AWrapBoxTakenOffBeforeItGoes)
{
  GRPFONT font;
  ASSERT_TRUE(font.Load(Wide(LIBERATIONSANS).Get()));
  GRPNODE node;
  GRPBB* wrapbox = new GRPBB();
  wrapbox->extents[0] = 0.2f;
  std::unique_ptr<GRPTEXTELEMENT> text(font.CreateTextElementWrapped(&node, XT("AB AB AB"), wrapbox));
  ASSERT_NE(nullptr, text);
  // The height of the merged glyphs: one line's, or more.
  auto height = [&text]
  {
    const GRPMESH* mesh = text->GetMesh();
    float low = 1e9f;
    float high = -1e9f;
    for (int32_t v = 0; mesh && v < mesh->GetNumVertex(); v++)
    {
      low = std::min(low, mesh->GetVertexData()[v].position[1]);
      high = std::max(high, mesh->GetVertexData()[v].position[1]);
    }
    return high - low;
  };
  const float wrapped = height();
  text->SetWrapBox(nullptr);
  delete wrapbox;
  ASSERT_TRUE(text->Update(true));
  EXPECT_LT(height(), wrapped / 2.0f);
}

// A console is its scene's from its Ini on (among the scene's objects, with the nodes and lines it made
// there) and follows its screen's resizes: another scene or screen given afterwards, or a second Ini,
// is refused, and the console goes on with the ones it has. A scene given before Ini is watched from
// then on: one that goes, or that another replaces, is never reached.
TEST_F(TextLifetimesTest, AConsoleKeepsTheSceneAndScreenItTookUp)
{
  enum CASE
  {
    SCENEAFTERINI,
    SCENEAFTERINIDELETINGTHECONSOLE,
    SCREENAFTERINI,
    SECONDINI,
    GIVENSCENEGOESBEFOREINI,
    GIVENSCENEREPLACEDBEFOREINI,
  };
  for (const CASE test : {SCENEAFTERINI, SCENEAFTERINIDELETINGTHECONSOLE, SCREENAFTERINI, SECONDINI,
                          GIVENSCENEGOESBEFOREINI, GIVENSCENEREPLACEDBEFOREINI})
  {
    SCOPED_TRACE(test);
    WINDOWLESSSCREEN screen;
    screen.SetSize(640, 480);
    WINDOWLESSSCREEN otherscreen;
    otherscreen.SetSize(320, 240);
    GRPSCENE* given = new GRPSCENE(&screen);
    GRPSCENE* other = new GRPSCENE(&screen);
    for (GRPSCENE* made : {given, other})
      ASSERT_TRUE(made->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA | GRPSCENESETUP_VIEWPORT));
    GRPWATCH givenwatch(given);
    GRPWATCH otherwatch(other);
    const bool givenfirst = test == GIVENSCENEGOESBEFOREINI || test == GIVENSCENEREPLACEDBEFOREINI;
    GRPCONSOLE* console = givenfirst ? new GRPCONSOLE(given, &screen) : new GRPCONSOLE(&screen);
    GRPWATCH consolewatch(console);
    if (test == GIVENSCENEGOESBEFOREINI)
      delete given;
    if (test == GIVENSCENEREPLACEDBEFOREINI)
    {
      EXPECT_TRUE(console->SetScene(other));
      EXPECT_TRUE(console->SetScene(other));
      delete given;
    }
    ASSERT_TRUE(console->Ini(0));
    GRPSCENE* scene = console->GetScene();
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(test == GIVENSCENEREPLACEDBEFOREINI, scene == other);
    switch (test)
    {
    case SCENEAFTERINI:
    case SCENEAFTERINIDELETINGTHECONSOLE:
      EXPECT_FALSE(console->SetScene(other));
      EXPECT_EQ(scene, console->GetScene());
      if (test == SCENEAFTERINI)
      {
        delete other;
      }
      break;
    case SCREENAFTERINI:
      EXPECT_FALSE(console->SetScreen(&otherscreen));
      break;
    case SECONDINI:
      EXPECT_FALSE(console->Ini(GRPCONSOLE_NEWSCENE));
      EXPECT_EQ(scene, console->GetScene());
      break;
    default:
      break;
    }
    console->Print(XT("after"));
    EXPECT_TRUE(console->Update());
    EXPECT_EQ(1u, console->GetLines().GetSize());
    EXPECT_NE(-1, scene->GetObjects()->Find(console));
    if (scene == other)
      delete other;
    else
      delete console;
    EXPECT_TRUE(consolewatch.IsGone());
    // Nothing is left to hear of either screen's resize, and each scene the test made goes once.
    screen.SetSize(320, 240);
    otherscreen.SetSize(640, 480);
    if (!givenwatch.IsGone())
      delete given;
    if (!otherwatch.IsGone())
      delete other;
  }
}

// A text box's glyph nodes are made by its scene, which deletes them at its end: set to another scene
// before or after the first one went, the box makes its glyphs in the one it has when it lays them out,
// and never reaches a node of the scene it left, whatever it is asked (a new text, an animated value or
// position, another root) and whether its root was the scene's too.
TEST_F(TextLifetimesTest, ATextBoxSetToAnotherSceneMakesItsGlyphsThere)
{
  GRPFONT font;
  ASSERT_TRUE(font.Load(Wide(LIBERATIONSANS).Get()));
  for (const bool leftfirst : {true, false})
    for (const bool laidoutthere : {false, true})
      for (const bool rootofthescene : {false, true})
      {
        SCOPED_TRACE(testing::Message() << "left first " << leftfirst << ", laid out there " << laidoutthere
                                        << ", root of the scene " << rootofthescene);
        GRPSCENE* first = new GRPSCENE();
        GRPSCENE other;
        GRPNODE own;
        GRPTEXTBOX* box = rootofthescene ? font.CreateTextBox(first, XT("AB"), 0)
                                         : font.CreateTextBox(first, &own, XT("AB"), 0);
        ASSERT_NE(nullptr, box);
        ASSERT_TRUE(box->Update(false));
        ASSERT_EQ(2u, box->GetElements()->GetSize());
        if (leftfirst)
          box->SetScene(&other);
        if (laidoutthere)
        {
          ASSERT_TRUE(box->Update(false));
        }
        delete first;
        if (!leftfirst)
          box->SetScene(&other);
        ASSERT_TRUE(box->SetFormat(XT("%.0f")));
        EXPECT_TRUE(box->SetAnimationValue(GRPNODE_ANIMATION_TRANSLATION, 0, 3.0, 0.0));
        GRPNODE root;
        box->SetNode(&root);
        EXPECT_TRUE(box->SetAnimationValue(GRPTEXTCONTAINER_USERVALUE, 0, 12.0, 0.0));
        EXPECT_NE(-1, other.GetObjects()->Find(box));
        // Laid out anew and merged into one.
        ASSERT_EQ(1u, box->GetElements()->GetSize());
        for (uint32_t index = 0; index < box->GetElements()->GetSize(); index++)
        {
          GRPNODE* node = box->GetElements()->Get(index)->GetNode();
          ASSERT_NE(nullptr, node);
          EXPECT_NE(-1, other.GetNodes()->Find(node));
          EXPECT_EQ(&root, node->GetParent());
        }
        GRPWATCH boxwatch(box);
        other.End();
        EXPECT_TRUE(boxwatch.IsGone());
      }
}

// A console adopting the first element of an object (a plain one, or a text the object lists among its
// texts too) takes the element and its node from that object, which lists neither any more: the object
// may go before the console or after it, and neither deletes what the other holds.
TEST_F(TextLifetimesTest, AConsoleAndTheObjectWhoseElementItAdoptedGoInEitherOrder)
{
  for (const bool text : {false, true})
    for (const bool objectfirst : {true, false})
    {
      SCOPED_TRACE(testing::Message() << "text " << text << ", object first " << objectfirst);
      WINDOWLESSSCREEN screen;
      screen.SetSize(640, 480);
      GRPCONSOLE* console = new GRPCONSOLE(&screen);
      ASSERT_TRUE(console->Ini(0));
      GRPOBJECT* object = new GRPOBJECT();
      GRPNODE* node = new GRPNODE();
      ASSERT_TRUE(object->AddNode(node));
      GRPTEXTELEMENT* adoptedtext = text ? new GRPTEXTELEMENT() : nullptr;
      GRPELEMENT* element = text ? adoptedtext : new GRPELEMENT();
      element->SetNode(node);
      ASSERT_TRUE(object->AddElement(element));
      if (text)
      {
        ASSERT_TRUE(object->AddText(adoptedtext));
      }
      ASSERT_TRUE(console->AddObject(object));
      ASSERT_EQ(1u, console->GetLines().GetSize());
      EXPECT_TRUE(object->GetElements()->IsEmpty());
      EXPECT_TRUE(object->GetTexts()->IsEmpty());
      EXPECT_TRUE(object->GetNodes()->IsEmpty());
      if (objectfirst)
      {
        delete object;
        EXPECT_EQ(node, element->GetNode());
        EXPECT_TRUE(console->Clear());
        EXPECT_TRUE(console->GetLines().IsEmpty());
        delete console;
      }
      else
      {
        delete console;
        delete object;
      }
    }
}

// The console deletes its lines, oldest first, when it is cleared, when the screen is resized and when
// it goes. An observer told that the first line went deletes the console, that line's node (which the
// console would delete next), the next line, or the console's scene (whose end deletes the console);
// the walk goes on over what is left, or stops once the console went, and what is left of the console
// clears and prints twice more. (The previous line is gone already: the walk deletes what it passed.)
TEST_F(TextLifetimesTest, AnObserverOfALineDeletesWhatTheConsoleDeletesItsLinesAmong)
{
  enum TRIGGER
  {
    CLEAR,
    RESIZE,
    DELETION
  };
  enum VICTIM
  {
    CONSOLE,
    CURRENTNODE,
    NEXT,
    SCENE
  };
  struct CASE
  {
    TRIGGER trigger;
    VICTIM victim;
  };
  // A console that goes cannot be deleted again, nor through its scene.
  const CASE cases[] = {{CLEAR, CONSOLE},     {CLEAR, CURRENTNODE},  {CLEAR, NEXT},    {CLEAR, SCENE},
                        {RESIZE, CONSOLE},    {RESIZE, CURRENTNODE}, {RESIZE, NEXT},   {RESIZE, SCENE},
                        {DELETION, CURRENTNODE}, {DELETION, NEXT}};
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(testing::Message() << "trigger " << test.trigger << ", victim " << test.victim);
    WINDOWLESSSCREEN screen;
    screen.SetSize(640, 480);
    GRPCONSOLE* console = MakeConsoleOfFourLines(&screen);
    GRPELEMENT* first = console->GetLines().Get(0);
    GRPELEMENT* next = console->GetLines().Get(1);
    GRPNODE* firstnode = first->GetNode();
    ASSERT_NE(nullptr, firstnode);
    GRPSCENE* scene = console->GetScene();
    GRPWATCH consolewatch(console);
    GRPWATCH nextwatch(next);
    std::function<void()> action;
    switch (test.victim)
    {
    case CONSOLE:
      action = [console] { delete console; };
      break;
    case CURRENTNODE:
      action = [firstnode] { delete firstnode; };
      break;
    case NEXT:
      action = [next] { delete next; };
      break;
    case SCENE:
      action = [scene] { delete scene; };
      break;
    }
    ONNOTIFY observer(GRPMSG_DESTROYED, action);
    ASSERT_TRUE(first->AddObserver(&observer));
    switch (test.trigger)
    {
    case CLEAR:
      console->Clear();
      break;
    case RESIZE:
      screen.SetSize(320, 240);
      break;
    case DELETION:
      delete console;
      break;
    }
    EXPECT_TRUE(observer.Ran());
    EXPECT_TRUE(nextwatch.IsGone());
    const bool stays = test.trigger != DELETION && (test.victim == CURRENTNODE || test.victim == NEXT);
    EXPECT_EQ(!stays, consolewatch.IsGone());
    if (!stays)
      continue;
    EXPECT_TRUE(console->GetLines().IsEmpty());
    for (int call = 0; call < 2; call++)
    {
      EXPECT_TRUE(console->Print(XT("again")));
      EXPECT_TRUE(console->Update());
      EXPECT_EQ(1u, console->GetLines().GetSize());
      EXPECT_TRUE(console->Clear());
    }
    delete console;
  }
}

// A text box deletes its glyph nodes (last first) and then its glyph elements (first first) when it is
// laid out again, its elements alone when asked, and both when it goes. An observer told that the glyph
// or glyph node it watches went deletes the box, the next glyph (or the next glyph's node), or the
// box's scene, which took the box up and deletes it; the walk goes on over what is left, or stops once
// the box went, and a box that is left is laid out twice more.
TEST_F(TextLifetimesTest, AnObserverOfAGlyphDeletesWhatTheTextBoxDeletesItsGlyphsAmong)
{
  GRPFONT font;
  ASSERT_TRUE(font.Load(Wide(LIBERATIONSANS).Get()));
  enum TRIGGER
  {
    UPDATE,
    DELETEELEMENTS,
    DELETION
  };
  enum WATCHED
  {
    GLYPH,
    GLYPHNODE
  };
  enum VICTIM
  {
    BOX,
    NEXTGLYPH,
    NEXTNODE,
    SCENE
  };
  struct CASE
  {
    TRIGGER trigger;
    WATCHED watched;
    VICTIM victim;
  };
  // Deleting its elements, or the box, leaves the glyph nodes to the scene; a box that goes cannot be
  // deleted again.
  const CASE cases[] = {
      {UPDATE, GLYPH, BOX},          {UPDATE, GLYPH, NEXTGLYPH},       {UPDATE, GLYPH, SCENE},
      {UPDATE, GLYPHNODE, BOX},      {UPDATE, GLYPHNODE, NEXTGLYPH},   {UPDATE, GLYPHNODE, NEXTNODE},
      {UPDATE, GLYPHNODE, SCENE},    {DELETEELEMENTS, GLYPH, BOX},     {DELETEELEMENTS, GLYPH, NEXTGLYPH},
      {DELETEELEMENTS, GLYPH, NEXTNODE}, {DELETEELEMENTS, GLYPH, SCENE}, {DELETION, GLYPH, NEXTGLYPH},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(testing::Message() << "trigger " << test.trigger << ", watched " << test.watched << ", victim "
                                    << test.victim);
    GRPSCENE* scene = new GRPSCENE();
    GRPNODE root;
    GRPTEXTBOX* box = font.CreateTextBox(scene, &root, XT("ABCD"), 0);
    ASSERT_NE(nullptr, box);
    ASSERT_TRUE(box->Update(false));
    ASSERT_TRUE(scene->Add(box));
    XVECTOR<GRPELEMENT*>* glyphs = box->GetElements();
    ASSERT_EQ(4u, glyphs->GetSize());
    // The nodes go last first, the elements first first: the first to go of each is watched.
    GRPELEMENT* watchedglyph = glyphs->Get(0);
    GRPNODE* watchednode = glyphs->Get(3)->GetNode();
    GRPELEMENT* nextglyph = test.watched == GLYPH ? glyphs->Get(1) : glyphs->Get(2);
    GRPNODE* nextnode = test.watched == GLYPH ? glyphs->Get(1)->GetNode() : glyphs->Get(2)->GetNode();
    GRPWATCH boxwatch(box);
    GRPWATCH glyphwatch(nextglyph);
    GRPWATCH nodewatch(nextnode);
    std::function<void()> action;
    switch (test.victim)
    {
    case BOX:
      action = [box] { delete box; };
      break;
    case NEXTGLYPH:
      action = [nextglyph] { delete nextglyph; };
      break;
    case NEXTNODE:
      action = [nextnode] { delete nextnode; };
      break;
    case SCENE:
      action = [scene] { delete scene; };
      break;
    }
    ONNOTIFY observer(GRPMSG_DESTROYED, action);
    if (test.watched == GLYPH)
    {
      ASSERT_TRUE(watchedglyph->AddObserver(&observer));
    }
    else
    {
      ASSERT_TRUE(watchednode->AddObserver(&observer));
    }
    switch (test.trigger)
    {
    case UPDATE:
      box->SetText(XT("EFG"));
      box->Update(false);
      break;
    case DELETEELEMENTS:
      box->DeleteElements();
      break;
    case DELETION:
      delete box;
      break;
    }
    EXPECT_TRUE(observer.Ran());
    const bool stays = test.trigger != DELETION && test.victim != BOX && test.victim != SCENE;
    EXPECT_EQ(!stays, boxwatch.IsGone());
    if (test.victim == NEXTGLYPH)
    {
      EXPECT_TRUE(glyphwatch.IsGone());
    }
    if (test.victim == NEXTNODE)
    {
      EXPECT_TRUE(nodewatch.IsGone());
    }
    if (stays)
    {
      for (int call = 0; call < 2; call++)
      {
        box->SetText(call ? XT("HI") : XT("JKL"));
        EXPECT_TRUE(box->Update(false));
        EXPECT_EQ(call ? 2u : 3u, box->GetElements()->GetSize());
      }
    }
    if (test.victim != SCENE)
      delete scene;
  }
}

// A publication of the console's or of a text's is made with none of their locks held: an observer
// deletes the console as a print announces itself (from Print, and from Append when the rest of a long
// line is printed), or the text as it announces its new mesh (from Update, Printf, an animated value
// and a mesh laid out before), and whoever published returns touching nothing of it. A console or text
// that is left is printed to twice more.
TEST_F(TextLifetimesTest, AnObserverDeletesTheConsoleOrTextThatPublishes)
{
  GRPFONT font;
  ASSERT_TRUE(font.Load(Wide(LIBERATIONSANS).Get()));
  const std::vector<std::pair<const char*, std::function<void(GRPCONSOLE*)>>> prints = {
      {"print", [](GRPCONSOLE* console) { console->Print(XT("announced")); }},
      {"print with a level", [](GRPCONSOLE* console) { console->PrintWithLevel(2, XT("announced")); }},
      {"append past the width",
       [](GRPCONSOLE* console)
       {
         XSTRING longtext;
         for (int word = 0; word < 60; word++)
           longtext.Add(XT("word "));
         console->Append(longtext.Get());
       }},
  };
  for (const auto& [name, print] : prints)
    for (const bool deletes : {true, false})
    {
      SCOPED_TRACE(testing::Message() << name << ", deletes " << deletes);
      WINDOWLESSSCREEN screen;
      screen.SetSize(640, 480);
      GRPCONSOLE* console = MakeConsoleOfFourLines(&screen);
      GRPWATCH watch(console);
      ONNOTIFY observer(GRPMSG_ATTACHED,
                        [console, deletes]
                        {
                          if (deletes)
                            delete console;
                          else
                            console->Print(XT("from the observer"));
                        });
      ASSERT_TRUE(console->AddObserver(&observer));
      print(console);
      EXPECT_TRUE(observer.Ran());
      EXPECT_EQ(deletes, watch.IsGone());
      if (deletes)
        continue;
      for (int call = 0; call < 2; call++)
      {
        EXPECT_TRUE(console->Print(XT("again")));
        EXPECT_TRUE(console->Update());
      }
      delete console;
    }

  const std::vector<std::pair<const char*, std::function<void(GRPTEXTELEMENT*)>>> updates = {
      {"update", [](GRPTEXTELEMENT* text) { text->Update(true); }},
      {"printf", [](GRPTEXTELEMENT* text) { text->Printf(XT("%d"), 42); }},
      {"animated value",
       [](GRPTEXTELEMENT* text) { text->SetAnimationValue(GRPTEXTCONTAINER_USERVALUE, 0, 7.0, 0.0); }},
      {"shown mesh",
       [](GRPTEXTELEMENT* text) { text->ShowMesh(std::make_shared<GRPMESH>(), *text->GetBoundingBox()); }},
  };
  for (const auto& [name, update] : updates)
    for (const bool deletes : {true, false})
    {
      SCOPED_TRACE(testing::Message() << name << ", deletes " << deletes);
      GRPNODE node;
      GRPTEXTELEMENT* text = new GRPTEXTELEMENT();
      text->SetFont(&font);
      text->SetNode(&node);
      text->SetText(XT("text"));
      GRPWATCH watch(text);
      ONNOTIFY observer(GRPMSG_DRAWABLECHANGED,
                        [text, deletes]
                        {
                          if (deletes)
                            delete text;
                          else
                            text->Update(true);
                        });
      ASSERT_TRUE(text->AddObserver(&observer));
      update(text);
      EXPECT_TRUE(observer.Ran());
      EXPECT_EQ(deletes, watch.IsGone());
      if (deletes)
        continue;
      for (int call = 0; call < 2; call++)
      {
        EXPECT_TRUE(text->Printf(XT("%d"), call));
        EXPECT_TRUE(text->Update(true));
      }
      EXPECT_NE(nullptr, text->GetMesh());
      delete text;
    }
}
