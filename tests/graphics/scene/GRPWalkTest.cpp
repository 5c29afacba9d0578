// The walk every list of the engine is called over when its steps call out: whatever a call does to the
// list, its elements or its owner, each element the list held at the start is visited at most once,
// only while the owner still lists it, and nothing is read after the owner went.
#include "GRPWalk.h"
#include "GRPWatchable.h"
#include "XLinuxFactory.h"
#include "XList.h"
#include "XMap.h"
#include "XMutex.h"
#include "XVector.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct ITEM
{
  int id;
};

// A list of items of one of the engine's three containers, by the same operations.
template <class LIST> struct KIND;
template <> struct KIND<XVECTOR<ITEM*>>
{
  static void Add(XVECTOR<ITEM*>& list, ITEM* item) { list.Add(item); }
  static void Remove(XVECTOR<ITEM*>& list, ITEM* item) { list.Delete(item); }
  static std::vector<ITEM*> Items(const XVECTOR<ITEM*>& list)
  {
    std::vector<ITEM*> items;
    for (uint32_t index = 0; index < list.GetSize(); index++)
      items.push_back(list.Get(index));
    return items;
  }
};
template <> struct KIND<XLIST<ITEM*>>
{
  static void Add(XLIST<ITEM*>& list, ITEM* item) { list.Add(item); }
  static void Remove(XLIST<ITEM*>& list, ITEM* item) { list.Delete(item); }
  static std::vector<ITEM*> Items(const XLIST<ITEM*>& list)
  {
    std::vector<ITEM*> items;
    for (XLISTDATA<ITEM*>* node = list.GetFirstNode(); node; node = node->GetNext())
      items.push_back(node->GetData());
    return items;
  }
};
template <> struct KIND<XMAP<int, ITEM*>>
{
  static void Add(XMAP<int, ITEM*>& list, ITEM* item) { list.Add(item->id, item); }
  static void Remove(XMAP<int, ITEM*>& list, ITEM* item) { list.Delete(item->id, item); }
  static std::vector<ITEM*> Items(const XMAP<int, ITEM*>& list)
  {
    std::vector<ITEM*> items;
    for (uint32_t index = 0; index < list.GetSize(); index++)
      items.push_back(list.GetElement(index));
    return items;
  }
};

// What holds the list: it may be deleted, and may replace its list with another, in a call. The items
// are its own; one it takes off its list it deletes, as engine owners do.
template <class LIST> class OWNER : public GRPWATCHABLE
{
public:
  OWNER() : list(new LIST()) {}
  ~OWNER()
  {
    for (ITEM* item : Items())
      delete item;
  }
  void Add(int id) { KIND<LIST>::Add(*list, new ITEM{id}); }
  ITEM* Find(int id)
  {
    for (ITEM* item : Items())
      if (item->id == id)
        return item;
    return nullptr;
  }
  // Takes the item off and deletes it.
  void Delete(int id)
  {
    ITEM* item = Find(id);
    KIND<LIST>::Remove(*list, item);
    delete item;
  }
  // Hands the item to another owner.
  void Move(int id, OWNER& other)
  {
    ITEM* item = Find(id);
    KIND<LIST>::Remove(*list, item);
    KIND<LIST>::Add(*other.list, item);
  }
  // A new list of the same items, made where the old one stood whenever the heap allows, without the
  // one named.
  void Replace(int without)
  {
    std::vector<ITEM*> kept;
    for (ITEM* item : Items())
      if (item->id == without)
        delete item;
      else
        kept.push_back(item);
    list.reset();
    list.reset(new LIST());
    for (ITEM* item : kept)
      KIND<LIST>::Add(*list, item);
  }
  std::vector<ITEM*> Items() { return KIND<LIST>::Items(*list); }

  std::unique_ptr<LIST> list;
};

template <class LIST> class GRPWalkTest : public ::testing::Test
{
};
using LISTS = ::testing::Types<XVECTOR<ITEM*>, XLIST<ITEM*>, XMAP<int, ITEM*>>;
TYPED_TEST_SUITE(GRPWalkTest, LISTS);

// Items 1 to 5; the call on item 3 does one thing to the list or its owner. What each walk visits,
// forwards and backwards, and what the owner holds afterwards.
TYPED_TEST(GRPWalkTest, EachItemListedAtTheStartIsVisitedOnceWhileItsOwnerStillListsIt)
{
  using OWNERTYPE = OWNER<TypeParam>;
  struct CASE
  {
    const char* name;
    std::function<void(OWNERTYPE*&, OWNERTYPE&)> act;
    std::vector<int> forwards;
    std::vector<int> backwards;
  };
  const CASE cases[] = {
      {"nothing", [](OWNERTYPE*&, OWNERTYPE&) {}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
      {"deletes the owner",
       [](OWNERTYPE*& owner, OWNERTYPE&)
       {
         delete owner;
         owner = nullptr;
       },
       {1, 2, 3},
       {5, 4, 3}},
      {"deletes the current item", [](OWNERTYPE*& owner, OWNERTYPE&) { owner->Delete(3); }, {1, 2, 3, 4, 5},
       {5, 4, 3, 2, 1}},
      {"deletes the next item", [](OWNERTYPE*& owner, OWNERTYPE&) { owner->Delete(4); }, {1, 2, 3, 5},
       {5, 4, 3, 2, 1}},
      {"deletes the previous item", [](OWNERTYPE*& owner, OWNERTYPE&) { owner->Delete(2); }, {1, 2, 3, 4, 5},
       {5, 4, 3, 1}},
      {"deletes every other item",
       [](OWNERTYPE*& owner, OWNERTYPE&)
       {
         for (int id : {1, 2, 4, 5})
           owner->Delete(id);
       },
       {1, 2, 3},
       {5, 4, 3}},
      {"moves the next item to another owner", [](OWNERTYPE*& owner, OWNERTYPE& other) { owner->Move(4, other); },
       {1, 2, 3, 5}, {5, 4, 3, 2, 1}},
      {"moves the current item to another owner",
       [](OWNERTYPE*& owner, OWNERTYPE& other) { owner->Move(3, other); }, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
      {"adds items", [](OWNERTYPE*& owner, OWNERTYPE&) { owner->Add(6); }, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
      {"makes a new list without the next item", [](OWNERTYPE*& owner, OWNERTYPE&) { owner->Replace(4); },
       {1, 2, 3, 5}, {5, 4, 3, 2, 1}},
      {"makes a new list without the previous item", [](OWNERTYPE*& owner, OWNERTYPE&) { owner->Replace(2); },
       {1, 2, 3, 4, 5}, {5, 4, 3, 1}},
  };
  for (const CASE& each : cases)
    for (bool backwards : {false, true})
    {
      SCOPED_TRACE(std::string(each.name) + (backwards ? ", backwards" : ", forwards"));
      OWNERTYPE* owner = new OWNERTYPE();
      OWNERTYPE other;
      for (int id = 1; id <= 5; id++)
        owner->Add(id);
      std::vector<int> visited;
      OWNERTYPE* held = owner;
      GRPWALK<TypeParam> walk(
          held, [&owner]() -> const TypeParam* { return owner ? owner->list.get() : nullptr; }, backwards);
      const bool outlived = walk.CallEach(
          [&](ITEM* item)
          {
            visited.push_back(item->id);
            if (item->id == 3)
              each.act(owner, other);
          });
      EXPECT_EQ(visited, backwards ? each.backwards : each.forwards);
      EXPECT_EQ(outlived, owner != nullptr);
      delete owner;
    }
}

// A walk given the owner's mutex reads the list under it and calls out without it, so that a call may
// delete the owner with its mutex.
TYPED_TEST(GRPWalkTest, TheOwnersMutexIsHeldWhileTheListIsReadAndNeverAcrossACall)
{
  XLINUXFACTORY factory;
  XMUTEX* mutex = factory.CreateMutex();
  ASSERT_NE(mutex, nullptr);
  OWNER<TypeParam> owner;
  for (int id = 1; id <= 3; id++)
    owner.Add(id);
  int calls = 0;
  GRPWALK<TypeParam>(&owner, *owner.list, false, mutex)
      .CallEach(
          [&](ITEM*)
          {
            calls++;
            EXPECT_FALSE(mutex->IsLocked());
          });
  EXPECT_EQ(calls, 3);
  factory.DeleteMutex(mutex);
}

// However many items and whatever each call takes off, a walk makes at most as many steps as the list
// held when it began, and never visits an item twice.
TYPED_TEST(GRPWalkTest, AWalkEndsWithinTheItemsItBeganWithWhateverTheCallsRemoveOrAdd)
{
  OWNER<TypeParam> owner;
  for (int id = 0; id < 200; id++)
    owner.Add(id);
  std::vector<int> visited;
  int next = 200;
  GRPWALK<TypeParam>(&owner, *owner.list)
      .CallEach(
          [&](ITEM* item)
          {
            visited.push_back(item->id);
            // Every call takes the item seven places on off the list and adds two.
            if (owner.Find(item->id + 7))
              owner.Delete(item->id + 7);
            owner.Add(next++);
            owner.Add(next++);
          });
  ASSERT_LE(visited.size(), 200u);
  for (size_t i = 1; i < visited.size(); i++)
    EXPECT_LT(visited[i - 1], visited[i]);
  for (int id : visited)
    EXPECT_LT(id, 200);
}
} // namespace
