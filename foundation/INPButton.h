// One key or mouse button of an input device: its identifier, platform key code and typed character,
// and the per-frame state the device's update keeps (INPBUTTON_STATE_*) with a press latch so a short
// press is read once.
#pragma once

#include "XBase.h"
#include "XVector.h"

class XTIMER;

// The states a device's update keeps; NONE only for a device's null button.
constexpr int32_t INPBUTTON_STATE_NONE = 0;
constexpr int32_t INPBUTTON_STATE_RELEASED = 1; // went up this frame
constexpr int32_t INPBUTTON_STATE_UP = 2;
constexpr int32_t INPBUTTON_STATE_PRESSED = 3; // went down this frame
constexpr int32_t INPBUTTON_STATE_HELD = 4;

// Button identifiers: the input vocabulary the game and the fighter controllers name keys by. The
// keyboard's keys (identifiers 4, 13 to 19 and 23 to 27 belong to no key); INPBUTTON_ID_0.._9 are the
// digit keys above the letters, INPBUTTON_ID_KEYPAD0.._9 the keypad's.
constexpr int32_t INPBUTTON_ID_BACKSPACE = 1;
constexpr int32_t INPBUTTON_ID_TAB = 2;
constexpr int32_t INPBUTTON_ID_RETURN = 3;
constexpr int32_t INPBUTTON_ID_ESCAPE = 5;
constexpr int32_t INPBUTTON_ID_CAPSLOCK = 6;
constexpr int32_t INPBUTTON_ID_RIGHTSHIFT = 7;
constexpr int32_t INPBUTTON_ID_LEFTSHIFT = 8;
constexpr int32_t INPBUTTON_ID_RIGHTCONTROL = 9;
constexpr int32_t INPBUTTON_ID_LEFTCONTROL = 10;
constexpr int32_t INPBUTTON_ID_RIGHTALT = 11;
constexpr int32_t INPBUTTON_ID_LEFTALT = 12;
constexpr int32_t INPBUTTON_ID_COMMA = 20;
constexpr int32_t INPBUTTON_ID_MINUS = 21;
constexpr int32_t INPBUTTON_ID_PERIOD = 22;
constexpr int32_t INPBUTTON_ID_SPACE = 28;
constexpr int32_t INPBUTTON_ID_PAGEUP = 29;
constexpr int32_t INPBUTTON_ID_PAGEDOWN = 30;
constexpr int32_t INPBUTTON_ID_END = 31;
constexpr int32_t INPBUTTON_ID_HOME = 32;
constexpr int32_t INPBUTTON_ID_LEFT = 33;
constexpr int32_t INPBUTTON_ID_UP = 34;
constexpr int32_t INPBUTTON_ID_RIGHT = 35;
constexpr int32_t INPBUTTON_ID_DOWN = 36;
constexpr int32_t INPBUTTON_ID_INSERT = 37;
constexpr int32_t INPBUTTON_ID_DELETE = 38;
constexpr int32_t INPBUTTON_ID_0 = 39;
constexpr int32_t INPBUTTON_ID_1 = 40;
constexpr int32_t INPBUTTON_ID_2 = 41;
constexpr int32_t INPBUTTON_ID_3 = 42;
constexpr int32_t INPBUTTON_ID_4 = 43;
constexpr int32_t INPBUTTON_ID_5 = 44;
constexpr int32_t INPBUTTON_ID_6 = 45;
constexpr int32_t INPBUTTON_ID_7 = 46;
constexpr int32_t INPBUTTON_ID_8 = 47;
constexpr int32_t INPBUTTON_ID_9 = 48;
constexpr int32_t INPBUTTON_ID_A = 49;
constexpr int32_t INPBUTTON_ID_B = 50;
constexpr int32_t INPBUTTON_ID_C = 51;
constexpr int32_t INPBUTTON_ID_D = 52;
constexpr int32_t INPBUTTON_ID_E = 53;
constexpr int32_t INPBUTTON_ID_F = 54;
constexpr int32_t INPBUTTON_ID_G = 55;
constexpr int32_t INPBUTTON_ID_H = 56;
constexpr int32_t INPBUTTON_ID_I = 57;
constexpr int32_t INPBUTTON_ID_J = 58;
constexpr int32_t INPBUTTON_ID_K = 59;
constexpr int32_t INPBUTTON_ID_L = 60;
constexpr int32_t INPBUTTON_ID_M = 61;
constexpr int32_t INPBUTTON_ID_N = 62;
constexpr int32_t INPBUTTON_ID_O = 63;
constexpr int32_t INPBUTTON_ID_P = 64;
constexpr int32_t INPBUTTON_ID_Q = 65;
constexpr int32_t INPBUTTON_ID_R = 66;
constexpr int32_t INPBUTTON_ID_S = 67;
constexpr int32_t INPBUTTON_ID_T = 68;
constexpr int32_t INPBUTTON_ID_U = 69;
constexpr int32_t INPBUTTON_ID_V = 70;
constexpr int32_t INPBUTTON_ID_W = 71;
constexpr int32_t INPBUTTON_ID_X = 72;
constexpr int32_t INPBUTTON_ID_Y = 73;
constexpr int32_t INPBUTTON_ID_Z = 74;
constexpr int32_t INPBUTTON_ID_NUMLOCK = 75;
constexpr int32_t INPBUTTON_ID_KEYPAD0 = 76;
constexpr int32_t INPBUTTON_ID_KEYPAD1 = 77;
constexpr int32_t INPBUTTON_ID_KEYPAD2 = 78;
constexpr int32_t INPBUTTON_ID_KEYPAD3 = 79;
constexpr int32_t INPBUTTON_ID_KEYPAD4 = 80;
constexpr int32_t INPBUTTON_ID_KEYPAD5 = 81;
constexpr int32_t INPBUTTON_ID_KEYPAD6 = 82;
constexpr int32_t INPBUTTON_ID_KEYPAD7 = 83;
constexpr int32_t INPBUTTON_ID_KEYPAD8 = 84;
constexpr int32_t INPBUTTON_ID_KEYPAD9 = 85;
constexpr int32_t INPBUTTON_ID_KEYPADMULTIPLY = 86;
constexpr int32_t INPBUTTON_ID_KEYPADADD = 87;
constexpr int32_t INPBUTTON_ID_KEYPADSUBTRACT = 88;
constexpr int32_t INPBUTTON_ID_KEYPADDECIMAL = 89;
constexpr int32_t INPBUTTON_ID_KEYPADDIVIDE = 90;
constexpr int32_t INPBUTTON_ID_F1 = 91;
constexpr int32_t INPBUTTON_ID_F2 = 92;
constexpr int32_t INPBUTTON_ID_F3 = 93;
constexpr int32_t INPBUTTON_ID_F4 = 94;
constexpr int32_t INPBUTTON_ID_F5 = 95;
constexpr int32_t INPBUTTON_ID_F6 = 96;
constexpr int32_t INPBUTTON_ID_F7 = 97;
constexpr int32_t INPBUTTON_ID_F8 = 98;
constexpr int32_t INPBUTTON_ID_F9 = 99;
constexpr int32_t INPBUTTON_ID_F10 = 100;
constexpr int32_t INPBUTTON_ID_F11 = 101;
constexpr int32_t INPBUTTON_ID_F12 = 102;
constexpr int32_t INPBUTTON_ID_PRINT = 103;
constexpr int32_t INPBUTTON_ID_SCROLLLOCK = 104;
constexpr int32_t INPBUTTON_ID_PAUSE = 105;
// The mouse's buttons.
constexpr int32_t INPBUTTON_ID_MOUSERIGHT = 106;
constexpr int32_t INPBUTTON_ID_MOUSELEFT = 107;
constexpr int32_t INPBUTTON_ID_MOUSEMIDDLE = 108;

class INPBUTTON
{
public:
  // A new button is up (INPBUTTON_STATE_UP) and counts as read; its press timer comes from the platform
  // factory.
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
  // now; downBefore: it was down at the previous poll. The state goes UP -> PRESSED on the poll that sees
  // the key go down, HELD while it stays down, then RELEASED and UP once it is up. The press flag is raised
  // when the key goes down, not at every poll, so a press taken with IsPressedWithRelease stays taken while
  // the key is held and the press timer runs from the press. Not a read of the button.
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
