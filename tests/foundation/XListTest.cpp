/*
 * Checks the linked list and its ordered variant by comparing their contents, return values and
 * links with expected results. Most checks copy the nodes into a vector from first to last, and
 * those that could hide a broken link also walk the chain and test its back pointers, ends and
 * count. Fixed cases cover the edges, while seeded random runs compare the lists with standard
 * containers, so a failure can be repeated. The ordered list takes its order, and its refusals,
 * from a comparator defined here.
 */
#include "XList.h"
#include "XOrderedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <random>
#include <string>
#include <vector>

namespace
{

template <class T> std::vector<T> Contents(const XLIST<T>& list)
{
  std::vector<T> out;
  for (XLISTDATA<T>* node = list.GetFirstNode(); node; node = node->GetNext())
  {
    out.push_back(node->GetData());
  }
  return out;
}

// Walks the links both ways and checks them against the count, first and last.
template <class T> void ExpectLinked(const XLIST<T>& list)
{
  uint32_t forward = 0;
  const XLISTDATA<T>* previous = nullptr;
  for (XLISTDATA<T>* node = list.GetFirstNode(); node; node = node->GetNext())
  {
    ASSERT_EQ(node->GetPrevious(), previous);
    ASSERT_TRUE(node->IsInUse());
    previous = node;
    forward++;
  }
  ASSERT_EQ(list.GetLastNode(), previous);
  ASSERT_EQ(forward, list.GetSize());
}

// Counts its living instances, so that a test can tell whether a list deleted the objects its
// pointers lead to.
struct TRACKED
{
  TRACKED() { alive++; }
  ~TRACKED() { alive--; }
  static inline int alive = 0;
};

// An item with a rank and a name that tells equal-rank items apart.
struct ITEM
{
  int rank;
  char name;
};

// Lower rank first; equal ranks after those already listed; rank 0 refused.
class RANKCOMPARATOR : public XCOMPARATOR<ITEM>
{
public:
  // The item being added comes as a and a listed one as b. A result of 1 puts the new item before
  // b, -1 lets the search go on past it, and 0 refuses the add. Equal ranks give -1, which is what
  // keeps ties in insertion order.
  int32_t Compare(ITEM* a, ITEM* b) override
  {
    if (a->rank == 0)
    {
      return 0;
    }
    return a->rank < b->rank ? 1 : -1;
  }
};

using RANKLIST = XORDEREDLIST<ITEM*, RANKCOMPARATOR>;

std::vector<char> Names(const RANKLIST& list)
{
  std::vector<char> out;
  for (ITEM* item : Contents<ITEM*>(list))
  {
    out.push_back(item->name);
  }
  return out;
}

} // namespace

TEST(XListTest, NewListAndSingleNode)
{
  XLIST<int> list;
  EXPECT_TRUE(list.IsEmpty());
  // Reading past the end gives a zero value, which cannot be told from a stored 0; Find answers -1
  // instead.
  EXPECT_EQ(list.Get(0), 0);
  EXPECT_EQ(list.Find(1), -1);
  EXPECT_FALSE(list.DeleteLast());
  EXPECT_FALSE(list.DeleteIndex(0));
  EXPECT_TRUE(list.DeleteAll());
  EXPECT_TRUE(list.Add(5));
  EXPECT_FALSE(list.Delete(6));
  EXPECT_EQ(list.GetSize(), 1u);
  EXPECT_TRUE(list.DeleteIndex(0));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetFirstNode(), nullptr);
  EXPECT_EQ(list.GetLastNode(), nullptr);
}

TEST(XListTest, FindGetAndDuplicates)
{
  XLIST<int> list;
  for (int value : {3, 1, 3})
  {
    EXPECT_TRUE(list.Add(value));
  }
  EXPECT_EQ(list.Find(3), 0);
  EXPECT_EQ(list.Get(2), 3);
  EXPECT_EQ(list.Get(3), 0);
  // Turning duplicates off affects later adds only: both 3s stay listed. Add(1) is then refused,
  // Add(2) appends, and Delete(3) takes just the first match, so 3, 1, 3, 2 becomes 1, 3, 2.
  list.SetIsMulti(false);
  EXPECT_FALSE(list.Add(1));
  EXPECT_TRUE(list.Add(2));
  EXPECT_TRUE(list.Delete(3));
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 3, 2}));
}

TEST(XListTest, InsertBeforeNode)
{
  XLIST<int> list;
  EXPECT_TRUE(list.Insert(nullptr, 2)); // empty list: the only node
  EXPECT_TRUE(list.Insert(list.GetFirstNode(), 1));
  EXPECT_TRUE(list.Insert(nullptr, 4)); // null node: appends
  EXPECT_TRUE(list.Insert(list.GetLastNode(), 3));
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3, 4}));
  ExpectLinked(list);
}

TEST(XListTest, DeleteAtEveryPosition)
{
  // Removing the first, a middle or the last node changes different links and ends, so each
  // position gets a fresh list.
  for (uint32_t index = 0; index < 4; index++)
  {
    XLIST<int> list;
    std::vector<int> expected{10, 11, 12, 13};
    for (int value : expected)
    {
      list.Add(value);
    }
    EXPECT_TRUE(list.DeleteIndex(index));
    expected.erase(expected.begin() + index);
    EXPECT_EQ(Contents(list), expected) << "index " << index;
    ExpectLinked(list);
  }
}

// A list of pointers does not own what they point to: its destructor frees the nodes alone, and
// the objects go only through DeleteContents, which answers false on an empty list.
TEST(XListTest, DestroyingLeavesDataAndDeleteContentsDeletesIt)
{
  TRACKED* kept = new TRACKED;
  {
    XLIST<TRACKED*> list;
    list.Add(kept);
  }
  EXPECT_EQ(TRACKED::alive, 1);
  delete kept;

  XLIST<TRACKED*> list;
  EXPECT_FALSE(list.DeleteContents());
  list.Add(new TRACKED);
  list.Add(new TRACKED);
  EXPECT_TRUE(list.DeleteContents());
  EXPECT_EQ(TRACKED::alive, 0);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetFirstNode(), nullptr);
}

TEST(XListTest, NodeClear)
{
  XLISTDATA<int> node;
  EXPECT_FALSE(node.IsInUse());
  EXPECT_FALSE(node.Clear());
}

TEST(XListTest, CopyOwnsItsNodes)
{
  XLIST<int> original;
  original.SetIsMulti(false);
  for (int value : {1, 2, 3})
  {
    original.Add(value);
  }
  XLIST<int> copy(original);
  // The refusal shows that the copy took over the setting against duplicates along with the
  // values.
  EXPECT_FALSE(copy.Add(2));
  copy.DeleteIndex(0);
  EXPECT_EQ(Contents(original), (std::vector<int>{1, 2, 3}));
  XLIST<int> assigned;
  assigned.Add(9);
  assigned = original;
  original.DeleteAll();
  EXPECT_EQ(Contents(assigned), (std::vector<int>{1, 2, 3}));
  ExpectLinked(assigned);
  EXPECT_NE(assigned.GetFirstNode(), copy.GetFirstNode());
}

// Random operations checked against std::list after every step.
TEST(XListTest, MatchesModelUnderRandomOperations)
{
  for (uint32_t seed : {11u, 12u, 99u})
  {
    std::mt19937 random(seed);
    XLIST<int> list;
    std::list<int> model;
    auto pick = [&](uint32_t bound) { return static_cast<int>(random() % bound); };
    for (int round = 0; round < 3000; round++)
    {
      const int value = pick(15);
      // The index runs from 0 to size + 1, so with three items 3 and 4 are drawn too and exercise
      // the calls past the end.
      const uint32_t index = static_cast<uint32_t>(pick(static_cast<uint32_t>(model.size()) + 2));
      auto found = std::find(model.begin(), model.end(), value);
      switch (pick(6))
      {
      case 0:
      case 1:
        ASSERT_TRUE(list.Add(value));
        model.push_back(value);
        break;
      case 2:
      {
        // Insert before the node at index, or append past the end.
        XLISTDATA<int>* node = list.GetFirstNode();
        auto position = model.begin();
        // Node and model iterator advance together. If the index is past the end, the node becomes
        // null just as the iterator reaches end(), and both sides append.
        for (uint32_t step = 0; node && step < index; step++)
        {
          node = node->GetNext();
          ++position;
        }
        ASSERT_TRUE(list.Insert(node, value));
        model.insert(position, value);
        break;
      }
      case 3:
        ASSERT_EQ(list.Delete(value), found != model.end());
        if (found != model.end())
        {
          model.erase(found);
        }
        break;
      case 4:
        ASSERT_EQ(list.DeleteIndex(index), index < model.size());
        if (index < model.size())
        {
          model.erase(std::next(model.begin(), index));
        }
        break;
      case 5:
        // Find is compared before anything is removed, because pop_back may erase the very element
        // that found points to.
        ASSERT_EQ(list.Find(value), found == model.end() ? -1 : std::distance(model.begin(), found));
        ASSERT_EQ(list.DeleteLast(), !model.empty());
        if (!model.empty())
        {
          model.pop_back();
        }
        break;
      }
      ASSERT_EQ(Contents(list), std::vector<int>(model.begin(), model.end()))
          << "seed " << seed << " round " << round;
      ExpectLinked(list);
    }
  }
}

TEST(XOrderedListTest, OrdersByRankAndKeepsTiesInInsertionOrder)
{
  // Traced by name: a, then b a, b a c, b a c d, b e a c d, and last b e a c f d.
  ITEM items[] = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {3, 'd'}, {1, 'e'}, {2, 'f'}};
  RANKLIST list;
  for (ITEM& item : items)
  {
    EXPECT_TRUE(list.Add(&item));
  }
  EXPECT_EQ(Names(list), (std::vector<char>{'b', 'e', 'a', 'c', 'f', 'd'}));
  ExpectLinked<ITEM*>(list);
}

TEST(XOrderedListTest, ComparatorZeroRefuses)
{
  ITEM first{1, 'a'};
  ITEM refused{0, 'z'};
  RANKLIST list;
  EXPECT_TRUE(list.Add(&first));
  EXPECT_FALSE(list.Add(&refused));
  EXPECT_EQ(list.GetSize(), 1u);
}

TEST(XOrderedListTest, AcceptsSamePointerTwiceAndInsertNullAddsInOrder)
{
  ITEM low{1, 'l'};
  ITEM high{5, 'h'};
  RANKLIST list;
  list.Add(&high);
  list.Add(&high);
  // A null node in a non-empty list goes through the ordered add.
  EXPECT_TRUE(list.Insert(nullptr, &low));
  EXPECT_EQ(Names(list), (std::vector<char>{'l', 'h', 'h'}));
  EXPECT_TRUE(list.Delete(&high));
  EXPECT_EQ(Names(list), (std::vector<char>{'l', 'h'}));
}

TEST(XOrderedListTest, MatchesStableSortUnderRandomAdds)
{
  std::mt19937 random(7);
  std::vector<ITEM> items(500);
  for (size_t index = 0; index < items.size(); index++)
  {
    // The char repeats after 256 items, which does no harm here: the comparison below is by
    // pointer, not by name.
    items[index] = {static_cast<int>(random() % 10), static_cast<char>(index)};
  }
  RANKLIST list;
  std::vector<ITEM*> model;
  for (ITEM& item : items)
  {
    ASSERT_EQ(list.Add(&item), item.rank != 0);
    if (item.rank != 0)
    {
      model.push_back(&item);
    }
  }
  std::stable_sort(model.begin(), model.end(), [](ITEM* a, ITEM* b) { return a->rank < b->rank; });
  EXPECT_EQ(Contents<ITEM*>(list), model);
  ExpectLinked<ITEM*>(list);
  RANKLIST copy(list);
  // Emptying the source first proves that the copy has nodes of its own, still in order.
  list.DeleteAll();
  EXPECT_EQ(Contents<ITEM*>(copy), model);
}

// As a vector's: every change of the nodes moves the revision, reading moves nothing, and no other list
// starts where this one's count stands.
TEST(XListTest, EveryChangeOfTheNodesMovesTheRevisionAndNoReadingDoes)
{
  const std::pair<const char*, std::function<void(XLIST<int*>&)>> changes[] = {
      {"Add", [](XLIST<int*>& l) { l.Add(nullptr); }},
      {"Insert", [](XLIST<int*>& l) { l.Insert(l.GetFirstNode(), nullptr); }},
      {"Delete", [](XLIST<int*>& l) { l.Delete(l.Get(1)); }},
      {"DeleteIndex", [](XLIST<int*>& l) { l.DeleteIndex(0); }},
      {"DeleteLast", [](XLIST<int*>& l) { l.DeleteLast(); }},
      {"DeleteAll", [](XLIST<int*>& l) { l.DeleteAll(); }},
      {"DeleteContents", [](XLIST<int*>& l) { l.DeleteContents(); }},
      {"assigned", [](XLIST<int*>& l) { l = XLIST<int*>(); }},
  };
  for (const auto& [name, change] : changes)
  {
    SCOPED_TRACE(name);
    XLIST<int*> list;
    list.Add(new int(1));
    list.Add(new int(2));
    const uint64_t before = list.GetRevision();
    list.Get(1);
    list.Find(nullptr);
    EXPECT_EQ(list.GetRevision(), before);
    // The pointers are kept before the change, since afterwards the list may no longer hold them
    // and the integers could not be freed.
    std::vector<int*> held = {list.Get(0), list.Get(1)};
    change(list);
    EXPECT_NE(list.GetRevision(), before);
    // DeleteContents has already deleted the integers, so freeing them here as well would be a
    // double delete.
    if (std::string(name) != "DeleteContents")
      for (int* value : held)
        delete value;
  }
  XLIST<int*> first;
  const XLIST<int*> copy(first);
  // Even a copy of an empty list starts at a revision of its own, so equal contents do not mean
  // equal revisions.
  EXPECT_NE(copy.GetRevision(), first.GetRevision());
}
