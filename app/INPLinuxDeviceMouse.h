// The mouse on Linux: the right, left and middle buttons, with one cursor each holding the pointer's
// position in the screen's window (origin at the bottom-left corner, y up, -1 outside), polled once
// per frame from the X server while the window has the input focus.
#pragma once

#include "INPCursor.h"
#include "INPDevice.h"

class GRPSCREEN;

constexpr uint32_t INPLINUXDEVICEMOUSE_NUMBERBUTTONS = 3;

class INPLINUXDEVICEMOUSE : public INPDEVICE
{
public:
  // Builds the three buttons and their cursors; device type INPDEVICE_TYPE_MOUSE.
  explicit INPLINUXDEVICEMOUSE(GRPSCREEN* screen);
  ~INPLINUXDEVICEMOUSE() override;

  // Keeps the current screen when given null; true.
  // The screen is borrowed: it outlives every Update (the application deletes it after its last
  // frame, and the input manager updates its devices only in frames).
  bool SetScreen(GRPSCREEN* screen) override;
  XVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  XVECTOR<INPCURSOR*>* GetCursors() override { return &cursors; }
  // Reads the pointer into every cursor and polls the buttons; false, changing nothing, when not
  // created, without a Linux screen, or while the window does not have the focus.
  bool Update() override;

private:
  void Clean();
  bool CreateCursors();

  GRPSCREEN* screen;
  XVECTOR<INPBUTTON*> buttons;
  XVECTOR<INPCURSOR*> cursors;
  // Per button, by index: whether it was down at the previous poll.
  bool downBefore[INPLINUXDEVICEMOUSE_NUMBERBUTTONS];
};
