/*
 * Supplies the timer's tick by folding monotonic seconds and nanoseconds into one microsecond
 * count.
 */
#include "XLinuxTimer.h"

#include <time.h> // Required for: clock_gettime(), CLOCK_MONOTONIC

XLINUXTIMER::XLINUXTIMER()
{
  Reset();
}

uint64_t XLINUXTIMER::GetMicroSecondsTickCounter() const
{
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
  {
    return 0;
  }
  // Rounds down: 2 s and 3999 ns give 2000003.
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}
