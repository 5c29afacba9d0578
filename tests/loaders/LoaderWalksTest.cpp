// The loaders' walks and publications that call out, each with an observer (or an overriding pass)
// that deletes, in turn, what the call stands on: the publications of a loader, a task and a loading
// screen, which no lock of theirs is held across, the loading screen putting the loaded object's
// passes into its scene, a front end relaying its reader's progress, and a task's run relaying it to
// the loader. The calls are made on the test's thread, as a task's thread makes them.
#include "DescriptionTestSupport.h"
#include "../graphics/scene/ObserverTestSupport.h"

#include "GRPLoader.h"
#include "GRPLoaderInterface.h"
#include "GRPLoaderTask.h"
#include "GRPObjectBuilder.h"
#include "GRPObjectLibrary.h"
#include "GRPPass.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPWatch.h"
#include "SNDAnimationManager.h"
#include "XPublisher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace loadertest;

namespace
{
// Counts the progress it hears, and runs its action at the one it waits for, or at the first at which
// its condition holds.
class ATPROGRESS : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code != GRPMSG_PROGRESS || !action)
      return true;
    heard++;
    if (condition ? !condition() : heard < at)
      return true;
    const std::function<void()> run = std::move(action);
    action = nullptr;
    run();
    return true;
  }
  int at = 0;
  int heard = 0;
  std::function<bool()> condition;
  std::function<void()> action;
};

// A pass that runs an action once, when a scene lists it.
class LISTEDPASS : public GRPPASS
{
public:
  explicit LISTEDPASS(const XCHAR* name) : GRPPASS(name) {}
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code == GRPMSG_ATTACHED && action)
    {
      const std::function<void()> run = std::move(action);
      action = nullptr;
      run();
      return true;
    }
    return GRPPASS::Notify(code, subject);
  }
  std::function<void()> action;
};

class LoaderWalksTest : public DescriptionFixture
{
protected:
  void TearDown() override
  {
    GRPOBJECTLIBRARY::DelInstance();
    XPUBLISHER::DelInstance();
    DescriptionFixture::TearDown();
  }
};
} // namespace

// A loader relays its tasks' notifications, and a loading screen its load's, its abort and its end: an
// observer deletes the publisher as it hears it, and the publication returns touching nothing of it.
TEST_F(LoaderWalksTest, AnObserverDeletesTheLoaderOrLoadingScreenThatPublishes)
{
  enum PUBLISHER
  {
    LOADER,
    SCREEN
  };
  struct CASE
  {
    const char* name;
    PUBLISHER publisher;
    int32_t code;
    std::function<void(GRPLOADERTASK*, GRPLOADERINTERFACE*)> call;
  };
  const std::vector<CASE> cases = {
      {"a task's progress", LOADER, GRPMSG_PROGRESS,
       [](GRPLOADERTASK* task, GRPLOADERINTERFACE*) { task->AddProgress(1.0f); }},
      {"a task's end", LOADER, GRPMSG_LOADED,
       [](GRPLOADERTASK* task, GRPLOADERINTERFACE*) { task->Publish(GRPMSG_LOADED); }},
      {"a load's progress", SCREEN, GRPMSG_PROGRESS,
       [](GRPLOADERTASK* task, GRPLOADERINTERFACE*) { task->AddProgress(1.0f); }},
      {"a load's end", SCREEN, GRPMSG_LOADED,
       [](GRPLOADERTASK* task, GRPLOADERINTERFACE*) { task->Publish(GRPMSG_LOADED); }},
      {"an abort", SCREEN, GRPMSG_FINISHED, [](GRPLOADERTASK*, GRPLOADERINTERFACE* screen) { screen->Abort(); }},
      {"an end's abort", SCREEN, GRPMSG_FINISHED,
       [](GRPLOADERTASK*, GRPLOADERINTERFACE* screen) { screen->End(); }},
      {"an end", SCREEN, GRPMSG_DESTROYED, [](GRPLOADERTASK*, GRPLOADERINTERFACE* screen) { screen->End(); }},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(test.name);
    GRPSCENE scene;
    GRPLOADERINTERFACE* screen = new GRPLOADERINTERFACE(&scene, XT(""), nullptr);
    GRPLOADER* loader = screen->GetLoader();
    ASSERT_NE(nullptr, loader);
    GRPLOADERTASK* task = loader->CreateTask(XT("any.fbx"));
    ASSERT_TRUE(task && loader->AddTask(task));
    task->SetTotal(10.0f);
    GRPOBJECT* object = new GRPOBJECT();
    task->SetObject(object);
    GRPWATCH loaderwatch(loader);
    GRPWATCH screenwatch(screen);
    ONNOTIFY observer(test.code,
                      [&test, screen]
                      {
                        if (test.publisher == LOADER)
                          GRPOBJECTLIBRARY::DelInstance();
                        else
                          delete screen;
                      });
    if (test.publisher == LOADER)
    {
      ASSERT_TRUE(loader->AddObserver(&observer));
    }
    else
    {
      ASSERT_TRUE(screen->AddObserver(&observer));
    }
    test.call(task, screen);
    EXPECT_TRUE(observer.Ran());
    EXPECT_EQ(test.publisher == LOADER, loaderwatch.IsGone());
    EXPECT_EQ(test.publisher == SCREEN, screenwatch.IsGone());
    if (test.publisher == LOADER)
    {
      screen->End();
      delete screen;
    }
    GRPOBJECTLIBRARY::DelInstance();
    // The scene took the object when the load ended.
    if (scene.GetObjects()->Find(object) == -1)
      delete object;
  }
}

// When its load has ended, the loading screen puts the object into its scene, then each pass the
// object lists. As a pass is listed, it deletes the loading screen, the object (which lists the
// passes), itself, the next pass or the previous one, or moves itself to another scene; the screen
// lists what is left, each pass at most once, and stops once it or the object went. Two more ends of
// the load change nothing.
TEST_F(LoaderWalksTest, APassListedFromTheLoadedObjectDeletesWhatTheScreenListsItAmong)
{
  enum VICTIM
  {
    SCREEN,
    OBJECT,
    CURRENT,
    NEXT,
    PREVIOUS,
    MOVECURRENT
  };
  for (const VICTIM victim : {SCREEN, OBJECT, CURRENT, NEXT, PREVIOUS, MOVECURRENT})
  {
    SCOPED_TRACE(victim);
    GRPSCENE scene;
    GRPSCENE other;
    GRPLOADERINTERFACE* screen = new GRPLOADERINTERFACE(&scene, XT(""), nullptr);
    GRPLOADER* loader = screen->GetLoader();
    ASSERT_NE(nullptr, loader);
    GRPLOADERTASK* task = loader->CreateTask(XT("any.fbx"));
    ASSERT_TRUE(task && loader->AddTask(task));
    GRPOBJECT* object = new GRPOBJECT();
    task->SetObject(object);
    std::vector<LISTEDPASS*> passes;
    for (const XCHAR* name : {XT("first"), XT("second"), XT("third")})
    {
      passes.push_back(new LISTEDPASS(name));
      ASSERT_TRUE(object->AddPass(passes.back()));
    }
    GRPWATCH screenwatch(screen);
    GRPWATCH objectwatch(object);
    GRPWATCH firstwatch(passes[0]);
    GRPWATCH secondwatch(passes[1]);
    GRPWATCH thirdwatch(passes[2]);
    LISTEDPASS* current = passes[1];
    switch (victim)
    {
    case SCREEN:
      current->action = [screen] { delete screen; };
      break;
    case OBJECT:
      current->action = [object] { delete object; };
      break;
    case CURRENT:
      current->action = [current] { delete current; };
      break;
    case NEXT:
      current->action = [&passes] { delete passes[2]; };
      break;
    case PREVIOUS:
      current->action = [&passes] { delete passes[0]; };
      break;
    case MOVECURRENT:
      current->action = [current, &other] { other.AddPass(current, false); };
      break;
    }
    screen->Notify(GRPMSG_LOADED, task);
    if (!secondwatch.IsGone())
    {
      EXPECT_EQ(nullptr, current->action);
    }
    EXPECT_EQ(victim == SCREEN, screenwatch.IsGone());
    EXPECT_EQ(victim == OBJECT, objectwatch.IsGone());
    // Each pass still there is listed once, in the scene it is in; after the object or the screen
    // went, the third is not listed.
    const bool walkedon = victim != SCREEN && victim != OBJECT;
    GRPWATCH* watches[] = {&firstwatch, &secondwatch, &thirdwatch};
    for (size_t index = 0; index < passes.size(); index++)
    {
      if (watches[index]->IsGone())
        continue;
      GRPSCENE* in = index == 1 && victim == MOVECURRENT ? &other : &scene;
      uint32_t count = 0;
      for (XLISTDATA<GRPPASS*>* node = in->GetPasses()->GetFirstNode(); node; node = node->GetNext())
        count += node->GetData() == passes[index] ? 1 : 0;
      EXPECT_EQ(index < 2 || walkedon ? 1u : 0u, count) << "pass " << index;
    }
    if (!screenwatch.IsGone())
    {
      for (int call = 0; call < 2; call++)
        EXPECT_TRUE(screen->Notify(GRPMSG_LOADED, task));
      screen->End();
      delete screen;
    }
    GRPOBJECTLIBRARY::DelInstance();
    scene.End();
    other.End();
    for (size_t index = 0; index < passes.size(); index++)
      if (!watches[index]->IsGone())
        delete passes[index];
  }
}

// A front end relays its reader's progress while the reader builds. An observer deletes the front end
// at the first or the last progress it hears, or asks it to load again then, or deletes the sound
// manager a description is filling with its samples once it took the first: the load goes on with
// its reader (and a new manager) and hands its object to the caller, and the second load is refused.
// Two more loads through another front end load as before.
TEST_F(LoaderWalksTest, AnObserverOfAFrontEndDeletesItWhileItsReaderLoads)
{
  enum ACTION
  {
    DELETEFRONT,
    LOADAGAIN,
    DELETEMANAGER
  };
  for (const char* file : {"body.fbx", "character.xml"})
  {
    const std::u16string path = Path(std::string("graphics/") + file);
    // How often a whole load publishes its progress.
    RECORDER counter;
    {
      GRPFILE3D front;
      ASSERT_TRUE(front.AddObserver(&counter));
      std::unique_ptr<GRPOBJECT> object(front.Load(path.c_str()));
      ASSERT_NE(nullptr, object);
    }
    const int heard = static_cast<int>(std::count(counter.codes.begin(), counter.codes.end(), GRPMSG_PROGRESS));
    ASSERT_GT(heard, 1);
    for (const ACTION action : {DELETEFRONT, LOADAGAIN, DELETEMANAGER})
      for (const int at : {1, heard})
      {
        // Only a description has samples; the manager holds their playlist from the first on.
        if (action == DELETEMANAGER && (std::string(file) != "character.xml" || at != 1))
          continue;
        SCOPED_TRACE(testing::Message() << file << ", action " << action << ", at " << at);
        GRPFILE3D* front = new GRPFILE3D();
        GRPWATCH frontwatch(front);
        GRPOBJECT* again = nullptr;
        ATPROGRESS observer;
        observer.at = at;
        if (action == DELETEMANAGER)
          observer.condition = [] { return SNDANIMATIONMANAGER::GetInstance()->FindPlaylist(XT("hits")) != nullptr; };
        observer.action = [&]
        {
          if (action == DELETEFRONT)
            delete front;
          else if (action == LOADAGAIN)
            again = front->Load(path.c_str());
          else
            SNDANIMATIONMANAGER::DelInstance();
        };
        ASSERT_TRUE(front->AddObserver(&observer));
        // The loads before filled a manager: this one starts empty.
        if (action == DELETEMANAGER)
          SNDANIMATIONMANAGER::DelInstance();
        std::unique_ptr<GRPOBJECT> object(front->Load(path.c_str()));
        EXPECT_EQ(nullptr, observer.action);
        if (action != DELETEMANAGER)
        {
          EXPECT_EQ(at, observer.heard);
        }
        EXPECT_NE(nullptr, object);
        EXPECT_EQ(nullptr, again);
        EXPECT_EQ(action == DELETEFRONT, frontwatch.IsGone());
        if (!frontwatch.IsGone())
          delete front;
        for (int call = 0; call < 2; call++)
        {
          GRPFILE3D other;
          std::unique_ptr<GRPOBJECT> loaded(other.Load(path.c_str()));
          EXPECT_NE(nullptr, loaded);
        }
      }
  }
}

// A task loads into the object it was given or one it made, its loader relaying the progress: an
// observer of the loader deletes that object at the first or the last progress. The load stops, the
// task fails (12) and deletes nothing more; another task of the loader loads the file into a new
// object. The tasks run on the test's thread.
TEST_F(LoaderWalksTest, AnObserverOfALoaderDeletesTheObjectATaskLoads)
{
  const std::u16string path = Path("graphics/body.fbx");
  GRPLOADER loader;
  // Runs a new task of the loader; its object, which the caller takes, or null when it failed.
  auto run = [&loader, &path](GRPOBJECT* object, RECORDER* recorder) -> GRPOBJECT*
  {
    GRPLOADERTASK* task = loader.CreateTask(path.c_str());
    EXPECT_TRUE(task && loader.AddTask(task));
    if (!task)
      return nullptr;
    task->SetObject(object);
    if (recorder)
      task->AddObserver(recorder);
    task->Run();
    EXPECT_EQ(task->HasFailed(), task->GetObject() == nullptr);
    return task->GetObject();
  };
  RECORDER counter;
  ASSERT_TRUE(loader.AddObserver(&counter));
  delete run(nullptr, nullptr);
  loader.RemoveObserver(&counter);
  const int heard = static_cast<int>(std::count(counter.codes.begin(), counter.codes.end(), GRPMSG_PROGRESS));
  ASSERT_GT(heard, 1);
  for (const bool given : {false, true})
    for (const int at : {1, heard})
    {
      SCOPED_TRACE(testing::Message() << "given " << given << ", at " << at);
      GRPOBJECT* object = given ? new GRPOBJECT() : nullptr;
      ATPROGRESS observer;
      observer.at = at;
      observer.action = [&loader]
      {
        GRPLOADERTASK* task = static_cast<GRPLOADERTASK*>(loader.GetTasks()->GetLast());
        delete task->GetObject();
      };
      ASSERT_TRUE(loader.AddObserver(&observer));
      RECORDER recorder;
      EXPECT_EQ(nullptr, run(object, &recorder));
      EXPECT_EQ(nullptr, observer.action);
      EXPECT_EQ(1, std::count(recorder.codes.begin(), recorder.codes.end(), GRPMSG_FINISHED));
      EXPECT_EQ(0, std::count(recorder.codes.begin(), recorder.codes.end(), GRPMSG_LOADED));
      loader.RemoveObserver(&observer);
      std::unique_ptr<GRPOBJECT> again(run(nullptr, nullptr));
      EXPECT_NE(nullptr, again);
    }
}
