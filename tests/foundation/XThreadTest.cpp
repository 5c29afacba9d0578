// Worker threads: the status protocol, ending, pausing, and destroying a thread whose function is
// still running. Waits are generous; no test asserts how long something took.
#include "XThread.h"
#include "SignalStackTestSupport.h"
#include "TraceCapture.h"
#include "XLinuxFactory.h"
#include "XLinuxSignalStack.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;

using tracecapture::Traced;

// What a test function records and what it waits for.
struct PROBE
{
  XFACTORY* factory = nullptr;
  XTHREAD* thread = nullptr;
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  std::atomic<bool> open{false}; // a blocking function returns once this is set
  std::atomic<bool> done{false};
  std::atomic<int> result{-1};
  std::atomic<bool> worker{false}; // what the thread object answered its function to IsWorker
};

// Polls until the condition holds, for at most a minute: the limit only catches a hang, and a loaded
// machine can hold a sanitized thread back for seconds.
template <typename CONDITION> bool WaitFor(CONDITION condition)
{
  auto limit = std::chrono::steady_clock::now() + 60s;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > limit)
    {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

void Count(void* param)
{
  static_cast<PROBE*>(param)->calls++;
}

void CountAndPause(void* param)
{
  PROBE* probe = static_cast<PROBE*>(param);
  probe->calls++;
  probe->thread->Run(false);
}

void CountAndExitAfterThree(void* param)
{
  PROBE* probe = static_cast<PROBE*>(param);
  if (++probe->calls == 3)
  {
    probe->thread->Exit();
  }
}

// Stays inside until the probe is opened.
void Block(void* param)
{
  PROBE* probe = static_cast<PROBE*>(param);
  probe->calls++;
  probe->inside = true;
  while (!probe->open)
  {
    std::this_thread::sleep_for(1ms);
  }
  probe->inside = false;
}

void EndItself(void* param)
{
  PROBE* probe = static_cast<PROBE*>(param);
  probe->calls++;
  probe->result = probe->thread->End() ? 1 : 0;
}

// Deletes its own thread object once the probe is opened, then keeps using only its parameter.
void DeleteItself(void* param)
{
  PROBE* probe = static_cast<PROBE*>(param);
  probe->calls++;
  while (!probe->open)
  {
    std::this_thread::sleep_for(1ms);
  }
  probe->worker = probe->thread->IsWorker();
  probe->result = probe->factory->DeleteThread(24, probe->thread) ? 1 : 0;
  probe->done = true;
}

// What a worker finds of its signal stack on its first call, after which it pauses.
struct SIGNALSTACKPROBE
{
  XTHREAD* thread = nullptr;
  stack_t stack = {};
  // Whether a fault at the lowest address of the worker's own stack is told for an overflow.
  bool overflowatedge = false;
  std::atomic<bool> seen{false};
};

void LookAtTheSignalStack(void* param)
{
  SIGNALSTACKPROBE* probe = static_cast<SIGNALSTACKPROBE*>(param);
  sigaltstack(nullptr, &probe->stack);
  const uintptr_t low = signalstacktest::LowestStackAddress();
  probe->overflowatedge = low && XLINUXSIGNALSTACK::IsStackOverflow(reinterpret_cast<const void*>(low));
  probe->thread->Run(false);
  probe->seen = true;
}

class XThreadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    previous = XFACTORY::GetInstance();
    XFACTORY::SetInstance(&factory);
    probe.factory = &factory;
    tracecapture::StartCapture();
  }
  void TearDown() override
  {
    XFACTORY::SetInstance(previous);
    XTRACE::SetSink(nullptr);
  }

  XTHREAD* Make(XTHREADFUNCTION function)
  {
    probe.thread = factory.CreateThread(24, XT("TESTTHREAD"), function, &probe);
    return probe.thread;
  }

  XLINUXFACTORY factory;
  XFACTORY* previous = nullptr;
  PROBE probe;
};
} // namespace

TEST_F(XThreadTest, RunningThreadCallsItsFunctionAgainAndAgainUntilEnded)
{
  XTHREAD* thread = Make(Count);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_NEW);
  EXPECT_EQ(thread->GetFunction(), &Count);
  EXPECT_EQ(thread->GetParam(), &probe);

  ASSERT_TRUE(thread->Ini(true));
  EXPECT_TRUE(thread->IsRunning());
  EXPECT_TRUE(WaitFor([&] { return probe.calls >= 3; }));

  EXPECT_TRUE(thread->End());
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_ENDED);
  int calls = probe.calls;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(probe.calls, calls);

  EXPECT_FALSE(thread->End()) << "ending an ended thread fails";
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

TEST_F(XThreadTest, PausedThreadCallsNothingUntilRun)
{
  XTHREAD* thread = Make(Count);
  ASSERT_TRUE(thread->Ini(false));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_PAUSED);
  EXPECT_FALSE(thread->Run(false)) << "pausing a thread that is not running fails";
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe.calls, 0);

  EXPECT_TRUE(thread->Run(true));
  EXPECT_FALSE(thread->Run(true)) << "running a running thread fails";
  EXPECT_TRUE(WaitFor([&] { return probe.calls >= 1; }));

  EXPECT_TRUE(thread->Run(false));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_PAUSED);
  EXPECT_TRUE(thread->End());
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

TEST_F(XThreadTest, FunctionThatPausesItsThreadIsCalledOnce)
{
  XTHREAD* thread = Make(CountAndPause);
  ASSERT_TRUE(thread->Ini(true));
  EXPECT_TRUE(WaitFor([&] { return thread->GetStatus() == XTHREADSTATUS_PAUSED; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_TRUE(thread->End());
  EXPECT_EQ(probe.calls, 1);
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

TEST_F(XThreadTest, FunctionThatExitsEndsItsThreadAfterThatCall)
{
  XTHREAD* thread = Make(CountAndExitAfterThree);
  ASSERT_TRUE(thread->Ini(true));
  // Waiting right after the start must wait for the worker, not take it for one that never ran.
  EXPECT_TRUE(thread->WaitToEnd(60));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_ENDED);
  EXPECT_EQ(probe.calls, 3);

  // An ended thread stays ended.
  EXPECT_TRUE(thread->Exit());
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_ENDED);
  EXPECT_FALSE(thread->Run(true));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_ENDED);
  EXPECT_FALSE(thread->Ini(true));
  EXPECT_FALSE(thread->Ini(false));
  EXPECT_FALSE(thread->End());
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

TEST_F(XThreadTest, IniOnRunningStatusStartsNothing)
{
  XTHREAD* thread = Make(Count);
  ASSERT_TRUE(thread->Run(true));
  EXPECT_FALSE(thread->Ini(true));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(probe.calls, 0);
  // A thread that never ran its loop counts as ended at once.
  EXPECT_TRUE(thread->WaitToEnd(60));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_ENDED);
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

TEST_F(XThreadTest, ThreadIsStartedOnlyOnce)
{
  XTHREAD* thread = Make(Count);
  ASSERT_TRUE(thread->Ini(false));
  EXPECT_FALSE(thread->Ini(true)) << "a second worker would be lost to the object";
  EXPECT_TRUE(Traced("XLINUXTHREAD::Ini: thread TESTTHREAD was started or ended before"));
  EXPECT_FALSE(thread->Ini(false));
  EXPECT_TRUE(thread->End());
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

TEST_F(XThreadTest, NullFunctionEndsAtOnce)
{
  XTHREAD* thread = Make(nullptr);
  ASSERT_TRUE(thread->Ini(true));
  EXPECT_TRUE(thread->WaitToEnd(60));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_ENDED);
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

TEST_F(XThreadTest, WaitSleepsAtLeastAMillisecond)
{
  XTHREAD* thread = Make(Count);
  for (uint32_t milliseconds : {0u, 1u, 15u})
  {
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(thread->Wait(milliseconds));
    auto slept = std::chrono::steady_clock::now() - start;
    EXPECT_GE(slept, std::chrono::milliseconds(milliseconds ? milliseconds : 1)) << milliseconds;
  }
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

TEST_F(XThreadTest, EndWaitsForTheCallInProgress)
{
  XTHREAD* thread = Make(Block);
  ASSERT_TRUE(thread->Ini(true));
  ASSERT_TRUE(WaitFor([&] { return probe.inside.load(); }));

  std::thread opener(
      [&]
      {
        std::this_thread::sleep_for(50ms);
        probe.open = true;
      });
  EXPECT_TRUE(thread->End());
  EXPECT_FALSE(probe.inside) << "End returned while the function was still running";
  EXPECT_EQ(probe.calls, 1);
  opener.join();
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

TEST_F(XThreadTest, WaitToEndFailsWhenTheTimeRunsOut)
{
  XTHREAD* thread = Make(Block);
  ASSERT_TRUE(thread->Ini(true));
  ASSERT_TRUE(WaitFor([&] { return probe.inside.load(); }));
  EXPECT_TRUE(thread->Exit());
  EXPECT_FALSE(thread->WaitToEnd(1));
  EXPECT_TRUE(Traced("XTHREAD::WaitToEnd: thread TESTTHREAD has not ended within 1 seconds"));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_EXIT);

  probe.open = true;
  EXPECT_TRUE(thread->WaitToEnd(60));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_ENDED);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

// The wait needs no platform service: without a factory it still waits for the end.
TEST_F(XThreadTest, WaitToEndNeedsNoFactory)
{
  XTHREAD* thread = Make(Block);
  ASSERT_TRUE(thread->Ini(true));
  ASSERT_TRUE(WaitFor([&] { return probe.inside.load(); }));
  EXPECT_TRUE(thread->Exit());
  XFACTORY::SetInstance(nullptr);
  probe.open = true;
  EXPECT_TRUE(thread->WaitToEnd(60));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_ENDED);
  XFACTORY::SetInstance(&factory);
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

// The ten-second wait of End runs out in the next two tests, so each takes that long.
TEST_F(XThreadTest, EndReportsFailureWhenTheFunctionDoesNotReturnInTime)
{
  XTHREAD* thread = Make(Block);
  ASSERT_TRUE(thread->Ini(true));
  ASSERT_TRUE(WaitFor([&] { return probe.inside.load(); }));

  EXPECT_FALSE(thread->End());
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_EXIT);
  EXPECT_TRUE(probe.inside);

  probe.open = true;
  EXPECT_TRUE(factory.DeleteThread(24, thread));
  EXPECT_EQ(probe.calls, 1);
}

TEST_F(XThreadTest, DestroyingWaitsForAFunctionThatOutlastsTheEnd)
{
  XTHREAD* thread = Make(Block);
  ASSERT_TRUE(thread->Ini(true));
  ASSERT_TRUE(WaitFor([&] { return probe.inside.load(); }));

  // Lets the function return once the destructor has given up its ten-second wait (or, should it
  // never say so, after a minute).
  const char* line = "XLINUXTHREAD::~XLINUXTHREAD: waiting for the function of thread TESTTHREAD to return";
  std::thread opener(
      [&]
      {
        auto limit = std::chrono::steady_clock::now() + 60s;
        while (!Traced(line) && std::chrono::steady_clock::now() < limit)
        {
          std::this_thread::sleep_for(1ms);
        }
        probe.open = true;
      });
  EXPECT_TRUE(factory.DeleteThread(24, thread));
  EXPECT_TRUE(Traced(line));
  EXPECT_FALSE(probe.inside) << "the object was destroyed while its function was running";
  EXPECT_EQ(probe.calls, 1);
  opener.join();
}

TEST_F(XThreadTest, EndFromItsOwnFunctionFailsAtOnceAndTheThreadEndsAfterTheCall)
{
  XTHREAD* thread = Make(EndItself);
  ASSERT_TRUE(thread->Ini(true));
  ASSERT_TRUE(WaitFor([&] { return probe.result != -1; }));
  EXPECT_EQ(probe.result, 0) << "a thread cannot wait for its own end";
  EXPECT_TRUE(Traced("XLINUXTHREAD::End: thread TESTTHREAD cannot wait for its own end"));
  EXPECT_TRUE(thread->WaitToEnd(60));
  EXPECT_EQ(thread->GetStatus(), XTHREADSTATUS_ENDED);
  EXPECT_EQ(probe.calls, 1);
  EXPECT_TRUE(factory.DeleteThread(24, thread));
}

// The function is the thread's worker, and no other thread is; deleting the thread object from it
// waits for nothing and says nothing.
TEST_F(XThreadTest, FunctionMayDeleteItsOwnThread)
{
  XTHREAD* thread = Make(DeleteItself);
  ASSERT_TRUE(thread->Ini(true));
  ASSERT_TRUE(WaitFor([&] { return probe.calls >= 1; }));
  EXPECT_FALSE(thread->IsWorker());
  probe.open = true;
  ASSERT_TRUE(WaitFor([&] { return probe.done.load(); }));
  EXPECT_EQ(probe.result, 1);
  EXPECT_TRUE(probe.worker);
  EXPECT_FALSE(Traced("XLINUXTHREAD"));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe.calls, 1) << "the worker went on after its object was deleted";
}

TEST_F(XThreadTest, DeletingARunningThreadEndsIt)
{
  XTHREAD* thread = Make(Count);
  ASSERT_TRUE(thread->Ini(true));
  ASSERT_TRUE(WaitFor([&] { return probe.calls >= 1; }));
  EXPECT_TRUE(factory.DeleteThread(24, thread));
  int calls = probe.calls;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(probe.calls, calls);
  EXPECT_TRUE(factory.DeleteThread(24, nullptr)) << "deleting no thread is harmless";
}

TEST(XThreadBaseTest, BaseHasNoOperatingSystemThread)
{
  PROBE probe;
  XTHREAD thread(0, XT(""), Count, &probe);
  EXPECT_FALSE(thread.Ini(true));
  EXPECT_FALSE(thread.Wait(1));
  EXPECT_FALSE(thread.End());
  EXPECT_TRUE(thread.WaitToEnd(1)) << "a thread that never ran its loop counts as ended";
  EXPECT_EQ(thread.GetStatus(), XTHREADSTATUS_ENDED);
}

// A crash on a worker is reported from a signal stack of the worker's own, which tells an overflow by
// the worker's stack; the signal stack goes with the worker.
TEST_F(XThreadTest, EveryWorkerRunsWithASignalStackOfItsOwn)
{
  SIGNALSTACKPROBE probes[2];
  for (SIGNALSTACKPROBE& each : probes)
  {
    each.thread = factory.CreateThread(24, XT("TESTTHREAD"), LookAtTheSignalStack, &each);
    ASSERT_NE(nullptr, each.thread);
    ASSERT_TRUE(each.thread->Ini(true));
  }
  stack_t mine = {};
  sigaltstack(nullptr, &mine);
  for (SIGNALSTACKPROBE& each : probes)
  {
    ASSERT_TRUE(WaitFor([&] { return each.seen.load(); }));
    EXPECT_FALSE(each.stack.ss_flags & SS_DISABLE);
    EXPECT_EQ(XLINUXSIGNALSTACK::SIZE, each.stack.ss_size);
    EXPECT_NE(mine.ss_sp, each.stack.ss_sp);
    EXPECT_TRUE(each.overflowatedge);
  }
  EXPECT_NE(probes[0].stack.ss_sp, probes[1].stack.ss_sp);

  for (SIGNALSTACKPROBE& each : probes)
  {
    EXPECT_TRUE(factory.DeleteThread(24, each.thread));
    EXPECT_FALSE(signalstacktest::IsMapped(each.stack.ss_sp, each.stack.ss_size));
  }
}
