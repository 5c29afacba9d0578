// Byte-order swaps and the small number routines the framework's classes share: integer and
// fractional parts, rounding and packed-decimal (BCD) conversions.
#pragma once

#include "XBase.h"

// The two bytes exchanged.
uint16_t SwapWord(uint16_t value);
// The four bytes in reverse order.
uint32_t SwapDWord(uint32_t value);
// The eight bytes in reverse order.
uint64_t SwapQWord(uint64_t value);

// Integer part, truncated toward zero.
double GetIntegerPart(double value);
// Fractional part, with the sign of the value.
double GetFractionalPart(double value);
// Nearest whole number; a half goes away from zero.
float RoundFloat(float value);

// Packed decimal: the lowest decimal digit in the lowest four bits (1234 gives 0x1234).
uint64_t DWordToBCD(uint32_t value);
// Decimal value of a packed-decimal number; groups above 9 are taken as they are.
uint32_t BCDToDWord(uint64_t bcd);
