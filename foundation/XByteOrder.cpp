/*
 * Swaps bytes with shifts and masks, splits and rounds floating-point values, and turns binary
 * numbers into packed decimal and back, one digit per loop pass.
 */
#include "XByteOrder.h"

#include <cmath> // Required for: modf(), floor(), ceil()

uint16_t SwapWord(uint16_t value)
{
  // The shift works on a promoted int, so the cast drops the bits above the low 16.
  return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t SwapDWord(uint32_t value)
{
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

uint64_t SwapQWord(uint64_t value)
{
  return (static_cast<uint64_t>(SwapDWord(static_cast<uint32_t>(value))) << 32) |
         SwapDWord(static_cast<uint32_t>(value >> 32));
}

double GetIntegerPart(double value)
{
  double integer = 0;
  modf(value, &integer);
  return integer;
}

double GetFractionalPart(double value)
{
  double integer = 0;
  return modf(value, &integer);
}

float RoundFloat(float value)
{
  // -2.5 becomes -3, because the half is subtracted before ceilf.
  return value >= 0 ? floorf(value + 0.5f) : ceilf(value - 0.5f);
}

uint64_t DWordToBCD(uint32_t value)
{
  uint64_t bcd = 0;
  for (int shift = 0; value; shift += 4)
  {
    // A 32-bit value has at most ten digits, which fill 40 of the 64 bits.
    bcd |= static_cast<uint64_t>(value % 10) << shift;
    value /= 10;
  }
  return bcd;
}

uint32_t BCDToDWord(uint64_t bcd)
{
  uint32_t value = 0;
  uint32_t weight = 1;
  for (; bcd; bcd >>= 4)
  {
    value += static_cast<uint32_t>(bcd & 0xF) * weight;
    weight *= 10;
  }
  return value;
}
