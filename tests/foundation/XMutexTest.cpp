// The recursive, fair mutex: re-entry by its holder, refusal of a release by any other thread, exclusion,
// the hand-off to the waiters in turn, and a wait that gives up when told to.
#include "XMutex.h"
#include "SpinTestSupport.h"
#include "TraceCapture.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

using tracecapture::Traced;

class XMutexTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    tracecapture::StartCapture();
    mutex = factory.CreateMutex();
  }
  void TearDown() override
  {
    EXPECT_TRUE(factory.DeleteMutex(mutex));
    XTRACE::SetSink(nullptr);
  }

  XLINUXFACTORY factory;
  XMUTEX* mutex = nullptr;
};
} // namespace

TEST_F(XMutexTest, HolderMayLockAgainAndMustUnlockAsOften)
{
  ASSERT_NE(mutex, nullptr);
  EXPECT_FALSE(mutex->IsLocked());
  EXPECT_TRUE(mutex->Lock());
  EXPECT_TRUE(mutex->Lock());
  EXPECT_TRUE(mutex->Lock());
  EXPECT_TRUE(mutex->IsLocked());

  EXPECT_TRUE(mutex->UnLock());
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_TRUE(mutex->IsLocked()) << "still held once";
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_FALSE(mutex->IsLocked());
  EXPECT_FALSE(mutex->UnLock()) << "released more often than taken";
  EXPECT_FALSE(mutex->IsLocked());
}

TEST_F(XMutexTest, UnlockWithoutLockFails)
{
  EXPECT_FALSE(mutex->UnLock());
  EXPECT_FALSE(mutex->IsLocked());
}

TEST_F(XMutexTest, OnlyTheHolderMayUnlock)
{
  ASSERT_TRUE(mutex->Lock());
  bool released = true;
  std::thread other([&] { released = mutex->UnLock(); });
  other.join();
  EXPECT_FALSE(released);
  EXPECT_TRUE(Traced("XLINUXMUTEX::UnLock"));
  EXPECT_TRUE(mutex->IsLocked());

  // The holder still holds it: another thread cannot take it until the holder lets go.
  std::atomic<bool> taken{false};
  std::thread waiter(
      [&]
      {
        EXPECT_TRUE(mutex->Lock());
        taken = true;
        EXPECT_TRUE(mutex->UnLock());
      });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(taken);
  EXPECT_TRUE(mutex->UnLock());
  waiter.join();
  EXPECT_TRUE(taken);
  EXPECT_FALSE(mutex->IsLocked());
}

TEST_F(XMutexTest, ExcludesOtherThreads)
{
  constexpr int THREADS = 8;
  constexpr int ROUNDS = 5000;
  int counter = 0; // deliberately not atomic: only the mutex protects it
  std::vector<std::thread> workers;
  for (int index = 0; index < THREADS; index++)
  {
    workers.emplace_back(
        [&]
        {
          for (int round = 0; round < ROUNDS; round++)
          {
            EXPECT_TRUE(mutex->Lock());
            EXPECT_TRUE(mutex->Lock());
            counter++;
            EXPECT_TRUE(mutex->UnLock());
            counter++;
            EXPECT_TRUE(mutex->UnLock());
          }
        });
  }
  for (std::thread& worker : workers)
  {
    worker.join();
  }
  EXPECT_EQ(counter, 2 * THREADS * ROUNDS);
  EXPECT_FALSE(mutex->IsLocked());
}

TEST_F(XMutexTest, LockUnlessTakesAFreeMutexAndGivesUpOnceToldTo)
{
  // Free, or held by the caller, it is taken at once and counted like Lock, whatever the flag says.
  const std::atomic<bool> go{false};
  const std::atomic<bool> stop{true};
  EXPECT_TRUE(mutex->LockUnless(stop, 0));
  EXPECT_TRUE(mutex->LockUnless(go, 1000));
  EXPECT_TRUE(mutex->LockUnless(stop, 1000));
  EXPECT_TRUE(mutex->Lock());
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_TRUE(mutex->IsLocked()) << "still held once";
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_FALSE(mutex->IsLocked());

  // Held by another thread, it gives up when told to before it waits, or while it waits (looking every
  // millisecond, or every 20), and that is no error. It leaves the queue: the holder's release then
  // leaves the mutex free instead of handing it to a thread that has gone. Not told to, it is handed the
  // mutex when the holder releases it, however seldom it looks.
  struct CASE
  {
    const char* name;
    bool stopfirst;
    bool stoplater;
    uint32_t every;
  };
  const CASE cases[] = {
      {"told before it waits", true, false, 1000},
      {"told while it waits, looking every millisecond", false, true, 1},
      {"told while it waits, looking every 20 ms", false, true, 20},
      {"handed the mutex, looking every millisecond", false, false, 1},
      {"handed the mutex, looking as seldom as it can", false, false, UINT32_MAX},
  };
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(test.name);
    const bool givesup = test.stopfirst || test.stoplater;
    std::atomic<bool> told{test.stopfirst};
    std::atomic<bool> held{false};
    std::atomic<bool> gaveup{false};
    std::thread holder(
        [&]
        {
          EXPECT_TRUE(mutex->Lock());
          held = true;
          if (!test.stopfirst)
          {
            EXPECT_TRUE(SpinUntil([this] { return mutex->GetWaitingCount() == 1; }));
          }
          if (test.stoplater)
            told = true;
          if (givesup)
          {
            EXPECT_TRUE(SpinUntil([&] { return gaveup.load(); }));
          }
          EXPECT_TRUE(mutex->UnLock());
        });
    EXPECT_TRUE(SpinUntil([&] { return held.load(); }));
    if (givesup)
    {
      EXPECT_FALSE(mutex->LockUnless(told, test.every));
      EXPECT_EQ(0u, mutex->GetWaitingCount());
      EXPECT_FALSE(mutex->UnLock());
      gaveup = true;
      holder.join();
    }
    else
    {
      EXPECT_TRUE(mutex->LockUnless(told, test.every));
      holder.join();
      EXPECT_TRUE(mutex->IsLocked());
      EXPECT_TRUE(mutex->UnLock());
    }
    EXPECT_FALSE(mutex->IsLocked());
  }
  EXPECT_FALSE(Traced("XLINUXMUTEX::LockUnless"));
}

TEST_F(XMutexTest, AReleaseHandsTheMutexToItsWaitersInTurn)
{
  // The holder releases the mutex and takes it again at once, with threads queued up for it: each waiter
  // has it before the holder has it again, in the order they came; one that waits by LockUnless keeps
  // its place while it looks at its flag every millisecond. A holder that took the mutex twice hands it
  // on only at its second release.
  struct CASE
  {
    const char* name;
    std::vector<bool> unless; // how each waiter waits, in the order they come
    int depth;
  };
  const CASE cases[] = {
      {"a waiter by Lock", {false}, 1},
      {"a waiter by LockUnless", {true}, 1},
      {"three waiters", {true, false, true}, 1},
      {"a holder that took it twice", {false, true}, 2},
  };
  const std::atomic<bool> never{false};
  for (const CASE& test : cases)
  {
    for (int round = 0; round < 10; round++)
    {
      SCOPED_TRACE(std::string(test.name) + ", round " + std::to_string(round));
      std::vector<int> order; // written only under the mutex
      for (int depth = 0; depth < test.depth; depth++)
        EXPECT_TRUE(mutex->Lock());
      std::vector<std::thread> waiters;
      std::vector<int> expected;
      for (size_t index = 0; index < test.unless.size(); index++)
      {
        const bool unless = test.unless[index];
        waiters.emplace_back(
            [this, &order, &never, index, unless]
            {
              EXPECT_TRUE(unless ? mutex->LockUnless(never, 1) : mutex->Lock());
              order.push_back(static_cast<int>(index));
              EXPECT_TRUE(mutex->UnLock());
            });
        EXPECT_TRUE(SpinUntil([&] { return mutex->GetWaitingCount() == index + 1; }));
        expected.push_back(static_cast<int>(index));
      }
      for (int depth = 1; depth < test.depth; depth++)
      {
        EXPECT_TRUE(mutex->UnLock());
        EXPECT_EQ(test.unless.size(), mutex->GetWaitingCount()) << "handed on while still held";
      }
      EXPECT_TRUE(mutex->UnLock());
      EXPECT_TRUE(mutex->Lock());
      order.push_back(-1);
      expected.push_back(-1);
      EXPECT_TRUE(mutex->UnLock());
      for (std::thread& waiter : waiters)
        waiter.join();
      EXPECT_EQ(expected, order);
      EXPECT_FALSE(mutex->IsLocked());
      EXPECT_EQ(0u, mutex->GetWaitingCount());
    }
  }
}

TEST(XMutexBaseTest, BaseLocksNothing)
{
  XMUTEX mutex;
  EXPECT_FALSE(mutex.Lock());
  const std::atomic<bool> never{false};
  EXPECT_FALSE(mutex.LockUnless(never, 10));
  EXPECT_FALSE(mutex.IsLocked());
  EXPECT_EQ(0u, mutex.GetWaitingCount());
  EXPECT_FALSE(mutex.UnLock());
}
