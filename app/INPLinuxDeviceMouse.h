// The mouse on Linux: the right, left and middle buttons, with one cursor each holding the pointer's
// position in the screen's window (origin at the bottom-left corner, y up, -1 outside), polled once
// per frame from the X server while the window has the input focus: the pointer's state says which
// buttons are down, and the button events the window was sent since the previous poll which went down
// in between, so that a click shorter than a frame is seen.
#pragma once

#include "INPCursor.h"
#include "INPDevice.h"
#include "INPLinuxEventQueue.h"

#include <vector>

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
  // created, without a Linux screen, or while the window does not have the focus. A button that went
  // down and up since the previous poll reads pressed at this one and released at the next; at the
  // first look at a window, a button already down reads held.
  bool Update() override;

private:
  void Clean();
  bool CreateCursors();

  GRPSCREEN* screen;
  XVECTOR<INPBUTTON*> buttons;
  XVECTOR<INPCURSOR*> cursors;
  // Per button, by index: whether it read down at the previous poll.
  bool downBefore[INPLINUXDEVICEMOUSE_NUMBERBUTTONS];
  // The pointer's button state of the previous query: the events since then start from it.
  unsigned int buttonMask;
  // The window (GRPLINUXSCREEN::GetWindowSerial) of the previous poll that read the buttons.
  uint64_t lookedWindow;
  // The button events of one poll; kept to reuse its memory.
  std::vector<INPLINUXEVENTQUEUE::EVENT> events;
};
