// A scene's lock and its frames: a thread that does not draw takes the lock only between two frames, its
// wait wakes for each way it can end (the frame's end, a stop of its own thread, the lock's end), and a
// thread drawing frames back to back lets each waiter in before its next frame (also run under
// ThreadSanitizer). Threads are ordered by what they say of themselves and by the lock's count of its
// waiters, never by time.
#include "GRPFrameLock.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XLinuxThread.h"

#include "../../foundation/SpinTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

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

// A thread made by the platform (so that it can be asked to stop) that takes the lock once and says
// what it found.
struct LOCKER
{
  std::shared_ptr<GRPFRAMELOCK> lock;
  const std::atomic<bool>* inframe = nullptr;
  XTHREAD* thread = nullptr;
  std::atomic<int> answer{-1};
  std::atomic<bool> heldinframe{false};
};

void LockOnce(void* param)
{
  auto* locker = static_cast<LOCKER*>(param);
  const bool taken = locker->lock->Lock();
  if (taken)
  {
    locker->heldinframe = locker->inframe->load();
    locker->lock->Unlock();
  }
  locker->answer = taken ? 1 : 0;
  locker->thread->Exit();
}
} // namespace

// The thread drawing takes the lock within its frame at once, again and again; another thread waits
// for the frame's end (a wait the frame's end, a stop of the waiting thread and the lock's end each
// end: the first two take the lock, the stop within the frame, the last answers false).
TEST(GRPFrameLockTest, AWaitForTheFrameWakesForEachWayItCanEnd)
{
  enum ENDING
  {
    FRAMEENDS,
    STOPPED,
    LOCKENDS
  };
  const struct
  {
    const char* what;
    ENDING ending;
    int answer;
    bool heldinframe;
  } cases[] = {
      {"the frame ends", FRAMEENDS, 1, false},
      {"the waiting thread is asked to end", STOPPED, 1, true},
      {"the lock ends", LOCKENDS, 0, false},
  };
  for (const auto& test : cases)
  {
    SCOPED_TRACE(test.what);
    auto lock = std::make_shared<GRPFRAMELOCK>();
    ASSERT_NE(nullptr, lock->GetMutex());
    std::atomic<bool> inframe{false};
    std::optional<GRPFRAMELOCK::FRAME> frame;
    frame.emplace(lock);
    inframe = true;
    ASSERT_TRUE(lock->Lock()) << "the thread drawing takes it within its frame";
    ASSERT_TRUE(lock->Lock());
    lock->Unlock();
    lock->Unlock();

    LOCKER locker;
    locker.lock = lock;
    locker.inframe = &inframe;
    XLINUXTHREAD thread(0, XT("locker"), LockOnce, &locker);
    locker.thread = &thread;
    ASSERT_TRUE(thread.Ini(true));
    ASSERT_TRUE(SpinUntil([&]() { return lock->GetWaitingCount() == 1; }));
    EXPECT_EQ(-1, locker.answer);
    switch (test.ending)
    {
    case FRAMEENDS:
      inframe = false;
      frame.reset();
      break;
    case STOPPED:
      EXPECT_TRUE(thread.Exit());
      break;
    case LOCKENDS:
      lock->End();
      break;
    }
    ASSERT_TRUE(thread.WaitToEnd(60));
    EXPECT_EQ(test.answer, locker.answer);
    EXPECT_EQ(test.heldinframe, locker.heldinframe);
    EXPECT_EQ(0u, lock->GetWaitingCount());
    inframe = false;
    frame.reset();
    EXPECT_EQ(test.ending != LOCKENDS, lock->Lock()) << "a lock that ended is taken no more";
    if (test.ending != LOCKENDS)
      lock->Unlock();
  }
}

// Frames drawn back to back while another thread takes the lock again and again, each time as soon as
// the last frame it saw has begun: every take comes between the end of the frame it waited for and the
// beginning of the next, never a frame later (the drawing thread, which finds the lock free first, does
// not starve it). One round also begins the next frame while the drawing thread holds the lock, which
// the waiter let in needs: the frame begins without waiting for it, and it waits for the next end.
TEST(GRPFrameLockTest, EachThreadThatWaitedForAFrameHasTheLockBeforeTheNextFrame)
{
  constexpr int frames = 200;
  constexpr int heldround = 100;
  auto lock = std::make_shared<GRPFRAMELOCK>();
  std::atomic<int> current{0};
  std::atomic<bool> inframe{false};
  std::atomic<bool> finished{false};
  std::vector<int> seen;
  std::atomic<int> takes{0};
  std::thread other(
      [&]()
      {
        while (!finished)
        {
          if (!lock->Lock())
            return;
          seen.push_back(inframe ? -1 : current.load());
          lock->Unlock();
          takes++;
          const int last = seen.back();
          // The next take once the next frame has begun: it waits for that frame's end.
          if (!SpinUntil([&]() { return current > last || finished; }))
            return;
        }
      });
  ASSERT_TRUE(SpinUntil([&]() { return takes == 1; }));
  for (int number = 1; number <= frames; number++)
  {
    {
      const GRPFRAMELOCK::FRAME frame(lock);
      inframe = true;
      current = number;
      if (number == heldround)
        lock->Unlock();
      ASSERT_TRUE(SpinUntil([&]() { return lock->GetWaitingCount() == 1; }));
      inframe = false;
      // Held across this frame's end and the next frame's beginning: the waiter let in waits on.
      if (number + 1 == heldround)
      {
        ASSERT_TRUE(lock->Lock());
      }
    }
  }
  // Taken once before the first frame, then once after each frame, except the one ended while held.
  std::vector<int> expected = {0};
  for (int number = 1; number <= frames; number++)
    if (number + 1 != heldround)
      expected.push_back(number);
  ASSERT_TRUE(SpinUntil([&]() { return takes == static_cast<int>(expected.size()); }));
  finished = true;
  other.join();
  EXPECT_EQ(expected, seen);
}
