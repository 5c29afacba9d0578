// Abstract input factory: makes input devices by name for a screen. The one global instance is set by
// the process entry and deleted first at shut-down; engine code never names a platform device class.
#pragma once

#include "XBase.h"

class INPDEVICE;
class GRPSCREEN;

class INPFACTORY
{
public:
  INPFACTORY() = default;
  virtual ~INPFACTORY() = default;
  INPFACTORY(const INPFACTORY&) = delete;
  INPFACTORY& operator=(const INPFACTORY&) = delete;

  // The global instance; null until the process entry (or a test) sets it.
  static INPFACTORY* GetInstance();
  // Stores the global instance, which DelInstance deletes.
  static void SetInstance(INPFACTORY* factory);
  // Deletes the global instance when there is one and clears it.
  static void DelInstance();

  // A new device of that name ("keyboard", "mouse") on the screen; null for any other name or when
  // the allocation fails. The caller owns the device.
  virtual INPDEVICE* CreateDevice(const XCHAR* name, GRPSCREEN* screen) = 0;
};
