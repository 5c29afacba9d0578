// Storage, assignment, editing, case and comparison of the wide string.
#include "XString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Text(const XSTRING& string)
{
  // The size is passed so that zeros inside the text are compared too; tests that grow a string
  // beyond its text depend on it.
  return std::u16string(string.Get(), string.GetSize());
}

// Reads the characters between the size and the capacity, which must all stay 0.
bool TailIsZero(const XSTRING& string, int capacity)
{
  // The upper bound is inclusive because the storage has one character more than the capacity. For
  // size 1 and capacity 64 it reads indexes 1 to 64, so a capacity larger than the real one would
  // read outside the array.
  for (int index = string.GetSize(); index <= capacity; index++)
  {
    if (string.Get()[index] != 0)
    {
      return false;
    }
  }
  return true;
}
} // namespace

TEST(XStringStorage, NewStringIsEmptyWithEmptyText)
{
  XSTRING string;
  EXPECT_EQ(string.GetSize(), 0);
  EXPECT_TRUE(string.IsEmpty());
  // Get gives a readable empty text even before anything is stored, so callers need no null check.
  // FreeBuffer and Empty return false because there is nothing to release.
  ASSERT_NE(string.Get(), nullptr);
  EXPECT_EQ(string.Get()[0], 0);
  EXPECT_FALSE(string.FreeBuffer());
  EXPECT_FALSE(string.Empty());
}

TEST(XStringStorage, CapacityIsNextMultipleOf64AboveSize)
{
  // The capacity cannot be read directly: the storage holds capacity + 1 zeroed characters,
  // so growing to (capacity - 1) keeps the same array and growing to capacity moves it.
  const struct
  {
    int size;
    // The multiple lies strictly above the size: 63 still fits 64, but 64 itself already needs
    // 128.
    int capacity;
  } cases[] = {{1, 64}, {63, 64}, {64, 128}, {100, 128}, {127, 128}, {128, 192}};
  for (const auto& entry : cases)
  {
    XSTRING string(entry.size);
    EXPECT_EQ(string.GetSize(), entry.size);
    const XCHAR* storage = string.Get();
    EXPECT_TRUE(TailIsZero(string, entry.capacity));
    ASSERT_TRUE(string.ReAllocBuffer(entry.capacity - 1));
    EXPECT_EQ(string.Get(), storage) << entry.size;
    ASSERT_TRUE(string.ReAllocBuffer(entry.capacity));
    EXPECT_NE(string.Get(), storage) << entry.size;
  }
}

TEST(XStringStorage, ShrinkKeepsStorageAndZeroesTail)
{
  XSTRING string;
  string.Set(XT("0123456789012345678901234567890123456789012345678901234567890123456789"
                "012345678901234567890123456789"));
  ASSERT_EQ(string.GetSize(), 100);
  const XCHAR* storage = string.Get();
  // Cutting 100 characters to 5 keeps the array with its capacity of 128, so the old characters
  // from index 5 on must be cleared or they would show up again when the string grows.
  EXPECT_TRUE(string.AdjustSize(5));
  EXPECT_EQ(Text(string), u"01234");
  EXPECT_EQ(string.Get(), storage);
  EXPECT_TRUE(TailIsZero(string, 128));
  // Reallocating to 0 releases the storage, which is why FreeBuffer then finds nothing to free.
  EXPECT_TRUE(string.ReAllocBuffer(0));
  EXPECT_EQ(string.GetSize(), 0);
  EXPECT_FALSE(string.FreeBuffer());
}

TEST(XStringAssign, NarrowBytesSignExtendAndByteCountZeroExtends)
{
  XSTRING narrow("\xF1");
  ASSERT_EQ(narrow.GetSize(), 1);
  // The byte 0xF1 read as a signed char is -15, which is 0xFFF1 in 16 bits. The uint8_t overload
  // below keeps the value as 0x00F1, so the two forms of one byte do not compare equal.
  EXPECT_EQ(narrow.Get()[0], 0xFFF1);
  const uint8_t byte = 0xF1;
  XSTRING bytes;
  EXPECT_TRUE(bytes.Set(&byte, 1));
  EXPECT_EQ(bytes.Get()[0], 0x00F1);
  const uint32_t values[] = {0x12345, 0x41};
  // Wider values are cut to their low 16 bits: 0x12345 becomes 0x2345.
  EXPECT_TRUE(bytes.Set(values, 2));
  EXPECT_EQ(Text(bytes), std::u16string({0x2345, 0x41}));
}

TEST(XStringAssign, NullSourceEmptiesAndFails)
{
  XSTRING string(XT("abc"));
  // A null source empties the string and returns false, while an empty text or a zero character
  // empties it and returns true. Only the result tells them apart.
  EXPECT_FALSE(string.Set(static_cast<const XCHAR*>(nullptr)));
  EXPECT_TRUE(string.IsEmpty());
  string = XT("abc");
  EXPECT_TRUE(string.Set(XT("")));
  EXPECT_EQ(string.GetSize(), 0);
  string = XT("abc");
  EXPECT_TRUE(string.Set(XCHAR(0)));
  EXPECT_EQ(string.GetSize(), 0);
}

// A string set from its own text, or from a part of it, must not read storage it has freed.
TEST(XStringAssign, SetFromOwnTextKeepsText)
{
  XSTRING string(XT("hello world"));
  EXPECT_TRUE(string.Set(string.Get()));
  EXPECT_EQ(Text(string), u"hello world");
  // The source starts inside the string's own array, so clearing or freeing that array before
  // copying would destroy "world".
  EXPECT_TRUE(string.Set(string.Get() + 6));
  EXPECT_EQ(Text(string), u"world");
  EXPECT_TRUE(string.Set(string.Get() + 1, 3));
  EXPECT_EQ(Text(string), u"orl");
  string = string;
  EXPECT_EQ(Text(string), u"orl");
  XSTRING& alias = string;
  // Here a raw pointer comes in, not the object, so a self-assignment test that compares object
  // addresses would not notice it.
  string = alias.Get();
  EXPECT_EQ(Text(string), u"orl");
}

TEST(XStringAssign, AddOwnTextAcrossReallocation)
{
  // 40 characters: adding them to themselves crosses the 64-character capacity.
  XSTRING string(XT("0123456789012345678901234567890123456789"));
  EXPECT_TRUE(string.Add(string));
  EXPECT_EQ(string.GetSize(), 80);
  EXPECT_EQ(Text(string),
            u"01234567890123456789012345678901234567890123456789012345678901234567890123456789");
  // The last ten of the 80 characters are appended, giving 90. This fits the capacity of 128, so
  // source and target share one array.
  EXPECT_TRUE(string.Add(string.Get() + 70));
  EXPECT_EQ(string.GetSize(), 90);
  EXPECT_EQ(Text(string).substr(80), u"0123456789");
  // Inserting the string into itself needs 180 characters, more than 128, so the text must survive
  // both the move to new storage and the gap opened at index 2.
  EXPECT_TRUE(string.Insert(string, 2));
  EXPECT_EQ(string.GetSize(), 180);
}

TEST(XStringAdd, EmptyTextAndZeroCharacterAddNothing)
{
  XSTRING string(XT("ab"));
  // Adding nothing returns false, although setting an empty text returns true.
  EXPECT_FALSE(string.Add(XT("")));
  EXPECT_FALSE(string.Add(XCHAR(0)));
  EXPECT_FALSE(string.Add(""));
  EXPECT_EQ(Text(string), u"ab");
  string += XT("c");
  string += XCHAR('d');
  // The char overload extends the sign, so 0xE9 arrives as 0xFFE9; the uint8_t overload below
  // stores 0x00E9.
  string += "e\xE9";
  EXPECT_EQ(Text(string), std::u16string(u"abcde") + char16_t(0xFFE9));
  const uint8_t bytes[] = {0x41, 0xE9};
  EXPECT_TRUE(string.Add(bytes, 2));
  EXPECT_EQ(string.Get()[6], 0x41);
  EXPECT_EQ(string.Get()[7], 0xE9);
}

TEST(XStringInsert, InsertsOrAppends)
{
  const struct
  {
    int index;
    const char16_t* expected;
  } cases[] = {{1, u"axybc"}, {0, u"xyabc"}, {3, u"abcxy"}, {10, u"abcxy"}};
  for (const auto& entry : cases)
  {
    XSTRING string(XT("abc"));
    EXPECT_TRUE(string.Insert(XSTRING(XT("xy")), entry.index));
    EXPECT_EQ(Text(string), entry.expected) << entry.index;
  }
}

TEST(XStringDelete, DeleteCharactersRange)
{
  XSTRING string(XT("abcdef"));
  // Deleting zero characters succeeds without a change, but a start equal to the size fails. A
  // count that is too large is cut at the end, so 2 and 100 remove just "ef" from "adef".
  EXPECT_TRUE(string.DeleteCharacters(1, 0));
  EXPECT_FALSE(string.DeleteCharacters(6, 1));
  EXPECT_TRUE(string.DeleteCharacters(1, 2));
  EXPECT_EQ(Text(string), u"adef");
  EXPECT_TRUE(string.DeleteCharacters(2, 100));
  EXPECT_EQ(Text(string), u"ad");
  XSTRING empty;
  EXPECT_FALSE(empty.DeleteCharacters(0, 1));
}

TEST(XStringDelete, DeleteCharacterModes)
{
  const struct
  {
    const char16_t* source;
    int mode;
    const char16_t* expected;
  } cases[] = {
      {u"ab  ", 1, u"ab"},   {u"   ", 1, u" "},    {u"   ", 0, u""},
      {u"  ab ", 0, u"ab "}, {u" a b ", 2, u"ab"}, {u" ab ", 7, u" ab "},
  };
  for (const auto& entry : cases)
  {
    XSTRING string(entry.source);
    EXPECT_TRUE(string.DeleteCharacter(' ', entry.mode));
    EXPECT_EQ(Text(string), entry.expected);
  }
  XSTRING empty;
  EXPECT_FALSE(empty.DeleteCharacter(' ', 0));
}

TEST(XStringDelete, DeleteCharacterSetModes)
{
  XSTRING string(XT("xy--abc--"));
  // The number is the start and the last argument the mode. Mode 0 skips the hyphens at 2 and 3,
  // then drops what lies before index 4, "xy" included, and returns 4.
  EXPECT_EQ(string.DeleteCharacters(XT("-"), 2, 0), 4);
  EXPECT_EQ(Text(string), u"abc--");
  // Mode 1 works from the end: '-', '-' and 'c' are in the set, and the result 1 is the index of
  // the last character kept, 'b'.
  EXPECT_EQ(string.DeleteCharacters(XT("-c"), 0, 1), 1);
  EXPECT_EQ(Text(string), u"ab");
  string = XT("a-b-c");
  // Mode 2 removes the hyphens anywhere from index 1 on, and the 'a' before that index goes too.
  EXPECT_EQ(string.DeleteCharacters(XT("-"), 1, 2), 1);
  EXPECT_EQ(Text(string), u"bc");
  string = XT("---");
  // When nothing is left to keep, the result is -1 but the string has still been emptied.
  EXPECT_EQ(string.DeleteCharacters(XT("-"), 0, 1), -1);
  EXPECT_EQ(string.GetSize(), 0);
}

TEST(XStringDelete, WhiteSpaceKindsAreRemovedOneAfterTheOther)
{
  XSTRING string(XT(" \tx"));
  // The tab comes to the front only once the space is gone, and no later pass removes it.
  EXPECT_TRUE(string.TrimWhiteSpace(0));
  EXPECT_EQ(Text(string), u"\tx");
  string = XT("x \t\r\n");
  // Each kind gets one pass. The tab pass runs while the line feed is still last, so it finds
  // nothing; once line feed and carriage return are gone, the tab stays.
  EXPECT_TRUE(string.DeleteWhiteSpace(1));
  EXPECT_EQ(Text(string), u"x \t");
  string = XT(" a\tb\r\nc ");
  EXPECT_TRUE(string.DeleteWhiteSpace(2));
  EXPECT_EQ(Text(string), u"abc");
  EXPECT_TRUE(string.DeleteWhiteSpace(3));
}

TEST(XStringCase, FoldingLooksAtTheLowByteOnly)
{
  XSTRING string(u"a\u00E9Z\u0161z1");
  EXPECT_TRUE(string.ToUpperCase());
  // 0x0161 has the low byte 'a', so it folds to 'A' and loses its high byte.
  EXPECT_EQ(Text(string), u"A\u00E9ZAZ1");
  EXPECT_TRUE(string.ToLowerCase());
  EXPECT_EQ(Text(string), u"a\u00E9zaz1");
  XSTRING empty;
  EXPECT_FALSE(empty.ToUpperCase());
  EXPECT_TRUE(XSTRING::Character_IsWhiteSpace(0));
  EXPECT_FALSE(XSTRING::Character_IsSpace(0));
  EXPECT_TRUE(XSTRING::Character_IsSpace(11));
  // 0x0131 has the low byte 0x31, the digit '1'. IsNumber looks at that byte alone, while IsDigit
  // tests the whole character.
  EXPECT_TRUE(XSTRING::Character_IsNumber(0x0131));
  EXPECT_FALSE(XSTRING::Character_IsDigit(0x0131));
}

// A longer string is greater whatever it holds, so "aaa" beats "zz". For equal lengths the last
// differing character decides: "ba" against "ab" compares 'a' with 'b' first and gives -1. This is
// not dictionary order.
TEST(XStringCompare, LengthFirstThenLastToFirst)
{
  const struct
  {
    const char16_t* left;
    const char16_t* right;
    bool ignoreCase;
    int expected;
  } cases[] = {
      {u"abc", u"abd", false, -1},
      {u"abc", u"ABC", true, 0},
      {u"abc", u"ABC", false, 1},
      {u"aaa", u"zz", false, 1},
      {u"ba", u"ab", false, -1},
      {u"ab", u"z", false, 1},
      {u"", u"", false, 0},
      {u"\u00E9", u"\u00C9", true, 1},
      // Folding follows the other string's character: a letter against a non-letter stays raw.
      {u"A", u"a", true, 0},
      {u"[", u"{", true, -1},
  };
  for (const auto& entry : cases)
  {
    XSTRING left(entry.left);
    EXPECT_EQ(left.Compare(entry.right, entry.ignoreCase), entry.expected)
        << std::string(entry.left, entry.left + std::char_traits<char16_t>::length(entry.left));
  }
  XSTRING left(XT("ab"));
  EXPECT_EQ(left.Compare("ab"), 0);
  // The count limits the comparison to the first two characters, so the longer "abc" does not win
  // by its length.
  EXPECT_EQ(left.Compare(XT("abc"), 2, false), 0);
  EXPECT_EQ(XSTRING::Compare(XT("ab"), XT("ba"), false), 1);
  EXPECT_TRUE(left == XSTRING("ab"));
  EXPECT_FALSE(left == XSTRING("ba"));
}

TEST(XStringAccess, CharactersAndTests)
{
  XSTRING string(XT("ab\\"));
  EXPECT_EQ(string.GetLastCharacter(), '\\');
  EXPECT_EQ(string.GetFirstCharacter(), 'a');
  // An index outside the string is clamped to the first or last character; only an empty string
  // gives 0.
  EXPECT_EQ(string.GetCharacter(-5), 'a');
  EXPECT_EQ(string.GetCharacter(99), '\\');
  EXPECT_EQ(string.GetCharacter(1), 'b');
  EXPECT_EQ(XSTRING(XT("a")).GetLastCharacter(), 'a');
  XSTRING empty;
  EXPECT_EQ(empty.GetLastCharacter(), 0);
  EXPECT_EQ(empty.GetCharacter(0), 0);
  EXPECT_TRUE(empty.IsOEM());
  EXPECT_TRUE(string.IsOEM());
  EXPECT_FALSE(XSTRING(XT("a\tb")).IsOEM());
  EXPECT_TRUE(XSTRING(XT(" \tx")).HasNonWhiteSpace());
  EXPECT_FALSE(XSTRING(XT(" \t\r\n")).HasNonWhiteSpace());
  EXPECT_TRUE(XSTRING(XT("0123")).IsDigits());
  EXPECT_FALSE(XSTRING(XT("01a")).IsDigits());
  EXPECT_TRUE(string.AreValidCharacters(XT("\\ab")));
  EXPECT_FALSE(string.AreValidCharacters(XT("ab")));
  EXPECT_FALSE(string.AreValidCharacters(nullptr));
}

TEST(XStringStorage, AdjustSizePadsWithFillText)
{
  XSTRING string(XT("ab"));
  // False here means that the size was already right, not that something failed.
  EXPECT_FALSE(string.AdjustSize(2));
  // True pads at the front, and only the first fill character is repeated: three '-' bring "ab" to
  // 5.
  EXPECT_TRUE(string.AdjustSize(5, true, XT("-+")));
  EXPECT_EQ(Text(string), u"---ab");
  // The last argument appends the whole fill text, so the size becomes 7 although 6 was asked for.
  EXPECT_TRUE(string.AdjustSize(6, false, XT("-+"), true));
  EXPECT_EQ(Text(string), u"---ab-+");
  EXPECT_TRUE(string.AdjustSize(9));
  EXPECT_EQ(string.GetSize(), 9);
  // Growing to 9 added two zeros; this cuts the size back to the first zero, at 7. A second call
  // has nothing to cut and returns false.
  EXPECT_TRUE(string.AdjustSizeToText());
  EXPECT_EQ(Text(string), u"---ab-+");
  EXPECT_FALSE(string.AdjustSizeToText());
  EXPECT_TRUE(string.Fill('z'));
  EXPECT_EQ(Text(string), u"zzzzzzz");
  EXPECT_TRUE(string.SetSize(3));
  EXPECT_EQ(string.GetSize(), 3);
  // IsEmpty looks at the text, not the size: three zero characters count as empty.
  EXPECT_TRUE(string.IsEmpty());
}

TEST(XStringStorage, StringOfZerosCanBeFilledAndCut)
{
  XSTRING string(10);
  EXPECT_TRUE(string.IsEmpty());
  EXPECT_TRUE(string.AdjustSize(4));
  EXPECT_EQ(string.GetSize(), 4);
  // Fill covers the full size, not the text up to the first zero, so a string of zeros can be
  // filled. With size 0 it returns false.
  EXPECT_TRUE(string.Fill('-'));
  EXPECT_EQ(Text(string), u"----");
  EXPECT_TRUE(string.AdjustSize(0));
  EXPECT_EQ(string.GetSize(), 0);
  EXPECT_FALSE(string.Fill('-'));
}

TEST(XStringAdd, AppendsAtFirstZeroOfAGrownString)
{
  XSTRING string(XT("ab"));
  ASSERT_TRUE(string.AdjustSize(4));
  // The text goes in at the first zero, index 2, yet the size grows by its full length from 4 to
  // 6, so the two padding zeros end up behind "abcd".
  EXPECT_TRUE(string.Add(XT("cd")));
  EXPECT_EQ(string.GetSize(), 6);
  // The explicit length of 6 is needed because a string built from the literal alone would stop at
  // the first zero.
  EXPECT_EQ(Text(string), std::u16string(u"abcd\0\0", 6));
  XSTRING zeros(3);
  EXPECT_TRUE(zeros.Add("x"));
  EXPECT_EQ(Text(zeros), std::u16string(u"x\0\0\0", 4));
}
