/*
 * Keeps the process-wide factory pointer and wraps a mutex made by that factory in shared
 * ownership.
 */
#include "XFactory.h"

#include "XMutex.h"

namespace
{
XFACTORY* instance = nullptr;
}

XFACTORY* XFACTORY::GetInstance()
{
  return instance;
}

void XFACTORY::SetInstance(XFACTORY* factory)
{
  instance = factory;
}

std::shared_ptr<XMUTEX> XFACTORY::CreateSharedMutex()
{
  XMUTEX* made = instance ? instance->CreateMutex() : nullptr;
  if (!made)
    return nullptr;
  return std::shared_ptr<XMUTEX>(made,
                                 [](XMUTEX* going)
                                 {
                                   // The instance is looked up when the last share goes, not
                                   // captured at creation, because the factory may have been
                                   // replaced or cleared by then.
                                   if (XFACTORY* owner = XFACTORY::GetInstance())
                                     owner->DeleteMutex(going);
                                   else
                                     delete going;
                                 });
}
