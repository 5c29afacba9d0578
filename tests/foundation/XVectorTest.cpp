/*
 * Pins down XVECTOR, a growing array of values or pointers, through its public calls. Fixed cases
 * cover growth by steps, the duplicate rule, positions, copying and who deletes pointed objects. A
 * randomised test then runs the operations side by side with a std::vector model and compares
 * contents, capacity and last element after each round. Two helpers make hidden effects visible:
 * one counts live objects, the other counts calls that arrive through virtual methods. The final
 * test follows the revision number that moves when the elements change.
 */
#include "XVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

// Counts live instances so tests can see which objects a vector deleted.
struct TRACKED
{
  TRACKED() { alive++; }
  ~TRACKED() { alive--; }
  // The count is shared by the tests in this program file, so each test has to bring it back to
  // zero or the next one starts from a wrong number.
  static inline int alive = 0;
};

// Reads through GetSize and Get, so comparisons see what a caller sees and ignore spare capacity.
std::vector<int> Contents(const XVECTOR<int>& vector)
{
  std::vector<int> out;
  for (uint32_t index = 0; index < vector.GetSize(); index++)
  {
    out.push_back(vector.Get(index));
  }
  return out;
}

// Vector that records calls reaching it through the virtual table.
class COUNTINGVECTOR : public XVECTOR<int>
{
public:
  bool Add(int element) override
  {
    adds++;
    // The qualified name runs the base version; a plain Add here would call this override again
    // without end.
    return XVECTOR<int>::Add(element);
  }
  bool DeleteIndex(uint32_t index) override
  {
    deleteIndexes++;
    return XVECTOR<int>::DeleteIndex(index);
  }
  int adds = 0;
  int deleteIndexes = 0;
};

} // namespace

TEST(XVectorTest, NewVectorHoldsNothing)
{
  XVECTOR<int*> vector;
  EXPECT_EQ(vector.GetSize(), 0u);
  EXPECT_EQ(vector.GetCapacity(), 0u);
  EXPECT_TRUE(vector.IsEmpty());
  // Reading outside the elements is allowed and answers the zero value of the element type, which
  // is null for pointers.
  EXPECT_EQ(vector.Get(0), nullptr);
  EXPECT_EQ(vector.GetLast(), nullptr);
  EXPECT_EQ(vector.Find(nullptr), -1);
  EXPECT_FALSE(vector.DeleteAll());
  EXPECT_FALSE(vector.DeleteContents());
  EXPECT_FALSE(vector.DeleteIndex(0));
  EXPECT_FALSE(vector.DeleteLast());
  EXPECT_FALSE(vector.Delete(nullptr));
  EXPECT_FALSE(vector.Set(0, nullptr));
}

TEST(XVectorTest, GrowsByExactlyTheStep)
{
  struct CASE
  {
    uint32_t step; // 0 means the default
    uint32_t count;
    uint32_t capacity;
  };
  // Capacity is the count rounded up to a multiple of the step. With the default step of 10, the
  // 11th element brings a second block of ten and so 20 slots; with step 3, seven elements need
  // three blocks, or 9.
  const CASE cases[] = {
      {0, 1, 10}, {0, 10, 10}, {0, 11, 20}, {0, 21, 30}, {1, 7, 7}, {3, 7, 9}, {25, 26, 50},
  };
  for (const CASE& c : cases)
  {
    XVECTOR<int> vector;
    // SetStep is skipped for 0 because passing 0 has a meaning of its own, which the next test
    // covers.
    if (c.step)
    {
      vector.SetStep(c.step);
    }
    for (uint32_t i = 0; i < c.count; i++)
    {
      ASSERT_TRUE(vector.Add(static_cast<int>(i)));
    }
    EXPECT_EQ(vector.GetCapacity(), c.capacity) << "step " << c.step << " count " << c.count;
    EXPECT_EQ(vector.GetSize(), c.count);
  }
}

TEST(XVectorTest, StepZeroAddsOneSlotAtATime)
{
  XVECTOR<int> vector;
  // A step of zero behaves as a step of one, so the vector can still grow and its capacity equals
  // its size.
  vector.SetStep(0);
  for (uint32_t i = 1; i <= 5; i++)
  {
    ASSERT_TRUE(vector.Add(1));
    EXPECT_EQ(vector.GetCapacity(), i);
  }
}

TEST(XVectorTest, StorageNeverShrinksUntilDeleteAll)
{
  XVECTOR<int> vector;
  for (int i = 0; i < 15; i++)
  {
    vector.Add(i);
  }
  // DeleteLast answers false once nothing is left, and that ends the loop.
  while (vector.DeleteLast())
  {
  }
  EXPECT_EQ(vector.GetSize(), 0u);
  EXPECT_EQ(vector.GetCapacity(), 20u);
  // The result tells whether there was storage to release, not whether there were elements: the
  // vector is already empty here but still holds 20 slots.
  EXPECT_TRUE(vector.DeleteAll());
  EXPECT_EQ(vector.GetCapacity(), 0u);
  EXPECT_FALSE(vector.DeleteAll());
}

TEST(XVectorTest, GrowthOfFourGiBOrMoreFailsAndLeavesVectorUnchanged)
{
  XVECTOR<uint32_t> vector;
  vector.SetStep(1);
  ASSERT_TRUE(vector.Add(7));
  // One more slot of 4 bytes would need 2^30 + 1 slots: 4 GiB plus 4 bytes.
  vector.SetStep(1u << 30);
  // In 32 bits that byte count would wrap round to 4, giving room for one element under a capacity
  // of 2^30 + 1.
  EXPECT_FALSE(vector.Add(8));
  EXPECT_FALSE(vector.Insert(0, 8));
  EXPECT_EQ(vector.GetSize(), 1u);
  EXPECT_EQ(vector.GetCapacity(), 1u);
  EXPECT_EQ(vector.Get(0), 7u);
  // A step that overflows 32 bits is refused too.
  vector.SetStep(UINT32_MAX);
  // One slot plus UINT32_MAX wraps to 0, so the slot count needs its own check before it is turned
  // into bytes.
  EXPECT_FALSE(vector.Add(8));
  EXPECT_EQ(vector.GetSize(), 1u);
}

TEST(XVectorTest, DuplicateRule)
{
  XVECTOR<int> vector;
  vector.SetIsMulti(false);
  EXPECT_TRUE(vector.Add(4));
  EXPECT_TRUE(vector.Add(5));
  EXPECT_FALSE(vector.Add(4));
  EXPECT_EQ(vector.GetSize(), 2u);
  EXPECT_FALSE(vector.Insert(0, 5));
  EXPECT_EQ(Contents(vector), (std::vector<int>{4, 5}));
  // Set does not test for duplicates.
  EXPECT_TRUE(vector.Set(1, 4));
  EXPECT_EQ(Contents(vector), (std::vector<int>{4, 4}));
  // Only Add and Insert apply the rule, so it can be switched while equal elements are present,
  // and those stay.
  vector.SetIsMulti(true);
  EXPECT_TRUE(vector.Add(4));
  EXPECT_EQ(vector.GetSize(), 3u);
}

TEST(XVectorTest, InsertPositions)
{
  struct CASE
  {
    uint32_t index;
    std::vector<int> expected;
  };
  // Index 3 equals the size and appends. Index 100 lies past the end and appends as well, where
  // Set and DeleteIndex would refuse it.
  const CASE cases[] = {
      {0, {9, 1, 2, 3}},
      {1, {1, 9, 2, 3}},
      {3, {1, 2, 3, 9}},
      {100, {1, 2, 3, 9}},
  };
  for (const CASE& c : cases)
  {
    XVECTOR<int> vector;
    vector.Add(1);
    vector.Add(2);
    vector.Add(3);
    EXPECT_TRUE(vector.Insert(c.index, 9));
    EXPECT_EQ(Contents(vector), c.expected) << "index " << c.index;
  }
}

TEST(XVectorTest, FindAnswersLastEqualAndDeleteRemovesFirst)
{
  XVECTOR<int> vector;
  for (int value : {7, 1, 7, 2, 7})
  {
    vector.Add(value);
  }
  // The value stands at 0, 2 and 4: Find answers 4, yet Delete takes out the one at 0. Delete(x)
  // is therefore not the same as DeleteIndex(Find(x)).
  EXPECT_EQ(vector.Find(7), 4);
  EXPECT_EQ(vector.Find(3), -1);
  EXPECT_TRUE(vector.Delete(7));
  EXPECT_EQ(Contents(vector), (std::vector<int>{1, 7, 2, 7}));
  EXPECT_FALSE(vector.Delete(3));
  EXPECT_TRUE(vector.DeleteIndex(3));
  // The call before removed the fourth element, so index 3 is now equal to the size and out of
  // range.
  EXPECT_FALSE(vector.DeleteIndex(3));
  EXPECT_EQ(Contents(vector), (std::vector<int>{1, 7, 2}));
  EXPECT_EQ(vector.GetLast(), 2);
}

TEST(XVectorTest, PointerElementsAreFoundByIdentity)
{
  int a = 1;
  int b = 1;
  XVECTOR<int*> vector;
  vector.SetIsMulti(false);
  EXPECT_TRUE(vector.Add(&a));
  // Both integers are 1, so a comparison of the pointed values would refuse this as a duplicate.
  EXPECT_TRUE(vector.Add(&b));
  EXPECT_EQ(vector.Find(&b), 1);
}

TEST(XVectorTest, InsertAndDeleteLastGoThroughTheVirtualTable)
{
  COUNTINGVECTOR vector;
  // Insert passes its element through the virtual Add, and DeleteLast goes through the virtual
  // DeleteIndex, so a derived class that overrides those two also sees these calls.
  vector.Insert(0, 1);
  vector.Insert(0, 2);
  EXPECT_EQ(vector.adds, 2);
  vector.DeleteLast();
  EXPECT_EQ(vector.deleteIndexes, 1);
  // The second Insert put 2 in front of 1, so DeleteLast removed the 1.
  EXPECT_EQ(vector.Get(0), 2);
}

TEST(XVectorTest, DeleteLastOnEmptiedVectorAnswersFalse)
{
  XVECTOR<int> vector;
  vector.Add(1);
  EXPECT_TRUE(vector.DeleteLast());
  // Storage is still there but nothing is left to remove.
  EXPECT_FALSE(vector.DeleteLast());
}

TEST(XVectorTest, DestroyingNeverDeletesPointedObjects)
{
  TRACKED* object = new TRACKED;
  {
    XVECTOR<TRACKED*> vector;
    vector.Add(object);
    // The object is held twice, so a destructor that deleted elements would free it twice.
    vector.Add(object);
  }
  EXPECT_EQ(TRACKED::alive, 1);
  delete object;
  EXPECT_EQ(TRACKED::alive, 0);
}

TEST(XVectorTest, DeleteContentsDeletesObjectsAndKeepsStorage)
{
  XVECTOR<TRACKED*> vector;
  vector.Add(new TRACKED);
  // A null element must be passed over without harm.
  vector.Add(nullptr);
  vector.Add(new TRACKED);
  EXPECT_EQ(TRACKED::alive, 2);
  EXPECT_TRUE(vector.DeleteContents());
  EXPECT_EQ(TRACKED::alive, 0);
  EXPECT_EQ(vector.GetSize(), 0u);
  EXPECT_EQ(vector.GetCapacity(), 10u);
  // Storage is still there, but the answer depends on elements, unlike that of DeleteAll.
  EXPECT_FALSE(vector.DeleteContents());
}

TEST(XVectorTest, DeleteContentsOnceDeletesSharedObjectOnce)
{
  TRACKED* shared = new TRACKED;
  XVECTOR<TRACKED*> vector;
  vector.Add(shared);
  vector.Add(new TRACKED);
  vector.Add(shared);
  vector.Add(shared);
  // DeleteContents would delete the shared object once for each of its three slots; this call
  // deletes each distinct object once.
  EXPECT_TRUE(vector.DeleteContentsOnce());
  EXPECT_EQ(TRACKED::alive, 0);
  EXPECT_EQ(vector.GetSize(), 0u);
}

TEST(XVectorTest, CopyOwnsItsStorage)
{
  XVECTOR<int> original;
  original.SetIsMulti(false);
  original.SetStep(3);
  for (int i = 0; i < 5; i++)
  {
    original.Add(i);
  }
  XVECTOR<int> copy(original);
  EXPECT_EQ(Contents(copy), Contents(original));
  // The copy takes over the settings along with the elements, so 2 is refused here too.
  EXPECT_FALSE(copy.Add(2)); // duplicate rule kept
  copy.Set(0, 42);
  copy.DeleteIndex(1);
  EXPECT_EQ(Contents(original), (std::vector<int>{0, 1, 2, 3, 4}));

  XVECTOR<int> assigned;
  assigned.Add(99);
  assigned = original;
  // Emptying the source shows that the assigned vector does not read from its storage.
  original.DeleteAll();
  EXPECT_EQ(Contents(assigned), (std::vector<int>{0, 1, 2, 3, 4}));
  assigned = assigned;
  EXPECT_EQ(assigned.GetSize(), 5u);
  // Step 3 was kept: five elements in a block of five, the sixth adds three slots.
  assigned.Add(5);
  // The original has six slots for its five elements, so a capacity taken over from it would leave
  // 6 here.
  EXPECT_EQ(assigned.GetCapacity(), 8u);
}

// Random operations checked against std::vector after every step.
TEST(XVectorTest, MatchesModelUnderRandomOperations)
{
  // The seeds are fixed and the standard defines the generator's output, so a failure can be
  // repeated from the printed seed and round.
  for (uint32_t seed : {1u, 2u, 3u, 42u, 2024u})
  {
    std::mt19937 random(seed);
    XVECTOR<int> vector;
    std::vector<int> model;
    bool multi = true;
    uint32_t step = 10;
    uint32_t capacity = 0;
    // Answers 0 to bound - 1, so bound must be above zero. Plain remainder gives the same numbers
    // with every standard library, which uniform_int_distribution does not promise.
    auto pick = [&](int bound) { return static_cast<int>(random() % static_cast<uint32_t>(bound)); };
    // Has to run before the model takes the new element: size equal to capacity means that this
    // element needs another step.
    auto grows = [&]
    {
      if (model.size() == capacity)
      {
        capacity += step;
      }
    };
    for (int round = 0; round < 4000; round++)
    {
      const int value = pick(20);
      // Reaches up to two past the size, so out-of-range positions are tried as well as valid
      // ones.
      const uint32_t index = static_cast<uint32_t>(pick(static_cast<int>(model.size()) + 3));
      const bool present = std::find(model.begin(), model.end(), value) != model.end();
      switch (pick(10))
      {
      case 0:
      case 1:
      {
        const bool expected = multi || !present;
        ASSERT_EQ(vector.Add(value), expected);
        if (expected)
        {
          grows();
          model.push_back(value);
        }
        break;
      }
      case 2:
      {
        const bool expected = multi || !present;
        ASSERT_EQ(vector.Insert(index, value), expected);
        if (expected)
        {
          grows();
          // The index is clamped to the size because Insert appends when the position lies past
          // the end.
          model.insert(model.begin() + std::min<size_t>(index, model.size()), value);
        }
        break;
      }
      case 3:
      {
        const bool expected = index < model.size();
        ASSERT_EQ(vector.Set(index, value), expected);
        if (expected)
        {
          model[index] = value;
        }
        break;
      }
      case 4:
      {
        auto found = std::find(model.begin(), model.end(), value);
        ASSERT_EQ(vector.Delete(value), found != model.end());
        if (found != model.end())
        {
          model.erase(found);
        }
        break;
      }
      case 5:
      {
        const bool expected = index < model.size();
        ASSERT_EQ(vector.DeleteIndex(index), expected);
        if (expected)
        {
          model.erase(model.begin() + index);
        }
        break;
      }
      case 6:
        ASSERT_EQ(vector.DeleteLast(), !model.empty());
        if (!model.empty())
        {
          model.pop_back();
        }
        break;
      case 7:
      {
        auto found = std::find(model.rbegin(), model.rend(), value);
        // Turns the reverse iterator into a forward index. For {7, 1, 7} the search for 7 stops at
        // once, rend - found is 3, and the answer is 2.
        const int32_t expected = found == model.rend() ? -1 : static_cast<int32_t>(model.rend() - found - 1);
        ASSERT_EQ(vector.Find(value), expected);
        ASSERT_EQ(vector.Get(index), index < model.size() ? model[index] : 0);
        break;
      }
      case 8:
        if (pick(20) == 0)
        {
          ASSERT_EQ(vector.DeleteAll(), capacity != 0);
          model.clear();
          capacity = 0;
        }
        else if (pick(4) == 0)
        {
          multi = !multi;
          vector.SetIsMulti(multi);
        }
        break;
      case 9:
        if (pick(10) == 0)
        {
          step = static_cast<uint32_t>(pick(4));
          vector.SetStep(step);
          // The vector receives the raw 0, while the model keeps 1, because a zero step adds one
          // slot at a time.
          step = step ? step : 1;
        }
        break;
      }
      ASSERT_EQ(Contents(vector), model) << "seed " << seed << " round " << round;
      ASSERT_EQ(vector.GetCapacity(), capacity) << "seed " << seed << " round " << round;
      ASSERT_EQ(vector.GetLast(), model.empty() ? 0 : model.back());
    }
  }
}

// A walk that calls out reads the revision to know whether the vector changed under it: every change of
// the elements moves it, reading moves nothing, and a copy or a vector made later never starts where
// another vector's count stands.
TEST(XVectorTest, EveryChangeOfTheElementsMovesTheRevisionAndNoReadingDoes)
{
  // Each change is a function so that it can run on a fresh vector with the same two elements, and
  // none starts from what another left behind.
  const std::pair<const char*, std::function<void(XVECTOR<int*>&)>> changes[] = {
      {"Add", [](XVECTOR<int*>& v) { v.Add(nullptr); }},
      {"Insert", [](XVECTOR<int*>& v) { v.Insert(0, nullptr); }},
      {"Set", [](XVECTOR<int*>& v) { v.Set(0, nullptr); }},
      {"Delete", [](XVECTOR<int*>& v) { v.Delete(v.Get(1)); }},
      {"DeleteIndex", [](XVECTOR<int*>& v) { v.DeleteIndex(0); }},
      {"DeleteLast", [](XVECTOR<int*>& v) { v.DeleteLast(); }},
      {"DeleteAll", [](XVECTOR<int*>& v) { v.DeleteAll(); }},
      {"DeleteContents", [](XVECTOR<int*>& v) { v.DeleteContents(); }},
      {"DeleteContentsOnce", [](XVECTOR<int*>& v) { v.DeleteContentsOnce(); }},
      {"assigned", [](XVECTOR<int*>& v) { v = XVECTOR<int*>(); }},
  };
  for (const auto& [name, change] : changes)
  {
    SCOPED_TRACE(name);
    XVECTOR<int*> vector;
    vector.Add(new int(1));
    vector.Add(new int(2));
    const uint64_t before = vector.GetRevision();
    vector.Get(0);
    vector.Find(nullptr);
    EXPECT_EQ(vector.GetRevision(), before);
    // The pointers are saved before the change, since most of the changes remove at least one of
    // them from the vector.
    std::vector<int*> held = {vector.Get(0), vector.Get(1)};
    change(vector);
    EXPECT_NE(vector.GetRevision(), before);
    // The two calls with "Contents" in their name delete the integers themselves; deleting them
    // here again would be a double free, and after the other changes they would leak.
    if (std::string(name).find("Contents") == std::string::npos)
      for (int* value : held)
        delete value;
  }
  XVECTOR<int*> first;
  const XVECTOR<int*> copy(first);
  const XVECTOR<int*> later;
  // All three vectors are empty, so equal contents do not mean equal revisions.
  EXPECT_NE(copy.GetRevision(), first.GetRevision());
  EXPECT_NE(later.GetRevision(), first.GetRevision());
}
