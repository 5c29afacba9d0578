// Byte-order swaps, integer and fractional parts, rounding and packed decimals.
#include "XByteOrder.h"

#include <gtest/gtest.h>

TEST(XByteOrder, SwapsMatchCompilerByteSwap)
{
  EXPECT_EQ(SwapWord(0x1234), 0x3412);
  EXPECT_EQ(SwapDWord(0x12345678u), 0x78563412u);
  EXPECT_EQ(SwapQWord(0x0102030405060708ull), 0x0807060504030201ull);
  // The casts below cut these values to each swap's width: 0x8000000000000001 reaches the 16-bit
  // swap as 0x0001 and the 32-bit one as 0x00000001, so its top bit is tested by the 64-bit swap
  // alone.
  const uint64_t values[] = {0, 1, 0xFF, 0x8000000000000001ull, 0xDEADBEEFCAFEF00Dull, ~0ull};
  for (uint64_t value : values)
  {
    EXPECT_EQ(SwapWord(static_cast<uint16_t>(value)), __builtin_bswap16(static_cast<uint16_t>(value)));
    EXPECT_EQ(SwapDWord(static_cast<uint32_t>(value)), __builtin_bswap32(static_cast<uint32_t>(value)));
    EXPECT_EQ(SwapQWord(value), __builtin_bswap64(value));
  }
}

TEST(XByteOrder, IntegerAndFractionalParts)
{
  // The integer part is cut toward zero, not floored: -3.75 gives -3 rather than -4, and the
  // fraction keeps the sign, so the two parts add up to the input.
  EXPECT_EQ(GetIntegerPart(-3.75), -3.0);
  EXPECT_EQ(GetFractionalPart(-3.75), -0.75);
  EXPECT_EQ(GetIntegerPart(12.5), 12.0);
  EXPECT_EQ(GetFractionalPart(12.5), 0.5);
}

TEST(XByteOrder, RoundFloatHalvesGoAwayFromZero)
{
  const struct
  {
    float value;
    float expected;
  } cases[] = {{2.5f, 3.0f}, {-2.5f, -3.0f}, {2.4999f, 2.0f}, {-2.4999f, -2.0f}, {0.0f, 0.0f}, {0.5f, 1.0f}};
  for (const auto& entry : cases)
  {
    EXPECT_EQ(RoundFloat(entry.value), entry.expected) << entry.value;
  }
}

TEST(XByteOrder, PackedDecimal)
{
  EXPECT_EQ(DWordToBCD(0), 0u);
  EXPECT_EQ(DWordToBCD(1234), 0x1234u);
  // The largest 32-bit value has ten digits, and at four bits a digit it fills 40 bits, so the
  // packed form needs a type wider than 32 bits.
  EXPECT_EQ(DWordToBCD(4294967295u), 0x4294967295ull);
  EXPECT_EQ(BCDToDWord(0x4096), 4096u);
  EXPECT_EQ(BCDToDWord(0x4294967295ull), 4294967295u);
  // Groups above 9 are not refused: 0x1A is 1 ten and 10 units.
  EXPECT_EQ(BCDToDWord(0x1A), 20u);
}
