// Linux random-number generator: seeds the C runtime's generator with the calendar time.
#pragma once

#include "XRand.h"

class XLINUXRAND : public XRAND
{
public:
  // Seeds the generator.
  XLINUXRAND();

  // The generator is shared by the whole process, so every new generator seeds it again.
  bool Ini() override;
};
