// Linux sleep service: sleeps on the monotonic clock, and busy-waits for microsecond waits.
#pragma once

#include "XSleep.h"

class XLINUXSLEEP : public XSLEEP
{
public:
  void Seconds(int32_t seconds) override;
  void MilliSeconds(int32_t milliseconds) override;
  // Returns at once when the monotonic clock cannot be read.
  void MicroSeconds(uint32_t microseconds) override;
};
