/*
 * Makes and destroys the Linux platform objects behind their base-class pointers, so that callers
 * need not name a Linux class. The factory keeps no record of what it hands out: the caller owns
 * each object until it passes it back, once, to the matching delete operation.
 */
#include "XLinuxFactory.h"

#include "XLinuxConsole.h"
#include "XLinuxDateTime.h"
#include "XLinuxDir.h"
#include "XLinuxFile.h"
#include "XLinuxMutex.h"
#include "XLinuxRand.h"
#include "XLinuxSystem.h"
#include "XLinuxThread.h"
#include "XLinuxTimer.h"
#include "XMemoryFile.h"

#include <new> // Required for: std::nothrow

XTIMER* XLINUXFACTORY::CreateTimer()
{
  return new (std::nothrow) XLINUXTIMER;
}

bool XLINUXFACTORY::DeleteTimer(XTIMER* timer)
{
  if (!timer)
  {
    return false;
  }
  delete timer;
  return true;
}

XDATETIME* XLINUXFACTORY::CreateDateTime()
{
  // The constructor ignores a failed clock read, so a non-null result does not prove that the
  // current time was set.
  return new (std::nothrow) XLINUXDATETIME;
}

bool XLINUXFACTORY::DeleteDateTime(XDATETIME* dateTime)
{
  if (!dateTime)
  {
    return false;
  }
  delete dateTime;
  return true;
}

XRAND* XLINUXFACTORY::CreateRand()
{
  return new (std::nothrow) XLINUXRAND;
}

bool XLINUXFACTORY::DeleteRand(XRAND* rand)
{
  if (!rand)
  {
    return false;
  }
  delete rand;
  return true;
}

XFILE* XLINUXFACTORY::CreateFile()
{
  return new (std::nothrow) XLINUXFILE;
}

bool XLINUXFACTORY::DeleteFile(XFILE* file)
{
  if (!file)
  {
    return false;
  }
  // The destructor closes a file that is still open but drops the result, so a caller that must
  // know whether closing succeeded calls Close first.
  delete file;
  return true;
}

XMEMORYFILE* XLINUXFACTORY::CreateMemoryFile(const uint8_t* data, int32_t size)
{
  XMEMORYFILE* file = new (std::nothrow) XMEMORYFILE;
  // The null test comes first because Open needs an object; when Open fails, the object is freed
  // here, as the caller gets no pointer to it.
  if (file && !file->Open(data, size))
  {
    delete file;
    return nullptr;
  }
  return file;
}

XDIR* XLINUXFACTORY::CreateDir()
{
  return new (std::nothrow) XLINUXDIR;
}

bool XLINUXFACTORY::DeleteDir(XDIR* dir)
{
  if (!dir)
  {
    return false;
  }
  // A running search is held by its XDIRELEMENT, not by this object.
  delete dir;
  return true;
}

XSYSTEM* XLINUXFACTORY::CreateSystem()
{
  return new (std::nothrow) XLINUXSYSTEM;
}

bool XLINUXFACTORY::DeleteSystem(XSYSTEM* system)
{
  if (!system)
  {
    return false;
  }
  delete system;
  return true;
}

XCONSOLE* XLINUXFACTORY::CreateConsole()
{
  return new (std::nothrow) XLINUXCONSOLE;
}

bool XLINUXFACTORY::DeleteConsole(XCONSOLE* console)
{
  if (!console)
  {
    return false;
  }
  delete console;
  return true;
}

XMUTEX* XLINUXFACTORY::CreateMutex()
{
  return new (std::nothrow) XLINUXMUTEX;
}

bool XLINUXFACTORY::DeleteMutex(XMUTEX* mutex)
{
  if (!mutex)
  {
    return false;
  }
  delete mutex;
  return true;
}

XTHREAD* XLINUXFACTORY::CreateThread(int32_t group, const XCHAR* name, XTHREADFUNCTION function, void* param)
{
  return new (std::nothrow) XLINUXTHREAD(group, name, function, param);
}

bool XLINUXFACTORY::DeleteThread(int32_t, XTHREAD* thread)
{
  // Deleting null has no effect in C++, so no test is needed here.
  delete thread;
  return true;
}
