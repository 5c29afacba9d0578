// Formatting, scanning and number conversions of the wide string, checked against the C library.
#include "XString.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <string>

namespace
{
std::u16string Text(const XSTRING& string)
{
  return std::u16string(string.Get(), string.GetSize());
}

// Widens byte by byte, which is right for the ASCII masks and number texts used here but would not
// decode UTF-8.
std::u16string Wide(const std::string& narrow)
{
  return std::u16string(narrow.begin(), narrow.end());
}

// Gives the C library's own answer as the expected text. The type of value has to be the one the
// mask reads, since snprintf cannot check it; output beyond 1023 characters would be cut.
template <class T> std::string Reference(const char* mask, T value)
{
  char buffer[1024];
  snprintf(buffer, sizeof(buffer), mask, value);
  return buffer;
}

// Gives the tests a variadic way into FormatArg, whose last argument switches HTML mode on.
XSTRING FormatHtml(const XCHAR* format, ...)
{
  XSTRING result;
  va_list args;
  va_start(args, format);
  result.FormatArg(format, &args, true);
  va_end(args);
  return result;
}

// Formats twice from one argument list: the second format must start after what the first took.
void FormatTwice(XSTRING& first, XSTRING& second, const XCHAR* firstFormat, const XCHAR* secondFormat, ...)
{
  // The address of the list is passed so that both calls move the same list on. Passed by value,
  // its state after the first call could not be relied on.
  va_list args;
  va_start(args, secondFormat);
  first.FormatArg(firstFormat, &args);
  second.FormatArg(secondFormat, &args);
  va_end(args);
}
} // namespace

TEST(XStringFormat, Int32ConversionsMatchSnprintf)
{
  const int32_t values[] = {0, 1, -1, 42, -42, 7, 123456789, -98765, INT32_MAX, INT32_MIN};
  // The masks mix signs, padding, precision, bases and a short size. For example, %hd keeps the
  // low 16 bits, so 123456789, which is 0x75BCD15, prints as 0xCD15 read as signed: -13035.
  const char* masks[] = {"%d", "%5d", "%-5d|", "%05d", "%+d",   "%x",   "%X",     "%08X", "%o",
                         "%u", "%i",  "% d",   "%.3d", "[%3d]", "%12d", "%-12i|", "%#x",  "%hd"};
  for (const char* mask : masks)
  {
    for (int32_t value : values)
    {
      const std::string expected = Reference(mask, value);
      XSTRING formatted;
      formatted.Format(Wide(mask).c_str(), value);
      EXPECT_EQ(Text(formatted), Wide(expected)) << mask << " " << value;
      XSTRING converted;
      // ConvertFromInt has to accept each of these masks and print the same text as Format.
      EXPECT_TRUE(converted.ConvertFromInt(value, Wide(mask).c_str()));
      EXPECT_EQ(Text(converted), Wide(expected)) << mask << " " << value;
    }
  }
}

TEST(XStringFormat, Int64ConversionsMatchSnprintf)
{
  // The last two values need more than 32 bits, so an argument cut to an int would show in the
  // result.
  const int64_t values[] = {0, -1, 5, INT64_MAX, INT64_MIN, int64_t(1) << 40, -(int64_t(1) << 35) + 7};
  // The masks with a single l make snprintf read a long, so the comparison with a long long value
  // relies on long having 64 bits.
  const char* masks[] = {"%lld", "%ld", "%20lld", "%-20lld|", "%020lld",
                         "%llx", "%lX", "%lu",    "%llo",     "%+ld"};
  for (const char* mask : masks)
  {
    for (int64_t value : values)
    {
      const std::string expected = Reference(mask, static_cast<long long>(value));
      XSTRING formatted;
      formatted.Format(Wide(mask).c_str(), value);
      EXPECT_EQ(Text(formatted), Wide(expected)) << mask << " " << value;
      XSTRING converted;
      EXPECT_TRUE(converted.ConvertFromLongLong(value, Wide(mask).c_str()));
      EXPECT_EQ(Text(converted), Wide(expected)) << mask << " " << value;
    }
  }
}

TEST(XStringFormat, RealConversionsMatchSnprintf)
{
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold, and -0.0 checks that the
  // sign of zero is printed.
  const double values[] = {0.0, 0.1, -2.25, 3.14159265358979, 16777217.0, 1e20, 1e-7, 123456.789, -0.0};
  // %g prints the double itself; %f prints it after narrowing to a float.
  const char* gMasks[] = {"%g", "%10g", "%.3g", "%-12G|", "%012g", "%.10g"};
  for (const char* mask : gMasks)
  {
    for (double value : values)
    {
      XSTRING formatted;
      formatted.Format(Wide(mask).c_str(), value);
      EXPECT_EQ(Text(formatted), Wide(Reference(mask, value))) << mask << " " << value;
    }
  }
  const char* fMasks[] = {"%f", "%5.2f", "%010.3f", "%-14.1f|", "%.0f", "%+f", "%lf"};
  for (const char* mask : fMasks)
  {
    for (double value : values)
    {
      XSTRING formatted;
      formatted.Format(Wide(mask).c_str(), value);
      // The cast to float and back repeats the narrowing on the reference side; without it
      // 16777217.0 would be expected as 16777217.000000 where Format prints 16777216.000000.
      EXPECT_EQ(Text(formatted), Wide(Reference(mask, static_cast<double>(static_cast<float>(value)))))
          << mask << " " << value;
    }
  }
  XSTRING formatted;
  formatted.Format(XT("%f|%f|%5.2f"), 0.1, 16777217.0, 3.14159);
  EXPECT_EQ(Text(formatted), u"0.100000|16777216.000000| 3.14");
  // Seventeen digits show that the double is not narrowed here: 0.1 passed through a float would
  // print 0.10000000149011612.
  EXPECT_TRUE(formatted.ConvertFromDouble(0.1, XT("%.17g")));
  EXPECT_EQ(Text(formatted), u"0.10000000000000001");
  EXPECT_TRUE(formatted.ConvertFromFloat(0.1f));
  EXPECT_EQ(Text(formatted), u"0.100000");
}

TEST(XStringFormat, TextCharactersAndLiterals)
{
  // The number and types of the arguments differ from row to row, so each row formats its own
  // string in a lambda called on the spot, and the loop below only compares.
  const struct
  {
    const char16_t* expected;
    XSTRING formatted;
  } cases[] = {
      {u"5 items",
       []
       {
         XSTRING s;
         s.Format(XT("%d items"), 5);
         return s;
       }()},
      {u"        ab|",
       []
       {
         XSTRING s;
         s.Format(XT("%10s|"), XT("ab"));
         return s;
       }()},
      {u"ab        |",
       []
       {
         XSTRING s;
         s.Format(XT("%-10s|"), XT("ab"));
         return s;
       }()},
      {u"abcdef",
       []
       {
         XSTRING s;
         // The width is a minimum, so a longer text is not cut.
         s.Format(XT("%2s"), XT("abcdef"));
         return s;
       }()},
      {u"   ab",
       []
       {
         XSTRING s;
         // The precision has no effect on text: both characters print, padded to five, where C's
         // printf would print only the a.
         s.Format(XT("%5.1s"), XT("ab"));
         return s;
       }()},
      {u"A",
       []
       {
         XSTRING s;
         s.Format(XT("%c"), 0x41);
         return s;
       }()},
      {u"\u20ac",
       []
       {
         XSTRING s;
         // The argument is cut to 16 bits: 0x120ac becomes 0x20ac, the euro sign.
         s.Format(XT("%c"), 0x120ac);
         return s;
       }()},
      {u"100%",
       []
       {
         XSTRING s;
         s.Format(XT("100%%"));
         return s;
       }()},
      // e, E, n and p print nothing and take no argument.
      {u"ab5",
       []
       {
         XSTRING s;
         s.Format(XT("a%eb%d"), 5);
         return s;
       }()},
      {u"xy7",
       []
       {
         XSTRING s;
         s.Format(XT("x%n%p%Ey%d"), 7);
         return s;
       }()},
      {u"[]",
       []
       {
         XSTRING s;
         // A null text prints as an empty one. The cast gives the variadic call a pointer of the
         // type that %s reads.
         s.Format(XT("[%s]"), static_cast<const XCHAR*>(nullptr));
         return s;
       }()},
      {u"\u00e9t\u00e9 1",
       []
       {
         XSTRING s;
         s.Format(XT("%s %d"), u"\u00e9t\u00e9", 1);
         return s;
       }()},
      // A format that ends inside a directive ends the text.
      {u"ab",
       []
       {
         XSTRING s;
         s.Format(XT("ab%5"));
         return s;
       }()},
  };
  for (const auto& entry : cases)
  {
    EXPECT_EQ(Text(entry.formatted), entry.expected);
  }
  // The old text shows that a null format both fails and empties the string.
  XSTRING string(XT("old"));
  EXPECT_FALSE(string.Format(nullptr));
  EXPECT_TRUE(string.IsEmpty());
}

TEST(XStringFormat, HtmlMode)
{
  // In HTML mode a space in the format becomes &nbsp and a newline becomes a break tag, both
  // written without a semicolon.
  EXPECT_EQ(Text(FormatHtml(XT("a b\nc"))), u"a&nbspb<br />c");
  // Between < and > a space stays a space, otherwise the attribute would be joined to the tag
  // name.
  EXPECT_EQ(Text(FormatHtml(XT("<p class=x>a b</p>"))), u"<p class=x>a&nbspb</p>");
  // Number entities start above U+0080: U+00E9 becomes &#233 and U+0081 becomes &#129, while
  // U+0080 itself is copied.
  EXPECT_EQ(Text(FormatHtml(u"\u00e9\u0080\u0081")), u"&#233\u0080&#129");
  // Padding is turned into entities although the converted text is not: width 4 less two
  // characters leaves two &nbsp on the left.
  EXPECT_EQ(Text(FormatHtml(XT("%4s|"), XT("ab"))), u"&nbsp&nbspab|");
  EXPECT_EQ(Text(FormatHtml(XT("%-3s|"), XT("ab"))), u"ab&nbsp|");
  // Conversion output is not turned into entities.
  EXPECT_EQ(Text(FormatHtml(XT("%s"), u"a b\u00e9")), u"a b\u00e9");
}

TEST(XStringFormat, ArgumentListIsLeftAdvanced)
{
  XSTRING first;
  XSTRING second;
  // The first format takes 12 and 2^33, the second the text and 0.5. Since 2^33 does not fit 32
  // bits, a %lld that took only an int would print a wrong number.
  FormatTwice(first, second, XT("%d-%lld"), XT("%s/%f"), 12, int64_t(1) << 33, XT("next"), 0.5);
  EXPECT_EQ(Text(first), u"12-8589934592");
  EXPECT_EQ(Text(second), u"next/0.500000");
}

// The arguments, and once the format itself, point into the string that is being written. The new
// text therefore has to be complete before the old storage is changed or released.
TEST(XStringFormat, FormatFromOwnText)
{
  XSTRING string(XT("abc"));
  string.Format(XT("%s!%s"), string.Get(), string.Get() + 1);
  EXPECT_EQ(Text(string), u"abc!bc");
  // The text holds no percent sign, so used as a format it gives itself.
  string.Format(string.Get());
  EXPECT_EQ(Text(string), u"abc!bc");
  string.AddFormat(XT("[%s]"), string.Get());
  EXPECT_EQ(Text(string), u"abc!bc[abc!bc]");
  string.AddFormat(XT("%s"), XT(""));
  EXPECT_EQ(Text(string), u"abc!bc[abc!bc]");
}

// A mask may come from data: only one conversion of the writer's own kind is printed.
TEST(XStringFormat, NumberWritersRefuseForeignMasks)
{
  // Some of these would take the int for a pointer, as %s and %n do, some read a different size or
  // more arguments than the one passed, and some hold no complete conversion. The last is refused
  // for its nine-digit width.
  const char16_t* refusedForInt[] = {u"%s",    u"%n",   u"%p",  u"%*d",  u"%.*d",       u"%d %d", u"%1$d",
                                     u"%ld",   u"%lld", u"%f",  u"%c",   u"text",       u"%",     u"%Lf",
                                     u"%hhhd", u"%jd",  u"%zd", u"%d%n", u"%123456789d"};
  for (const char16_t* mask : refusedForInt)
  {
    XSTRING string(XT("old"));
    EXPECT_FALSE(string.ConvertFromInt(5, mask)) << std::string(mask, mask + XSTRING::GetTextSize(mask));
    // A refused mask also clears the old text, so callers cannot take a stale number for the
    // result.
    EXPECT_TRUE(string.IsEmpty());
  }
  XSTRING string;
  // The size has to match the value: a long long is refused with %d, just as an int is refused
  // with %lld above.
  EXPECT_FALSE(string.ConvertFromLongLong(5, XT("%d")));
  EXPECT_FALSE(string.ConvertFromDouble(5, XT("%d")));
  EXPECT_FALSE(string.ConvertFromFloat(5, XT("%Lf")));
  EXPECT_FALSE(string.ConvertFromDWord(5, XT("%s")));
  // Text around the conversion stays as it is, "%%" included.
  EXPECT_TRUE(string.ConvertFromInt(7, u"Score: %03d%% \u2713"));
  EXPECT_EQ(Text(string), u"Score: 007% \u2713");
  // The value lies above INT32_MAX, so a signed default mask would print -294967296.
  EXPECT_TRUE(string.ConvertFromDWord(4000000000u));
  EXPECT_EQ(Text(string), u"4000000000");
  EXPECT_TRUE(string.ConvertFromLongLong(INT64_MIN));
  EXPECT_EQ(Text(string), u"-9223372036854775808");
  EXPECT_TRUE(string.ConvertFromDouble(2.5));
  EXPECT_EQ(Text(string), u"2.5");
  // A wide format holding '*' prints nothing for it and keeps the arguments in step.
  string.Format(XT("%*d|%d"), 5, 6);
  EXPECT_EQ(Text(string), u"|6");
}

TEST(XStringFormat, BooleanWords)
{
  XSTRING string;
  EXPECT_TRUE(string.ConvertFromBoolean(true));
  EXPECT_EQ(Text(string), u"YES");
  // The second argument chooses lower case.
  EXPECT_TRUE(string.ConvertFromBoolean(false, false));
  EXPECT_EQ(Text(string), u"no");
  // Only 0, no and false, in any mix of case, read as false here. The empty text and 00 are true,
  // so the test is on the words and not on the number.
  const struct
  {
    const char16_t* text;
    bool expected;
  } cases[] = {{u"TRUE", true}, {u"No", false}, {u"0", false},     {u"2", true},
               {u"", true},     {u"yes", true}, {u"FaLsE", false}, {u"00", true}};
  for (const auto& entry : cases)
  {
    EXPECT_EQ(XSTRING(entry.text).ConvertToBoolean(), entry.expected);
  }
}

// The readers are checked against sscanf of the same narrow text.
TEST(XStringReaders, FastReadersMatchSscanf)
{
  // Several inputs read differently by type: 1e3 is 1 as an integer and 1000 as a real, and 3.75
  // is cut to 3. Others have leading blanks, signs, trailing letters or no number at all.
  const char* inputs[] = {"12",          "-7",         "+3",       "  42",  "\t\n 9",    "0x1A", "12abc",
                          "abc",         "2147483647", "1e3",      "3.75",  "-0.5",      "",     ".5",
                          "99999999999", "-inf",       "1.5e-3 4", "  -8x", "4294967295"};
  for (const char* input : inputs)
  {
    XSTRING string(input);
    // sscanf leaves its destination alone when nothing matches, so the starting 0 is the value
    // expected for texts such as abc.
    int integer = 0;
    sscanf(input, "%d", &integer);
    EXPECT_EQ(string.ConvertToInt(), integer) << input;
    unsigned int unsignedInteger = 0;
    sscanf(input, "%u", &unsignedInteger);
    EXPECT_EQ(string.ConvertToDWord(), unsignedInteger) << input;
    long long longInteger = 0;
    sscanf(input, "%lld", &longInteger);
    EXPECT_EQ(string.ConvertToLongLong(), longInteger) << input;
    // The unsigned reader is compared with the signed reading cast to 64 bits, so -7 has to come
    // back as 2^64 - 7.
    EXPECT_EQ(string.ConvertToQWord(), static_cast<uint64_t>(longInteger)) << input;
    float real = 0;
    sscanf(input, "%f", &real);
    EXPECT_EQ(string.ConvertToFloat(), real) << input;
    double longReal = 0;
    sscanf(input, "%lf", &longReal);
    EXPECT_EQ(string.ConvertToDouble(), longReal) << input;
  }
  XSTRING string(XT("ab 17"));
  // Index 2 points at the blank before 17, which is skipped; an index past the end or below zero
  // reads 0.
  EXPECT_EQ(string.ConvertToInt(2), 17);
  EXPECT_EQ(string.ConvertToInt(9), 0);
  EXPECT_EQ(string.ConvertToInt(-1), 0);
  // A wide character whose low byte is a digit is not a digit.
  EXPECT_EQ(XSTRING(u"\u0131"
                    u"2")
                .ConvertToInt(),
            0);
  // Cut to one byte, U+0131 would be 0x31, the digit 1, and the text would read as 12. The form
  // that takes a mask has to stop at it as well.
  EXPECT_EQ(XSTRING(u"\u0131"
                    u"2")
                .ConvertToInt(0, nullptr, false),
            0);
}

// Number texts longer than any buffer a reader might keep: every form reads them as the C library
// reads the whole text (scanf's %d and %u store strtol and strtoul cut to 32 bits, %lld strtoll,
// %f strtof, %lf strtod), the leading number from the start index to its end.
TEST(XStringReaders, LongNumberTextsReadWhole)
{
  const std::string zeros130(130, '0');
  const std::string nines(300, '9');
  // Zeros push the digits that matter far back: 126, 127 and 128 zeros before 12 make texts of
  // 128, 129 and 130 characters, and a reader that kept only 127 would give 1, 0 and 0. Long
  // exponents need the whole text too: 1 with a million zeros and e-999999 is 10.
  const struct
  {
    std::string text;
    int start;
  } cases[] = {
      {"1." + zeros130 + "e3", 0},
      {zeros130 + "5", 0},
      {"-" + zeros130 + "42", 0},
      {"+" + std::string(126, '0') + "7", 0},
      {std::string(126, '0') + "12", 0},
      {std::string(127, '0') + "12", 0},
      {std::string(128, '0') + "12", 0},
      {"0." + std::string(125, '0') + "1", 0},
      {"0." + std::string(126, '0') + "1", 0},
      {"0." + std::string(400, '0') + "1e402", 0},
      {"x=" + zeros130 + "9,1", 2},
      {"12," + zeros130 + "8", 3},
      {nines, 0},
      {"-" + nines, 0},
      {nines + "e-300", 0},
      {"4294967295" + std::string(150, '0') + "e-150", 0},
      {std::string(200, ' ') + "3.5", 0},
      {std::string(200, ' ') + zeros130 + "6", 0},
      {"1" + std::string(1000000, '0') + "e-999999", 0},
      {std::string(1000000, '1'), 0},
  };
  for (const auto& item : cases)
  {
    const XSTRING string(Wide(item.text).c_str());
    // The start index counts characters and is used here as a byte offset; the two agree because
    // the texts are ASCII.
    const char* text = item.text.c_str() + item.start;
    // With a 64-bit long, strtol stops at its limits before the cut to 32 bits: 300 nines give
    // LONG_MAX, whose low half is -1, and the negative text gives LONG_MIN, whose low half is 0.
    const int32_t integer = static_cast<int32_t>(strtol(text, nullptr, 10));
    const uint32_t unsignedInteger = static_cast<uint32_t>(strtoul(text, nullptr, 10));
    const int64_t longInteger = strtoll(text, nullptr, 10);
    const float real = strtof(text, nullptr);
    const double longReal = strtod(text, nullptr);
    // Some texts run to a million characters, so a failure prints the first 40 and the length.
    const std::string label = item.text.substr(0, 40) + "... (" + std::to_string(item.text.size()) + ")";
    EXPECT_EQ(string.ConvertToInt(item.start), integer) << label;
    EXPECT_EQ(string.ConvertToDWord(item.start), unsignedInteger) << label;
    EXPECT_EQ(string.ConvertToLongLong(item.start), longInteger) << label;
    EXPECT_EQ(string.ConvertToQWord(item.start), static_cast<uint64_t>(longInteger)) << label;
    EXPECT_EQ(string.ConvertToFloat(item.start), real) << label;
    EXPECT_EQ(string.ConvertToDouble(item.start), longReal) << label;
    // The forms with a mask read the same text the same way; their default %d also feeds the
    // unsigned reader.
    EXPECT_EQ(string.ConvertToInt(item.start, nullptr, false), integer) << label;
    EXPECT_EQ(string.ConvertToDWord(item.start, nullptr, false), static_cast<uint32_t>(integer)) << label;
    // The mask decides the result even for one destination type: for minus 300 nines, %u stores
    // the low half of ULONG_MAX, 4294967295, while the default %d above stores 0.
    EXPECT_EQ(string.ConvertToDWord(item.start, XT("%u"), false), unsignedInteger) << label;
    EXPECT_EQ(string.ConvertToLongLong(item.start, nullptr, false), longInteger) << label;
    EXPECT_EQ(string.ConvertToQWord(item.start, nullptr, false), static_cast<uint64_t>(longInteger)) << label;
    EXPECT_EQ(string.ConvertToFloat(item.start, nullptr, false), real) << label;
    EXPECT_EQ(string.ConvertToDouble(item.start, nullptr, false), longReal) << label;
  }
}

// With true as the third argument the text has to be a number as a whole, so two leading blanks or
// a trailing x give 0. With false the leading number is enough.
TEST(XStringReaders, CheckedReadersWithMasks)
{
  EXPECT_EQ(XSTRING(XT("  12")).ConvertToInt(0, nullptr, true), 0);
  EXPECT_EQ(XSTRING(XT("  12")).ConvertToInt(0, nullptr, false), 12);
  EXPECT_EQ(XSTRING(XT("12abc")).ConvertToInt(0, nullptr, false), 12);
  EXPECT_EQ(XSTRING(XT("-12")).ConvertToInt(0, nullptr, true), -12);
  EXPECT_EQ(XSTRING(XT("x=0FF")).ConvertToInt(2, XT("%X"), false), 255);
  // Literal characters in the mask are matched against the text, so the prefix can be skipped this
  // way as well as by the start index.
  EXPECT_EQ(XSTRING(XT("x=0FF")).ConvertToInt(0, XT("x=%X"), false), 255);
  // The width stops the reader after two digits.
  EXPECT_EQ(XSTRING(XT("123456")).ConvertToInt(0, XT("%02d"), false), 12);
  EXPECT_EQ(XSTRING(XT("4000000000")).ConvertToDWord(0, XT("%u"), true), 4000000000u);
  EXPECT_EQ(XSTRING(XT("-9000000000")).ConvertToLongLong(0, nullptr, true), -9000000000ll);
  EXPECT_EQ(XSTRING(XT("18000000000")).ConvertToQWord(0, XT("%llu"), true), 18000000000ull);
  EXPECT_EQ(XSTRING(XT("2.5e2")).ConvertToFloat(0, nullptr, true), 250.0f);
  EXPECT_EQ(XSTRING(XT("2.5x")).ConvertToFloat(0, nullptr, true), 0.0f);
  EXPECT_EQ(XSTRING(XT("0.1")).ConvertToDouble(0, nullptr, true), 0.1);
  // A float mask reads a float even into the double reader.
  EXPECT_EQ(XSTRING(XT("0.1")).ConvertToDouble(0, XT("%g"), true), static_cast<double>(0.1f));
  // Masks that would write elsewhere than the reader's own number are refused.
  const char16_t* refused[] = {u"%s", u"%n", u"%c", u"%*d", u"%5[0-9]", u"%d%d", u"%f", u"%p", u"%1$d"};
  for (const char16_t* mask : refused)
  {
    // The text holds a readable 12, so with a mask such as %d%d a 0 means that the mask was
    // refused and not that the number was missing.
    EXPECT_EQ(XSTRING(XT("12")).ConvertToInt(0, mask, false), 0);
  }
  EXPECT_EQ(XSTRING(XT("1.5")).ConvertToFloat(0, XT("%d"), false), 0.0f);
  EXPECT_EQ(XSTRING().ConvertToInt(0, nullptr, false), 0);
}

TEST(XStringConvert, BaseToInt)
{
  // A 0x prefix overrides the base passed in: 0x1A with base 10 is 26, and 0XfF with base 2 is
  // 255. The empty text succeeds with 0, and FFFFFFFF fills all 32 bits and so reads as -1.
  const struct
  {
    const char16_t* text;
    int base;
    bool result;
    int32_t value;
  } cases[] = {
      {u"ff", 16, true, 255}, {u"0x1A", 10, true, 26}, {u"0XfF", 2, true, 255},     {u"101", 2, true, 5},
      {u"102", 2, false, 0},  {u"12", 10, true, 12},   {u"1.5", 10, false, 0},      {u"-5", 10, false, 0},
      {u"zz", 16, false, 0},  {u"", 10, true, 0},      {u"FFFFFFFF", 16, true, -1},
  };
  for (const auto& entry : cases)
  {
    // The starting 99 shows that a failed conversion writes 0 instead of leaving the variable
    // alone.
    int32_t value = 99;
    EXPECT_EQ(XSTRING(entry.text).ConvertBaseToInt(value, entry.base), entry.result);
    EXPECT_EQ(value, entry.value);
  }
}

TEST(XStringConvert, HexStringsAndEscapes)
{
  XSTRING hex;
  // Characters up to U+00FF give two digits and larger ones four, so the text alone does not tell
  // where a character ends.
  EXPECT_TRUE(XSTRING(u"\n\u00ff\u1234").ConvertToHexString(hex));
  EXPECT_EQ(Text(hex), u"0AFF1234");
  EXPECT_TRUE(XSTRING(u"\n\u00ff").ConvertToHexString(hex, false));
  EXPECT_EQ(Text(hex), u"0aff");

  // An escape takes up to two digits, so \x4 at the end gives U+0004. An unfinished \x after other
  // text is dropped. Where the call fails, for a lone \x, for \x00 and for the empty text, the
  // string stays as it was.
  const struct
  {
    const char16_t* source;
    bool result;
    const char16_t* expected;
  } cases[] = {
      {u"a\\x41b", true, u"aAb"},     {u"\\x4a\\x4B", true, u"JK"}, {u"\\x", false, u"\\x"},
      {u"ab\\x4", true, u"ab\u0004"}, {u"ab\\x", true, u"ab"},      {u"\\x00", false, u"\\x00"},
      {u"\\y41", true, u"\\y41"},     {u"\\xZZ!", true, u"!"},      {u"", false, u""},
  };
  for (const auto& entry : cases)
  {
    XSTRING string(entry.source);
    EXPECT_EQ(string.ConvertHexEscapes(), entry.result) << Text(XSTRING(entry.source)).size();
    EXPECT_EQ(Text(string), entry.expected);
  }
}

// RFC 4648 test vectors, and values computed with Python's base64 module.
TEST(XStringConvert, Base64BothWays)
{
  const struct
  {
    const char16_t* plain;
    const char16_t* encoded;
  } cases[] = {{u"", u""},
               {u"f", u"Zg=="},
               {u"fo", u"Zm8="},
               {u"foo", u"Zm9v"},
               {u"foob", u"Zm9vYg=="},
               {u"fooba", u"Zm9vYmE="},
               {u"foobar", u"Zm9vYmFy"},
               {u"Man", u"TWFu"},
               {u"Ma", u"TWE="},
               {u"M", u"TQ=="},
               {u"\u00ff\u00fe\u0080", u"//6A"}};
  for (const auto& entry : cases)
  {
    XSTRING encoded;
    EXPECT_TRUE(XSTRING(entry.plain).ConvertToBase64(encoded));
    EXPECT_EQ(Text(encoded), entry.encoded);
    XSTRING decoded(XT("old"));
    // Empty input makes decoding fail, yet the old text is still cleared, which the next check
    // shows.
    EXPECT_EQ(decoded.ConvertFromBase64(XSTRING(entry.encoded)), entry.encoded[0] != 0);
    EXPECT_EQ(Text(decoded), entry.plain);
  }
  // Decoding a text that is not a whole number of groups reads nothing beyond it.
  XSTRING decoded;
  // T is 19 and W is 22: the first byte is 19 * 4 + 1 = 77, an M, and the low four bits of 22 give
  // 6 * 16 = 96, the backquote.
  EXPECT_TRUE(decoded.ConvertFromBase64(XSTRING(XT("TW"))));
  EXPECT_EQ(Text(decoded), u"M`");
  // Source and destination are the same object, so the encoded text must still be readable while
  // the result is built.
  XSTRING same(XT("Zm9v"));
  EXPECT_TRUE(same.ConvertFromBase64(same));
  EXPECT_EQ(Text(same), u"foo");
  EXPECT_EQ(XSTRING::GetBase64Character(63), '/');
  // Valid indexes are 0 to 63, and 64 gives a zero character. The padding sign reads as value 0.
  EXPECT_EQ(XSTRING::GetBase64Character(64), 0);
  EXPECT_EQ(XSTRING::GetBase64Value('a'), 26);
  EXPECT_EQ(XSTRING::GetBase64Value('='), 0);
}

TEST(XStringConvert, NumberWords)
{
  // Result is false for a negative number, which gives no words, and also when hundredths are
  // asked for but are zero: 7.0 still gives siete. Without the integer part 0.25 gives only
  // veinticinco. Hundredths are rounded with no carry, so 3.999 becomes tres con cien.
  const struct
  {
    double value;
    bool integerPart;
    bool hundredths;
    bool result;
    const char16_t* expected;
  } cases[] = {
      {21, true, false, true, u"veintiuno"},
      {45, true, false, true, u"cuarenta y cinco"},
      {115, true, false, true, u"ciento quince"},
      {999, true, false, true, u"novecientos noventa y nueve"},
      {2001, true, false, true, u"dos mil uno"},
      {3500000, true, false, true, u"tres millones quinientos mil"},
      {12.5, true, true, true, u"doce con cincuenta"},
      {16, true, false, true, u"dieciseis"},
      {200, true, false, true, u"doscientos"},
      {1000001, true, false, true, u"un millon uno"},
      {0, true, true, false, u"cero"},
      {20, true, false, true, u"veinte"},
      {100, true, false, true, u"cien"},
      {1000, true, false, true, u"mil"},
      {1999, true, false, true, u"mil novecientos noventa y nueve"},
      {701, true, false, true, u"setecientos uno"},
      {1e12, true, false, true, u"un billon"},
      {2000000000005.0, true, false, true, u"dos billones cinco"},
      {7.0, true, true, false, u"siete"},
      {0.25, false, true, true, u"veinticinco"},
      {3.999, true, true, true, u"tres con cien"},
      {-1, true, false, false, u""},
  };
  for (const auto& entry : cases)
  {
    XSTRING string;
    double integer = -1;
    double fraction = -1;
    EXPECT_EQ(
        string.ConvertNumberToWords(entry.value, entry.integerPart, entry.hundredths, integer, fraction),
        entry.result)
        << entry.value;
    EXPECT_EQ(Text(string), entry.expected) << entry.value;
  }
  XSTRING string;
  double integer = 0;
  double fraction = 0;
  // Both parts of 12.5 are exact in binary, so they can be compared for equality.
  string.ConvertNumberToWords(12.5, true, true, integer, fraction);
  EXPECT_EQ(integer, 12.0);
  EXPECT_EQ(fraction, 0.5);
}

TEST(XStringUnFormat, NumbersAndResynchronisation)
{
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  EXPECT_TRUE(XSTRING(XT("12:34:56")).UnFormat(XT("%d:%d:%d"), &hours, &minutes, &seconds));
  EXPECT_EQ(hours, 12);
  EXPECT_EQ(minutes, 34);
  EXPECT_EQ(seconds, 56);

  int32_t fields[6] = {};
  // The widths keep each field to its own digits, and 03 or 05 reads as decimal. The .zip after
  // the last literal is left over without making the call fail.
  EXPECT_TRUE(XSTRING(XT("[LOG]_2024_03_05-10_20_30_.zip"))
                  .UnFormat(XT("[LOG]_%04d_%02d_%02d-%02d_%02d_%02d_"), &fields[0], &fields[1], &fields[2],
                            &fields[3], &fields[4], &fields[5]));
  const int32_t expected[6] = {2024, 3, 5, 10, 20, 30};
  for (int index = 0; index < 6; index++)
  {
    EXPECT_EQ(fields[index], expected[index]);
  }

  int64_t big = 0;
  double real = 0;
  double general = 0;
  int32_t hex = 0;
  // The destination types follow the mask: int64_t for %lld, double for both %f and %g, int32_t
  // for %X. Of the two real forms, %f reads through a float, so 0.1 arrives as the double nearest
  // to 0.1f.
  EXPECT_TRUE(
      XSTRING(XT("9000000000;0.1;2.5;0AFF")).UnFormat(XT("%lld;%f;%g;%04X"), &big, &real, &general, &hex));
  EXPECT_EQ(big, 9000000000ll);
  EXPECT_EQ(real, static_cast<double>(0.1f));
  EXPECT_EQ(general, 2.5);
  EXPECT_EQ(hex, 0x0AFF);

  // Null destinations take nothing; unmatched fields read 0.
  int32_t second = -1;
  EXPECT_TRUE(XSTRING(XT("1,x")).UnFormat(XT("%d,%d"), nullptr, &second));
  // The starting -1 shows that a field that does not match is written with 0 and not skipped.
  EXPECT_EQ(second, 0);
  // An empty source and an empty format both count as failure.
  EXPECT_FALSE(XSTRING().UnFormat(XT("%d"), &second));
  EXPECT_FALSE(XSTRING(XT("1")).UnFormat(XT(""), &second));
}

TEST(XStringUnFormat, TextFieldsStayInsideTheirWidth)
{
  XCHAR name[8];
  XCHAR character = 0;
  int32_t value = 0;
  // The text field stops at the literal that follows it in the mask. In C's scanf %7s would take
  // all of name=12 and leave nothing for the number. The width leaves out the terminator, so seven
  // characters need eight slots.
  EXPECT_TRUE(XSTRING(XT("k:name=12")).UnFormat(XT("%c:%7s=%d"), &character, name, &value));
  EXPECT_EQ(character, 'k');
  EXPECT_EQ(std::u16string(name), u"name");
  EXPECT_EQ(value, 12);

  // A field longer than the width is cut and the rest skipped up to the next literal.
  XCHAR buffer[5];
  // The marks make each write to the buffer visible.
  for (XCHAR& slot : buffer)
  {
    slot = '#';
  }
  EXPECT_TRUE(XSTRING(XT("abcdefgh,7")).UnFormat(XT("%3s,%d"), buffer, &value));
  EXPECT_EQ(std::u16string(buffer, 4), std::u16string(u"abc\0", 4));
  // Three characters and the terminator fill slots 0 to 3, so the mark in slot 4 has to survive.
  EXPECT_EQ(buffer[4], '#');
  EXPECT_EQ(value, 7);

  // Without a width the destination's size is unknown: it is left alone.
  for (XCHAR& slot : buffer)
  {
    slot = '#';
  }
  EXPECT_FALSE(XSTRING(XT("abcdefgh")).UnFormat(XT("%s"), buffer));
  EXPECT_FALSE(XSTRING(XT("abcdefgh")).UnFormat(XT("%[a-z]"), buffer));
  EXPECT_EQ(buffer[0], '#');

  // Scan sets: matched on the text itself, the wide characters kept.
  XCHAR set[16] = {};
  // The set runs up to the comma, and characters above one byte arrive whole.
  EXPECT_TRUE(XSTRING(u"n\u00e9\u4e2d,5").UnFormat(XT("%15[^,],%d"), set, &value));
  EXPECT_EQ(std::u16string(set), u"n\u00e9\u4e2d");
  EXPECT_EQ(value, 5);
  XCHAR quoted[4] = {};
  // The width ends the field before the quote does, so value is cut to val, and the terminator
  // takes the fourth slot.
  EXPECT_TRUE(XSTRING(XT("value'rest")).UnFormat(XT("%3[^']ls"), quoted));
  EXPECT_EQ(std::u16string(quoted), u"val");
  XCHAR digits[8] = {'#'};
  // A text field without a match leaves its destination alone, unlike a number field, though the
  // call still succeeds.
  EXPECT_TRUE(XSTRING(XT("abc")).UnFormat(XT("%7[0-9]"), digits));
  EXPECT_EQ(digits[0], '#');
}

TEST(XStringScan, NumberListsAndBoundedText)
{
  float x = 0;
  float y = 0;
  float z = 0;
  // Scan returns how many fields it stored and writes %f to a float, where UnFormat writes a
  // double.
  EXPECT_EQ(XSTRING(XT("1.5,-2,3e2")).Scan(XT("%f,%f,%f"), &x, &y, &z), 3);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, -2.0f);
  EXPECT_EQ(z, 300.0f);
  int count = 0;
  char name[6] = {};
  // The first field takes five characters and a terminator into the six of name. The starred field
  // skips the rest of the word without storing or counting it, so two fields are reported.
  EXPECT_EQ(XSTRING(XT("mesh_name 4")).Scan(XT("%5s%*s %d"), name, &count), 2);
  EXPECT_EQ(std::string(name), "mesh_");
  EXPECT_EQ(count, 4);
  // The value -1 marks a refused mask: text or a set without a width, a wide text, or a form for
  // which scanf would allocate memory.
  EXPECT_EQ(XSTRING(XT("a")).Scan(XT("%s"), name), -1);
  EXPECT_EQ(XSTRING(XT("a")).Scan(XT("%5ls"), name), -1);
  EXPECT_EQ(XSTRING(XT("a")).Scan(XT("%[a]"), name), -1);
  EXPECT_EQ(XSTRING(XT("a")).Scan(XT("%ms"), name), -1);
  // The set stores a and its terminator at the start of name, the doubled percent sign matches the
  // one in the text, and b goes to slot 3 with its terminator in slot 4.
  EXPECT_EQ(XSTRING(XT("a%b")).Scan(XT("%5[^%]%%%1s"), name, name + 3), 2);
  // Empty text gives 0 fields, where sscanf would return EOF, so it stays apart from a refused
  // mask.
  EXPECT_EQ(XSTRING(XT("")).Scan(XT("%d"), &count), 0);
  // Cut to bytes, this text would read as 15; as wide text it does not start with a digit, so
  // nothing is stored.
  EXPECT_EQ(XSTRING(u"\u0131"
                    u"5")
                .Scan(XT("%d"), &count),
            0);
}
