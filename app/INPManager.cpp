/*
 * Keeps the input devices in a map keyed by device type, reached through one instance created on
 * demand. AddDevice fills the map, Update walks it, and DelInstance deletes the enabled devices
 * before the manager itself, whose destructor only empties the map.
 */
#include "INPManager.h"

#include "GRPWalk.h"
#include "INPDevice.h"
#include "XString.h"
#include "XTrace.h"

#include <new> // Required for: std::nothrow

namespace
{
INPMANAGER* instance = nullptr;
}

INPMANAGER* INPMANAGER::GetInstance()
{
  if (!instance)
  {
    instance = new (std::nothrow) INPMANAGER();
  }
  return instance;
}

void INPMANAGER::DelInstance()
{
  if (!instance)
  {
    return;
  }
  instance->DeleteAllDevices();
  delete instance;
  // Cleared so that the next GetInstance builds a new manager instead of returning the deleted
  // one.
  instance = nullptr;
}

bool INPMANAGER::Update()
{
  if (devices.GetSize() == 0)
  {
    return false;
  }
  GRPWALK<XMAP<int32_t, INPDEVICE*>> walk(this, devices);
  walk.CallEach([](INPDEVICE* device) { device->Update(); });
  // Nothing after the walk may use a member: a device's Update can have deleted this manager.
  return true;
}

INPMANAGER::~INPMANAGER()
{
  devices.DeleteAll();
}

bool INPMANAGER::AddDevice(INPDEVICE* device)
{
  if (!device || !device->IsEnabled())
  {
    return false;
  }
  if (devices.Get(device->GetType()))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("INPMANAGER::AddDevice: a device of type %d is already registered"),
                       device->GetType());
    return false;
  }
  return devices.Add(device->GetType(), device);
}

bool INPMANAGER::DelDevice(INPDEVICE* device)
{
  if (!device || !device->IsEnabled())
  {
    return false;
  }
  devices.Delete(device->GetType(), device);
  return true;
}

bool INPMANAGER::DeleteAllDevices()
{
  uint32_t index = 0;
  while (index < devices.GetSize())
  {
    INPDEVICE* device = devices.GetElement(index);
    if (device && device->IsEnabled())
    {
      // The entry goes before its device is deleted, and index stays put because the next entry
      // moves into this place; only a skipped entry advances it.
      devices.Delete(devices.GetKey(index), device);
      delete device;
    }
    else
    {
      index++;
    }
  }
  return true;
}

INPDEVICE* INPMANAGER::GetDeviceByIndex(int32_t index) const
{
  if (index < 0 || static_cast<uint32_t>(index) >= devices.GetSize())
  {
    return nullptr;
  }
  return devices.GetElement(static_cast<uint32_t>(index));
}

INPDEVICE* INPMANAGER::GetDevice(int32_t type) const
{
  return devices.Get(type);
}

INPDEVICE* INPMANAGER::GetDevice(const XCHAR*) const
{
  return nullptr;
}
