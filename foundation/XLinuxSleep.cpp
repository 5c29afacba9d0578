/*
 * Second and millisecond waits share one nanosleep loop, while microsecond waits spin on the
 * monotonic clock.
 */
#include "XLinuxSleep.h"

#include <cerrno> // Required for: errno, EINTR
#include <time.h> // Required for: clock_gettime(), nanosleep(), CLOCK_MONOTONIC

namespace
{
void Sleep(int64_t milliseconds)
{
  if (milliseconds < 1)
  {
    return;
  }
  timespec length;
  length.tv_sec = static_cast<time_t>(milliseconds / 1000);
  length.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // After a signal, length holds the time left, so only the remainder is slept.
  while (nanosleep(&length, &length) != 0 && errno == EINTR)
  {
  }
}

bool Now(int64_t& nanoseconds)
{
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
  {
    return false;
  }
  nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return true;
}
} // namespace

void XLINUXSLEEP::Seconds(int32_t seconds)
{
  // Widened before multiplying: 3000000 seconds would overflow 32 bits as milliseconds.
  Sleep(static_cast<int64_t>(seconds) * 1000);
}

void XLINUXSLEEP::MilliSeconds(int32_t milliseconds)
{
  Sleep(milliseconds);
}

void XLINUXSLEEP::MicroSeconds(uint32_t microseconds)
{
  int64_t start;
  if (!Now(start))
  {
    return;
  }
  int64_t wait = static_cast<int64_t>(microseconds) * 1000;
  int64_t now = start;
  // Spins without yielding the processor; a failed clock read ends the wait early.
  while (now - start < wait && Now(now))
  {
  }
}
