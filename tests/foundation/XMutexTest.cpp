// The recursive, eventually fair mutex: re-entry by its holder, refusal of a release by any other thread,
// exclusion, a releasing thread that takes it again without waiting for a waiter under the bound to be
// scheduled, the hand-off to the waiters that waited the bound, in turn, and a wait that gives up when
// told to, or looks once and sleeps.
#include "XMutex.h"
#include "SpinTestSupport.h"
#include "TraceCapture.h"
#include "XLinuxFactory.h"
#include "XLinuxMutex.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal> // Required for: sigaction(), pthread_kill()
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/resource.h> // Required for: getrusage()
#include <thread>
#include <unistd.h> // Required for: pipe(), read(), write(), close()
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

// A mutex whose clock stands still but when a test moves it, so that a waiter reaches the bound exactly
// when the test says.
class STILLCLOCKMUTEX : public XLINUXMUTEX
{
public:
  void Move(int64_t nanoseconds) { now += nanoseconds; }

protected:
  int64_t Now() const override { return now.load(); }

private:
  std::atomic<int64_t> now{0};
};

// Each test makes the mutexes it needs: a clock moved, or a queue left, belongs to one case.
class XMutexFairnessTest : public ::testing::Test
{
protected:
  void SetUp() override { tracecapture::StartCapture(); }
  void TearDown() override { XTRACE::SetSink(nullptr); }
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

TEST_F(XMutexFairnessTest, AReleaseHandsTheMutexToWaitersThatWaitedTheBoundInTurn)
{
  // The holder releases the mutex and takes it again at once, with threads queued up for it that have
  // all waited the bound, to the nanosecond: each waiter has it before the holder has it again, in the
  // order they came; one that waits by LockUnless keeps its place while it looks at its flag every
  // millisecond. A holder that took the mutex twice hands it on only at its second release. The holder,
  // queued up last, has not waited the bound: the last waiter leaves the mutex free for it.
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
  STILLCLOCKMUTEX still;
  XMUTEX* mutex = &still;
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
            [mutex, &order, &never, index, unless]
            {
              EXPECT_TRUE(unless ? mutex->LockUnless(never, 1) : mutex->Lock());
              order.push_back(static_cast<int>(index));
              EXPECT_TRUE(mutex->UnLock());
            });
        EXPECT_TRUE(SpinUntil([&] { return mutex->GetWaitingCount() == index + 1; }));
        expected.push_back(static_cast<int>(index));
      }
      still.Move(XLINUXMUTEX::FAIRAFTER);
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

namespace
{
// Keeps a thread inside a signal handler until thawed, as the scheduler keeps a woken thread from running
// until it gets a processor: the handler waits to read a byte from a pipe.
int thawpipe[2] = {-1, -1};
std::atomic<bool> frozen{false};

void StayFrozen(int)
{
  const int saved = errno;
  frozen = true;
  char byte = 0;
  while (read(thawpipe[0], &byte, 1) < 0 && errno == EINTR)
  {
  }
  frozen = false;
  errno = saved;
}

class FREEZER
{
public:
  FREEZER()
  {
    made = pipe(thawpipe) == 0;
    struct sigaction action{};
    action.sa_handler = StayFrozen;
    sigemptyset(&action.sa_mask);
    made = made && sigaction(SIGUSR2, &action, &before) == 0;
  }
  ~FREEZER()
  {
    sigaction(SIGUSR2, &before, nullptr);
    close(thawpipe[0]);
    close(thawpipe[1]);
  }
  FREEZER(const FREEZER&) = delete;
  FREEZER& operator=(const FREEZER&) = delete;

  bool Freeze(std::thread& thread)
  {
    return made && pthread_kill(thread.native_handle(), SIGUSR2) == 0 && SpinUntil([] { return frozen.load(); });
  }
  bool Thaw() { return write(thawpipe[1], "x", 1) == 1; }

private:
  bool made = false;
  struct sigaction before{};
};

// Voluntary and involuntary context switches of the calling thread so far: each time it slept, or was
// made to let another thread run.
long ContextSwitches()
{
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}
} // namespace

TEST_F(XMutexFairnessTest, AReleasingThreadTakesItAgainWhileItsWaiterIsNotScheduled)
{
  // A thread queues up for the mutex, and is then kept from running, as a woken thread is until the
  // scheduler runs it. The holder releases the mutex and takes it again, 100 times. While the waiter has
  // waited less than the bound (not at all, or a nanosecond less), each release leaves the mutex free,
  // waking the waiter, and the holder takes it again without waiting for the waiter to run. Once the
  // waiter has waited the bound, the first release hands it the mutex though it cannot run yet: the mutex
  // stays held, for the waiter, which has it when it runs. The clock stands still but when the test
  // moves it, and the waiter is queued up and asleep before it is frozen (another thread that looks at
  // the mutex can only do so once the waiter has let go of the queue's guard), so no case depends on how
  // the threads are scheduled.
  constexpr int CYCLES = 100;
  struct CASE
  {
    const char* name;
    int64_t waited;
    bool handed;
  };
  const CASE cases[] = {
      {"not waited at all", 0, false},
      {"waited a nanosecond less than the bound", XLINUXMUTEX::FAIRAFTER - 1, false},
      {"waited the bound", XLINUXMUTEX::FAIRAFTER, true},
  };
  FREEZER freezer;
  const std::atomic<bool> stop{true};
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(test.name);
    STILLCLOCKMUTEX mutex;
    ASSERT_TRUE(mutex.Lock());
    std::atomic<int> taken{0};
    std::thread waiter(
        [&]
        {
          EXPECT_TRUE(mutex.Lock());
          taken++;
          EXPECT_TRUE(mutex.UnLock());
        });
    EXPECT_TRUE(SpinUntil([&] { return mutex.GetWaitingCount() == 1; }));
    std::thread([&] { EXPECT_FALSE(mutex.LockUnless(stop, 0)); }).join();
    ASSERT_TRUE(freezer.Freeze(waiter));
    mutex.Move(test.waited);

    int again = 0;
    bool holding = true;
    for (int cycle = 0; cycle < CYCLES && holding; cycle++)
    {
      EXPECT_TRUE(mutex.UnLock());
      // Held now, it is the waiter's: taking it again would wait for the waiter to run.
      holding = !mutex.IsLocked();
      if (holding)
      {
        EXPECT_TRUE(mutex.Lock());
        again++;
      }
    }
    EXPECT_EQ(test.handed ? 0 : CYCLES, again);
    EXPECT_EQ(test.handed ? 0u : 1u, mutex.GetWaitingCount());
    EXPECT_EQ(0, taken.load());
    if (holding)
    {
      EXPECT_TRUE(mutex.UnLock());
    }
    EXPECT_TRUE(freezer.Thaw());
    waiter.join();
    EXPECT_EQ(1, taken.load());
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_EQ(0u, mutex.GetWaitingCount());
  }
}

TEST_F(XMutexFairnessTest, AWaiterToldToStopAsItIsHandedTheMutexHoldsItOrLeavesItFree)
{
  // The waiter looks at its flag every millisecond; the holder sets the flag and, 0, 1 or 2 ms later,
  // releases the mutex, which the waiter has waited the bound for: the release hands it the mutex before,
  // after or as it looks. Either it gave up first, and the mutex is free, or it holds it, whatever the
  // flag says, and releases it: never both, never neither, and nobody is left queued.
  STILLCLOCKMUTEX mutex;
  for (int round = 0; round < 300; round++)
  {
    SCOPED_TRACE(round);
    std::atomic<bool> told{false};
    ASSERT_TRUE(mutex.Lock());
    std::thread waiter(
        [&]
        {
          if (mutex.LockUnless(told, 1))
          {
            EXPECT_TRUE(mutex.IsLocked());
            EXPECT_TRUE(mutex.UnLock());
          }
          else
          {
            EXPECT_FALSE(mutex.UnLock());
          }
        });
    EXPECT_TRUE(SpinUntil([&] { return mutex.GetWaitingCount() == 1; }));
    mutex.Move(XLINUXMUTEX::FAIRAFTER);
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));
    EXPECT_TRUE(mutex.UnLock());
    waiter.join();
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_EQ(0u, mutex.GetWaitingCount());
  }
}

TEST_F(XMutexTest, LockUnlessWithoutATimeLooksOnceAndWaitsAsleep)
{
  // With no time between looks, the flag is looked at when the wait begins only: set while the thread
  // waits, it is not seen, and the thread is handed the mutex when the holder releases it. Meanwhile it
  // sleeps: a thread that looked again and again would be switched in and out hundreds of times over the
  // hold, where a sleeper is switched out once, and in once when woken.
  std::atomic<bool> told{false};
  std::atomic<long> switches{-1};
  std::atomic<bool> taken{false};
  ASSERT_TRUE(mutex->Lock());
  std::thread waiter(
      [&]
      {
        const long before = ContextSwitches();
        taken = mutex->LockUnless(told, 0);
        switches = ContextSwitches() - before;
        if (taken)
        {
          EXPECT_TRUE(mutex->UnLock());
        }
      });
  EXPECT_TRUE(SpinUntil([this] { return mutex->GetWaitingCount() == 1; }));
  std::this_thread::sleep_for(50ms);
  told = true;
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(mutex->UnLock());
  waiter.join();
  EXPECT_TRUE(taken);
  EXPECT_LE(switches.load(), 10);
  EXPECT_FALSE(mutex->IsLocked());
  EXPECT_EQ(0u, mutex->GetWaitingCount());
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
