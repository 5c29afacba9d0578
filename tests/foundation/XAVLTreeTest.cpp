/*
 * These cases check an AVL tree of key/value pairs and the map built on it by walking the nodes
 * and comparing with known results. CheckNode recurses through a tree once, counting faults in
 * links and balances while it collects the pairs in order. ExpectValidTree turns that into
 * assertions, and InOrder turns it into a plain list that can be compared. The random case runs
 * the tree beside std::map and std::multimap as models and repeats the structural check after each
 * insertion.
 */
#include "XAVLTree.h"
#include "XBinaryMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace
{

using PAIR = XPAIR<int, int>;
using TREE = XAVLTREE<PAIR>;
using NODE = XAVLNODE<PAIR>;

// Checks links, heights and balances below a node and collects the pairs in order; answers the height.
int CheckNode(const NODE* node, const NODE* parent, std::vector<PAIR>& inOrder, int& faults)
{
  if (!node)
  {
    return 0;
  }
  if (node->GetParent() != parent)
  {
    // Faults are counted rather than asserted because gtest's ASSERT macros need a function
    // returning void, and this one returns the height.
    faults++;
  }
  const int left = CheckNode(node->GetLeft(), node, inOrder, faults);
  // Taking the value between the two subtrees makes the list sorted exactly when the tree is
  // ordered.
  inOrder.push_back(node->GetValue());
  const int right = CheckNode(node->GetRight(), node, inOrder, faults);
  // Balance is right height minus left height, so a node with only a right leaf must say 1. The
  // stored value must match the measured one and also lie within -1 to 1.
  if (node->GetBalance() != right - left || node->GetBalance() < -1 || node->GetBalance() > 1)
  {
    faults++;
  }
  return 1 + std::max(left, right);
}

// Balance, height, parent-link and order invariants; strict order unless keys may repeat.
void ExpectValidTree(const TREE& tree, bool multi)
{
  std::vector<PAIR> inOrder;
  int faults = 0;
  CheckNode(tree.GetRoot(), nullptr, inOrder, faults);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(faults, 0);
  ASSERT_EQ(inOrder.size(), tree.GetSize());
  for (size_t index = 1; index < inOrder.size(); index++)
  {
    if (multi)
    {
      ASSERT_LE(inOrder[index - 1].key, inOrder[index].key);
    }
    else
    {
      ASSERT_LT(inOrder[index - 1].key, inOrder[index].key);
    }
  }
}

// Gives std::pair elements, so the result compares directly with another list or with the contents
// of a std::map. Faults found on the way are dropped here; ExpectValidTree is the one that reports
// them.
std::vector<std::pair<int, int>> InOrder(const TREE& tree)
{
  std::vector<PAIR> pairs;
  int faults = 0;
  CheckNode(tree.GetRoot(), nullptr, pairs, faults);
  std::vector<std::pair<int, int>> out;
  for (const PAIR& pair : pairs)
  {
    out.emplace_back(pair.key, pair.value);
  }
  return out;
}

} // namespace

TEST(XAVLTreeTest, PairOrdersByKeyOnly)
{
  EXPECT_TRUE((PAIR(1, 9) < PAIR(2, 0)));
  // With equal keys neither pair is less than the other, so a tree treats them as duplicates,
  // while == still sees the different values.
  EXPECT_FALSE((PAIR(1, 0) < PAIR(1, 9)));
  EXPECT_TRUE(XLESS<PAIR>()(PAIR(1, 9), PAIR(2, 0)));
  EXPECT_EQ(PAIR().key, 0);
  EXPECT_EQ(PAIR().value, 0);
  EXPECT_FALSE((PAIR(1, 0) == PAIR(1, 9)));
}

TEST(XAVLTreeTest, ThreeKeysInEveryOrderEndBalanced)
{
  // In AVL terms the first two orders need a single rotation, the next two a double one, and the
  // last two none.
  const int orders[][3] = {{1, 2, 3}, {3, 2, 1}, {1, 3, 2}, {3, 1, 2}, {2, 1, 3}, {2, 3, 1}};
  for (const auto& order : orders)
  {
    TREE tree(false);
    for (int key : order)
    {
      EXPECT_TRUE(tree.Add(PAIR(key, key * 10)));
    }
    const NODE* root = tree.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetValue().key, 2);
    ASSERT_NE(root->GetLeft(), nullptr);
    ASSERT_NE(root->GetRight(), nullptr);
    EXPECT_EQ(root->GetLeft()->GetValue().key, 1);
    EXPECT_EQ(root->GetRight()->GetValue().key, 3);
    EXPECT_EQ(root->GetBalance(), 0);
    EXPECT_EQ(root->GetLeft()->GetBalance(), 0);
    EXPECT_EQ(root->GetRight()->GetBalance(), 0);
    ExpectValidTree(tree, false);
  }
}

TEST(XAVLTreeTest, RefusedDuplicateLeavesTreeAndAnswersFalse)
{
  TREE tree(false);
  for (int key : {1, 2, 3})
  {
    tree.Add(PAIR(key, key));
  }
  const auto before = InOrder(tree);
  EXPECT_FALSE(tree.Add(PAIR(2, 99)));
  EXPECT_EQ(InOrder(tree), before);
  EXPECT_EQ(tree.GetSize(), 3u);
  EXPECT_EQ(tree.Find(PAIR(2, 0)).value, 2);
}

// A missing key gives the pair 0/0, so a stored value of 0 could not be told from absence by its
// value.
TEST(XAVLTreeTest, FindAbsentAnswersEmptyPair)
{
  TREE tree(false);
  EXPECT_EQ(tree.Find(PAIR(4, 0)).key, 0);
  tree.Add(PAIR(5, 50));
  const PAIR missing = tree.Find(PAIR(4, 0));
  EXPECT_EQ(missing.key, 0);
  EXPECT_EQ(missing.value, 0);
}

TEST(XAVLTreeTest, CopyOwnsItsNodes)
{
  TREE tree(false);
  for (int key = 0; key < 50; key++)
  {
    tree.Add(PAIR(key, -key));
  }
  TREE copy(tree);
  ExpectValidTree(copy, false);
  EXPECT_EQ(InOrder(copy), InOrder(tree));
  EXPECT_NE(copy.GetRoot(), tree.GetRoot());
  // The refusal shows that the copy took over the unique-key mode as well as the nodes.
  EXPECT_FALSE(copy.Add(PAIR(3, 0)));
  // Starts in multi mode with a pair of its own, so the assignment has to replace existing
  // content: 50 pairs, not 51.
  TREE assigned(true);
  assigned.Add(PAIR(1, 1));
  assigned = tree;
  ExpectValidTree(assigned, false);
  EXPECT_EQ(assigned.GetSize(), 50u);
  EXPECT_EQ(assigned.Find(PAIR(49, 0)).value, -49);
}

// Random insertions checked against std::map (unique keys) and std::multimap (multi), with the
// invariants checked after every step.
TEST(XAVLTreeTest, MatchesModelAndStaysBalancedUnderRandomInsertions)
{
  for (uint32_t seed : {3u, 17u, 256u, 9001u})
  {
    for (bool multi : {false, true})
    {
      std::mt19937 random(seed);
      TREE tree(multi);
      std::map<int, int> unique;
      std::multimap<int, int> several;
      for (int round = 0; round < 1500; round++)
      {
        // 400 possible keys over 1500 rounds guarantee at least 1100 repeats. Values start at 1 so
        // that 0 can only mean not found.
        const int key = static_cast<int>(random() % 400) - 200;
        const int value = static_cast<int>(random() % 1000) + 1;
        const bool present = unique.count(key) != 0;
        ASSERT_EQ(tree.Add(PAIR(key, value)), multi || !present);
        if (!present)
        {
          // Keeps the first value of each key, as a refusing tree does. In multi mode the map only
          // tells whether a key exists.
          unique[key] = value;
        }
        several.emplace(key, value);
        ExpectValidTree(tree, multi);
        ASSERT_EQ(tree.GetSize(), multi ? several.size() : unique.size());

        const int probe = static_cast<int>(random() % 400) - 200;
        const PAIR found = tree.Find(PAIR(probe, 0));
        if (!unique.count(probe))
        {
          ASSERT_EQ(found.value, 0);
        }
        else if (!multi)
        {
          ASSERT_EQ(found.value, unique[probe]);
        }
        else
        {
          // With repeated keys Find may return the value of whichever equal node it meets, so
          // belonging to the key is enough.
          auto [from, to] = several.equal_range(probe);
          bool listed = false;
          for (auto entry = from; entry != to; ++entry)
          {
            listed = listed || entry->second == found.value;
          }
          ASSERT_TRUE(listed) << "seed " << seed << " key " << probe;
        }
      }
      if (!multi)
      {
        const std::vector<std::pair<int, int>> expected(unique.begin(), unique.end());
        ASSERT_EQ(InOrder(tree), expected);
      }
    }
  }
}

// Ascending keys would turn a search tree without rebalancing into a chain 1023 nodes deep.
TEST(XAVLTreeTest, AscendingInsertionsKeepLogarithmicHeight)
{
  TREE tree(false);
  for (int key = 0; key < 1023; key++)
  {
    tree.Add(PAIR(key, key));
  }
  std::vector<PAIR> pairs;
  int faults = 0;
  // 1023 keys added in order fill a perfect tree of height 10.
  EXPECT_EQ(CheckNode(tree.GetRoot(), nullptr, pairs, faults), 10);
  EXPECT_EQ(faults, 0);
}

TEST(XBinaryMapTest, AddAndGet)
{
  XBINARYMAP<int, uint32_t> map(false);
  EXPECT_TRUE(map.Add(7, 0x8058));
  EXPECT_TRUE(map.Add(3, 0x1908));
  EXPECT_FALSE(map.Add(7, 1));
  EXPECT_EQ(map.Get(7), 0x8058u);
  EXPECT_EQ(map.Get(3), 0x1908u);
  // An absent key reads as 0, and the refused second Add for 7 left 0x8058 in place.
  EXPECT_EQ(map.Get(4), 0u);
  EXPECT_EQ(map.GetSize(), 2u);
}

TEST(XBinaryMapTest, MultiKeepsEqualKeys)
{
  enum class FORMAT
  {
    NONE,
    RGB,
    RGBA
  };
  XBINARYMAP<FORMAT, uint32_t> map(true);
  EXPECT_TRUE(map.Add(FORMAT::RGBA, 1));
  EXPECT_TRUE(map.Add(FORMAT::RGBA, 2));
  EXPECT_TRUE(map.Add(FORMAT::RGB, 3));
  EXPECT_EQ(map.GetSize(), 3u);
  const uint32_t found = map.Get(FORMAT::RGBA);
  // Either value is accepted because the order among equal keys is not fixed.
  EXPECT_TRUE(found == 1 || found == 2);
  EXPECT_EQ(map.Get(FORMAT::NONE), 0u);
  XBINARYMAP<FORMAT, uint32_t> copy(map);
  EXPECT_EQ(copy.Get(FORMAT::RGB), 3u);
}
