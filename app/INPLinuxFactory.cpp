/*
 * Matches the name against two fixed device names in turn and hands the caller a newly allocated
 * device, which INPMANAGER::AddDevice can then take over.
 */
#include "INPLinuxFactory.h"

#include "INPLinuxDeviceKeyboard.h"
#include "INPLinuxDeviceMouse.h"
#include "XString.h"

#include <new> // Required for: std::nothrow

INPDEVICE* INPLINUXFACTORY::CreateDevice(const XCHAR* name, GRPSCREEN* screen)
{
  if (!name)
  {
    return nullptr;
  }
  if (XSTRING::Compare(name, XT("keyboard"), false) == 0)
  {
    return new (std::nothrow) INPLINUXDEVICEKEYBOARD(screen);
  }
  if (XSTRING::Compare(name, XT("mouse"), false) == 0)
  {
    return new (std::nothrow) INPLINUXDEVICEMOUSE(screen);
  }
  return nullptr;
}
