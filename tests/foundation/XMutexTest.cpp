// The recursive mutex: re-entry by its holder, refusal of a release by any other thread, exclusion.
#include "XMutex.h"
#include "TraceCapture.h"
#include "XLinuxFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST_F(XMutexTest, TryLockTakesAFreeMutexAndGivesUpOnAnotherThreadsHold)
{
  // Free, or held by the caller, it is taken at once and counted like Lock.
  EXPECT_TRUE(mutex->TryLock(0));
  EXPECT_TRUE(mutex->TryLock(1000));
  EXPECT_TRUE(mutex->Lock());
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_TRUE(mutex->IsLocked()) << "still held once";
  EXPECT_TRUE(mutex->UnLock());
  EXPECT_FALSE(mutex->IsLocked());

  // Held by another thread for as long as the wait, it is not taken, and that is no error.
  std::atomic<bool> held{false};
  std::atomic<bool> done{false};
  std::thread holder(
      [&]
      {
        EXPECT_TRUE(mutex->Lock());
        held = true;
        while (!done)
          std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(mutex->UnLock());
      });
  while (!held)
    std::this_thread::sleep_for(1ms);
  for (uint32_t wait : {0u, 20u, 100u})
  {
    SCOPED_TRACE(wait);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mutex->TryLock(wait));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(wait));
    EXPECT_FALSE(mutex->UnLock());
  }
  EXPECT_FALSE(Traced("XLINUXMUTEX::TryLock"));

  // Let go of during the wait, it is taken then.
  std::thread releaser(
      [&]
      {
        std::this_thread::sleep_for(20ms);
        done = true;
      });
  EXPECT_TRUE(mutex->TryLock(60000));
  EXPECT_TRUE(mutex->UnLock());
  releaser.join();
  holder.join();
  EXPECT_FALSE(mutex->IsLocked());
}

TEST(XMutexBaseTest, BaseLocksNothing)
{
  XMUTEX mutex;
  EXPECT_FALSE(mutex.Lock());
  EXPECT_FALSE(mutex.TryLock(10));
  EXPECT_FALSE(mutex.IsLocked());
  EXPECT_FALSE(mutex.UnLock());
}
