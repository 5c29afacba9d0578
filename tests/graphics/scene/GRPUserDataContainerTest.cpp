/*
 * Pins down how a container of text pairs stores and finds its entries: lookup by exact key,
 * replacement on an equal key, null arguments, and copying from one container to another. Single
 * entries are read through Get, while Entries turns the container's map into a vector of pairs, so
 * that one comparison covers keys, values and their order.
 */
#include "GRPUserDataContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
std::u16string Text(const XSTRING* string)
{
  // A failed lookup gives null; the marker lets it be compared and printed like any other text
  // instead of being dereferenced.
  return string ? std::u16string(string->Get()) : std::u16string(u"<null>");
}

std::vector<std::pair<std::u16string, std::u16string>> Entries(GRPUSERDATACONTAINER& container)
{
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  XMAP<XSTRING*, XSTRING*>& map = container.GetUserDataMap();
  for (uint32_t index = 0; index < map.GetSize(); index++)
    entries.emplace_back(Text(map.GetKey(index)), Text(map.GetElement(index)));
  return entries;
}
} // namespace

TEST(GRPUserDataContainerTest, LookupIsExactAndInInsertionOrder)
{
  GRPUSERDATACONTAINER container;
  EXPECT_EQ(container.Get(XT("Font")), nullptr);
  EXPECT_EQ(container.GetCount(), 0u);

  container.Add(XT("Font"), XT("arial.ttf"));
  container.Add(XT("Align"), XT(""));
  EXPECT_EQ(Text(container.Get(XT("Font"))), u"arial.ttf");
  EXPECT_EQ(container.Get(XT("font")), nullptr);
  EXPECT_EQ(container.Get(XT("Fon")), nullptr);
  EXPECT_EQ(Text(container.Get(XT("Align"))), u"");
  EXPECT_EQ(container.Get(nullptr), nullptr);
}

TEST(GRPUserDataContainerTest, AddReplacesTheValueOfAnEqualKeyAndCopiesItsTexts)
{
  GRPUSERDATACONTAINER container;
  XCHAR value[] = u"%d points";
  container.Add(XT("UserMask"), XT("first"));
  container.Add(XT("UserValue"), value);
  container.Add(XT("UserValue"), XT("second"));
  value[0] = u'#';
  // Keys that differ in case are different keys.
  container.Add(XT("usermask"), XT("lower"));
  // UserValue keeps its place between the other two keys: replacing a value does not move the
  // entry to the end.
  EXPECT_EQ(Entries(container),
            (std::vector<std::pair<std::u16string, std::u16string>>{
                {u"UserMask", u"first"}, {u"UserValue", u"second"}, {u"usermask", u"lower"}}));

  // A null key or a null value adds no entry, so the count stays at three.
  container.Add(nullptr, XT("x"));
  container.Add(XT("x"), nullptr);
  EXPECT_EQ(container.GetCount(), 3u);
}

TEST(GRPUserDataContainerTest, CopyFromAndClear)
{
  GRPUSERDATACONTAINER three, five;
  three.Add(XT("Font"), XT("a"));
  three.Add(XT("Color"), XT("b"));
  three.Add(XT("Material"), XT("c"));
  // Font is in both containers and the target holds more entries than the source, so the copy has
  // to drop k1 to k4 as well: five entries become three.
  for (const XCHAR* key : {XT("k1"), XT("k2"), XT("k3"), XT("k4"), XT("Font")})
    five.Add(key, XT("old"));

  five.CopyFrom(three);
  EXPECT_EQ(Entries(five), Entries(three));
  EXPECT_EQ(five.GetCount(), 3u);
  // The copies are the container's own.
  three.Clear();
  EXPECT_EQ(three.GetCount(), 0u);
  EXPECT_EQ(Text(five.Get(XT("Color"))), u"b");

  // Copying a container onto itself must not empty it before its entries are read.
  five.CopyFrom(five);
  EXPECT_EQ(five.GetCount(), 3u);
}
