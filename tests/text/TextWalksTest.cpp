// The text layer's walks that call out, each with an observer that deletes, in turn, what the walk
// stands on: the console deleting its lines (a clear, a screen resize, its own end), a text box
// deleting its glyph nodes and elements (an update, a deletion of its elements, its own end), and the
// publications a console or a text makes, which no lock of theirs is held across.
#include "GRPConsole.h"
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPMaterialLibrary.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPTextBox.h"
#include "GRPTextElement.h"
#include "GRPWatch.h"
#include "XPathsManager.h"
#include "XPublisher.h"

#include "FontTestSupport.h"
#include "../graphics/render/WindowlessScreen.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace fonttest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FontEnvironment());

// Runs its action once, at the first notice of the code it waits for.
class ONCE : public GRPOBSERVER
{
public:
  explicit ONCE(int32_t code) : code(code) {}
  bool Notify(int32_t heard, GRPSUBJECT*) override
  {
    if (heard != code || !action)
      return true;
    const std::function<void()> run = std::move(action);
    action = nullptr;
    run();
    return true;
  }
  const int32_t code;
  std::function<void()> action;
};

class TextWalksTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XT(OSTREL_RESOURCES "/"));
    paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts/"));
    screen.SetSize(640, 480);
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
  GRPCONSOLE* MakeConsole()
  {
    GRPCONSOLE* console = new GRPCONSOLE(&screen);
    EXPECT_TRUE(console->Ini(0));
    for (const XCHAR* text : {XT("one"), XT("two"), XT("three"), XT("four")})
      console->Print(text);
    console->Update();
    EXPECT_EQ(4u, console->GetLines().GetSize());
    return console;
  }

  WINDOWLESSSCREEN screen;
};
} // namespace

// The console deletes its lines, oldest first, when it is cleared, when the screen is resized and when
// it goes. An observer told that the first line went deletes the console, that line's node (which the
// console would delete next), the next line, or the console's scene (whose end deletes the console);
// the walk goes on over what is left, or stops once the console went, and what is left of the console
// clears and prints twice more. (The previous line is gone already: the walk deletes what it passed.)
TEST_F(TextWalksTest, AnObserverOfALineDeletesWhatTheConsoleDeletesItsLinesAmong)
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
    ONCE observer(GRPMSG_DESTROYED);
    GRPCONSOLE* console = MakeConsole();
    GRPELEMENT* first = console->GetLines().Get(0);
    GRPELEMENT* next = console->GetLines().Get(1);
    GRPNODE* firstnode = first->GetNode();
    ASSERT_NE(nullptr, firstnode);
    GRPSCENE* scene = console->GetScene();
    GRPWATCH consolewatch(console);
    GRPWATCH nextwatch(next);
    switch (test.victim)
    {
    case CONSOLE:
      observer.action = [console] { delete console; };
      break;
    case CURRENTNODE:
      observer.action = [firstnode] { delete firstnode; };
      break;
    case NEXT:
      observer.action = [next] { delete next; };
      break;
    case SCENE:
      observer.action = [scene] { delete scene; };
      break;
    }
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
    EXPECT_EQ(nullptr, observer.action);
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
TEST_F(TextWalksTest, AnObserverOfAGlyphDeletesWhatTheTextBoxDeletesItsGlyphsAmong)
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
    ONCE observer(GRPMSG_DESTROYED);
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
    switch (test.victim)
    {
    case BOX:
      observer.action = [box] { delete box; };
      break;
    case NEXTGLYPH:
      observer.action = [nextglyph] { delete nextglyph; };
      break;
    case NEXTNODE:
      observer.action = [nextnode] { delete nextnode; };
      break;
    case SCENE:
      observer.action = [scene] { delete scene; };
      break;
    }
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
    EXPECT_EQ(nullptr, observer.action);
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
TEST_F(TextWalksTest, AnObserverDeletesTheConsoleOrTextThatPublishes)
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
      ONCE observer(GRPMSG_ATTACHED);
      GRPCONSOLE* console = MakeConsole();
      GRPWATCH watch(console);
      observer.action = [console, deletes]
      {
        if (deletes)
          delete console;
        else
          console->Print(XT("from the observer"));
      };
      ASSERT_TRUE(console->AddObserver(&observer));
      print(console);
      EXPECT_EQ(nullptr, observer.action);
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
      ONCE observer(GRPMSG_DRAWABLECHANGED);
      GRPNODE node;
      GRPTEXTELEMENT* text = new GRPTEXTELEMENT();
      text->SetFont(&font);
      text->SetNode(&node);
      text->SetText(XT("text"));
      GRPWATCH watch(text);
      observer.action = [text, deletes]
      {
        if (deletes)
          delete text;
        else
          text->Update(true);
      };
      ASSERT_TRUE(text->AddObserver(&observer));
      update(text);
      EXPECT_EQ(nullptr, observer.action);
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
