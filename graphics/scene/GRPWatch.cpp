#include "GRPWatch.h"

namespace
{
// The watch this thread began last: the head of the thread's chain of watches, innermost first. The
// chain is as long as the calls in progress that hold one, so an end walks a few links.
thread_local GRPWATCH* innermost = nullptr;
} // namespace

GRPWATCH::GRPWATCH(const GRPWATCHABLE* watched) : watched(watched), gone(false), outer(innermost)
{
  innermost = this;
}

GRPWATCH::~GRPWATCH()
{
  innermost = outer;
}

void GRPWATCH::End(const GRPWATCHABLE* ended)
{
  for (GRPWATCH* watch = innermost; watch; watch = watch->outer)
  {
    if (watch->watched == ended)
      watch->gone = true;
  }
}
