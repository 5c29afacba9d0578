// The single instance of a class shared between threads: its deletion calls out (a library's end
// publishes the end of what it holds), and what it calls may ask for the instance again or delete it.
#include "XGuardedInstance.h"

#include <gtest/gtest.h>

#include <functional>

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
} // namespace
