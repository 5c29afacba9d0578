// Conversions between the wide string and the byte buffer.
#include "XBuffer.h"
#include "XString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The explicit length keeps zero characters inside the text, which a copy up to the first zero
// would lose.
std::u16string Text(const XSTRING& string)
{
  return std::u16string(string.Get(), string.GetSize());
}

std::vector<uint8_t> Bytes(XBUFFER& buffer)
{
  // A buffer without storage gives an empty vector, so no range is formed from a null pointer.
  const uint8_t* data = buffer.Get();
  return data ? std::vector<uint8_t>(data, data + buffer.GetSize()) : std::vector<uint8_t>();
}

// Integers in buffers are big-endian while the swap flag is set, as on little-endian hardware.
class XStringBuffer : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The flag belongs to the class and not to one buffer, so the old value is put back for tests
    // that run later.
    saved = XBUFFER::GetHardwareUseLittleEndian();
    XBUFFER::SetHardwareUseLittleEndian(true);
  }
  void TearDown() override { XBUFFER::SetHardwareUseLittleEndian(saved); }

  bool saved = true;
};
} // namespace

// Byte 0xF1 must become U+00F1: it is neither sign-extended to 0xFFF1 nor decoded as UTF-8. Set
// replaces the text and Add appends to it. An empty buffer makes Add fail, while Set succeeds and
// clears the string.
TEST_F(XStringBuffer, BytesZeroExtend)
{
  const uint8_t bytes[] = {0x41, 0xF1};
  XBUFFER buffer;
  ASSERT_TRUE(buffer.Add(bytes, 2));
  XSTRING string(XT("old"));
  EXPECT_TRUE(string.Set(buffer));
  EXPECT_EQ(Text(string), u"A\u00F1");
  EXPECT_TRUE(string.Add(buffer));
  EXPECT_EQ(Text(string), u"A\u00F1A\u00F1");
  XBUFFER empty;
  EXPECT_FALSE(string.Add(empty));
  EXPECT_TRUE(string.Set(empty));
  EXPECT_EQ(string.GetSize(), 0);
}

TEST_F(XStringBuffer, ThirtyTwoBitCharactersRoundTrip)
{
  XSTRING string(XT("AB"));
  XBUFFER buffer;
  ASSERT_TRUE(string.ConvertToXBuffer(buffer));
  // Each 16-bit character takes four bytes, high byte first, so 'A' is stored as 0, 0, 0, 0x41.
  EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>({0, 0, 0, 0x41, 0, 0, 0, 0x42}));
  XSTRING back;
  EXPECT_TRUE(back.ConvertFromXBuffer(buffer));
  EXPECT_EQ(Text(back), u"AB");
  // A string that already has as many characters as the buffer holds, here two, is refused and
  // keeps its text; the empty one above and the longer one below are converted.
  XSTRING sameSize(XT("zz"));
  EXPECT_FALSE(sameSize.ConvertFromXBuffer(buffer));
  EXPECT_EQ(Text(sameSize), u"zz");

  XSTRING wide(u"\u20ac\uffff");
  ASSERT_TRUE(wide.ConvertToXBuffer(buffer));
  EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>({0, 0, 0x20, 0xac, 0, 0, 0xff, 0xff}));
  XSTRING longer(XT("abcdef"));
  EXPECT_TRUE(longer.ConvertFromXBuffer(buffer));
  EXPECT_EQ(Text(longer), u"\u20ac\uffff");

  // An empty string reports success but writes nothing, so the 8 bytes of the conversion before it
  // remain.
  XSTRING empty;
  EXPECT_TRUE(empty.ConvertToXBuffer(buffer));
  EXPECT_EQ(buffer.GetSize(), 8u);
}

// Expected texts from Python's bytes.hex().
TEST_F(XStringBuffer, HexTextOfBytes)
{
  const uint8_t bytes[] = {0x0A, 0xFF};
  XBUFFER buffer;
  ASSERT_TRUE(buffer.Add(bytes, 2));
  XSTRING hex;
  EXPECT_TRUE(hex.ConvertHexStringFromBuffer(buffer));
  EXPECT_EQ(Text(hex), u"0AFF");
  EXPECT_TRUE(hex.ConvertHexStringFromBuffer(buffer, false));
  EXPECT_EQ(Text(hex), u"0aff");

  XBUFFER back;
  // The byte already in the buffer must be replaced: appending would give 0A 0A FF.
  ASSERT_TRUE(back.Add(bytes, 1));
  EXPECT_TRUE(XSTRING(XT("0AFF")).ConvertHexStringToBuffer(back));
  EXPECT_EQ(Bytes(back), std::vector<uint8_t>({0x0A, 0xFF}));
  EXPECT_TRUE(XSTRING(XT("deadbeef")).ConvertHexStringToBuffer(back));
  EXPECT_EQ(Bytes(back), std::vector<uint8_t>({0xDE, 0xAD, 0xBE, 0xEF}));
}

// Expected bytes from Python's str.encode('utf-8').
TEST_F(XStringBuffer, UTF8Forms)
{
  XSTRING string(u"a\u00e9\u20ac");
  XBUFFER buffer;
  ASSERT_TRUE(string.ConvertToUTF8(buffer));
  // The three characters take one, two and three bytes, and the terminator makes seven.
  EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>({0x61, 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0x00}));
  XSTRING back;
  EXPECT_TRUE(back.ConvertFromUTF8(buffer));
  // The terminating 0 byte of the buffer decodes as a character of its own.
  EXPECT_EQ(Text(back), std::u16string(u"a\u00e9\u20ac\0", 4));

  // A failed conversion has to leave the destination's earlier bytes alone.
  const uint8_t before[] = {1, 2, 3};
  XBUFFER untouched;
  ASSERT_TRUE(untouched.Add(before, 3));
  EXPECT_FALSE(XSTRING().ConvertToUTF8(untouched));
  EXPECT_EQ(Bytes(untouched), std::vector<uint8_t>({1, 2, 3}));
  XBUFFER empty;
  EXPECT_FALSE(back.ConvertFromUTF8(empty));
}
