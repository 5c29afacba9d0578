// The single instance of a class shared between threads: its deletion calls out (a library's end
// publishes the end of what it holds), and what it calls may ask for the instance again or delete it.
#include "XGuardedInstance.h"
#include "XLinuxThread.h"

#include "SpinTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
class SHARED;
XGUARDEDINSTANCE<SHARED> shared;
// What the instance's end does, as an observer of what it deletes would.
std::function<void()> atend;

class SHARED
{
public:
  ~SHARED()
  {
    if (atend)
      atend();
  }
};

SHARED* Make()
{
  return new SHARED();
}

// The instance is asked for, or deleted again, from within its own deletion: nothing waits for the
// guard the deletion holds, the instance going is never handed out nor deleted twice, and the next
// request makes a new one.
TEST(XGuardedInstanceTest, WhatTheDeletionCallsMayAskForTheInstanceOrDeleteItAgain)
{
  // Each answers whether it was given nothing.
  const std::pair<const char*, std::function<bool()>> cases[] = {
      {"asked for", []() { return shared.Get(Make) == nullptr; }},
      {"deleted again", []() { return !shared.Delete(); }},
  };
  for (const auto& [name, act] : cases)
  {
    SCOPED_TRACE(name);
    ASSERT_NE(shared.Get(Make), nullptr);
    bool givennothing = false;
    atend = [&givennothing, &act = act]() { givennothing = act(); };
    EXPECT_TRUE(shared.Delete());
    atend = nullptr;
    EXPECT_TRUE(givennothing);
    EXPECT_NE(shared.Get(Make), nullptr);
    EXPECT_TRUE(shared.Delete());
    EXPECT_FALSE(shared.Delete());
  }
}

// What a second deleting thread finds: what its Delete answered, and whether the instance's end had
// returned by then.
struct SECONDDELETION
{
  std::atomic<bool> returned{false};
  std::atomic<bool> answer{true};
  std::atomic<bool> endedbefore{false};
  std::atomic<bool>* ended = nullptr;
  XTHREAD* thread = nullptr;
};

void DeleteOnce(void* param)
{
  auto* second = static_cast<SECONDDELETION*>(param);
  second->answer = shared.Delete();
  second->endedbefore = second->ended->load();
  second->returned = true;
  second->thread->Exit();
}

// A deletion asked on another thread while the instance's end runs on the first: it waits until the
// instance is gone (false, since it deleted nothing), or until its own thread is asked to end (false at
// once: the deletion may be stopping that very thread and waiting for it).
TEST(XGuardedInstanceTest, ADeletionOnAnotherThreadReturnsOnceTheInstanceIsGoneOrItsThreadIsStopped)
{
  for (const bool stopped : {false, true})
  {
    SCOPED_TRACE(stopped ? "its thread asked to end" : "the end returns");
    ASSERT_NE(shared.Get(Make), nullptr);
    std::atomic<bool> ended{false};
    SECONDDELETION second;
    second.ended = &ended;
    XLINUXTHREAD thread(0, XT("second"), DeleteOnce, &second);
    second.thread = &thread;
    atend = [&]()
    {
      ASSERT_TRUE(thread.Ini(true));
      // The end goes on once the second deletion waits for it, or has returned without waiting.
      ASSERT_TRUE(SpinUntil([&]() { return shared.GetWaitingCount() == 1 || second.returned; }));
      if (stopped)
      {
        EXPECT_TRUE(thread.Exit());
        ASSERT_TRUE(SpinUntil([&]() { return second.returned.load(); }));
      }
      ended = true;
    };
    EXPECT_TRUE(shared.Delete());
    atend = nullptr;
    ASSERT_TRUE(thread.WaitToEnd(60));
    EXPECT_FALSE(second.answer);
    EXPECT_EQ(!stopped, second.endedbefore) << "the second deletion returned while the instance went";
    EXPECT_EQ(0u, shared.GetWaitingCount());
    EXPECT_FALSE(shared.Delete());
  }
}
} // namespace
