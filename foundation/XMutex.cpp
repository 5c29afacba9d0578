/*
 * Starts the lock's shared state as free, with nobody queued.
 */
#include "XMutex.h"

XMUTEX::XMUTEX()
{
  Clean();
}

void XMUTEX::Clean()
{
  locked.store(false);
  waiting.store(0);
}
