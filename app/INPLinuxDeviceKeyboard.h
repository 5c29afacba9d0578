// The keyboard on Linux: one button per supported key, carrying the Windows virtual-key code the rest
// of the engine knows it by, polled once per frame while the screen's window has the input focus: the
// X server's key map says which keys are down, and the key events the window was sent since the
// previous poll which went down in between, so that a tap shorter than a frame is seen.
#pragma once

#include "INPDevice.h"
#include "INPLinuxEventQueue.h"

#include <vector>

class GRPSCREEN;
struct _XDisplay;

// Buttons of the key table.
constexpr uint32_t INPLINUXDEVICEKEYBOARD_NUMBERKEYS = 92;
// How many X keycodes one button may listen to (a key can sit on several keycodes in a key map).
constexpr uint32_t INPLINUXDEVICEKEYBOARD_MAXKEYCODES = 4;

class INPLINUXDEVICEKEYBOARD : public INPDEVICE
{
public:
  // Builds the key table's 92 buttons; device type INPDEVICE_TYPE_KEYBOARD.
  explicit INPLINUXDEVICEKEYBOARD(GRPSCREEN* screen);
  ~INPLINUXDEVICEKEYBOARD() override;

  // The screen whose window must have the focus; null polls nothing.
  // The screen is borrowed: it outlives every Update (the application deletes it after its last
  // frame, and the input manager updates its devices only in frames).
  bool SetScreen(GRPSCREEN* screen) override;
  XVECTOR<INPBUTTON*>* GetButtons() override { return &buttons; }
  // Every button loses its press; true.
  bool Release() override;
  // Polls every key; false, changing nothing, when not created, without a Linux screen, or while the
  // window does not have the focus. A key that went down and up since the previous poll reads pressed
  // at this one and released at the next; at the first look at a window, a key already down reads held.
  bool Update() override;

private:
  void Clean();
  // Finds, in the display's key map, the keycodes each button listens to.
  void ResolveKeycodes(_XDisplay* display);

  XVECTOR<INPBUTTON*> buttons;
  GRPSCREEN* screen;
  // The display the keycodes were resolved for; resolved again when the screen's display differs.
  _XDisplay* resolvedDisplay;
  // Per button, by index: its keycodes (0 ends the list) and whether it read down at the previous poll.
  uint8_t keycodes[INPLINUXDEVICEKEYBOARD_NUMBERKEYS][INPLINUXDEVICEKEYBOARD_MAXKEYCODES];
  bool downBefore[INPLINUXDEVICEKEYBOARD_NUMBERKEYS];
  // The key map of the previous query, by keycode: the events since then start from it.
  char keymap[32];
  // The window (GRPLINUXSCREEN::GetWindowSerial) of the previous poll that read the keys.
  uint64_t lookedWindow;
  // The key events of one poll; kept to reuse its memory.
  std::vector<INPLINUXEVENTQUEUE::EVENT> events;
};
