// What the text layer keeps of objects with a life of their own, each deleted before its holder, in
// every order: a console's scene.
#include "GRPConsole.h"
#include "GRPMaterialLibrary.h"
#include "GRPObjectBuilder.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPWatch.h"
#include "XPathsManager.h"
#include "XPublisher.h"

#include "FontTestSupport.h"

using namespace fonttest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FontEnvironment());

// A screen without a window: its size and its resize event are all the console needs.
class TESTSCREEN : public GRPSCREEN
{
public:
  bool Create(int32_t) override { return true; }
  bool Update() override { return true; }
  bool Delete() override { return true; }
};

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
      {SCENEDELETED, false, 0}, {SCENEDELETED, false, GRPCONSOLE_BACKGROUND}, {SCENEENDED, false, 0},
      {CONSOLEDELETED, false, GRPCONSOLE_BACKGROUND}, {SCENEDELETED, true, 0}, {SCENEENDED, true, 0},
      {CONSOLEDELETED, true, 0},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(testing::Message() << "first " << test.first << ", given " << test.given << ", flags "
                                    << test.flags);
    TESTSCREEN screen;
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
