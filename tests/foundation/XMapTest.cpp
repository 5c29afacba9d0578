/*
 * Checks XMAP, which holds key and value pairs in the order they were added and reads them back by
 * key or by index. Keys are unique until SetIsMulti(true) allows repeats, and several tests turn
 * on that difference. Most compare the whole map with an expected list through Entries, so a lost
 * pairing or a changed order fails as surely as a wrong value. The last test runs random
 * operations against a plain model.
 */
#include "XMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace
{

using ENTRIES = std::vector<std::pair<char, int>>;

// Keys and values are fetched by separate calls for the same index, so a key that slid against its
// value shows up in the result.
template <class K, class V> std::vector<std::pair<K, V>> Entries(const XMAP<K, V>& map)
{
  std::vector<std::pair<K, V>> out;
  for (uint32_t index = 0; index < map.GetSize(); index++)
  {
    out.emplace_back(map.GetKey(index), map.GetElement(index));
  }
  return out;
}

// The count is shared by the whole program, and tests compare it with absolute numbers, so a test
// must bring it back to zero before it ends.
struct TRACKED
{
  TRACKED() { alive++; }
  ~TRACKED() { alive--; }
  static inline int alive = 0;
};

// A value too large for the vector to grow past a few slots: 64 KiB per slot.
struct BIG
{
  bool operator==(const BIG&) const = default;
  char bytes[1 << 16];
};

} // namespace

TEST(XMapTest, RefusesDuplicateKeyAndLeavesBothVectors)
{
  XMAP<char, int> map;
  EXPECT_TRUE(map.Add('a', 1));
  EXPECT_FALSE(map.Add('a', 2));
  EXPECT_EQ(Entries(map), (ENTRIES{{'a', 1}}));
  EXPECT_EQ(map.Get('a'), 1);
  // A missing key and an index past the end both give 0, which looks the same as a stored 0.
  EXPECT_EQ(map.Get('z'), 0);
  EXPECT_EQ(map.GetKey(1), 0);
  EXPECT_EQ(map.GetElement(1), 0);
}

TEST(XMapTest, ValuesMayRepeatWhateverTheKeyRule)
{
  XMAP<char, int> map;
  EXPECT_TRUE(map.Add('a', 1));
  EXPECT_TRUE(map.Add('b', 1));
  // Switching repeats on and off again must bring the unique rule back: 'c' is then refused a
  // second time, while the value 1 is taken a third time.
  map.SetIsMulti(true);
  map.SetIsMulti(false);
  EXPECT_TRUE(map.Add('c', 1));
  EXPECT_FALSE(map.Add('c', 2));
  EXPECT_EQ(Entries(map), (ENTRIES{{'a', 1}, {'b', 1}, {'c', 1}}));
}

TEST(XMapTest, DeleteKeepsRemainingKeysPaired)
{
  XMAP<char, char> map;
  map.Add('a', 'x');
  map.Add('b', 'y');
  // 'a' and 'c' share the value 'x': a Delete that looked up the value instead of the key's index
  // would remove the first 'x' and leave 'a' paired with 'y'.
  map.Add('c', 'x');
  EXPECT_TRUE(map.Delete('c'));
  EXPECT_EQ(map.GetSize(), 2u);
  EXPECT_EQ(map.Get('a'), 'x');
  EXPECT_EQ(map.Get('b'), 'y');
  EXPECT_FALSE(map.Delete('c'));
  EXPECT_TRUE(map.Delete('a'));
  EXPECT_EQ(map.GetKey(0), 'b');
  EXPECT_EQ(map.GetElement(0), 'y');
}

TEST(XMapTest, MultiKeysFindAndDeleteTheLastEntry)
{
  XMAP<char, int> map;
  map.SetIsMulti(true);
  map.Add('k', 1);
  map.Add('j', 2);
  map.Add('k', 3);
  EXPECT_EQ(map.Get('k'), 3);
  EXPECT_TRUE(map.Set('k', 4));
  // Set changed the entry at index 2, the last 'k', and left the one at index 0 alone.
  EXPECT_EQ(Entries(map), (ENTRIES{{'k', 1}, {'j', 2}, {'k', 4}}));
  EXPECT_TRUE(map.Delete('k'));
  EXPECT_EQ(Entries(map), (ENTRIES{{'k', 1}, {'j', 2}}));
  EXPECT_FALSE(map.Set('z', 1));
}

TEST(XMapTest, DeleteByKeyAndValueRemovesEveryMatch)
{
  XMAP<char, int> map;
  map.SetIsMulti(true);
  // Matches stand at indexes 0, 2 and 4, so removal must cope with entries moving up. ('a', 2) and
  // ('b', 1) share one half each and must stay.
  for (const auto& [key, value] : ENTRIES{{'a', 1}, {'a', 2}, {'a', 1}, {'b', 1}, {'a', 1}})
  {
    map.Add(key, value);
  }
  EXPECT_TRUE(map.Delete('a', 1));
  EXPECT_EQ(Entries(map), (ENTRIES{{'a', 2}, {'b', 1}}));
  EXPECT_FALSE(map.Delete('a', 1));
}

TEST(XMapTest, FailedValueGrowthTakesTheKeyOutAgain)
{
  static BIG value{};
  XMAP<int, BIG> map;
  map.SetIsMulti(true);
  // Growing one slot at a time leaves no spare slot after the first Add, so the next one has to
  // grow.
  map.SetStep(1);
  ASSERT_TRUE(map.Add(1, value));
  // The next value slot would need 65,537 blocks of 64 KiB: over 4 GiB, so it is refused.
  map.SetStep(1 << 16);
  // Repeats are allowed, so key 1 is not refused as a duplicate: the failed growth is what refuses
  // it.
  EXPECT_FALSE(map.Add(1, value));
  EXPECT_FALSE(map.Add(2, value));
  EXPECT_EQ(map.GetSize(), 1u);
  EXPECT_EQ(map.GetKey(0), 1);
  EXPECT_EQ(map.GetKey(1), 0);
}

TEST(XMapTest, DeleteAllAndContents)
{
  XMAP<TRACKED*, TRACKED*> map;
  EXPECT_FALSE(map.DeleteAll());
  map.Add(new TRACKED, new TRACKED);
  // The null value means three objects for four pointers, and deleting the contents has to cope
  // with it.
  map.Add(new TRACKED, nullptr);
  EXPECT_EQ(TRACKED::alive, 3);
  EXPECT_TRUE(map.DeleteKeyContents());
  EXPECT_TRUE(map.DeleteElementContents());
  EXPECT_EQ(TRACKED::alive, 0);
  EXPECT_EQ(map.GetSize(), 0u);
  // A map that has been emptied reports success, unlike the never filled one above.
  EXPECT_TRUE(map.DeleteAll());
  // Destroying a map leaves the pointed objects alone.
  TRACKED* key = new TRACKED;
  {
    XMAP<TRACKED*, int> other;
    other.Add(key, 1);
  }
  EXPECT_EQ(TRACKED::alive, 1);
  delete key;
}

TEST(XMapTest, CopyOwnsItsStorageAndKeepsTheKeyRule)
{
  XMAP<char, int> original;
  original.Add('a', 1);
  original.Add('b', 2);
  XMAP<char, int> copy(original);
  EXPECT_FALSE(copy.Add('a', 5));
  // From here each map is changed in turn; shared storage would let one change reach the other.
  copy.Set('a', 9);
  original.DeleteAll();
  EXPECT_EQ(Entries(copy), (ENTRIES{{'a', 9}, {'b', 2}}));
  XMAP<char, int> assigned;
  assigned = copy;
  copy.Delete('a');
  EXPECT_EQ(Entries(assigned), (ENTRIES{{'a', 9}, {'b', 2}}));
}

// Random operations on a map of unique keys checked against std::map plus the insertion order.
TEST(XMapTest, MatchesModelUnderRandomOperations)
{
  for (uint32_t seed : {5u, 6u, 77u, 1234u})
  {
    std::mt19937 random(seed);
    XMAP<int, int> map;
    ENTRIES order;
    std::map<int, int> model;
    auto pick = [&](uint32_t bound) { return static_cast<int>(random() % bound); };
    for (int round = 0; round < 3000; round++)
    {
      // Adds are drawn twice as often as deletes, so the map settles near 20 of the 30 keys and
      // both hits and misses stay common. Keys below 30 also fit the char in ENTRIES.
      const int key = pick(30);
      const int value = pick(5);
      // Taken before the operation, since it is also the result expected from Add, Set and Delete.
      const bool present = model.count(key) != 0;
      switch (pick(5))
      {
      case 0:
      case 1:
        ASSERT_EQ(map.Add(key, value), !present);
        if (!present)
        {
          model[key] = value;
          order.emplace_back(static_cast<char>(key), value);
        }
        break;
      case 2:
        ASSERT_EQ(map.Set(key, value), present);
        if (present)
        {
          model[key] = value;
          for (auto& entry : order)
          {
            if (entry.first == key)
            {
              entry.second = value;
            }
          }
        }
        break;
      case 3:
        ASSERT_EQ(map.Delete(key), present);
        if (present)
        {
          model.erase(key);
          std::erase_if(order, [&](const auto& entry) { return entry.first == key; });
        }
        break;
      case 4:
        // model[key] is evaluated for a present key only; otherwise it would insert the key and
        // spoil the model.
        ASSERT_EQ(map.Get(key), present ? model[key] : 0);
        break;
      }
      ASSERT_EQ(map.GetSize(), order.size());
      for (uint32_t index = 0; index < order.size(); index++)
      {
        ASSERT_EQ(map.GetKey(index), order[index].first) << "seed " << seed << " round " << round;
        ASSERT_EQ(map.GetElement(index), order[index].second) << "seed " << seed << " round " << round;
      }
    }
  }
}
