/*
 * Holds the global sleeper as a plain pointer, without deleting it.
 */
#include "XSleep.h"

namespace
{
XSLEEP* instance = nullptr;
}

XSLEEP* XSLEEP::GetInstance()
{
  return instance;
}

void XSLEEP::SetInstance(XSLEEP* sleep)
{
  instance = sleep;
}
