// Linux timer: its tick is the monotonic clock, which no change of the system clock moves.
#pragma once

#include "XTimer.h"

class XLINUXTIMER : public XTIMER
{
public:
  // Resets itself, so a new timer measures from its creation.
  XLINUXTIMER();

  // 0 when the monotonic clock cannot be read.
  uint64_t GetMicroSecondsTickCounter() const override;
};
