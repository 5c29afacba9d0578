// Linux input factory: the one place that names the Linux input devices.
#pragma once

#include "INPFactory.h"

class INPLINUXFACTORY : public INPFACTORY
{
public:
  // "keyboard" makes the keyboard, "mouse" the mouse, on that screen (names compared without case
  // folding); null for any other name, a null name, or a failed allocation.
  INPDEVICE* CreateDevice(const XCHAR* name, GRPSCREEN* screen) override;
};
