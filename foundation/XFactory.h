// Abstract platform factory: every timer, date-time, random generator, file, directory,
// system-service object, console, mutex and thread is made and deleted through the one
// global instance, so no engine code names a platform class.
#pragma once

#include "XBase.h"

#include <memory>

class XTIMER;
class XDATETIME;
class XRAND;
class XFILE;
class XMEMORYFILE;
class XDIR;
class XSYSTEM;
class XCONSOLE;
class XMUTEX;
class XTHREAD;

// Function a worker thread calls again and again while it runs.
using XTHREADFUNCTION = void (*)(void* param);

class XFACTORY
{
public:
  XFACTORY() = default;
  virtual ~XFACTORY() = default;
  XFACTORY(const XFACTORY&) = delete;
  XFACTORY& operator=(const XFACTORY&) = delete;

  // The global instance; null until the process entry (or a test) sets it.
  static XFACTORY* GetInstance();
  // Stores the global instance; the caller keeps ownership and deletes it last of all.
  static void SetInstance(XFACTORY* factory);
  // A mutex of the global instance for holders that may outlive its owner, or hold it through a call
  // that deletes its owner: the last share deletes it, through the global instance there is then, else
  // itself. Null without a global instance, or when it makes no mutex.
  static std::shared_ptr<XMUTEX> CreateSharedMutex();

  virtual XTIMER* CreateTimer() { return nullptr; }
  virtual bool DeleteTimer(XTIMER*) { return false; }
  virtual XDATETIME* CreateDateTime() { return nullptr; }
  virtual bool DeleteDateTime(XDATETIME*) { return false; }
  virtual XRAND* CreateRand() { return nullptr; }
  virtual bool DeleteRand(XRAND*) { return false; }
  // Calls out to nothing: the platform's file object, made.
  virtual XFILE* CreateFile() { return nullptr; }
  // Calls out to nothing: the platform's file object, deleted.
  virtual bool DeleteFile(XFILE*) { return false; }
  // An open file holding a copy of the bytes, for readers fed from memory; handed back through
  // DeleteFile.
  virtual XMEMORYFILE* CreateMemoryFile(const uint8_t*, int32_t) { return nullptr; }
  // Calls out to nothing: the platform's directory object, made.
  virtual XDIR* CreateDir() { return nullptr; }
  // Calls out to nothing: the platform's directory object, deleted.
  virtual bool DeleteDir(XDIR*) { return false; }
  virtual XSYSTEM* CreateSystem() { return nullptr; }
  virtual bool DeleteSystem(XSYSTEM*) { return false; }
  virtual XCONSOLE* CreateConsole() { return nullptr; }
  virtual bool DeleteConsole(XCONSOLE*) { return false; }
  virtual XMUTEX* CreateMutex() { return nullptr; }
  virtual bool DeleteMutex(XMUTEX*) { return false; }
  virtual XTHREAD* CreateThread(int32_t, const XCHAR*, XTHREADFUNCTION, void*) { return nullptr; }
  virtual bool DeleteThread(int32_t, XTHREAD*) { return false; }

  // 1 when the machine stores integers little-endian; set once at start-up.
  uint8_t GetHardwareLittleEndian() const { return hardwareLittleEndian; }
  void SetHardwareLittleEndian(uint8_t flag) { hardwareLittleEndian = flag; }

private:
  uint8_t hardwareLittleEndian = 1;
};
