#include "XLinuxRand.h"

#include <cstdlib> // Required for: srand()
#include <ctime>   // Required for: time()

XLINUXRAND::XLINUXRAND()
{
  Ini();
}

bool XLINUXRAND::Ini()
{
  srand(static_cast<unsigned int>(time(nullptr)));
  return true;
}
