// A loader task whose run takes a scene's lock, which waits for the frame the main thread is drawing,
// while a call of that very frame (an observer of the scene's progress) stops the loads, deletes the
// loader or the task, or deletes the scene: nothing waits for ever. The stop lets the task end on its
// own; a deletion of the task waits for its run, whose wait for the frame the stop ends; the scene's
// deletion ends the wait, which answers false (also run under ThreadSanitizer). Threads are ordered by
// what they say of themselves and by the lock's count of its waiters, never by time.
#include "../graphics/render/RenderGLTestSupport.h"

#include "../foundation/SpinTestSupport.h"

#include "GRPFrameLock.h"
#include "GRPObserver.h"
#include "GRPScene.h"
#include "GRPSubject.h"
#include "XLoader.h"
#include "XLoaderTask.h"
#include "XThread.h"

#include <atomic>
#include <functional>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

class LoaderFrameGLTest : public RenderGLTest
{
};

// What a task found, kept past its end.
struct FOUND
{
  std::atomic<bool> entered{false};
  std::atomic<int> answer{-1};
  std::atomic<bool> heldinframe{false};
};

// Takes the scene's lock once, from its run, and says what it found; its deletion waits for its run.
class SCENETASK : public XLOADERTASK
{
public:
  SCENETASK(GRPSCENE* scene, const std::atomic<bool>* inframe, FOUND* found)
      : XLOADERTASK(XT("scene")), scene(scene), inframe(inframe), found(found)
  {
  }
  ~SCENETASK() override
  {
    LeaveList();
    Halt(true);
  }

  void Run() override
  {
    found->entered = true;
    const bool locked = scene->Lock();
    if (locked)
    {
      found->heldinframe = inframe->load();
      scene->Unlock();
    }
    found->answer = locked ? 1 : 0;
    GetThread()->Exit();
  }

private:
  GRPSCENE* scene;
  const std::atomic<bool>* inframe;
  FOUND* found;
};

class QUIETLOADER : public XLOADER
{
public:
  void Output(int, const XCHAR*) override {}
};

// Runs its action once, at the scene's first progress of a frame.
class FRAMEOBSERVER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code == GRPMSG_PROGRESS && action)
    {
      const std::function<void()> run = std::move(action);
      action = nullptr;
      run();
    }
    return true;
  }
  std::function<void()> action;
};
} // namespace

TEST_F(LoaderFrameGLTest, ACallOfTheFrameStopsOrDeletesWhatATaskWaitingForThatFrameNeeds)
{
  enum ACT
  {
    STOPALL,
    DELETELOADER,
    DELETETASK,
    DELETESCENE
  };
  const struct
  {
    const char* what;
    ACT act;
    int answer;
  } cases[] = {
      {"the loads stopped", STOPALL, 1},
      {"the loader deleted", DELETELOADER, 1},
      {"the task deleted", DELETETASK, 1},
      {"the scene deleted", DELETESCENE, 0},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    auto* scene = new GRPSCENE(window->GetScreen());
    ASSERT_NE(nullptr, scene->GetFrameLock());
    std::atomic<bool> inframe{false};
    FOUND found;
    auto* loader = new QUIETLOADER();
    auto* task = new SCENETASK(scene, &inframe, &found);
    ASSERT_TRUE(loader->AddTask(task));

    FRAMEOBSERVER observer;
    ASSERT_TRUE(scene->AddObserver(&observer));
    observer.action = [&]()
    {
      inframe = true;
      loader->Start();
      // The run waits in the scene's lock for this frame to end.
      ASSERT_TRUE(SpinUntil([&]() { return scene->GetFrameLock()->GetWaitingCount() == 1; }));
      switch (test.act)
      {
      case STOPALL:
        loader->StopAll();
        EXPECT_TRUE(task->IsStopped());
        break;
      case DELETELOADER:
        delete loader;
        loader = nullptr;
        task = nullptr;
        break;
      case DELETETASK:
        delete task;
        task = nullptr;
        break;
      case DELETESCENE:
        delete scene;
        scene = nullptr;
        break;
      }
    };
    scene->Render();
    inframe = false;

    // Not within a frame: the stop waits for the run.
    if (task)
    {
      EXPECT_TRUE(task->Stop());
    }
    EXPECT_TRUE(found.entered);
    EXPECT_EQ(test.answer, found.answer);
    // A deletion waited for the run within the frame, after the stop had ended its wait there.
    if (test.act == DELETELOADER || test.act == DELETETASK)
    {
      EXPECT_TRUE(found.heldinframe);
    }
    delete loader;
    if (scene)
    {
      scene->RemoveObserver(&observer);
      EXPECT_EQ(0u, scene->GetFrameLock()->GetWaitingCount());
      delete scene;
    }
  }
}
