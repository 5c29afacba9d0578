// A thread's signal stack: set while it lives on the thread that made it, the one before given back
// and its memory freed when it goes, and the stack overflow it tells by that thread's own stack.
#include "XLinuxSignalStack.h"

#include "SignalStackTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <thread>

namespace
{
using signalstacktest::IsMapped;
using signalstacktest::LowestStackAddress;

stack_t CurrentSignalStack()
{
  stack_t stack = {};
  sigaltstack(nullptr, &stack);
  return stack;
}
} // namespace

// On a thread of its own, so that the test program's signal stack is not touched.
TEST(XLinuxSignalStackTest, SetWhileItLivesThenTheOneBeforeComesBackAndItsMemoryGoes)
{
  std::thread(
      []
      {
        const stack_t before = CurrentSignalStack();
        stack_t during = {};
        {
          XLINUXSIGNALSTACK stack;
          ASSERT_TRUE(stack.IsSet());
          during = CurrentSignalStack();
          EXPECT_FALSE(during.ss_flags & SS_DISABLE);
          EXPECT_EQ(XLINUXSIGNALSTACK::SIZE, during.ss_size);
          EXPECT_NE(before.ss_sp, during.ss_sp);
          EXPECT_TRUE(IsMapped(during.ss_sp, during.ss_size));

          // A second one on the same thread stands in for the first until it goes.
          {
            XLINUXSIGNALSTACK inner;
            ASSERT_TRUE(inner.IsSet());
            EXPECT_NE(during.ss_sp, CurrentSignalStack().ss_sp);
          }
          EXPECT_EQ(during.ss_sp, CurrentSignalStack().ss_sp);
        }
        const stack_t after = CurrentSignalStack();
        EXPECT_EQ(before.ss_sp, after.ss_sp);
        EXPECT_EQ(before.ss_size, after.ss_size);
        EXPECT_EQ(before.ss_flags, after.ss_flags);
        EXPECT_FALSE(IsMapped(during.ss_sp, during.ss_size));
      })
      .join();
}

// A fault within the edge of the thread's own stack, above or below its lowest address, is an
// overflow; one farther away, or on a thread without such a signal stack, is not.
TEST(XLinuxSignalStackTest, AnOverflowIsAFaultAtTheEdgeOfTheThreadsOwnStack)
{
  std::thread(
      []
      {
        const uintptr_t low = LowestStackAddress();
        ASSERT_NE(0u, low);
        EXPECT_FALSE(XLINUXSIGNALSTACK::IsStackOverflow(reinterpret_cast<const void*>(low)))
            << "a thread without a signal stack of its own";

        XLINUXSIGNALSTACK stack;
        const int local = 0;
        struct CASE
        {
          uintptr_t address;
          bool overflow;
        };
        const CASE cases[] = {
            {low, true},
            {low - 4096, true},
            {low - XLINUXSIGNALSTACK::EDGE, true},
            {low - XLINUXSIGNALSTACK::EDGE - 1, false},
            {low + XLINUXSIGNALSTACK::EDGE - 1, true},
            {low + XLINUXSIGNALSTACK::EDGE, false},
            {reinterpret_cast<uintptr_t>(&local), false},
            {0, false},
        };
        for (const CASE& item : cases)
        {
          EXPECT_EQ(item.overflow,
                    XLINUXSIGNALSTACK::IsStackOverflow(reinterpret_cast<const void*>(item.address)))
              << std::hex << item.address << " against " << low;
        }
      })
      .join();
}
