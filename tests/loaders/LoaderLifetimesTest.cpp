// What the loaders keep of objects with a life of their own, each deleted before its holder and after
// it: the console a loader writes its tasks' output to, and the scene, the console and the loader of a
// loading screen, before and after its load has finished.
#include "LoaderTestSupport.h"

#include "../foundation/TraceCapture.h"
#include "../graphics/render/WindowlessScreen.h"

#include "GRPConsole.h"
#include "GRPLoader.h"
#include "GRPLoaderInterface.h"
#include "GRPLoaderTask.h"
#include "GRPObjectBuilder.h"
#include "GRPObjectLibrary.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "XPublisher.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace
{
class LoaderLifetimesTest : public LoaderFixture
{
protected:
  void SetUp() override
  {
    LoaderFixture::SetUp();
    tracecapture::StartCapture();
  }
  void TearDown() override
  {
    GRPOBJECTLIBRARY::DelInstance();
    GRPPASSMANAGER::DelInstance();
    GRPOBJECTBUILDER::DelInstance();
    XPUBLISHER::DelInstance();
    LoaderFixture::TearDown();
  }
};
} // namespace

// A loader's handler console that goes first leaves the output to the trace; a loader that goes first
// leaves the console alone. A handler given twice, or given again after another, is forgotten once.
TEST_F(LoaderLifetimesTest, AHandlerConsoleAndItsLoaderGoInEitherOrder)
{
  for (const bool consolefirst : {true, false})
  {
    SCOPED_TRACE(consolefirst);
    GRPLOADER* loader = new GRPLOADER();
    GRPCONSOLE* console = new GRPCONSOLE();
    GRPLOADERTASK* task = loader->CreateTask(XT("any.fbx"));
    ASSERT_TRUE(task && loader->AddTask(task));
    // Given twice, and after another: still one link to forget.
    loader->SetHandler(console);
    loader->SetHandler(nullptr);
    loader->SetHandler(console);
    loader->SetHandler(console);
    if (consolefirst)
    {
      delete console;
      EXPECT_EQ(nullptr, loader->GetHandler());
      task->Output(0, XT("after the console"));
      EXPECT_TRUE(tracecapture::Traced("after the console"));
      delete loader;
    }
    else
    {
      delete loader;
      delete console;
    }
  }
}

// The console a loading screen handed to its loader may go first, before the load has finished or
// after it, and so may the library's loader, which a finished load no longer hears from: the screen
// forgets each, whatever it is asked afterwards.
TEST_F(LoaderLifetimesTest, ALoadingScreenForgetsItsConsoleAndLoaderWhenTheyGoFirst)
{
  enum FIRST
  {
    CONSOLE,
    LOADER
  };
  for (const FIRST first : {CONSOLE, LOADER})
    for (const bool finished : {false, true})
    {
      SCOPED_TRACE(testing::Message() << "first " << first << ", finished " << finished);
      GRPCONSOLE* console = new GRPCONSOLE();
      GRPLOADERINTERFACE* screen = new GRPLOADERINTERFACE();
      GRPLOADER* loader = screen->GetLoader();
      ASSERT_NE(nullptr, loader);
      screen->SetConsole(console);
      screen->SetConsole(console);
      GRPLOADERTASK* task = loader->CreateTask(XT("any.fbx"));
      ASSERT_TRUE(task && loader->AddTask(task));
      if (finished)
        screen->Notify(GRPMSG_LOADED, task);
      if (first == CONSOLE)
      {
        delete console;
        EXPECT_EQ(nullptr, screen->GetConsole());
        EXPECT_EQ(nullptr, loader->GetHandler());
      }
      else
      {
        GRPOBJECTLIBRARY::DelInstance();
        EXPECT_EQ(nullptr, screen->GetLoader());
        EXPECT_FALSE(screen->AddTask(XT("other.fbx")));
        screen->SetConsole(nullptr);
        delete console;
      }
      screen->End();
      delete screen;
      GRPOBJECTLIBRARY::DelInstance();
    }
}

// The scene a loading screen shows its load in may go first, before the load has finished or after it:
// the screen forgets it, and its finished load joins no scene.
TEST_F(LoaderLifetimesTest, ALoadingScreenForgetsItsSceneWhenItGoesFirst)
{
  for (const bool finished : {false, true})
  {
    SCOPED_TRACE(finished);
    GRPSCENE* scene = new GRPSCENE();
    GRPLOADERINTERFACE* screen = new GRPLOADERINTERFACE(scene, XT("backdrop.png"), nullptr);
    GRPLOADER* loader = screen->GetLoader();
    ASSERT_NE(nullptr, loader);
    GRPLOADERTASK* task = loader->CreateTask(XT("any.fbx"));
    ASSERT_TRUE(task && loader->AddTask(task));
    if (finished)
      screen->Notify(GRPMSG_LOADED, task);
    delete scene;
    EXPECT_EQ(-1, screen->GetSubjects().Find(scene));
    EXPECT_TRUE(screen->Update());
    screen->Notify(GRPMSG_LOADED, task);
    screen->End();
    delete screen;
    GRPOBJECTLIBRARY::DelInstance();
  }
}

// A loading screen sizes its backdrop's program by the screen of its scene when it builds the backdrop,
// asking the scene each time: once the scene went, the backdrop is built without a screen, whether the
// screen went after the scene or is still there. (Without a GL context, a screen reached would have the
// program linked.)
TEST_F(LoaderLifetimesTest, ALoadingScreenAsksItsSceneForTheScreenWhenItBuilds)
{
  ASSERT_NE(nullptr, GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("LDB"));
  for (const bool screengoes : {true, false})
  {
    SCOPED_TRACE(screengoes);
    WINDOWLESSSCREEN* screen = new WINDOWLESSSCREEN();
    screen->SetSize(640, 480);
    GRPSCENE* scene = new GRPSCENE(screen);
    GRPLOADERINTERFACE* loading = new GRPLOADERINTERFACE(scene, XT(""), nullptr);
    delete scene;
    if (screengoes)
      delete screen;
    EXPECT_TRUE(loading->Ini());
    EXPECT_NE(nullptr, loading->GetPlane());
    loading->End();
    delete loading;
    if (!screengoes)
      delete screen;
    GRPOBJECTLIBRARY::DelInstance();
  }
}

// A loading screen given another console hands that one to its loader instead: the console it had may
// go before or after the replacement and is reached by neither, while the one it has now stays theirs
// until it goes too.
TEST_F(LoaderLifetimesTest, ALoadingScreenGivenAnotherConsoleLetsGoOfTheFirst)
{
  for (const bool replacedfirst : {true, false})
  {
    SCOPED_TRACE(replacedfirst);
    GRPCONSOLE* first = new GRPCONSOLE();
    GRPCONSOLE* second = new GRPCONSOLE();
    GRPLOADERINTERFACE* screen = new GRPLOADERINTERFACE();
    GRPLOADER* loader = screen->GetLoader();
    ASSERT_NE(nullptr, loader);
    GRPLOADERTASK* task = loader->CreateTask(XT("any.fbx"));
    ASSERT_TRUE(task && loader->AddTask(task));
    screen->SetConsole(first);
    task->Output(0, XT("to the first"));
    if (replacedfirst)
    {
      screen->SetConsole(second);
      delete first;
    }
    else
    {
      delete first;
      EXPECT_EQ(nullptr, loader->GetHandler());
      screen->SetConsole(second);
    }
    EXPECT_EQ(second, screen->GetConsole());
    EXPECT_EQ(second, loader->GetHandler());
    EXPECT_EQ(-1, screen->GetSubjects().Find(first));
    task->Output(0, XT("to the second"));
    delete second;
    EXPECT_EQ(nullptr, screen->GetConsole());
    EXPECT_EQ(nullptr, loader->GetHandler());
    task->Output(0, XT("to the trace"));
    EXPECT_TRUE(tracecapture::Traced("to the trace"));
    screen->End();
    delete screen;
    GRPOBJECTLIBRARY::DelInstance();
  }
}
