// Background loads: a task's notifications (progress with the reader as subject, failure once, success
// with the loaded object), the loader's combined progress and relay, a failed task that never hangs
// the wait, several tasks reporting at once (also run under ThreadSanitizer), and the tasks' output.
#include "LoaderTestSupport.h"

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

#include <atomic>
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
