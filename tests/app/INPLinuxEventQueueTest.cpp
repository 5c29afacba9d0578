// The queue of a window's key and button events: each kind taken apart, in the order kept, up to the
// serial a poll's query had; and a window nobody polls keeps the newest events only, up to the limit.
#include "INPLinuxEventQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using EVENT = INPLINUXEVENTQUEUE::EVENT;

std::vector<unsigned long> Serials(const std::vector<EVENT>& events)
{
  std::vector<unsigned long> serials;
  for (const EVENT& event : events)
    serials.push_back(event.serial);
  return serials;
}

TEST(INPLinuxEventQueueTest, EachKindIsTakenInOrderUpToTheQuerysSerial)
{
  INPLINUXEVENTQUEUE queue;
  // Serials as a connection gives them: several events may share one.
  ASSERT_TRUE(queue.Add(INPLINUXEVENT_KEY, {true, 38, 10}));
  ASSERT_TRUE(queue.Add(INPLINUXEVENT_BUTTON, {true, 1, 10}));
  ASSERT_TRUE(queue.Add(INPLINUXEVENT_KEY, {false, 38, 11}));
  ASSERT_TRUE(queue.Add(INPLINUXEVENT_KEY, {true, 65, 11}));
  ASSERT_TRUE(queue.Add(INPLINUXEVENT_KEY, {false, 65, 12}));
  ASSERT_TRUE(queue.Add(INPLINUXEVENT_BUTTON, {false, 1, 13}));

  std::vector<EVENT> keys;
  queue.Take(INPLINUXEVENT_KEY, 10, keys);
  EXPECT_TRUE(keys.empty()) << "an event with the query's own serial came after it";
  queue.Take(INPLINUXEVENT_KEY, 12, keys);
  EXPECT_EQ(Serials(keys), (std::vector<unsigned long>{10, 11, 11}));
  EXPECT_TRUE(keys[0].down);
  EXPECT_EQ(keys[0].code, 38u);
  EXPECT_FALSE(keys[1].down);
  EXPECT_EQ(keys[2].code, 65u);
  EXPECT_EQ(queue.GetSize(INPLINUXEVENT_KEY), 1u);
  EXPECT_EQ(queue.GetSize(INPLINUXEVENT_BUTTON), 2u);

  // Taking adds to what the caller has.
  queue.Take(INPLINUXEVENT_KEY, 100, keys);
  EXPECT_EQ(Serials(keys), (std::vector<unsigned long>{10, 11, 11, 12}));
  std::vector<EVENT> buttons;
  queue.Take(INPLINUXEVENT_BUTTON, 100, buttons);
  EXPECT_EQ(Serials(buttons), (std::vector<unsigned long>{10, 13}));
  EXPECT_EQ(queue.GetSize(INPLINUXEVENT_KEY), 0u);
  EXPECT_EQ(queue.GetSize(INPLINUXEVENT_BUTTON), 0u);
}

TEST(INPLinuxEventQueueTest, AnUnknownKindIsRefused)
{
  INPLINUXEVENTQUEUE queue;
  for (int32_t kind : {-1, 2})
  {
    EXPECT_FALSE(queue.Add(kind, {true, 1, 1}));
    std::vector<EVENT> taken;
    queue.Take(kind, 100, taken);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(queue.GetSize(kind), 0u);
  }
  EXPECT_EQ(queue.GetSize(INPLINUXEVENT_KEY), 0u);
  EXPECT_EQ(queue.GetSize(INPLINUXEVENT_BUTTON), 0u);
}

// Up to the limit every event is kept; past it the oldest go, one for each added, and the other kind
// keeps its own.
TEST(INPLinuxEventQueueTest, PastTheLimitTheOldestGo)
{
  struct CASE
  {
    size_t added;
    unsigned long oldest;
  };
  const CASE cases[] = {
      {INPLINUXEVENTQUEUE_CAPACITY - 1, 0},
      {INPLINUXEVENTQUEUE_CAPACITY, 0},
      {INPLINUXEVENTQUEUE_CAPACITY + 1, 1},
      {3 * INPLINUXEVENTQUEUE_CAPACITY, 2 * INPLINUXEVENTQUEUE_CAPACITY},
  };
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.added);
    INPLINUXEVENTQUEUE queue;
    ASSERT_TRUE(queue.Add(INPLINUXEVENT_BUTTON, {true, 1, 0}));
    for (size_t serial = 0; serial < item.added; serial++)
      ASSERT_TRUE(queue.Add(INPLINUXEVENT_KEY, {serial % 2 == 0, 38, serial}));
    std::vector<EVENT> keys;
    queue.Take(INPLINUXEVENT_KEY, item.added + 1, keys);
    ASSERT_EQ(keys.size(), std::min(item.added, INPLINUXEVENTQUEUE_CAPACITY));
    EXPECT_EQ(keys.front().serial, item.oldest);
    EXPECT_EQ(keys.back().serial, item.added - 1);
    EXPECT_EQ(queue.GetSize(INPLINUXEVENT_BUTTON), 1u);
    queue.Clear();
    EXPECT_EQ(queue.GetSize(INPLINUXEVENT_BUTTON), 0u);
  }
}
} // namespace
