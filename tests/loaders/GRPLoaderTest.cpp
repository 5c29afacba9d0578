// Background loads: a task's notifications (progress with the reader as subject, failure once, success
// with the loaded object), the loader's combined progress and relay, a failed task that never hangs
// the wait, several tasks reporting at once, an observer on a task's thread deleting the loader or a
// task (all also run under ThreadSanitizer), and the tasks' output.
#include "LoaderTestSupport.h"

#include "../foundation/SpinTestSupport.h"
#include "../foundation/TraceCapture.h"

#include "GRPConsole.h"
#include "GRPLoader.h"
#include "GRPLoaderInterface.h"
#include "GRPLoaderTask.h"
#include "GRPObjectBuilder.h"
#include "GRPObjectLibrary.h"
#include "GRPPassManager.h"
#include "GRPScreen.h"
#include "GRPTextElement.h"
#include "XPublisher.h"

#include "../graphics/scene/SubjectEndTestSupport.h"
#include "../graphics/render/WindowlessScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

using namespace loadertest;

namespace
{
// The subject is only compared afterwards: a reader is gone once its load returns.
struct EVENT
{
  int32_t code;
  GRPSUBJECT* subject;
  int32_t type;
  float percent;
};

// Records what the loader relays, from whichever task thread it comes.
class RECORDER : public GRPOBSERVER
{
public:
  explicit RECORDER(GRPLOADER* loader) : loader(loader) {}
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    std::lock_guard<std::mutex> hold(mutex);
    events.push_back({code, subject, subject->GetSubjectType(), loader->GetPercent()});
    return true;
  }
  std::vector<EVENT> Events()
  {
    std::lock_guard<std::mutex> hold(mutex);
    return events;
  }
  int Count(int32_t code, GRPSUBJECT* subject)
  {
    int count = 0;
    for (const EVENT& event : Events())
      count += event.code == code && event.subject == subject;
    return count;
  }

private:
  GRPLOADER* loader;
  std::mutex mutex;
  std::vector<EVENT> events;
};

// Tells when the subject it watches has gone. It unlinks itself as it hears so, so that nothing of it
// is touched afterwards: the test may let it go as soon as it knows.
class ENDWATCH : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code == GRPMSG_DESTROYED && subject)
    {
      subject->RemoveObserver(this);
      ended = true;
    }
    return true;
  }
  std::atomic<bool> ended{false};
};

// Hears a loader on its tasks' threads. It keeps the tasks whose load it hears end, and their objects
// for the test to delete; once, at the first notification of its code, it runs its action, having
// watched, at a progress, the reader that told it (its end is the last the load does with it).
class ACTOR : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code == GRPMSG_LOADED)
    {
      std::lock_guard<std::mutex> hold(mutex);
      loaded.push_back(subject);
      objects.push_back(static_cast<GRPLOADERTASK*>(subject)->GetObject());
    }
    if (code != on || !action)
      return true;
    if (code == GRPMSG_PROGRESS)
      subject->AddObserver(&readerend);
    const std::function<void()> run = std::move(action);
    action = nullptr;
    run();
    acted = true;
    return true;
  }
  // How often the load of the task (compared only: it may be gone) was heard to end.
  int Loaded(const GRPSUBJECT* task)
  {
    std::lock_guard<std::mutex> hold(mutex);
    return static_cast<int>(std::count(loaded.begin(), loaded.end(), task));
  }
  void DeleteObjects()
  {
    std::lock_guard<std::mutex> hold(mutex);
    for (GRPOBJECT* object : objects)
      delete object;
    objects.clear();
  }

  int32_t on = 0;
  std::function<void()> action;
  std::atomic<bool> acted{false};
  ENDWATCH readerend;

private:
  std::mutex mutex;
  std::vector<const GRPSUBJECT*> loaded;
  std::vector<GRPOBJECT*> objects;
};

class GRPLoaderTest : public LoaderFixture
{
protected:
  // Tasks trace from their own threads: the capture that takes a lock.
  void SetUp() override
  {
    LoaderFixture::SetUp();
    tracecapture::StartCapture();
  }
};
} // namespace

TEST_F(GRPLoaderTest, TasksPublishProgressThenSuccessOrOneFailureAndWaitingEnds)
{
  const std::u16string good = filetest::Wide(DataFile("loaders/layers.fbx").string());
  const std::u16string bad = WriteText("bad.fbx", "; FBX\nObjects:  {\n}\n");
  GRPLOADER loader;
  RECORDER recorder(&loader);
  loader.AddObserver(&recorder);
  GRPLOADERTASK* done = loader.CreateTask(good.c_str());
  GRPLOADERTASK* failed = loader.CreateTask(bad.c_str());
  GRPLOADERTASK* empty = loader.CreateTask(XT("none"));
  ASSERT_TRUE(done && failed && empty);
  empty->SetTarget(nullptr);
  ASSERT_TRUE(loader.AddTask(done));
  ASSERT_TRUE(loader.AddTask(failed));
  ASSERT_TRUE(loader.AddTask(empty));
  loader.Start();

  // One task failed: the wait returns, and says so.
  EXPECT_FALSE(loader.WaitAll());
  EXPECT_TRUE(done->IsFinished());
  EXPECT_TRUE(empty->IsFinished());
  EXPECT_FALSE(failed->IsFinished());
  EXPECT_TRUE(failed->HasFailed());

  EXPECT_EQ(1, recorder.Count(GRPMSG_LOADED, done));
  EXPECT_EQ(0, recorder.Count(GRPMSG_FINISHED, done));
  EXPECT_EQ(1, recorder.Count(GRPMSG_FINISHED, failed));
  EXPECT_EQ(0, recorder.Count(GRPMSG_LOADED, failed));
  // A task without a target makes an empty object and succeeds.
  EXPECT_EQ(1, recorder.Count(GRPMSG_LOADED, empty));
  ASSERT_NE(nullptr, empty->GetObject());
  EXPECT_TRUE(empty->GetObject()->GetElements()->IsEmpty());

  // Progress comes with the reader as subject, not the task; no value passes 100.
  int progress = 0;
  for (const EVENT& event : recorder.Events())
  {
    EXPECT_LE(event.percent, 100.0f);
    if (event.code != GRPMSG_PROGRESS)
      continue;
    progress++;
    EXPECT_NE(static_cast<GRPSUBJECT*>(done), event.subject);
    EXPECT_EQ(GRPSUBJECTTYPE_FILE3D, event.type);
  }
  EXPECT_GT(progress, 0);
  EXPECT_FLOAT_EQ(100.0f, done->GetPercent());
  EXPECT_LE(failed->GetPercent(), 100.0f);

  // The loaded object belongs to whoever takes it; the failed task holds none.
  ASSERT_NE(nullptr, done->GetObject());
  EXPECT_EQ(4u, done->GetObject()->GetElements()->GetSize());
  EXPECT_EQ(nullptr, failed->GetObject());
  delete done->GetObject();
  delete empty->GetObject();
}

TEST_F(GRPLoaderTest, OnlyLoadNotificationsOfReadersAndTasksAreCountedAndRelayed)
{
  class SUBJECT : public GRPSUBJECT
  {
  public:
    explicit SUBJECT(int32_t type) : type(type) {}
    int32_t GetSubjectType() override { return type; }

  private:
    int32_t type;
  };
  GRPLOADER loader;
  RECORDER recorder(&loader);
  loader.AddObserver(&recorder);
  SUBJECT reader(GRPSUBJECTTYPE_FILE3D);
  SUBJECT scene(GRPSUBJECTTYPE_SCENE);
  reader.AddObserver(&loader);
  scene.AddObserver(&loader);
  reader.Publish(GRPMSG_PROGRESS);
  reader.Publish(GRPMSG_CHANGED);
  scene.Publish(GRPMSG_PROGRESS);
  scene.Publish(GRPMSG_LOADED);
  const std::vector<EVENT> events = recorder.Events();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(GRPMSG_PROGRESS, events[0].code);
  EXPECT_EQ(static_cast<GRPSUBJECT*>(&reader), events[0].subject);
  reader.RemoveAllObservers();
  scene.RemoveAllObservers();
}

TEST_F(GRPLoaderTest, SeveralTasksLoadAtOnceIntoTheirOwnObjects)
{
  GRPLOADER loader;
  RECORDER recorder(&loader);
  loader.AddObserver(&recorder);
  std::vector<GRPLOADERTASK*> tasks;
  for (const char* name : {"loaders/layers.fbx", "loaders/skinned_strip.fbx", "loaders/morph.fbx", "loaders/light.fbx"})
  {
    GRPLOADERTASK* task = loader.CreateTask(filetest::Wide(DataFile(name).string()).c_str());
    ASSERT_TRUE(task && loader.AddTask(task));
    tasks.push_back(task);
  }
  loader.Start();
  EXPECT_TRUE(loader.WaitAll());
  EXPECT_FLOAT_EQ(100.0f, loader.GetPercent());
  for (GRPLOADERTASK* task : tasks)
  {
    EXPECT_EQ(1, recorder.Count(GRPMSG_LOADED, task));
    ASSERT_NE(nullptr, task->GetObject());
    delete task->GetObject();
  }
}

// The tasks' output goes to the trace until a console is the loader's handler, then to the console, in
// the colour of its level; the loading screen makes its console the handler of the library's loader.
TEST_F(GRPLoaderTest, OutputGoesToTheHandlerConsole)
{
  XPATHSMANAGER* paths = XPATHSMANAGER::GetInstance();
  paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_ROOT, XT(OSTREL_RESOURCES "/"));
  paths->AddPathSection(XPATHSMANAGERSECTIONTYPE_FONTS, XT("fonts/"));
  WINDOWLESSSCREEN screen;
  screen.SetSize(640, 480);
  {
    GRPCONSOLE console(&screen);
    ASSERT_TRUE(console.Ini(0));
    GRPLOADER loader;
    GRPLOADERTASK* task = loader.CreateTask(XT("any.fbx"));
    ASSERT_TRUE(task && loader.AddTask(task));
    task->Output(0, XT("to the trace"));
    EXPECT_TRUE(tracecapture::Traced("to the trace"));
    EXPECT_EQ(0u, console.GetPendingCount());

    loader.SetHandler(&console);
    task->Output(4, XT("to the console"));
    EXPECT_FALSE(tracecapture::Traced("to the console"));
    ASSERT_EQ(1u, console.GetPendingCount());
    console.Update();
    ASSERT_EQ(1u, console.GetLines().GetSize());
    auto* line = dynamic_cast<GRPTEXTELEMENT*>(console.GetLines().Get(0));
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(u"to the console", std::u16string(line->GetText().Get()));
    EXPECT_EQ(console.GetLineMaterial(*console.GetLevelColor(4)), line->GetNode()->GetMaterial());

    GRPLOADERINTERFACE screenless;
    screenless.SetConsole(&console);
    EXPECT_EQ(&console, screenless.GetConsole());
    ASSERT_NE(nullptr, screenless.GetLoader());
    EXPECT_EQ(&console, screenless.GetLoader()->GetHandler());
    screenless.SetConsole(nullptr);
    EXPECT_EQ(nullptr, screenless.GetLoader()->GetHandler());
  }
  GRPOBJECTLIBRARY::DelInstance();
  GRPPASSMANAGER::DelInstance();
  GRPOBJECTBUILDER::DelInstance();
  XPUBLISHER::DelInstance();
}

// The task's percent follows the reader it loads with: at each of the reader's progress notifications
// the loader's observers find the task at the reader's progress.
TEST_F(GRPLoaderTest, TaskPercentFollowsItsReader)
{
  class WATCHER : public GRPOBSERVER
  {
  public:
    explicit WATCHER(GRPLOADERTASK* task) : task(task) {}
    bool Notify(int32_t code, GRPSUBJECT* subject) override
    {
      if (code == GRPMSG_PROGRESS && subject != static_cast<GRPSUBJECT*>(task))
        if (GRPFILE3D* reader = dynamic_cast<GRPFILE3D*>(subject))
          seen.push_back({reader->GetProgress(), task->GetPercent()});
      return true;
    }
    // Written on the task's thread, read once its run has ended.
    std::vector<std::pair<float, float>> seen;

  private:
    GRPLOADERTASK* task;
  };
  GRPLOADER loader;
  GRPLOADERTASK* task = loader.CreateTask(filetest::Wide(DataFile("loaders/layers.fbx").string()).c_str());
  ASSERT_TRUE(task && loader.AddTask(task));
  WATCHER watcher(task);
  loader.AddObserver(&watcher);
  loader.Start();
  ASSERT_TRUE(loader.WaitAll());

  ASSERT_FALSE(watcher.seen.empty());
  float last = 0.0f;
  for (const auto& [reader, percent] : watcher.seen)
  {
    EXPECT_FLOAT_EQ(reader, percent);
    last = reader;
  }
  EXPECT_GT(last, 0.0f);
  delete task->GetObject();
}

// What watches a loader, a task, a loading screen or a reader (each other, the application) may ask
// it what it is when it announces its end: a loading screen asks the loader it watches.
TEST_F(GRPLoaderTest, LoaderPartsAnnounceTheirEndWhole)
{
  struct PART
  {
    const char* name;
    GRPSUBJECT* (*make)();
    int32_t type;
  };
  const PART parts[] = {
      {"loader", []() -> GRPSUBJECT* { return new GRPLOADER(); }, GRPSUBJECTTYPE_LOADER},
      {"task", []() -> GRPSUBJECT* { return new GRPLOADERTASK(XT("any.fbx")); }, GRPSUBJECTTYPE_FILE3D},
      {"loading screen", []() -> GRPSUBJECT* { return new GRPLOADERINTERFACE(); }, GRPSUBJECTTYPE_LOADER},
      {"reader", []() -> GRPSUBJECT* { return new GRPFILE3D(); }, GRPSUBJECTTYPE_FILE3D},
  };
  for (const PART& part : parts)
    EXPECT_TRUE(subjecttest::EndsAs(part.make(), part.type)) << part.name;

  // A loading screen that outlives the library's loader it watches.
  GRPLOADERINTERFACE screen;
  ASSERT_NE(nullptr, screen.GetLoader());
  GRPOBJECTLIBRARY::DelInstance();
  EXPECT_EQ(nullptr, screen.GetLoader());
  GRPPASSMANAGER::DelInstance();
  GRPOBJECTBUILDER::DelInstance();
  XPUBLISHER::DelInstance();
}

// An observer of a loader, on the thread of the task it hears of (at the first progress of its load,
// its end, or its failure), starts a second task, lets it come to its first notification (which waits
// for the first to be relayed) and deletes, in turn, the loader, the task it is told of (which loads
// into an object it made, or one it was given), the second task, or the object library that owns the
// loader. Nothing waits for its own thread: the deletion returns, the deleted task's thread ends on its
// own touching nothing of what went (a load in progress stops there, its object going with the task),
// and a second task that goes is stopped and waited for, its notifications no longer relayed and what
// it loaded deleted with it. What is left loads on, and a new loader then loads a file as before.
TEST_F(GRPLoaderTest, AnObserverOnATasksThreadDeletesTheLoaderOrATask)
{
  enum VICTIM
  {
    LOADER,
    TOLD,
    TOLDGIVEN,
    OTHER,
    LIBRARY
  };
  const std::u16string good = filetest::Wide(DataFile("loaders/layers.fbx").string());
  const std::u16string bad = WriteText("bad.fbx", "; FBX\nObjects:  {\n}\n");
  for (const int32_t code : {GRPMSG_PROGRESS, GRPMSG_LOADED, GRPMSG_FINISHED})
    for (const VICTIM victim : {LOADER, TOLD, TOLDGIVEN, OTHER, LIBRARY})
    {
      SCOPED_TRACE(testing::Message() << "code " << code << ", victim " << victim);
      GRPLOADER* loader = victim == LIBRARY ? GRPOBJECTLIBRARY::GetInstance()->GetLoader() : new GRPLOADER();
      ASSERT_NE(nullptr, loader);
      GRPLOADERTASK* told = loader->CreateTask(code == GRPMSG_FINISHED ? bad.c_str() : good.c_str());
      GRPLOADERTASK* other = loader->CreateTask(good.c_str());
      ASSERT_TRUE(told && other);
      ASSERT_TRUE(loader->AddTask(told));
      ASSERT_TRUE(loader->AddTask(other));
      GRPOBJECT* given = victim == TOLDGIVEN ? new GRPOBJECT() : nullptr;
      ENDWATCH givenend;
      if (given)
      {
        ASSERT_TRUE(given->AddObserver(&givenend));
        told->SetObject(given);
      }
      // The second task is started by the observer: only the first runs until then.
      other->SetPercent(-1.0f);
      ACTOR actor;
      actor.on = code;
      actor.action = [&]
      {
        loader->Start();
        // Its percent follows its reader's first progress just before that progress is relayed.
        EXPECT_TRUE(SpinUntil([&] { return other->GetPercent() != -1.0f; }));
        switch (victim)
        {
        case LOADER:
          delete loader;
          break;
        case TOLD:
        case TOLDGIVEN:
          delete told;
          break;
        case OTHER:
          delete other;
          break;
        case LIBRARY:
          GRPOBJECTLIBRARY::DelInstance();
          break;
        }
      };
      ASSERT_TRUE(loader->AddObserver(&actor));
      ASSERT_TRUE(told->Start());
      ASSERT_TRUE(SpinUntil([&] { return actor.acted.load(); }));
      if (code == GRPMSG_PROGRESS)
      {
        ASSERT_TRUE(SpinUntil([&] { return actor.readerend.ended.load(); }));
      }
      if (victim != LOADER && victim != LIBRARY)
      {
        // Left: the second task, or the first, whose load failed when it was to.
        EXPECT_EQ(code != GRPMSG_FINISHED || victim != OTHER, loader->WaitAll());
        delete loader;
      }
      const bool toldloads = code == GRPMSG_LOADED || (code == GRPMSG_PROGRESS && victim == OTHER);
      EXPECT_EQ(toldloads ? 1 : 0, actor.Loaded(told));
      EXPECT_EQ(victim == TOLD || victim == TOLDGIVEN ? 1 : 0, actor.Loaded(other));
      // A given object went with the task during its load; after its end or failure it is the giver's
      // (or its taker's, among the objects kept).
      EXPECT_EQ(given && code == GRPMSG_PROGRESS, givenend.ended.load());
      if (given && code == GRPMSG_FINISHED)
        delete given;
      actor.DeleteObjects();
      EXPECT_FALSE(tracecapture::Traced("XTHREAD::WaitToEnd"));
      EXPECT_FALSE(tracecapture::Traced("cannot wait for its own end"));

      GRPLOADER* again = victim == LIBRARY ? GRPOBJECTLIBRARY::GetInstance()->GetLoader() : new GRPLOADER();
      ASSERT_NE(nullptr, again);
      GRPLOADERTASK* task = again->CreateTask(good.c_str());
      ASSERT_TRUE(task && again->AddTask(task));
      again->Start();
      EXPECT_TRUE(again->WaitAll());
      ASSERT_NE(nullptr, task->GetObject());
      EXPECT_EQ(4u, task->GetObject()->GetElements()->GetSize());
      delete task->GetObject();
      if (victim == LIBRARY)
        GRPOBJECTLIBRARY::DelInstance();
      else
        delete again;
    }
}
