/*
 * Checks XVARIANT, a value held as a kind, a byte count and the bytes themselves. Values go in
 * through the typed setters or the raw Set and are read back through the getters, ToString and
 * GetData, so each route is tested against the others. The helpers build and compare dates field
 * by field and turn XSTRING into a standard string, while a trace sink collects what Set reports
 * when it refuses a block. The closing test passes serialisable objects through a variant, which
 * keeps only the bytes they write.
 */
#include "XVariant.h"
#include "XBuffer.h"
#include "XDateTime.h"
#include "XString.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The length comes from GetSize, so a comparison tests the reported size as well as the
// characters.
std::u16string Text(const XSTRING& text)
{
  return std::u16string(text.Get(), text.GetSize());
}

XDATETIME MakeDate(int year, int month, int day, int hours, int minutes, int seconds, int milliseconds)
{
  XDATETIME date;
  date.SetYear(year);
  date.SetMonth(month);
  date.SetDay(day);
  date.SetHours(hours);
  date.SetMinutes(minutes);
  date.SetSeconds(seconds);
  date.SetMilliSeconds(milliseconds);
  return date;
}

// Each field has its own EXPECT, so a failure names the wrong field and the others are still
// compared.
void ExpectSameFields(const XDATETIME& a, const XDATETIME& b)
{
  EXPECT_EQ(a.GetYear(), b.GetYear());
  EXPECT_EQ(a.GetMonth(), b.GetMonth());
  EXPECT_EQ(a.GetDay(), b.GetDay());
  EXPECT_EQ(a.GetHours(), b.GetHours());
  EXPECT_EQ(a.GetMinutes(), b.GetMinutes());
  EXPECT_EQ(a.GetSeconds(), b.GetSeconds());
  EXPECT_EQ(a.GetMilliSeconds(), b.GetMilliSeconds());
}

// Filled by CaptureTrace while that function is the trace sink. It outlives a single case, so a
// test must clear it before looking for a message.
std::string traced;

void CaptureTrace(const char* text, size_t size)
{
  // Appending means that a message delivered in several calls can still be found as a whole, and
  // using the size means the text needs no terminator.
  traced.append(text, size);
}

// The seven fields as the byte form of a date kind.
void DateBytes(const XDATETIME& date, int32_t (&fields)[7])
{
  // The order matters: Set reads the block as year, month, day, hours, minutes, seconds,
  // milliseconds, seven 4-byte integers or 28 bytes.
  const int32_t values[7] = {date.GetYear(),    date.GetMonth(),   date.GetDay(),         date.GetHours(),
                             date.GetMinutes(), date.GetSeconds(), date.GetMilliSeconds()};
  memcpy(fields, values, sizeof(values));
}
} // namespace

TEST(XVARIANTValue, NewVariantIsNull)
{
  XVARIANT variant;
  EXPECT_EQ(variant.GetType(), XVARIANTTYPE_NULL);
  EXPECT_EQ(variant.GetSize(), 0u);
  EXPECT_TRUE(variant.IsNull());
  EXPECT_EQ(variant.GetData(), nullptr);
  // Getters on a NULL variant answer the zero of their type, so a caller that must tell a stored 0
  // from no value has to ask IsNull.
  EXPECT_EQ(variant.GetInteger(), 0);
  EXPECT_EQ(variant.GetQWord(), 0u);
  EXPECT_EQ(variant.GetString(), nullptr);
  EXPECT_TRUE(variant.GetDateTime().IsZero());
  XSTRING text;
  EXPECT_TRUE(variant.ToString(text));
  EXPECT_EQ(Text(text), u"NULL");
}

TEST(XVARIANTValue, SettersStoreKindAndSize)
{
  XVARIANT variant;
  // The cast selects the overload and with it the stored size: 4 bytes for int32_t here, 8 for
  // int64_t below.
  variant.SetInteger(int32_t(-7));
  EXPECT_EQ(variant.GetType(), XVARIANTTYPE_INTEGER);
  EXPECT_EQ(variant.GetSize(), 4u);
  EXPECT_EQ(variant.GetInteger(), -7);
  variant.SetInteger(uint32_t(0xFFFFFFF0u));
  EXPECT_EQ(variant.GetDWord(), 0xFFFFFFF0u);
  variant.SetInteger(int64_t(0x123456789ALL));
  EXPECT_EQ(variant.GetSize(), 8u);
  EXPECT_EQ(variant.GetQWord(), 0x123456789Aull);
  variant.SetCharacter('A');
  EXPECT_EQ(variant.GetType(), XVARIANTTYPE_CHAR);
  EXPECT_EQ(variant.GetSize(), 1u);
  EXPECT_EQ(variant.GetCharacter(), 'A');
  variant.SetWord(0xBEEF);
  EXPECT_EQ(variant.GetType(), XVARIANTTYPE_WORD);
  EXPECT_EQ(variant.GetSize(), 2u);
  EXPECT_EQ(variant.GetWord(), 0xBEEF);
  variant.SetFloat(0.5f);
  EXPECT_EQ(variant.GetType(), XVARIANTTYPE_FLOAT);
  EXPECT_EQ(variant.GetFloat(), 0.5f);
  variant.SetString(XT("hola"));
  EXPECT_EQ(variant.GetType(), XVARIANTTYPE_STRING);
  EXPECT_EQ(std::u16string(variant.GetString()), u"hola");
  // A string held as an integer is read, never freed as a string.
  variant.SetInteger(int32_t(3));
  // GetString answers null for a kind that is not text, so the integer's bytes are never handed
  // out as characters.
  EXPECT_EQ(variant.GetString(), nullptr);
  variant.SetString(XSTRING(XT("otra")));
  EXPECT_EQ(std::u16string(variant.GetString()), u"otra");
  // Narrow text widens as XSTRING::Set does: bytes from 0x80 are sign-extended.
  variant.SetString("a\xF1");
  // As a signed char 0xF1 is -15, which is 0xFFF1 in 16 bits; plain 'a' stays 0x0061.
  EXPECT_EQ(std::u16string(variant.GetString()), std::u16string(u"a\xFFF1"));
  // A null pointer stores an empty string and not a NULL variant, so GetString still gives text
  // that can be read. The cast tells the compiler which overload is meant.
  variant.SetString(static_cast<const XCHAR*>(nullptr));
  EXPECT_EQ(std::u16string(variant.GetString()), u"");
  const XDATETIME date = MakeDate(2020, 1, 5, 12, 34, 56, 7);
  variant.SetDateTime(date);
  EXPECT_EQ(variant.GetType(), XVARIANTTYPE_DATETIME);
  ExpectSameFields(variant.GetDateTime(), date);
}

TEST(XVARIANTValue, GettersNeverReadPastTheValue)
{
  // A one-byte value read as wider kinds gives its byte and zeros, not the bytes after it.
  XVARIANT variant;
  variant.SetCharacter('\x7F');
  EXPECT_EQ(variant.GetInteger(), 0x7F);
  EXPECT_EQ(variant.GetQWord(), 0x7Fu);
  EXPECT_EQ(variant.GetWord(), 0x7F);
  // A date needs 28 bytes, so a value of one byte yields a zero date.
  EXPECT_TRUE(variant.GetDateTime().IsZero());
  const uint8_t three[3] = {1, 2, 3};
  ASSERT_TRUE(variant.Set(XVARIANTTYPE_INTEGER, three, 3));
  // The lowest byte comes first, so 1, 2, 3 read as 0x030201. The fourth byte was never supplied
  // and has to read as zero.
  EXPECT_EQ(variant.GetDWord() & 0xFFFFFFu, 0x030201u);
  EXPECT_EQ(variant.GetDWord() >> 24, 0u);
}

TEST(XVARIANTValue, TextForms)
{
  XVARIANT variant;
  XSTRING text;
  // The text is preset to "old" each time, so a ToString that succeeds without writing, or that
  // appends, fails the comparison.
  const auto expectText = [&](const char16_t* expected)
  {
    text.Set(XT("old"));
    EXPECT_TRUE(variant.ToString(text));
    EXPECT_EQ(Text(text), std::u16string(expected));
  };
  variant.SetInteger(int32_t(42));
  expectText(u"42");
  variant.SetInteger(int32_t(-42));
  expectText(u"-42");
  // A 64-bit integer is written whole.
  variant.SetInteger(int64_t(4294967298LL));
  // The value is 2^32 + 2, so a conversion that used only the low 32 bits would print "2".
  expectText(u"4294967298");
  variant.SetFloat(0.5f);
  expectText(u"0.500000");
  variant.SetCharacter('x');
  expectText(u"x");
  variant.SetString(XT("texto libre %d"));
  // The "%d" must come out untouched, which shows that stored text is not used as a format string.
  expectText(u"texto libre %d");
  const uint8_t block[2] = {9, 9};
  variant.Set(XVARIANTTYPE_OBJECT, block, 2);
  expectText(u"[Object]");

  const XDATETIME date = MakeDate(2020, 1, 5, 12, 34, 56, 7);
  int32_t fields[7];
  DateBytes(date, fields);
  // The same 28 bytes are shown by kind: a DATE as year/month/day, a TIME as the clock only, a
  // DATETIME as day/month/year plus clock. Milliseconds appear in none of them.
  variant.Set(XVARIANTTYPE_DATE, fields, sizeof(fields));
  expectText(u"2020/01/05");
  variant.Set(XVARIANTTYPE_TIME, fields, sizeof(fields));
  expectText(u"12:34:56");
  variant.SetDateTime(date);
  expectText(u"05/01/2020 12:34:56");

  // A WORD has no text form. ToString then answers false and leaves the caller's string as it was,
  // as it also does for the unlisted kind 57 below.
  variant.SetWord(7);
  text.Set(XT("old"));
  EXPECT_FALSE(variant.ToString(text));
  EXPECT_EQ(Text(text), u"old");
  variant.Set(static_cast<XVARIANTTYPE>(57), block, 2);
  EXPECT_FALSE(variant.ToString(text));
  EXPECT_EQ(Text(text), u"old");
}

TEST(XVARIANTCopy, CopiesKeepTheWholeValueAndKind)
{
  XVARIANT big;
  // Both 32-bit halves hold a set bit, so a copy that moved only four bytes would read back as 2.
  big.SetInteger(int64_t((1LL << 32) + 2));
  XVARIANT copy(big);
  EXPECT_EQ(copy.GetType(), XVARIANTTYPE_INTEGER);
  EXPECT_EQ(copy.GetSize(), 8u);
  EXPECT_EQ(copy.GetQWord(), (1ull << 32) + 2);

  const XDATETIME date = MakeDate(2020, 1, 5, 12, 34, 56, 7);
  XVARIANT dateTime;
  dateTime.SetDateTime(date);
  XVARIANT dateTimeCopy;
  dateTimeCopy = dateTime;
  EXPECT_EQ(dateTimeCopy.GetType(), XVARIANTTYPE_DATETIME);
  ExpectSameFields(dateTimeCopy.GetDateTime(), date);

  int32_t fields[7];
  DateBytes(date, fields);
  XVARIANT time;
  ASSERT_TRUE(time.Set(XVARIANTTYPE_TIME, fields, sizeof(fields)));
  XVARIANT timeCopy(time);
  EXPECT_EQ(timeCopy.GetType(), XVARIANTTYPE_TIME);
  // The date fields survive in a TIME value too, although its text form shows only the clock.
  ExpectSameFields(timeCopy.GetDateTime(), date);

  XVARIANT text;
  text.SetString(XT("abc"));
  XVARIANT textCopy;
  textCopy = text;
  // The pointers must differ: with one shared buffer, changing or destroying either variant would
  // leave the other with a dangling pointer.
  EXPECT_NE(textCopy.GetString(), text.GetString());
  EXPECT_EQ(std::u16string(textCopy.GetString()), u"abc");

  // Self-assignment and assignment from a NULL variant.
  const XVARIANT& same = text;
  // Source and target are the same object here, so an assignment that released the old text before
  // copying would read freed memory.
  text = same;
  EXPECT_EQ(std::u16string(text.GetString()), u"abc");
  XVARIANT null;
  text = null;
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(text.GetType(), XVARIANTTYPE_NULL);
}

TEST(XVARIANTBytes, SetStoresRawBlocks)
{
  XVARIANT variant;
  // The zero byte in the middle shows that the count, and not a terminator, decides how much is
  // stored.
  const uint8_t block[3] = {0x61, 0x00, 0xFF};
  ASSERT_TRUE(variant.Set(XVARIANTTYPE_OBJECT, block, 3));
  EXPECT_EQ(variant.GetType(), XVARIANTTYPE_OBJECT);
  EXPECT_EQ(variant.GetSize(), 3u);
  // Set keeps its own copy, so the caller's block may change or go away afterwards.
  ASSERT_NE(variant.GetData(), block);
  EXPECT_EQ(memcmp(variant.GetData(), block, 3), 0);

  // A NULL kind or a count of zero is no error: Set answers true, and the result is a NULL variant
  // whatever kind was asked for.
  EXPECT_TRUE(variant.Set(XVARIANTTYPE_NULL, block, 3));
  EXPECT_TRUE(variant.IsNull());
  EXPECT_TRUE(variant.Set(XVARIANTTYPE_OBJECT, block, 0));
  EXPECT_TRUE(variant.IsNull());
  // A null source with a count is accepted too, and the value reads as zeros.
  ASSERT_TRUE(variant.Set(XVARIANTTYPE_OBJECT, nullptr, 4));
  EXPECT_EQ(variant.GetDWord(), 0u);
}

TEST(XVARIANTBytes, EveryKindSurvivesItsByteForm)
{
  // What a serialiser writes (type, size, the data bytes) and reads back through Set.
  XVARIANT values[9];
  const uint8_t block[5] = {1, 2, 3, 4, 5};
  values[0].Set(XVARIANTTYPE_OBJECT, block, 5);
  values[1].SetInteger(int32_t(-123456));
  values[2].SetInteger(int64_t(-1234567890123LL));
  values[3].SetCharacter('q');
  values[4].SetWord(0x1234);
  values[5].SetFloat(-2.25f);
  values[6].SetString(XT("cadena"));
  values[7].SetDateTime(MakeDate(1999, 12, 31, 23, 59, 59, 999));
  int32_t fields[7];
  DateBytes(MakeDate(2024, 2, 29, 1, 2, 3, 4), fields);
  values[8].Set(XVARIANTTYPE_DATE, fields, sizeof(fields));

  for (const XVARIANT& value : values)
  {
    SCOPED_TRACE(value.GetType());
    // The bytes are copied out first, so the restored variant depends on nothing but the kind, the
    // size and the data.
    std::string bytes(reinterpret_cast<const char*>(value.GetData()), value.GetSize());
    XVARIANT back;
    // For "cadena" the size has to include the terminating zero, since Set refuses text that does
    // not end in one.
    ASSERT_TRUE(back.Set(value.GetType(), bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(back.GetType(), value.GetType());
    EXPECT_EQ(back.GetSize(), value.GetSize());
    EXPECT_EQ(back.GetQWord(), value.GetQWord());
    XSTRING original;
    XSTRING restored;
    // The two results are compared with each other and not with true, because the WORD value has
    // no text form: both calls answer false and both strings stay empty.
    EXPECT_EQ(value.ToString(original), back.ToString(restored));
    EXPECT_EQ(Text(restored), Text(original));
  }
  // The temporary copy lives until the end of the full expression, long enough for u16string to
  // take the characters from its pointer.
  EXPECT_EQ(std::u16string(XVARIANT(values[6]).GetString()), u"cadena");
  ExpectSameFields(XVARIANT(values[8]).GetDateTime(), MakeDate(2024, 2, 29, 1, 2, 3, 4));
}

TEST(XVARIANTBytes, MalformedTextAndDateFormsAreRefused)
{
  const XCHAR unterminated[3] = {'a', 'b', 'c'};
  const XCHAR terminated[3] = {'a', 'b', 0};
  const uint8_t odd[3] = {'a', 0, 0};
  int32_t fields[7] = {2020, 1, 5, 0, 0, 0, 0};
  // Text must be whole 16-bit characters ending in zero, and the date kinds must be exactly 28
  // bytes, so 27, 8 and 32 are refused. The last entry claims 32 bytes over a 28-byte array, so
  // the count has to be checked before the bytes are read.
  const struct
  {
    XVARIANTTYPE type;
    const void* bytes;
    uint32_t count;
  } refused[] = {
      {XVARIANTTYPE_STRING, unterminated, sizeof(unterminated)}, {XVARIANTTYPE_STRING, odd, sizeof(odd)},
      {XVARIANTTYPE_DATE, fields, sizeof(fields) - 1},           {XVARIANTTYPE_TIME, fields, 8},
      {XVARIANTTYPE_DATETIME, fields, sizeof(fields) + 4},
  };
  for (const auto& entry : refused)
  {
    XVARIANT variant;
    // Starting from a stored integer shows that a refused Set drops the old value and does not
    // keep it.
    variant.SetInteger(int32_t(1));
    traced.clear();
    XTRACE::SetSink(CaptureTrace);
    EXPECT_FALSE(variant.Set(entry.type, entry.bytes, entry.count));
    // The sink is removed straight after the call, so traces from later code do not reach the
    // capture.
    XTRACE::SetSink(nullptr);
    EXPECT_NE(traced.find("XVARIANT::Set"), std::string::npos);
    EXPECT_TRUE(variant.IsNull());
    EXPECT_EQ(variant.GetType(), XVARIANTTYPE_NULL);
  }

  XVARIANT variant;
  ASSERT_TRUE(variant.Set(XVARIANTTYPE_STRING, terminated, sizeof(terminated)));
  EXPECT_EQ(std::u16string(variant.GetString()), u"ab");
  // Four zero bytes make two zero characters, which is terminated text of length zero and
  // therefore valid.
  ASSERT_TRUE(variant.Set(XVARIANTTYPE_STRING, nullptr, 4));
  EXPECT_EQ(std::u16string(variant.GetString()), u"");
  ASSERT_TRUE(variant.Set(XVARIANTTYPE_DATETIME, fields, sizeof(fields)));
  EXPECT_TRUE(variant.GetDateTime().IsSameDate(MakeDate(2020, 1, 5, 0, 0, 0, 0)));
}

namespace
{
// A point that writes its two coordinates as big-endian 32-bit integers.
class POINT : public XSERIALIZABLE
{
public:
  bool Serialize(XBUFFER& buffer) const override
  {
    return buffer.AddDWORD(static_cast<uint32_t>(x)) && buffer.AddDWORD(static_cast<uint32_t>(y));
  }
  bool Deserialize(XBUFFER& buffer) override
  {
    // Both values go into locals first, so the point keeps its old coordinates when the second
    // read fails.
    uint32_t readX = 0;
    uint32_t readY = 0;
    // Both reads use position 0 because extraction takes the bytes out of the buffer: once x is
    // gone, y stands at the front.
    if (!buffer.ExtractDWORD(readX, 0) || !buffer.ExtractDWORD(readY, 0))
    {
      return false;
    }
    x = static_cast<int32_t>(readX);
    y = static_cast<int32_t>(readY);
    return true;
  }

  int32_t x = 0;
  int32_t y = 0;
};

// An object that writes nothing.
class NOTHING : public XSERIALIZABLE
{
public:
  bool Serialize(XBUFFER&) const override { return true; }
  bool Deserialize(XBUFFER&) override { return true; }
};
} // namespace

TEST(XVARIANTObject, ObjectsGoThroughTheirBytes)
{
  POINT point;
  point.x = -2;
  point.y = 0x01020304;
  XVARIANT variant;
  variant.SetObject(point);
  EXPECT_EQ(variant.GetType(), XVARIANTTYPE_OBJECT);
  ASSERT_EQ(variant.GetSize(), 8u);
  // -2 cast to unsigned is 0xFFFFFFFE, written high byte first. The four different bytes of y
  // would expose a swapped order.
  const uint8_t expected[8] = {0xFF, 0xFF, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(memcmp(variant.GetData(), expected, 8), 0);

  POINT back;
  EXPECT_TRUE(XVARIANT(variant).GetObject(back));
  EXPECT_EQ(back.x, -2);
  EXPECT_EQ(back.y, 0x01020304);

  variant.SetObject(NOTHING());
  // Serialising succeeded but left no bytes, and an object without bytes becomes a NULL variant,
  // from which GetObject then fails.
  EXPECT_TRUE(variant.IsNull());
  EXPECT_FALSE(variant.GetObject(back));
  // Too few bytes for the object.
  variant.SetCharacter('x');
  EXPECT_FALSE(variant.GetObject(back));
}
