#include "XRand.h"

#include "XTrace.h"

#include <cstdlib> // Required for: rand()

namespace
{
// rand() mod count, for count >= 1; count is 64-bit so that n + 1 and b - a + 1 cannot overflow.
int64_t Draw(int64_t count)
{
  return static_cast<int64_t>(rand()) % count;
}
} // namespace

int32_t XRAND::MaxExclusive(int32_t n)
{
  if (n < 1)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XRAND::MaxExclusive: empty range below %d"), n);
    return 0;
  }
  return static_cast<int32_t>(Draw(n));
}

int32_t XRAND::Max(int32_t n)
{
  if (n < 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XRAND::Max: negative limit %d"), n);
    return 0;
  }
  return static_cast<int32_t>(Draw(static_cast<int64_t>(n) + 1));
}

int32_t XRAND::Between(int32_t a, int32_t b)
{
  if (b < a)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XRAND::Between: empty range %d to %d"), a, b);
    return a;
  }
  return static_cast<int32_t>(a + Draw(static_cast<int64_t>(b) - a + 1));
}
