// Search, extraction, replacement and the 8-bit, UTF-8 and length-prefixed forms of the wide string.
#include "XFString.h"
#include "XString.h"
#include "XVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Passing the size keeps zero characters inside the string in the result; building from the
// pointer alone would stop at the first one and hide a wrong size.
std::u16string Text(const XSTRING& string)
{
  return std::u16string(string.Get(), string.GetSize());
}
} // namespace

// The second argument ignores case and the third is the start index. In "Hello hello" a start of 1
// steps past the match at 0 and gives 6, while a start of 7 leaves only "ello" and gives -1.
TEST(XStringFind, FindTextWithCaseAndRange)
{
  XSTRING string(XT("Hello hello"));
  EXPECT_EQ(string.Find(XT("hello"), false), 6);
  EXPECT_EQ(string.Find(XT("hello"), true), 0);
  EXPECT_EQ(string.Find(XT("hello"), true, 1), 6);
  EXPECT_EQ(string.Find(XT("hello"), true, 7), -1);
  EXPECT_EQ(string.Find(XT("lo h"), false, 0), 3);
  // An empty search text counts as not found, unlike std::u16string::find, which would return 0. A
  // negative start is also refused rather than clamped to 0.
  EXPECT_EQ(string.Find(XT(""), false), -1);
  EXPECT_EQ(string.Find(XT("x"), false, -1), -1);
  EXPECT_EQ(string.Find(XT("Hello hello!"), false), -1);
  EXPECT_EQ(XSTRING().Find(XT("a"), false), -1);
  EXPECT_EQ(string.Find(XSTRING(XT("o")), false, 5), 10);
}

TEST(XStringFind, FindAndCountCharacterBothWays)
{
  XSTRING string(XT("abca"));
  // With the last argument true the search runs backwards and the start is counted from the end.
  // Start 0 is therefore index 3 of "abca", and start 1 is index 2, from where the next 'a' is at
  // 0. The result is still an index from the front.
  EXPECT_EQ(string.FindCharacter('a', 0, true), 3);
  EXPECT_EQ(string.FindCharacter('a', 1, true), 0);
  EXPECT_EQ(string.FindCharacter('a', 1), 3);
  EXPECT_EQ(string.FindCharacter('a', 4), -1);
  EXPECT_EQ(string.FindCharacter('a', -1), -1);
  EXPECT_EQ(string.FindCharacter('z'), -1);
  EXPECT_EQ(string.FindDifferentCharacter('a'), 1);
  EXPECT_EQ(string.FindDifferentCharacter('a', 0, true), 2);
  EXPECT_EQ(string.FindDifferentCharacter('a', -1), -1);
  EXPECT_EQ(string.CountCharacter('a'), 2);
  // Counting skips the characters before the start in the chosen direction: forwards from 1 it
  // sees "bca", backwards from 1 it sees "cba", so one 'a' drops out each time.
  EXPECT_EQ(string.CountCharacter('a', 1, false), 1);
  EXPECT_EQ(string.CountCharacter('a', 1, true), 1);
  EXPECT_EQ(string.CountCharacter('a', 9, false), 0);
  EXPECT_EQ(string.FindFirstOfCharacters(XT("xc")), 2);
  // A miss returns the string's size, 4, and not -1 as the other searches here do. Callers must
  // compare with the size.
  EXPECT_EQ(string.FindFirstOfCharacters(XT("xyz")), 4);
}

TEST(XStringExtract, CopyRanges)
{
  XSTRING string(XT("abcdef"));
  XSTRING piece;
  // The end index is exclusive, so 1 to 4 takes "bcd". The result is the size of the source, 6,
  // not the length of the piece.
  EXPECT_EQ(string.Copy(1, 4, piece), 6);
  EXPECT_EQ(Text(piece), u"bcd");
  EXPECT_EQ(string.Copy(3, piece), 6);
  EXPECT_EQ(Text(piece), u"def");
  // An empty range, an end past the size and a start that is negative or equal to the size fail
  // with -1; none of them is clamped.
  EXPECT_EQ(string.Copy(4, 4, piece), -1);
  EXPECT_EQ(string.Copy(2, 7, piece), -1);
  EXPECT_EQ(string.Copy(-1, 2, piece), -1);
  EXPECT_EQ(string.Copy(6, piece), -1);
  // Source and target are the same object here, so the characters must be taken before the target
  // is overwritten. The result is still 6, the size before the copy.
  EXPECT_EQ(string.Copy(2, 4, string), 6);
  EXPECT_EQ(Text(string), u"cd");
}

TEST(XStringExtract, BetweenUntilFrom)
{
  XSTRING string(XT("key=[Value];rest"));
  XSTRING piece(XT("old"));
  // The result is the index just after the closing text, so a caller can continue from there: "]"
  // stands at 10, which gives 11.
  EXPECT_EQ(string.GetStringBetween(XT("["), XT("]"), false, 0, piece), 11);
  EXPECT_EQ(Text(piece), u"Value");
  EXPECT_EQ(string.GetStringBetween(XT("KEY="), XT(";"), true, 0, piece), 12);
  EXPECT_EQ(Text(piece), u"[Value]");
  // A missing opening text fails and also empties the output, so the "[Value]" left by the
  // previous call does not survive.
  EXPECT_EQ(string.GetStringBetween(XT("<"), XT(">"), false, 0, piece), -1);
  EXPECT_TRUE(piece.IsEmpty());
  // With a null opening text the piece begins at the front of the string and the start of 5 has no
  // effect: the "=" found at 3 lies before it, and the result is 4.
  EXPECT_EQ(string.GetStringBetween(nullptr, XT("="), false, 5, piece), 4);
  EXPECT_EQ(Text(piece), u"key");
  // A missing closing text is no failure: the piece runs to the end and the result is the size,
  // 16.
  EXPECT_EQ(string.GetStringBetween(XT(";"), XT("#"), false, 0, piece), 16);
  EXPECT_EQ(Text(piece), u"rest");

  EXPECT_EQ(string.GetStringUntil(4, XT(";"), false, piece), 12);
  EXPECT_EQ(Text(piece), u"[Value]");
  // The ";" stands right at the start index 11, so the piece would be empty, and that is reported
  // as -1.
  EXPECT_EQ(string.GetStringUntil(11, XT(";"), false, piece), -1);
  EXPECT_EQ(string.GetStringUntil(12, XT("#"), false, piece), 16);
  EXPECT_EQ(Text(piece), u"rest");

  // Here the second argument is an exclusive end index in the whole string, not a length: the text
  // after "=" starts at 4 and stops before 10, giving "[Value".
  EXPECT_EQ(string.GetStringFrom(XT("="), 10, false, 0, piece), 10);
  EXPECT_EQ(Text(piece), u"[Value");
  // An end beyond the string is cut to the size, 16, whereas an end of 5 before the found text's
  // end at 12 fails in the next call.
  EXPECT_EQ(string.GetStringFrom(XT("="), 99, false, 0, piece), 16);
  EXPECT_EQ(string.GetStringFrom(XT(";"), 5, false, 0, piece), -1);
  EXPECT_EQ(string.GetStringFrom(XT("#"), 5, false, 0, piece), -1);
}

TEST(XStringReplace, ReplaceFirstAndAll)
{
  XSTRING string(XT("aabb"));
  // The first replacement turns "aabb" into "aab", which holds a new "ab"; the second gives "aa".
  // The count covers both.
  EXPECT_EQ(string.ReplaceAll(XT("ab"), XT("a")), 2);
  EXPECT_EQ(Text(string), u"aa");
  string = XT("a.b.c");
  // ReplaceFirst returns the index of the match, here 1, while ReplaceAll returns how many
  // replacements were made.
  EXPECT_EQ(string.ReplaceFirst(XT("."), XT("::")), 1);
  EXPECT_EQ(Text(string), u"a::b.c");
  EXPECT_EQ(string.ReplaceFirst(XT("#"), XT("::")), -1);
  EXPECT_EQ(string.ReplaceAll(XT("::"), XT("")), 1);
  EXPECT_EQ(Text(string), u"ab.c");
  // Text produced by one replacement is matched by the next pass.
  string = XT("xaaaay");
  EXPECT_EQ(string.ReplaceAll(XT("aa"), XT("a")), 3);
  EXPECT_EQ(Text(string), u"xay");
  string = XT("abab");
  // Each replacement moves one 'a' behind one 'b'. "abab" has three such pairs in the wrong order,
  // so it takes three replacements to reach "bbaa", where no "ab" is left.
  EXPECT_EQ(string.ReplaceAll(XT("ab"), XT("ba")), 3);
  EXPECT_EQ(Text(string), u"bbaa");
}

// A replacement that holds the searched text would match its own output forever.
TEST(XStringReplace, ReplaceAllEndsWhenReplacementHoldsSearchedText)
{
  XSTRING string(XT("a-b-c"));
  EXPECT_EQ(string.ReplaceAll(XT("-"), XT("--")), 2);
  EXPECT_EQ(Text(string), u"a--b--c");
  string = XT("aXa");
  EXPECT_EQ(string.ReplaceAll(XT("a"), XT("bab")), 2);
  EXPECT_EQ(Text(string), u"babXbab");
  // Searched text and replacement taken from the string itself.
  string = XT("abc");
  XSTRING copy(string);
  // Both arguments point into the storage being edited: the searched text is "bc" and the
  // replacement "abc". They must stay intact while the string changes, so that "a" followed by
  // "abc" comes out.
  EXPECT_EQ(string.ReplaceAll(string.Get() + 1, string.Get()), 1);
  EXPECT_EQ(Text(string), u"aabc");
}

TEST(XStringReplace, CharactersAndPairs)
{
  XSTRING string(XT("a/b/c"));
  EXPECT_TRUE(string.ReplaceCharacters('/', '\\'));
  EXPECT_EQ(Text(string), u"a\\b\\c");
  EXPECT_FALSE(string.ReplaceCharacters('#', '-'));
  EXPECT_FALSE(XSTRING().ReplaceCharacters('a', 'b'));
  // Characters change places two by two from the front. With five characters the last one has no
  // partner, so the 'c' stays where it is.
  EXPECT_TRUE(string.SwapCharacterPairs());
  EXPECT_EQ(Text(string), u"\\a\\bc");
  EXPECT_FALSE(XSTRING().SwapCharacterPairs());
}

TEST(XStringForms, OEMAndWideCopies)
{
  XSTRING narrow("\xF1z");
  char* oem = nullptr;
  // The narrow form keeps the low byte of each character, so 0xFFF1 from the char constructor and
  // 0x00F1 from the byte Set both give 0xF1. The caller owns the array and frees it with delete[].
  ASSERT_TRUE(narrow.CreateOEM(oem));
  EXPECT_EQ(std::string(oem), "\xF1z");
  delete[] oem;
  const uint8_t byte = 0xF1;
  XSTRING bytes;
  bytes.Set(&byte, 1);
  ASSERT_TRUE(bytes.CreateOEM(oem));
  EXPECT_EQ(std::string(oem), "\xF1");
  delete[] oem;

  XSTRING wide(u"\u1234A");
  XCHAR* copy = nullptr;
  // True swaps the two bytes of each character: 0x1234 becomes 0x3412 and 'A', 0x0041, becomes
  // 0x4100.
  ASSERT_TRUE(wide.CreateWideCopy(copy, true));
  EXPECT_EQ(std::u16string(copy), u"\u3412\u4100");
  delete[] copy;
  ASSERT_TRUE(wide.CreateWideCopy(copy));
  EXPECT_EQ(std::u16string(copy), u"\u1234A");
  delete[] copy;
}

// Expected bytes from Python's str.encode('utf-8').
TEST(XStringForms, UTF8EncodeMatchesReference)
{
  // These characters sit on the borders between encoded lengths: 0x7F takes one byte, 0x80 and
  // 0x7FF two, 0x800 three. The total is 2+3+3+2+2+1 = 13 bytes.
  XSTRING string(u"\u00e9\u20ac\u0800\u07ff\u0080\u007f");
  const std::vector<uint8_t> expected = {0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xe0, 0xa0,
                                         0x80, 0xdf, 0xbf, 0xc2, 0x80, 0x7f};
  ASSERT_EQ(string.GetUTF8Size(), static_cast<int>(expected.size()));
  // The extra byte is for the terminating zero, which the conversion writes but leaves out of the
  // count. The 0xEE filler shows that the zero was really written.
  std::vector<uint8_t> buffer(expected.size() + 1, 0xEE);
  int count = -1;
  ASSERT_TRUE(string.ConvertToUTF8(buffer.data(), count));
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  EXPECT_EQ(buffer.back(), 0);
  buffer.pop_back();
  EXPECT_EQ(buffer, expected);

  XSTRING decoded;
  ASSERT_TRUE(decoded.ConvertFromUTF8(expected.data(), static_cast<int>(expected.size())));
  EXPECT_EQ(Text(decoded), Text(string));
  EXPECT_EQ(XSTRING(u"a\u00e9\u20ac").GetUTF8Size(), 6);
  EXPECT_FALSE(XSTRING().ConvertToUTF8(buffer.data(), count));
  EXPECT_EQ(count, 0);
}

TEST(XStringForms, UTF8DecodeOfBrokenInputStaysInBounds)
{
  const struct
  {
    std::vector<uint8_t> bytes;
    std::u16string expected;
  } cases[] = {
      // A four-byte sequence (U+1F600) is outside the 16-bit range.
      {{0x61, 0xf0, 0x9f, 0x98, 0x80, 0x7a}, u"a?z"},
      // Stray continuation bytes are skipped.
      {{0x80, 0x41, 0xbf}, u"A"},
      // Lead bytes cut short by the end of the data.
      {{0x41, 0xc3}, u"A?"},
      {{0x41, 0xe2, 0x82}, u"A?"},
      {{0xf0, 0x9f}, u"?"},
      // A lead byte followed by another lead byte takes nothing from it.
      {{0xc3, 0x41, 0xe2, 0xc3, 0xa9}, u"?A?\u00e9"},
      {{0xf8, 0xff, 0x41}, u"??A"},
  };
  for (const auto& entry : cases)
  {
    // Exactly sized heap copies let the address sanitizer catch a read past the end.
    uint8_t* bytes = new uint8_t[entry.bytes.size()];
    std::copy(entry.bytes.begin(), entry.bytes.end(), bytes);
    XSTRING string;
    EXPECT_TRUE(string.ConvertFromUTF8(bytes, static_cast<int>(entry.bytes.size())));
    EXPECT_EQ(Text(string), entry.expected);
    delete[] bytes;
  }
  const uint8_t onlyContinuations[] = {0x80, 0x81};
  XSTRING string;
  // Skipping both bytes leaves no character at all, and a decode with no result reports failure.
  EXPECT_FALSE(string.ConvertFromUTF8(onlyContinuations, 2));
  EXPECT_FALSE(string.ConvertFromUTF8(nullptr, 2));
}

TEST(XStringForms, PascalRecords)
{
  XSTRING string(u"ab\u01F1");
  uint8_t record[256];
  ASSERT_TRUE(string.ConvertToPascal(record));
  EXPECT_EQ(record[0], 3);
  EXPECT_EQ(record[1], 'a');
  // Only the low byte of 0x01F1 fits in a record. Reading it back extends the sign, so the
  // character returns as 0xFFF1 and the round trip loses information.
  EXPECT_EQ(record[3], 0xF1);
  EXPECT_EQ(record[4], 0);
  XSTRING back;
  ASSERT_TRUE(back.ConvertFromPascal(record));
  EXPECT_EQ(Text(back), u"ab\uFFF1");
  // The length byte decides where the text ends, not the zero after it: with 2 the third character
  // is ignored.
  record[0] = 2;
  ASSERT_TRUE(back.ConvertFromPascal(record));
  EXPECT_EQ(Text(back), u"ab");
  record[0] = 0;
  EXPECT_FALSE(back.ConvertFromPascal(record));

  XSTRING longer(300);
  longer.Fill('x');
  // A length byte can hold at most 255, so 300 characters are cut. Length and text then fill the
  // 256 bytes of the record, with no room for a terminating zero.
  ASSERT_TRUE(longer.ConvertToPascal(record));
  EXPECT_EQ(record[0], 255);
  EXPECT_EQ(record[255], 'x');
}

TEST(XStringForms, CopyAndAppendText)
{
  XCHAR buffer[16] = {'z'};
  EXPECT_TRUE(XSTRING::CopyText(buffer, XT("ab")));
  EXPECT_TRUE(XSTRING::AppendText(buffer, XT("cd")));
  EXPECT_EQ(std::u16string(buffer), u"abcd");
  EXPECT_FALSE(XSTRING::CopyText(nullptr, XT("ab")));
  EXPECT_FALSE(XSTRING::AppendText(buffer, nullptr));
}

namespace
{
// A vector that refuses its second element, to show that a refused piece is not leaked.
class REFUSINGVECTOR : public XVECTOR<XSTRING*>
{
public:
  // The size is tested first, so a refused element never reaches the base class and stays with the
  // caller. Split has to go through this virtual call for the refusal to happen.
  bool Add(XSTRING* element) override { return GetSize() < 1 && XVECTOR<XSTRING*>::Add(element); }
};
} // namespace

TEST(XStringSplit, SkipsEmptyPieces)
{
  const struct
  {
    const char16_t* source;
    std::vector<std::u16string> expected;
  } cases[] = {
      {u",a,,b,", {u"a", u"b"}}, {u"abc", {u"abc"}}, {u"", {}}, {u",,,", {}}, {u"x,yz", {u"x", u"yz"}}};
  for (const auto& entry : cases)
  {
    XVECTOR<XSTRING*> pieces;
    // An empty source and one made only of separators still succeed, with no pieces. The pieces
    // are separate objects that the vector's holder must delete, hence DeleteContents below.
    EXPECT_TRUE(XSTRING(entry.source).Split(',', pieces));
    ASSERT_EQ(pieces.GetSize(), entry.expected.size());
    for (uint32_t index = 0; index < pieces.GetSize(); index++)
    {
      EXPECT_EQ(Text(*pieces.Get(index)), entry.expected[index]);
    }
    pieces.DeleteContents();
  }
  XVECTOR<XFSTRING*> names;
  EXPECT_TRUE(XSTRING(XT("mesh|bone")).Split('|', names));
  ASSERT_EQ(names.GetSize(), 2u);
  EXPECT_EQ(Text(*names.Get(1)), u"bone");
  names.DeleteContents();

  REFUSINGVECTOR refusing;
  // "a" is stored and "b" refused, so Split fails but leaves "a" in the vector. The assertions
  // cannot see whether "b" was freed; that takes a leak checker.
  EXPECT_FALSE(XSTRING(XT("a,b,c")).Split(',', refusing));
  EXPECT_EQ(refusing.GetSize(), 1u);
  refusing.DeleteContents();
}

TEST(XStringSplit, NameStringMirrorsString)
{
  XFSTRING name(XT("node"));
  XSTRING* base = new XFSTRING(name);
  EXPECT_EQ(Text(*base), u"node");
  // Deleting an XFSTRING through an XSTRING pointer is defined only while the base class has a
  // virtual destructor.
  delete base;
  name = XT("other");
  EXPECT_EQ(Text(name), u"other");
  XFSTRING narrow("ab");
  XFSTRING sized(3);
  EXPECT_EQ(sized.GetSize(), 3);
  XFSTRING fromString(XSTRING(XT("x")));
  EXPECT_TRUE(fromString == XSTRING(XT("x")));
  EXPECT_EQ(Text(narrow), u"ab");
}
