// Registry of the input devices: one singleton holding at most one device per device type, which
// updates every device once per frame and deletes them at shut-down.
#pragma once

#include "GRPWatchable.h"
#include "XBase.h"
#include "XMap.h"

class INPDEVICE;

class INPMANAGER : public GRPWATCHABLE
{
public:
  // Creates the manager on first use; null only when that allocation fails.
  static INPMANAGER* GetInstance();
  // Deletes every device, then the manager; nothing when there is none.
  static void DelInstance();

  // Updates every device in the order they were added, whatever each answers; false with no device.
  // A device's update may unregister any device, the one being updated included, and delete it, register
  // one again, or delete the manager: each device registered when the update begins is updated once if
  // it still is when its turn comes, and the update stops, touching nothing, once the manager went.
  virtual bool Update();
  // Empties the registry without deleting the devices: that is DeleteAllDevices's job.
  virtual ~INPMANAGER();
  INPMANAGER(const INPMANAGER&) = delete;
  INPMANAGER& operator=(const INPMANAGER&) = delete;

  // Registers an enabled device under its type; the manager then owns it. False for null, a device
  // that is not enabled, or when a device of that type is already registered (the new device stays
  // its creator's).
  bool AddDevice(INPDEVICE* device);
  // Unregisters the device without deleting it; false for null or a device that is not enabled, true
  // otherwise, also when it was not registered.
  bool DelDevice(INPDEVICE* device);
  // Unregisters and deletes every enabled device; true.
  bool DeleteAllDevices();

  uint32_t GetNumberDevices() const { return devices.GetSize(); }
  // Null when the index is out of range.
  INPDEVICE* GetDeviceByIndex(int32_t index) const;
  // The device registered under that type (1 keyboard, 2 mouse); null when none.
  INPDEVICE* GetDevice(int32_t type) const;
  // Devices have no names: always null.
  INPDEVICE* GetDevice(const XCHAR* name) const;

private:
  INPMANAGER() = default;

  XMAP<int32_t, INPDEVICE*> devices;
};
