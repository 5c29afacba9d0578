// Background loader: task progress, summed progress, worker threads, stopping, restarting and waiting.
#include "XLoader.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XLoaderTask.h"
#include "XString.h"
#include "XThread.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

class FactoryEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { XFACTORY::SetInstance(&factory); }
  void TearDown() override { XFACTORY::SetInstance(nullptr); }

private:
  XLINUXFACTORY factory;
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

// Polls a condition; generous, so that only a real hang fails it.
template <typename Condition> bool Eventually(Condition condition)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string Narrow(const XCHAR* text)
{
  std::string narrow;
  for (; text && *text; text++)
    narrow += static_cast<char>(*text);
  return narrow;
}

// Records on which threads Run was called, how often, and how many runs overlapped.
class ProbeTask : public XLOADERTASK
{
public:
  enum Ending
  {
    FINISH_AND_EXIT, // one call: the work is done, the thread asked to end (a successful load)
    PAUSE,           // one call: the thread paused, finished left clear (a failed load)
    EXIT_UNFINISHED, // one call: the thread asked to end, finished left clear
    KEEP_RUNNING,    // a call every turn until stopped
    FINISH_ONLY,     // the work is done and finished set; the thread is left running
  };

  ProbeTask(const XCHAR* name, Ending ending) : XLOADERTASK(name), ending(ending) {}
  ~ProbeTask() override { Stop(); }

  void Run() override
  {
    const int inside = ++running;
    int seen = maxrunning;
    while (inside > seen && !maxrunning.compare_exchange_weak(seen, inside))
    {
    }
    {
      std::lock_guard<std::mutex> guard(lock);
      threads.insert(std::this_thread::get_id());
    }
    made = ++calls;
    switch (ending)
    {
    case FINISH_AND_EXIT:
      SetDone(GetTotal());
      SetFinished(true);
      GetThread()->Exit();
      break;
    case PAUSE:
      GetThread()->Run(false);
      break;
    case EXIT_UNFINISHED:
      GetThread()->Exit();
      break;
    case KEEP_RUNNING:
      break;
    case FINISH_ONLY:
      SetDone(GetTotal());
      SetFinished(true);
      break;
    }
    --running;
  }

  std::set<std::thread::id> Threads()
  {
    std::lock_guard<std::mutex> guard(lock);
    return threads;
  }

  Ending ending;
  std::atomic<int> calls{0};
  std::atomic<int> running{0};
  std::atomic<int> maxrunning{0};
  // What the runs made, a plain value: reading it while a run may still write it is a data race
  // (ThreadSanitizer).
  int made = 0;

private:
  std::mutex lock;
  std::set<std::thread::id> threads;
};

// A loader whose tasks are probes and whose output is collected.
class ProbeLoader : public XLOADER
{
public:
  explicit ProbeLoader(ProbeTask::Ending ending = ProbeTask::FINISH_AND_EXIT) : ending(ending) {}

  XLOADERTASK* CreateTask(const XCHAR* name) override
  {
    ProbeTask* task = new ProbeTask(name, ending);
    task->SetOwner(this);
    return task;
  }

  void Output(int level, const XCHAR* text) override
  {
    std::lock_guard<std::mutex> guard(lock);
    lines.push_back(std::to_string(level) + " " + Narrow(text));
  }

  std::vector<std::string> Lines()
  {
    std::lock_guard<std::mutex> guard(lock);
    return lines;
  }

  ProbeTask* Probe(uint32_t index) { return static_cast<ProbeTask*>(GetTasks()->Get(index)); }

  ProbeTask::Ending ending;

private:
  std::mutex lock;
  std::vector<std::string> lines;
};

// Runs WaitAll on a helper thread: a loader that never comes to rest fails the test instead of hanging
// it, and is then released by flagging its tasks finished and stopping them.
bool WaitAllSettles(XLOADER& loader, bool* result)
{
  std::atomic<bool> returned{false};
  std::thread waiter(
      [&]
      {
        *result = loader.WaitAll();
        returned = true;
      });
  const bool settled = Eventually([&] { return returned.load(); });
  if (!settled)
  {
    for (uint32_t index = 0; index < loader.GetTasks()->GetSize(); index++)
      loader.GetTasks()->Get(index)->SetFinished(true);
    loader.StopAll();
  }
  waiter.join();
  return settled;
}

// Swaps the global platform factory for the length of a test.
class FactorySwap
{
public:
  explicit FactorySwap(XFACTORY* factory) : previous(XFACTORY::GetInstance())
  {
    XFACTORY::SetInstance(factory);
  }
  ~FactorySwap() { XFACTORY::SetInstance(previous); }

private:
  XFACTORY* previous;
};

// Collects the trace lines written while it exists.
class TraceCapture
{
public:
  TraceCapture() { XTRACE::SetSink(Collect); }
  ~TraceCapture()
  {
    XTRACE::SetSink(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    text.clear();
  }

  bool Contains(const std::string& part)
  {
    std::lock_guard<std::mutex> guard(lock);
    return text.find(part) != std::string::npos;
  }

private:
  static void Collect(const char* bytes, size_t size)
  {
    std::lock_guard<std::mutex> guard(lock);
    text.append(bytes, size);
  }

  static inline std::mutex lock;
  static inline std::string text;
};

// Runs an action once, from within its first run, and touches nothing of itself after it: the action
// may delete the task (with its loader).
class ActingTask : public XLOADERTASK
{
public:
  ActingTask(const XCHAR* name, std::function<void()> action) : XLOADERTASK(name), action(std::move(action)) {}
  ~ActingTask() override { Stop(); }

  void Run() override
  {
    const std::function<void()> act = std::move(action);
    action = nullptr;
    if (act)
      act();
  }

private:
  std::function<void()> action;
};

class NoThreadFactory : public XLINUXFACTORY
{
public:
  XTHREAD* CreateThread(int32_t, const XCHAR*, XTHREADFUNCTION, void*) override { return nullptr; }
};

class NoMutexFactory : public XLINUXFACTORY
{
public:
  XMUTEX* CreateMutex() override { return nullptr; }
};

} // namespace

TEST(XLoaderTaskTest, ProgressIsDoneOverTotalTimesHundred)
{
  struct Step
  {
    float total; // set before the step; negative keeps the current total
    float add;
    float done;
    float percent;
  };
  // A zero total leaves the percent as it was.
  const Step steps[] = {
      {-1.0f, 0.25f, 0.25f, 25.0f}, {-1.0f, 0.5f, 0.75f, 75.0f}, {0.0f, 0.25f, 1.0f, 75.0f},
      {4.0f, 0.0f, 1.0f, 25.0f},    {8.0f, 1.0f, 2.0f, 25.0f},
  };
  XLOADERTASK task(XT("task"));
  EXPECT_EQ(task.GetTotal(), 1.0f);
  EXPECT_EQ(task.GetDone(), 0.0f);
  EXPECT_EQ(task.GetPercent(), 0.0f);
  EXPECT_FALSE(task.IsFinished());
  EXPECT_FALSE(task.IsStopped());
  EXPECT_EQ(task.GetTarget(), nullptr);
  EXPECT_EQ(task.GetOwner(), nullptr);
  EXPECT_EQ(Narrow(task.GetName()), "task");

  for (const Step& step : steps)
  {
    if (step.total >= 0.0f)
      task.SetTotal(step.total);
    task.AddProgress(step.add);
    EXPECT_FLOAT_EQ(task.GetDone(), step.done);
    EXPECT_FLOAT_EQ(task.GetPercent(), step.percent);
  }
  // Without an owner, output goes nowhere.
  task.Output(0, XT("dropped"));
  task.OutputFormat(0, XT("dropped %d"), 1);
}

TEST(XLoaderTest, SumsTheTasksAndFlagsThoseWhoseWorkIsDone)
{
  ProbeLoader loader;
  EXPECT_TRUE(loader.AreAllFinished()) << "no tasks";
  loader.UpdateProgress();
  EXPECT_EQ(loader.GetPercent(), 0.0f);

  auto* half = new ProbeTask(XT("half"), ProbeTask::PAUSE);
  auto* whole = new ProbeTask(XT("whole"), ProbeTask::PAUSE);
  half->SetDone(0.5f);
  whole->SetDone(1.0f);
  ASSERT_TRUE(loader.AddTask(half));
  EXPECT_EQ(half->GetOwner(), &loader);
  ASSERT_TRUE(loader.AddTask(whole));
  EXPECT_FALSE(loader.AddTask(nullptr));

  EXPECT_FLOAT_EQ(loader.GetTotal(), 2.0f);
  EXPECT_FLOAT_EQ(loader.GetDone(), 1.5f);
  EXPECT_FLOAT_EQ(loader.GetPercent(), 75.0f);
  EXPECT_FALSE(half->IsFinished());
  EXPECT_TRUE(whole->IsFinished());
  EXPECT_FALSE(loader.AreAllFinished());

  half->AddProgress(0.5f);
  loader.UpdateProgress();
  EXPECT_FLOAT_EQ(loader.GetPercent(), 100.0f);
  EXPECT_TRUE(loader.AreAllFinished());
}

TEST(XLoaderTest, StartMakesOneTaskPerQueuedNameEachOnItsOwnThread)
{
  ProbeLoader loader;
  loader.SetName(XT("scene loader"));
  EXPECT_EQ(Narrow(loader.GetName()), "scene loader");
  ASSERT_TRUE(loader.AddName(XT("brute.xml")));
  ASSERT_TRUE(loader.AddName(XT("girl.xml")));
  loader.Start();

  ASSERT_EQ(loader.GetTasks()->GetSize(), 2u);
  bool result = false;
  ASSERT_TRUE(WaitAllSettles(loader, &result));
  EXPECT_TRUE(result);
  EXPECT_TRUE(loader.AreAllFinished());

  std::set<std::thread::id> threads;
  const char* targets[] = {"brute.xml", "girl.xml"};
  for (uint32_t index = 0; index < 2; index++)
  {
    ProbeTask* task = loader.Probe(index);
    EXPECT_EQ(Narrow(task->GetTarget()), targets[index]);
    EXPECT_EQ(Narrow(task->GetName()), targets[index]);
    EXPECT_EQ(task->GetOwner(), &loader);
    EXPECT_EQ(task->calls, 1);
    std::set<std::thread::id> own = task->Threads();
    ASSERT_EQ(own.size(), 1u);
    threads.insert(*own.begin());
  }
  EXPECT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(XLoaderTest, WaitAllAnswersFalseForATaskThatStoppedWithoutFinishing)
{
  struct Case
  {
    const char* what;
    ProbeTask::Ending failing;
  };
  const Case cases[] = {
      {"run paused its thread", ProbeTask::PAUSE},
      {"run ended its thread", ProbeTask::EXIT_UNFINISHED},
  };
  for (const Case& c : cases)
  {
    ProbeLoader loader;
    auto* good = new ProbeTask(XT("good"), ProbeTask::FINISH_AND_EXIT);
    auto* failing = new ProbeTask(XT("failing"), c.failing);
    auto* after = new ProbeTask(XT("after"), ProbeTask::FINISH_AND_EXIT);
    ASSERT_TRUE(loader.AddTask(failing));
    ASSERT_TRUE(loader.AddTask(good));
    ASSERT_TRUE(loader.AddTask(after));
    loader.Start();

    bool result = true;
    ASSERT_TRUE(WaitAllSettles(loader, &result)) << c.what;
    EXPECT_FALSE(result) << c.what;
    EXPECT_FALSE(failing->IsFinished()) << c.what;
    // The wait went on to the tasks after the failed one.
    EXPECT_TRUE(good->IsFinished()) << c.what;
    EXPECT_TRUE(after->IsFinished()) << c.what;
  }
}

TEST(XLoaderTest, TaskWithoutAThreadStaysIdleAndWaitAllDoesNotHang)
{
  NoThreadFactory factory;
  FactorySwap swap(&factory);
  TraceCapture trace;
  ProbeLoader loader;
  auto* task = new ProbeTask(XT("idle"), ProbeTask::FINISH_AND_EXIT);
  ASSERT_TRUE(loader.AddTask(task));
  EXPECT_TRUE(task->Start()) << "only a missing mutex fails the start";
  EXPECT_FALSE(task->IsWorking());
  EXPECT_TRUE(trace.Contains("XLOADERTASK::Start : unable to create the thread of idle"));

  bool result = true;
  ASSERT_TRUE(WaitAllSettles(loader, &result));
  EXPECT_FALSE(result);
  EXPECT_EQ(task->calls, 0);
}

TEST(XLoaderTest, StartFailsOnlyWithoutAMutex)
{
  NoMutexFactory factory;
  FactorySwap swap(&factory);
  TraceCapture trace;
  ProbeTask task(XT("no mutex"), ProbeTask::FINISH_AND_EXIT);
  EXPECT_FALSE(task.Start());
  EXPECT_TRUE(trace.Contains("XLOADERTASK::Start : unable to create the mutex of no mutex"));
  EXPECT_FALSE(task.IsWorking());
  EXPECT_EQ(task.calls, 0);
}

TEST(XLoaderTest, RestartingATaskNeverGivesItASecondThread)
{
  // A paused thread is set running again: the same thread makes the second call.
  ProbeTask paused(XT("paused"), ProbeTask::PAUSE);
  ASSERT_TRUE(paused.Start());
  ASSERT_TRUE(Eventually([&] { return paused.calls == 1 && !paused.IsWorking(); }));
  ASSERT_TRUE(paused.Start());
  ASSERT_TRUE(Eventually([&] { return paused.calls == 2 && !paused.IsWorking(); }));
  EXPECT_EQ(paused.Threads().size(), 1u);
  EXPECT_EQ(paused.maxrunning, 1);

  // A running thread is left alone.
  ProbeTask running(XT("running"), ProbeTask::KEEP_RUNNING);
  ASSERT_TRUE(running.Start());
  ASSERT_TRUE(Eventually([&] { return running.calls >= 1; }));
  ASSERT_TRUE(running.Start());
  ASSERT_TRUE(Eventually([&] { return running.calls >= 3; }));
  EXPECT_TRUE(running.Stop());
  EXPECT_EQ(running.Threads().size(), 1u);
  EXPECT_EQ(running.maxrunning, 1);

  // An ended thread is replaced once it is gone, so runs never overlap.
  ProbeTask ended(XT("ended"), ProbeTask::FINISH_AND_EXIT);
  ASSERT_TRUE(ended.Start());
  ASSERT_TRUE(Eventually([&] { return ended.calls == 1 && !ended.IsWorking(); }));
  ASSERT_TRUE(ended.Start());
  ASSERT_TRUE(Eventually([&] { return ended.calls == 2 && ended.IsFinished(); }));
  EXPECT_EQ(ended.maxrunning, 1);
}

TEST(XLoaderTest, StopEndsARunningOrPausedTaskAndWaitsForIt)
{
  ProbeTask paused(XT("paused"), ProbeTask::PAUSE);
  ASSERT_TRUE(paused.Start());
  ASSERT_TRUE(Eventually([&] { return paused.calls == 1 && !paused.IsWorking(); }));
  EXPECT_TRUE(paused.Stop());
  EXPECT_TRUE(paused.IsStopped());

  ProbeTask running(XT("running"), ProbeTask::KEEP_RUNNING);
  ASSERT_TRUE(running.Start());
  ASSERT_TRUE(Eventually([&] { return running.calls >= 1; }));
  EXPECT_TRUE(running.Stop());
  EXPECT_TRUE(running.IsStopped());
  EXPECT_FALSE(running.IsWorking());
  // Stop returned after the last call: no run is in progress and none follows.
  EXPECT_EQ(running.running, 0);
  const int calls = running.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(running.calls, calls);

  ProbeLoader loader(ProbeTask::KEEP_RUNNING);
  ASSERT_TRUE(loader.AddName(XT("a")));
  ASSERT_TRUE(loader.AddName(XT("b")));
  loader.Start();
  ASSERT_TRUE(Eventually([&] { return loader.Probe(0)->calls >= 1 && loader.Probe(1)->calls >= 1; }));
  loader.StopAll();
  EXPECT_TRUE(loader.IsStopped());
  for (uint32_t index = 0; index < 2; index++)
  {
    EXPECT_TRUE(loader.Probe(index)->IsStopped());
    EXPECT_FALSE(loader.Probe(index)->IsWorking());
  }
}

TEST(XLoaderTest, DeletingTheLoaderEndsTasksThatAreStillRunning)
{
  auto* loader = new ProbeLoader(ProbeTask::KEEP_RUNNING);
  for (const XCHAR* name : {XT("a"), XT("b"), XT("c")})
    ASSERT_TRUE(loader->AddName(name));
  loader->Start();
  ASSERT_TRUE(Eventually(
      [&]
      {
        for (uint32_t index = 0; index < 3; index++)
        {
          if (loader->Probe(index)->calls < 1)
            return false;
        }
        return true;
      }));
  delete loader;
}

// Reports its progress to its loader from its worker thread, as derived loaders do.
class ReportingTask : public XLOADERTASK
{
public:
  explicit ReportingTask(const XCHAR* name) : XLOADERTASK(name) {}
  ~ReportingTask() override { Stop(); }

  void Run() override
  {
    // Steps of 1/1024 add up to exactly 1.0.
    for (int step = 0; step < 1024; step++)
    {
      AddProgress(1.0f / 1024.0f);
      GetOwner()->UpdateProgress();
    }
    OutputFormat(1, XT("%s done after %d steps"), GetName(), 1024);
    GetThread()->Exit();
  }
};

TEST(XLoaderTest, TasksReportingAtOnceKeepTheSumsWhole)
{
  constexpr uint32_t count = 4;
  ProbeLoader loader;
  for (uint32_t index = 0; index < count; index++)
  {
    XSTRING name;
    name.Format(XT("task%d"), index);
    ASSERT_TRUE(loader.AddTask(new ReportingTask(name.Get())));
  }
  ASSERT_FLOAT_EQ(loader.GetTotal(), 4.0f);
  loader.Start();

  // The sum of the totals never changes, so no reader may ever see another value. Polled without
  // pause, to catch the moments between two updates.
  bool whole = true;
  bool inrange = true;
  const bool settled = Eventually(
      [&]
      {
        for (int poll = 0; poll < 1000; poll++)
        {
          whole = whole && loader.GetTotal() == 4.0f;
          const float percent = loader.GetPercent();
          inrange = inrange && percent >= 0.0f && percent <= 100.0f;
        }
        bool working = false;
        for (uint32_t index = 0; index < count; index++)
          working = working || loader.GetTasks()->Get(index)->IsWorking();
        return !working;
      });
  ASSERT_TRUE(settled);
  EXPECT_TRUE(whole);
  EXPECT_TRUE(inrange);
  EXPECT_TRUE(loader.AreAllFinished());
  EXPECT_EQ(loader.GetPercent(), 100.0f);

  std::vector<std::string> lines = loader.Lines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"1 task0 done after 1024 steps", "1 task1 done after 1024 steps",
                                      "1 task2 done after 1024 steps", "1 task3 done after 1024 steps"}));
}

TEST(XLoaderTest, ASecondStartRunsOnlyWhatWasAddedSince)
{
  ProbeLoader loader;
  ASSERT_TRUE(loader.AddTask(new ProbeTask(XT("added"), ProbeTask::FINISH_AND_EXIT)));
  ASSERT_TRUE(loader.AddName(XT("queued")));
  loader.Start();
  bool result = false;
  ASSERT_TRUE(WaitAllSettles(loader, &result));
  EXPECT_TRUE(result);
  // Both runs are over, their threads gone: a start now could only begin them again.
  ASSERT_TRUE(Eventually([&] { return !loader.Probe(0)->IsWorking() && !loader.Probe(1)->IsWorking(); }));

  ASSERT_TRUE(loader.AddTask(new ProbeTask(XT("added later"), ProbeTask::FINISH_AND_EXIT)));
  ASSERT_TRUE(loader.AddName(XT("queued later")));
  loader.Start();
  ASSERT_TRUE(WaitAllSettles(loader, &result));
  EXPECT_TRUE(result);

  const char* names[] = {"added", "queued", "added later", "queued later"};
  ASSERT_EQ(loader.GetTasks()->GetSize(), 4u);
  for (uint32_t index = 0; index < 4; index++)
  {
    ASSERT_TRUE(Eventually([&] { return !loader.Probe(index)->IsWorking(); }));
    EXPECT_EQ(Narrow(loader.Probe(index)->GetName()), names[index]);
    EXPECT_EQ(loader.Probe(index)->calls, 1) << names[index];
  }
}

// A loader that lets its tasks know when a wait for them has begun.
class WaitingLoader : public ProbeLoader
{
public:
  bool WaitAll() override
  {
    {
      std::lock_guard<std::mutex> guard(lock);
      waiting = true;
    }
    changed.notify_all();
    return ProbeLoader::WaitAll();
  }

  void HoldUntilWaited()
  {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return waiting; });
  }

private:
  std::mutex lock;
  std::condition_variable changed;
  bool waiting = false;
};

// Its second run begins with its work counted done already, so the run's first progress update flags
// it finished; the run then goes on until the loader's wait has begun. What a run writes last is a
// plain value, so that reading it before the run has ended is a data race (ThreadSanitizer).
class RerunTask : public XLOADERTASK
{
public:
  explicit RerunTask(const XCHAR* name) : XLOADERTASK(name) {}
  ~RerunTask() override { Stop(); }

  void Run() override
  {
    const int run = ++runs;
    if (run == 2)
    {
      GetOwner()->UpdateProgress();
      static_cast<WaitingLoader*>(GetOwner())->HoldUntilWaited();
    }
    SetDone(GetTotal());
    GetOwner()->UpdateProgress();
    lastrun = run;
    GetThread()->Exit();
  }

  std::atomic<int> runs{0};
  int lastrun = 0;
};

TEST(XLoaderTest, WaitAllReturnsOnlyOnceEveryRunHasEnded)
{
  WaitingLoader loader;
  auto* task = new RerunTask(XT("rerun"));
  ASSERT_TRUE(loader.AddTask(task));
  loader.Start();
  ASSERT_TRUE(Eventually([&] { return task->runs == 1 && !task->IsWorking(); }));
  EXPECT_EQ(task->lastrun, 1);

  // The task's own start runs it again; the loader waits for that run, not for the flag.
  ASSERT_TRUE(task->Start());
  EXPECT_TRUE(loader.WaitAll());
  EXPECT_FALSE(task->IsWorking());
  EXPECT_EQ(task->lastrun, 2);
}

TEST(XLoaderTest, WaitAllReturnsForFinishedTasksWhoseThreadsRunOn)
{
  ProbeLoader loader(ProbeTask::FINISH_ONLY);
  ASSERT_TRUE(loader.AddName(XT("a")));
  ASSERT_TRUE(loader.AddName(XT("b")));
  loader.Start();
  bool result = false;
  ASSERT_TRUE(WaitAllSettles(loader, &result));
  EXPECT_TRUE(result);
  // What the runs made is the caller's now: their threads call them no more.
  for (uint32_t index = 0; index < 2; index++)
  {
    ProbeTask* task = loader.Probe(index);
    EXPECT_TRUE(task->IsFinished());
    EXPECT_FALSE(task->IsWorking());
    EXPECT_EQ(task->made, 1);
    task->made = 0;
  }
  loader.StopAll();
  for (uint32_t index = 0; index < 2; index++)
    EXPECT_EQ(loader.Probe(index)->calls, 1);
}

TEST(XLoaderTest, ARestartedTaskRunsAgainThoughItsProgressSaysItIsFinished)
{
  ProbeLoader loader(ProbeTask::FINISH_ONLY);
  ASSERT_TRUE(loader.AddName(XT("again")));
  loader.Start();
  bool result = false;
  ASSERT_TRUE(WaitAllSettles(loader, &result));
  ASSERT_TRUE(result);
  ProbeTask* task = loader.Probe(0);
  ASSERT_EQ(task->made, 1);

  // Its thread still runs; the start asks for the work again. Its done part still equals its total, so
  // a progress update flags it finished before the second run begins: the wait is for that run.
  ASSERT_TRUE(task->Start());
  loader.UpdateProgress();
  EXPECT_TRUE(task->IsFinished());
  ASSERT_TRUE(WaitAllSettles(loader, &result));
  EXPECT_TRUE(result);
  EXPECT_EQ(task->made, 2);
  loader.StopAll();
  EXPECT_EQ(task->calls, 2);
  EXPECT_EQ(task->maxrunning, 1);
}

// A task's run, on its own thread, deletes its loader or stops every task, as an observer of what a
// derived task publishes may, while another task runs. Nothing waits for its own thread: the call
// returns, the other task is stopped and waited for, and the thread of a task deleted from within its
// run ends on its own, touching nothing of it. A new loader then runs its tasks as before.
TEST(XLoaderTest, ARunMayDeleteOrStopItsLoader)
{
  TraceCapture trace;
  for (const bool deleting : {true, false})
  {
    SCOPED_TRACE(deleting ? "deletes its loader" : "stops every task");
    auto* loader = new ProbeLoader(ProbeTask::KEEP_RUNNING);
    ASSERT_TRUE(loader->AddName(XT("running")));
    loader->Start();
    ProbeTask* running = loader->Probe(0);
    ASSERT_TRUE(Eventually([&] { return running->calls >= 1; }));
    std::atomic<bool> returned{false};
    ASSERT_TRUE(loader->AddTask(new ActingTask(XT("acting"),
                                               [&]
                                               {
                                                 if (deleting)
                                                   delete loader;
                                                 else
                                                   loader->StopAll();
                                                 returned = true;
                                               })));
    loader->Start();
    ASSERT_TRUE(Eventually([&] { return returned.load(); }));
    if (!deleting)
    {
      EXPECT_TRUE(running->IsStopped());
      EXPECT_FALSE(running->IsWorking());
      bool result = true;
      ASSERT_TRUE(WaitAllSettles(*loader, &result));
      EXPECT_FALSE(result);
      delete loader;
    }
    EXPECT_FALSE(trace.Contains("has not ended within"));
    EXPECT_FALSE(trace.Contains("cannot wait for its own end"));

    ProbeLoader again;
    ASSERT_TRUE(again.AddName(XT("again")));
    again.Start();
    bool result = false;
    ASSERT_TRUE(WaitAllSettles(again, &result));
    EXPECT_TRUE(result);
  }
}

// Once its loader has begun to stop it, its run deletes it (as an observer on its thread may), leaving
// the list first; it says when it went.
class SelfDeletingTask : public XLOADERTASK
{
public:
  SelfDeletingTask(std::atomic<bool>* inside, std::atomic<bool>* gone)
      : XLOADERTASK(XT("self")), inside(inside), gone(gone)
  {
  }
  ~SelfDeletingTask() override
  {
    LeaveList();
    Halt(true);
    *gone = true;
  }

  void Run() override
  {
    *inside = true;
    while (!IsStopped())
      std::this_thread::yield();
    delete this;
  }

private:
  std::atomic<bool>* inside;
  std::atomic<bool>* gone;
};

// A stop of the loader's (StopAll, or its deletion) on the main thread, while the run of the task being
// stopped deletes that task on the task's thread: the stop touches nothing of the task once it has
// begun, only what it took of its thread (ASan: no use of the task or its thread object after their
// end; TSan: no race on the task), and returns once that thread has ended.
TEST(XLoaderTest, AStopOnAnotherThreadNeverTouchesATaskItsRunDeletes)
{
  TraceCapture trace;
  for (const bool deleting : {false, true})
  {
    SCOPED_TRACE(deleting ? "the loader deleted" : "StopAll");
    std::atomic<bool> inside{false};
    std::atomic<bool> gone{false};
    auto* loader = new ProbeLoader();
    ASSERT_TRUE(loader->AddTask(new SelfDeletingTask(&inside, &gone)));
    loader->Start();
    ASSERT_TRUE(Eventually([&] { return inside.load(); }));
    if (deleting)
    {
      delete loader;
      EXPECT_TRUE(gone);
      continue;
    }
    loader->StopAll();
    EXPECT_TRUE(gone);
    EXPECT_TRUE(loader->GetTasks()->IsEmpty());
    delete loader;
  }
  EXPECT_FALSE(trace.Contains("has not ended within"));
}

// Being listed is a fact, not a count: a task is listed once, by one loader, which its owner names.
TEST(XLoaderTest, ATaskIsListedOnceAndByOneLoader)
{
  TraceCapture trace;
  ProbeLoader first;
  ProbeLoader second;
  auto* task = new ProbeTask(XT("task"), ProbeTask::FINISH_AND_EXIT);
  task->SetTotal(2.0f);
  ASSERT_TRUE(first.AddTask(task));
  const struct
  {
    const char* what;
    ProbeLoader* loader;
    bool answer;
  } cases[] = {
      {"given again", &first, true},
      {"given to another loader", &second, false},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(test.answer, test.loader->AddTask(task));
    EXPECT_EQ(1u, first.GetTasks()->GetSize());
    EXPECT_TRUE(second.GetTasks()->IsEmpty());
    EXPECT_EQ(&first, task->GetOwner());
    EXPECT_FLOAT_EQ(2.0f, first.GetTotal());
    EXPECT_FLOAT_EQ(0.0f, second.GetTotal());
  }
  EXPECT_TRUE(trace.Contains("XLOADER::AddTask : task task is listed by another loader"));

  // Off the first list, it may join the second, which then deletes it.
  ASSERT_TRUE(first.RemoveTask(task));
  EXPECT_TRUE(second.AddTask(task));
  EXPECT_EQ(&second, task->GetOwner());
  EXPECT_TRUE(first.GetTasks()->IsEmpty());
  EXPECT_EQ(1u, second.GetTasks()->GetSize());
}

// Runs until it is let go, then ends its thread; it counts how often it was called.
class HeldTask : public XLOADERTASK
{
public:
  HeldTask() : XLOADERTASK(XT("held")) {}
  ~HeldTask() override
  {
    LeaveList();
    Halt(true);
  }

  void Run() override
  {
    inside = true;
    while (!open)
      std::this_thread::yield();
    calls++;
    GetThread()->Exit();
  }

  std::atomic<bool> inside{false};
  std::atomic<bool> open{false};
  std::atomic<int> calls{0};
};

// Within a span that a task's run may be waiting for (a scene's frame), a stop waits for no run: each
// task is asked to end and ends on its own once its run returns. A deletion there still waits (Halt).
TEST(XLoaderTest, AStopWithinASpanThatRunsMayWaitForWaitsForNone)
{
  for (const bool all : {true, false})
  {
    SCOPED_TRACE(all ? "StopAll" : "the task's Stop");
    ProbeLoader loader;
    auto* task = new HeldTask();
    ASSERT_TRUE(loader.AddTask(task));
    loader.Start();
    ASSERT_TRUE(Eventually([&] { return task->inside.load(); }));

    XTHREAD::BeginWaitedFor();
    EXPECT_TRUE(XTHREAD::IsWaitedFor());
    if (all)
      loader.StopAll();
    else
      EXPECT_FALSE(task->Stop());
    XTHREAD::EndWaitedFor();
    EXPECT_FALSE(XTHREAD::IsWaitedFor());
    EXPECT_TRUE(task->IsStopped());
    EXPECT_EQ(0, task->calls) << "the stop waited for the run";

    task->open = true;
    EXPECT_TRUE(task->Stop());
    EXPECT_EQ(1, task->calls);
  }
}
