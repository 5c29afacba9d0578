// Base of the input devices (INPDEVICE_TYPE_KEYBOARD, INPDEVICE_TYPE_MOUSE): the button and cursor lookups
// game code uses. Lookups of a missing button give the device's null button (INPBUTTON_STATE_NONE, never
// pressed), never null.
#pragma once

#include "INPButton.h"
#include "XBase.h"
#include "XVector.h"

class GRPSCREEN;
class INPCURSOR;

constexpr int32_t INPDEVICE_TYPE_NONE = 0;
constexpr int32_t INPDEVICE_TYPE_KEYBOARD = 1;
constexpr int32_t INPDEVICE_TYPE_MOUSE = 2;

class INPDEVICE
{
public:
  INPDEVICE();
  virtual ~INPDEVICE() = default;
  INPDEVICE(const INPDEVICE&) = delete;
  INPDEVICE& operator=(const INPDEVICE&) = delete;

  virtual bool SetScreen(GRPSCREEN* screen) = 0;
  // Carried for devices that would need settings; no device has any.
  virtual bool Config(int32_t, int32_t, int32_t, int32_t) { return true; }
  virtual XVECTOR<INPBUTTON*>* GetButtons() { return nullptr; }
  virtual XVECTOR<INPCURSOR*>* GetCursors() { return nullptr; }
  // Drops every press; false for a device that cannot.
  virtual bool Release() { return false; }
  // Reads the platform's state into the buttons (and cursors); once per frame.
  virtual bool Update() { return true; }

  bool IsEnabled() const { return enabled; }
  bool IsCreated() const { return created; }
  void SetCreated(bool flag) { created = flag; }
  int32_t GetType() const { return type; }
  void SetType(int32_t value) { type = value; }

  uint32_t GetNumberButtons();
  // The first button with that identifier; the null button when none.
  INPBUTTON* GetButton(int32_t id);
  bool IsButtonAvailable(int32_t id);
  // The null button when the index is out of range.
  INPBUTTON* GetButtonByIndex(int32_t index);
  // State of the first button with that identifier (a read of it); INPBUTTON_STATE_NONE when none.
  int32_t GetButtonState(int32_t id);
  // The first button whose key code is the low 16 bits of the argument; the null button when none.
  INPBUTTON* GetButtonByCode(uint32_t keyCode);
  // The first button, by index, that IsPressed reports; every button looked at counts as read.
  // Null when none.
  INPBUTTON* GetButtonPressed();

  uint32_t GetNumberCursors();
  // The first cursor with that identifier; null when none.
  INPCURSOR* GetCursor(int32_t id);
  INPCURSOR* GetCursorByIndex(int32_t index);
  // The first cursor, by index, whose position changed in the last update; null when none.
  INPCURSOR* GetCursorChanged();

protected:
  void SetEnabled(bool flag) { enabled = flag; }

private:
  bool enabled = false;
  bool created = false;
  int32_t type = INPDEVICE_TYPE_NONE;
  INPBUTTON nullButton;
};
