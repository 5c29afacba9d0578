#include "GRPInterfaceAnimable.h"

#include <mutex>

namespace
{
// One lock for every holder list: binding happens at load time and unbinding when a target or an
// animation node goes, so it is never held for long, and a lock in each animable would cost more than
// the list it guards.
std::mutex& HoldersLock()
{
  static std::mutex lock;
  return lock;
}
} // namespace

GRPINTERFACEANIMABLE::GRPINTERFACEANIMABLE()
{
  SetClassTag(GRPNAMEDCLASSTAG_INTERFACEANIMABLE);
}

GRPINTERFACEANIMABLE::~GRPINTERFACEANIMABLE()
{
  const std::lock_guard<std::mutex> hold(HoldersLock());
  for (uint32_t index = 0; index < holders.GetSize(); index++)
    holders.FastGet(index)->AnimableGone(this);
  holders.DeleteAll();
}

bool GRPINTERFACEANIMABLE::Hold(HOLDER* holder)
{
  if (!holder)
    return false;
  const std::lock_guard<std::mutex> hold(HoldersLock());
  return holders.Find(holder) != -1 || holders.Add(holder);
}

void GRPINTERFACEANIMABLE::Release(HOLDER* holder)
{
  const std::lock_guard<std::mutex> hold(HoldersLock());
  holders.Delete(holder);
}
