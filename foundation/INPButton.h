// One key or mouse button of an input device: its identifier, platform key code and typed character,
// and the per-frame state the device's update keeps (1 released this frame, 2 up, 3 pressed this frame,
// 4 held; 0 only for a device's null button) with a press latch so a short press is read once.
#pragma once

#include "XBase.h"
#include "XVector.h"

class XTIMER;

class INPBUTTON
{
public:
  // A new button is up (state 2) and counts as read; its press timer comes from the platform factory.
  INPBUTTON();
  virtual ~INPBUTTON();
  INPBUTTON(const INPBUTTON&) = delete;
  INPBUTTON& operator=(const INPBUTTON&) = delete;

  // Makes a button with that key code, identifier and character (both cut to 16 bits) and appends it to
  // the list; false for a null list or when the allocation or the append fails.
  static bool CreateButton(XVECTOR<INPBUTTON*>* list, uint32_t keyCode, int32_t id, uint32_t character);

  int32_t GetID() const { return id; }
  void SetID(int32_t value) { id = value; }
  uint16_t GetKeyCode() const { return keyCode; }
  void SetKeyCode(uint16_t value) { keyCode = value; }
  uint16_t GetCharacter() const { return character; }
  void SetCharacter(uint16_t value) { character = value; }
  float GetValue() const { return value; }
  void SetValue(float newValue) { value = newValue; }
  bool IsLatched() const { return latched; }
  void SetLatched(bool flag) { latched = flag; }
  bool IsRead() const { return read; }

  // The state; counts as a read of the button.
  int32_t GetState();
  // Written by the device's update.
  void SetState(int32_t value) { state = value; }

  // Applies one poll of the platform, the protocol every device update follows. down: the key is down
  // now; downBefore: it was down at the previous poll. The state goes 2 -> 3 on the poll that sees the
  // key go down, 4 while it stays down, then 1 and 2 once it is up. The press flag is raised when the
  // key goes down, not at every poll, so a press taken with IsPressedWithRelease stays taken while the
  // key is held and the press timer runs from the press. Not a read of the button.
  void Poll(bool down, bool downBefore);

  // A new press restarts the press timer; any press clears the read flag.
  void SetPressed(bool flag);
  // Whether the key is down, or went up since its press was last read; counts as a read, and a latched
  // press is reported this once.
  bool IsPressed();
  // As IsPressed, but a press is reported once: a held key answers true on the first call only.
  bool IsPressedWithRelease();

  // Milliseconds since the press while pressed; 0 otherwise or without a timer.
  uint64_t GetTimePressed() const;
  // Makes the press that many milliseconds old; false without a timer.
  bool SetTimePressed(uint64_t milliseconds);

private:
  void Clean();

  int32_t state;
  int32_t id;
  uint16_t keyCode;
  uint16_t character;
  float value;
  bool pressed;
  bool read;
  bool latched;
  XTIMER* timer;
};
