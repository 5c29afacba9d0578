// What the text layer keeps of objects with a life of their own, each deleted before its holder, in
// every order: a console's scene and a text box's; and a wrapped text's box, which its caller takes
// off before it goes.
#include "GRPConsole.h"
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

#include <algorithm>
#include <memory>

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
