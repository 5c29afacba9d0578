// Animation time: signed 64-bit ticks of 1/46,186,158,000 second, and the conversions of real
// numbers to tick and frame counts, which saturate at the ends of the integer range (and give 0 for
// a NaN) so that frames or speeds read from files cannot overflow them.
#pragma once

#include "XBase.h"

#include <cmath>
#include <limits>

constexpr double GRPANIMATION_TICKSPERSECOND = 46186158000.0;
// Ticks per microsecond for the per-frame step, in single precision (stored as 46186.15625).
constexpr float GRPANIMATION_TICKSPERMICROSECOND = 46186.156f;

// Playback states of controls, stacks and layers.
constexpr int32_t GRPANIMATIONSTATE_PLAYING = 2;
constexpr int32_t GRPANIMATIONSTATE_STOPPED = 3;
// A layer state that Reset and ResetToEnd turn into playing; nothing here sets it.
constexpr int32_t GRPANIMATIONSTATE_WAITING = 4;
constexpr int32_t GRPANIMATIONSTATE_HELD = 5;

// Truncation toward zero to a signed integer type, saturating out of range.
template <typename T> T GRPANIMATION_Truncate(double value)
{
  if (std::isnan(value))
  {
    return 0;
  }
  if (value <= static_cast<double>(std::numeric_limits<T>::min()))
  {
    return std::numeric_limits<T>::min();
  }
  // The maximum of a 64-bit type rounds up to 2^63 as a double: compare with >=.
  if (value >= static_cast<double>(std::numeric_limits<T>::max()))
  {
    return std::numeric_limits<T>::max();
  }
  return static_cast<T>(value);
}

// a + b, held at the ends of the 64-bit range instead of wrapping: tick sums grow by steps that a
// file's speed factors can make as large as the range.
inline int64_t GRPANIMATION_AddTicks(int64_t a, int64_t b)
{
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum))
  {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

// a - b, held at the ends of the 64-bit range.
inline int64_t GRPANIMATION_SubTicks(int64_t a, int64_t b)
{
  int64_t difference;
  if (__builtin_sub_overflow(a, b, &difference))
  {
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return difference;
}
