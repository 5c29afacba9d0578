/*
 * Checks a dictionary that maps UTF-16 names to values of a template type, here int, an enum and a
 * struct. Get returns a reference to the value and adds a default one for a name it does not know,
 * so reading and registering are the same call, while Find looks a name up without changing the
 * size. GetEntry gives the entries by index in the order in which Get first met their names. Each
 * test builds its own dictionaries, so no state passes between tests.
 */
#include "XDictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

enum class DISPLAY
{
  NONE,
  BLOCK,
  INLINE
};

// A value type whose default is not zero, as a colour's default is opaque white.
struct SHADE
{
  float alpha = 1.0f;
};

// A null entry becomes a readable text, so an index out of range shows up as a failed comparison
// instead of a crash on entry->name.
std::u16string Name(const XDICTIONARYENTRY<int>* entry)
{
  return entry ? std::u16string(entry->name.Get()) : std::u16string(u"<none>");
}

} // namespace

TEST(XDictionaryTest, LookupAddsMissingNameOnce)
{
  XDICTIONARY<int> dictionary;
  EXPECT_EQ(dictionary.Get(XT("red")), 0);
  EXPECT_EQ(dictionary.GetSize(), 1u);
  dictionary.Get(XT("red")) = 7;
  EXPECT_EQ(dictionary.Get(XT("red")), 7);
  EXPECT_EQ(dictionary.GetSize(), 1u);
  // Get hands out the stored value itself, so writing through the reference later changes what the
  // next lookup returns.
  int& slot = dictionary.Get(XT("green"));
  slot = 3;
  EXPECT_EQ(dictionary.Get(XT("green")), 3);
  EXPECT_EQ(dictionary.GetSize(), 2u);
}

TEST(XDictionaryTest, NamesAreComparedWithCase)
{
  XDICTIONARY<int> dictionary;
  dictionary.Get(XT("Red")) = 1;
  dictionary.Get(XT("red")) = 2;
  EXPECT_EQ(dictionary.GetSize(), 2u);
  EXPECT_EQ(dictionary.Get(XT("Red")), 1);
  EXPECT_EQ(dictionary.Get(XT("red")), 2);
  // Same length, same last character: the order of comparison must not hide the difference.
  dictionary.Get(XT("ab")) = 3;
  dictionary.Get(XT("bb")) = 4;
  EXPECT_EQ(dictionary.Get(XT("ab")), 3);
}

TEST(XDictionaryTest, EntriesKeepRegistrationOrder)
{
  XDICTIONARY<int> dictionary;
  for (const XCHAR* name : {XT("display"), XT("color"), XT("width")})
  {
    // Since C++17 the right side of an assignment is evaluated first, so GetSize() is read before
    // Get adds the name. The third name therefore sees a size of 2 and stores 3, the value checked
    // below.
    dictionary.Get(name) = static_cast<int>(dictionary.GetSize()) + 1;
  }
  EXPECT_EQ(Name(dictionary.GetEntry(0)), u"display");
  EXPECT_EQ(Name(dictionary.GetEntry(2)), u"width");
  EXPECT_EQ(dictionary.GetEntry(2)->value, 3);
  EXPECT_EQ(dictionary.GetEntry(3), nullptr);
}

TEST(XDictionaryTest, DefaultValues)
{
  XDICTIONARY<DISPLAY> displays;
  EXPECT_EQ(displays.Get(XT("display")), DISPLAY::NONE);
  displays.Get(XT("block")) = DISPLAY::BLOCK;
  EXPECT_EQ(displays.Get(XT("block")), DISPLAY::BLOCK);

  XDICTIONARY<SHADE> shades;
  // A new slot holds the type's own default: zero-filled memory would give an alpha of 0 here.
  EXPECT_EQ(shades.Get(XT("white")).alpha, 1.0f);
}

TEST(XDictionaryTest, FindNeverAdds)
{
  XDICTIONARY<int> dictionary;
  dictionary.Get(XT("known")) = 5;
  ASSERT_NE(dictionary.Find(XT("known")), nullptr);
  EXPECT_EQ(*dictionary.Find(XT("known")), 5);
  EXPECT_EQ(dictionary.Find(XT("unknown")), nullptr);
  EXPECT_EQ(dictionary.Find(nullptr), nullptr);
  EXPECT_EQ(dictionary.GetSize(), 1u);
}

TEST(XDictionaryTest, EmptyAndNullNames)
{
  XDICTIONARY<int> dictionary;
  // An empty name is an ordinary key that takes an entry of its own, unlike a null one.
  dictionary.Get(XT("")) = 4;
  EXPECT_EQ(dictionary.Get(XT("")), 4);
  EXPECT_EQ(dictionary.GetSize(), 1u);
  // A null name gets a scratch slot that is not kept.
  dictionary.Get(nullptr) = 9;
  EXPECT_EQ(dictionary.Get(nullptr), 0);
  EXPECT_EQ(dictionary.GetSize(), 1u);
}

TEST(XDictionaryTest, DeleteAllAndCopies)
{
  XDICTIONARY<int> dictionary;
  dictionary.Get(XT("a")) = 1;
  dictionary.Get(XT("b")) = 2;
  XDICTIONARY<int> copy(dictionary);
  // Changing the copy must leave the source at 1, which fails if both share their entries.
  copy.Get(XT("a")) = 10;
  EXPECT_EQ(dictionary.Get(XT("a")), 1);
  XDICTIONARY<int> assigned;
  // Assignment replaces the old contents instead of merging them, so this name has to be gone
  // afterwards.
  assigned.Get(XT("z")) = 26;
  assigned = dictionary;
  EXPECT_TRUE(dictionary.DeleteAll());
  EXPECT_EQ(dictionary.GetSize(), 0u);
  EXPECT_EQ(copy.Get(XT("b")), 2);
  EXPECT_EQ(assigned.GetSize(), 2u);
  EXPECT_EQ(assigned.Find(XT("z")), nullptr);
  EXPECT_EQ(Name(assigned.GetEntry(1)), u"b");
}
