// Linux platform factory: the one place that names the Linux classes of the platform objects.
#pragma once

#include "XFactory.h"

class XLINUXFACTORY : public XFACTORY
{
public:
  // Each create operation returns a new Linux object, or null when the allocation fails; each delete
  // operation destroys what its create operation made, and answers false for null.

  XTIMER* CreateTimer() override;
  bool DeleteTimer(XTIMER* timer) override;

  XDATETIME* CreateDateTime() override;
  bool DeleteDateTime(XDATETIME* dateTime) override;

  XRAND* CreateRand() override;
  bool DeleteRand(XRAND* rand) override;

  XFILE* CreateFile() override;
  bool DeleteFile(XFILE* file) override;
  // Null also when the copy cannot be made.
  XMEMORYFILE* CreateMemoryFile(const uint8_t* data, int32_t size) override;

  XDIR* CreateDir() override;
  bool DeleteDir(XDIR* dir) override;

  XSYSTEM* CreateSystem() override;
  bool DeleteSystem(XSYSTEM* system) override;

  XCONSOLE* CreateConsole() override;
  bool DeleteConsole(XCONSOLE* console) override;

  XMUTEX* CreateMutex() override;
  bool DeleteMutex(XMUTEX* mutex) override;

  XTHREAD* CreateThread(int32_t group, const XCHAR* name, XTHREADFUNCTION function, void* param) override;
  // Ends the thread first; the group is not used. True also for null.
  bool DeleteThread(int32_t group, XTHREAD* thread) override;
};
