#include "INPLinuxDeviceKeyboard.h"

#include "GRPLinuxScreen.h"

#include "XTrace.h"

#include <X11/XKBlib.h> // Required for: XkbSetDetectableAutoRepeat()
#include <X11/Xlib.h>   // Required for: XQueryKeymap(), XGetKeyboardMapping(), XDisplayKeycodes()
#include <X11/keysym.h> // Required for: the XK_ key symbols

#include <bitset>  // Required for: std::bitset
#include <cstring> // Required for: memset(), memcpy()

namespace
{
// One key of the table: the Windows virtual-key code the engine knows it by, its button identifier, the
// character it types, and the X key symbols of the key (0 when unused). A button listens to every
// keycode that carries one of its symbols in any column of the key map, so a key found on two keycodes
// (Print, or the keypad's decimal key, which also carries KP_Delete) is seen on either.
struct INPKEY
{
  uint16_t keyCode;
  int32_t id;
  uint16_t character;
  KeySym symbols[2];
};

// clang-format off
constexpr INPKEY keyTable[] = {
  {8, INPBUTTON_ID_BACKSPACE, 8, {XK_BackSpace, 0}},
  {9, INPBUTTON_ID_TAB, 0, {XK_Tab, 0}},
  // The keypad's Enter is the Return key too, as Windows reports it.
  {13, INPBUTTON_ID_RETURN, 10, {XK_Return, XK_KP_Enter}},
  {27, INPBUTTON_ID_ESCAPE, 0, {XK_Escape, 0}},
  {20, INPBUTTON_ID_CAPSLOCK, 0, {XK_Caps_Lock, 0}},
  {161, INPBUTTON_ID_RIGHTSHIFT, 0, {XK_Shift_R, 0}},
  {160, INPBUTTON_ID_LEFTSHIFT, 0, {XK_Shift_L, 0}},
  {163, INPBUTTON_ID_RIGHTCONTROL, 0, {XK_Control_R, 0}},
  {162, INPBUTTON_ID_LEFTCONTROL, 0, {XK_Control_L, 0}},
  // Layouts with a third level put ISO_Level3_Shift on the right Alt key.
  {165, INPBUTTON_ID_RIGHTALT, 0, {XK_Alt_R, XK_ISO_Level3_Shift}},
  {164, INPBUTTON_ID_LEFTALT, 0, {XK_Alt_L, 0}},
  {188, INPBUTTON_ID_COMMA, ',', {XK_comma, 0}},
  {189, INPBUTTON_ID_MINUS, '-', {XK_minus, 0}},
  {190, INPBUTTON_ID_PERIOD, '.', {XK_period, 0}},
  {32, INPBUTTON_ID_SPACE, 32, {XK_space, 0}},
  {33, INPBUTTON_ID_PAGEUP, 0, {XK_Prior, 0}},
  {34, INPBUTTON_ID_PAGEDOWN, 0, {XK_Next, 0}},
  {35, INPBUTTON_ID_END, 0, {XK_End, 0}},
  {36, INPBUTTON_ID_HOME, 0, {XK_Home, 0}},
  {37, INPBUTTON_ID_LEFT, 0, {XK_Left, 0}},
  {38, INPBUTTON_ID_UP, 0, {XK_Up, 0}},
  {39, INPBUTTON_ID_RIGHT, 0, {XK_Right, 0}},
  {40, INPBUTTON_ID_DOWN, 0, {XK_Down, 0}},
  {45, INPBUTTON_ID_INSERT, 0, {XK_Insert, 0}},
  {46, INPBUTTON_ID_DELETE, 0, {XK_Delete, 0}},
  {48, INPBUTTON_ID_0, '0', {XK_0, 0}},
  {49, INPBUTTON_ID_1, '1', {XK_1, 0}},
  {50, INPBUTTON_ID_2, '2', {XK_2, 0}},
  {51, INPBUTTON_ID_3, '3', {XK_3, 0}},
  {52, INPBUTTON_ID_4, '4', {XK_4, 0}},
  {53, INPBUTTON_ID_5, '5', {XK_5, 0}},
  {54, INPBUTTON_ID_6, '6', {XK_6, 0}},
  {55, INPBUTTON_ID_7, '7', {XK_7, 0}},
  {56, INPBUTTON_ID_8, '8', {XK_8, 0}},
  {57, INPBUTTON_ID_9, '9', {XK_9, 0}},
  {65, INPBUTTON_ID_A, 'A', {XK_a, 0}},
  {66, INPBUTTON_ID_B, 'B', {XK_b, 0}},
  {67, INPBUTTON_ID_C, 'C', {XK_c, 0}},
  {68, INPBUTTON_ID_D, 'D', {XK_d, 0}},
  {69, INPBUTTON_ID_E, 'E', {XK_e, 0}},
  {70, INPBUTTON_ID_F, 'F', {XK_f, 0}},
  {71, INPBUTTON_ID_G, 'G', {XK_g, 0}},
  {72, INPBUTTON_ID_H, 'H', {XK_h, 0}},
  {73, INPBUTTON_ID_I, 'I', {XK_i, 0}},
  {74, INPBUTTON_ID_J, 'J', {XK_j, 0}},
  {75, INPBUTTON_ID_K, 'K', {XK_k, 0}},
  {76, INPBUTTON_ID_L, 'L', {XK_l, 0}},
  {77, INPBUTTON_ID_M, 'M', {XK_m, 0}},
  {78, INPBUTTON_ID_N, 'N', {XK_n, 0}},
  {79, INPBUTTON_ID_O, 'O', {XK_o, 0}},
  {80, INPBUTTON_ID_P, 'P', {XK_p, 0}},
  {81, INPBUTTON_ID_Q, 'Q', {XK_q, 0}},
  {82, INPBUTTON_ID_R, 'R', {XK_r, 0}},
  {83, INPBUTTON_ID_S, 'S', {XK_s, 0}},
  {84, INPBUTTON_ID_T, 'T', {XK_t, 0}},
  {85, INPBUTTON_ID_U, 'U', {XK_u, 0}},
  {86, INPBUTTON_ID_V, 'V', {XK_v, 0}},
  {87, INPBUTTON_ID_W, 'W', {XK_w, 0}},
  {88, INPBUTTON_ID_X, 'X', {XK_x, 0}},
  {89, INPBUTTON_ID_Y, 'Y', {XK_y, 0}},
  {90, INPBUTTON_ID_Z, 'Z', {XK_z, 0}},
  {144, INPBUTTON_ID_NUMLOCK, 0, {XK_Num_Lock, 0}},
  // The keypad digits are polled by their keys, so they count whatever the NumLock state.
  {96, INPBUTTON_ID_KEYPAD0, 0, {XK_KP_0, 0}},
  {97, INPBUTTON_ID_KEYPAD1, 0, {XK_KP_1, 0}},
  {98, INPBUTTON_ID_KEYPAD2, 0, {XK_KP_2, 0}},
  {99, INPBUTTON_ID_KEYPAD3, 0, {XK_KP_3, 0}},
  {100, INPBUTTON_ID_KEYPAD4, 0, {XK_KP_4, 0}},
  {101, INPBUTTON_ID_KEYPAD5, 0, {XK_KP_5, 0}},
  {102, INPBUTTON_ID_KEYPAD6, 0, {XK_KP_6, 0}},
  {103, INPBUTTON_ID_KEYPAD7, 0, {XK_KP_7, 0}},
  {104, INPBUTTON_ID_KEYPAD8, 0, {XK_KP_8, 0}},
  {105, INPBUTTON_ID_KEYPAD9, 0, {XK_KP_9, 0}},
  {106, INPBUTTON_ID_KEYPADMULTIPLY, 0, {XK_KP_Multiply, 0}},
  {107, INPBUTTON_ID_KEYPADADD, '+', {XK_KP_Add, 0}},
  {109, INPBUTTON_ID_KEYPADSUBTRACT, '-', {XK_KP_Subtract, 0}},
  {110, INPBUTTON_ID_KEYPADDECIMAL, ',', {XK_KP_Decimal, 0}},
  {111, INPBUTTON_ID_KEYPADDIVIDE, '\\', {XK_KP_Divide, 0}},
  {112, INPBUTTON_ID_F1, 0, {XK_F1, 0}},
  {113, INPBUTTON_ID_F2, 0, {XK_F2, 0}},
  {114, INPBUTTON_ID_F3, 0, {XK_F3, 0}},
  {115, INPBUTTON_ID_F4, 0, {XK_F4, 0}},
  {116, INPBUTTON_ID_F5, 0, {XK_F5, 0}},
  {117, INPBUTTON_ID_F6, 0, {XK_F6, 0}},
  {118, INPBUTTON_ID_F7, 0, {XK_F7, 0}},
  {119, INPBUTTON_ID_F8, 0, {XK_F8, 0}},
  {120, INPBUTTON_ID_F9, 0, {XK_F9, 0}},
  {121, INPBUTTON_ID_F10, 0, {XK_F10, 0}},
  {122, INPBUTTON_ID_F11, 0, {XK_F11, 0}},
  {123, INPBUTTON_ID_F12, 0, {XK_F12, 0}},
  {44, INPBUTTON_ID_PRINT, 0, {XK_Print, 0}},
  {145, INPBUTTON_ID_SCROLLLOCK, 0, {XK_Scroll_Lock, 0}},
  {19, INPBUTTON_ID_PAUSE, 0, {XK_Pause, 0}},
};
// clang-format on

static_assert(sizeof(keyTable) / sizeof(keyTable[0]) == INPLINUXDEVICEKEYBOARD_NUMBERKEYS);

bool IsKeycodeDown(const char keys[32], uint8_t keycode)
{
  return (static_cast<uint8_t>(keys[keycode / 8]) >> (keycode % 8)) & 1;
}
} // namespace

INPLINUXDEVICEKEYBOARD::INPLINUXDEVICEKEYBOARD(GRPSCREEN* newScreen)
{
  Clean();
  screen = newScreen;
  SetEnabled(true);
  SetType(INPDEVICE_TYPE_KEYBOARD);
  bool built = true;
  for (const INPKEY& key : keyTable)
  {
    if (!INPBUTTON::CreateButton(&buttons, key.keyCode, key.id, key.character))
    {
      built = false;
      break;
    }
  }
  SetCreated(built);
}

INPLINUXDEVICEKEYBOARD::~INPLINUXDEVICEKEYBOARD()
{
  buttons.DeleteContents();
  buttons.DeleteAll();
  SetCreated(false);
  SetEnabled(false);
  Clean();
}

bool INPLINUXDEVICEKEYBOARD::SetScreen(GRPSCREEN* newScreen)
{
  // What a screen is sent while the keyboard polls another is not read: coming back is a first look.
  if (newScreen != screen)
  {
    lookedWindow = 0;
  }
  screen = newScreen;
  return true;
}

bool INPLINUXDEVICEKEYBOARD::Release()
{
  for (uint32_t index = 0; index < buttons.GetSize(); index++)
  {
    INPBUTTON* button = buttons.FastGet(index);
    button->SetPressed(false);
    button->SetLatched(true);
  }
  return true;
}

bool INPLINUXDEVICEKEYBOARD::Update()
{
  if (!IsEnabled() || !IsCreated())
  {
    return false;
  }
  // Only the X server knows the keys: without a Linux screen there is nothing to poll.
  GRPLINUXSCREEN* linuxScreen = dynamic_cast<GRPLINUXSCREEN*>(screen);
  if (!linuxScreen || !linuxScreen->GetDisplay())
  {
    return false;
  }
  Display* display = linuxScreen->GetDisplay();
  if (display != resolvedDisplay)
  {
    ResolveKeycodes(display);
  }

  // The key map gives the keys down as the server reads the query; the key events it sent before it
  // are the presses and releases since the previous query, in their order.
  const unsigned long query = NextRequest(display);
  char keys[32];
  XQueryKeymap(display, keys);
  events.clear();
  linuxScreen->TakeInputEvents(INPLINUXEVENT_KEY, query, events);

  // Keys typed into another window are not the game's; the states stay as they were, and the presses of
  // the next poll count from the keys down now.
  if (!linuxScreen->IsForeground())
  {
    memcpy(keymap, keys, sizeof(keymap));
    return false;
  }
  // A window not looked at before: its events came before the look, and a key down was pressed before.
  const bool firstLook = linuxScreen->GetWindowSerial() != lookedWindow;
  lookedWindow = linuxScreen->GetWindowSerial();

  // The keycodes that went down since the previous query. The server repeats a held key as presses
  // alone (detectable auto-repeat): a press of a key already down is no new press.
  std::bitset<256> down;
  for (uint32_t keycode = 0; keycode < 256; keycode++)
  {
    down[keycode] = IsKeycodeDown(keymap, static_cast<uint8_t>(keycode));
  }
  std::bitset<256> pressedSince;
  for (const INPLINUXEVENTQUEUE::EVENT& event : events)
  {
    if (event.code > 255)
    {
      continue;
    }
    if (event.down && !down[event.code])
    {
      pressedSince[event.code] = true;
    }
    down[event.code] = event.down;
  }

  for (uint32_t index = 0; index < buttons.GetSize(); index++)
  {
    bool isDown = false;
    bool pressed = false;
    for (uint32_t slot = 0; slot < INPLINUXDEVICEKEYBOARD_MAXKEYCODES && keycodes[index][slot]; slot++)
    {
      isDown = isDown || IsKeycodeDown(keys, keycodes[index][slot]);
      pressed = pressed || pressedSince[keycodes[index][slot]];
    }
    downBefore[index] =
        INPLINUXEVENTQUEUE::PollButton(buttons.FastGet(index), isDown, pressed, firstLook, downBefore[index]);
  }
  memcpy(keymap, keys, sizeof(keymap));
  return true;
}

void INPLINUXDEVICEKEYBOARD::Clean()
{
  screen = nullptr;
  resolvedDisplay = nullptr;
  memset(keycodes, 0, sizeof(keycodes));
  memset(downBefore, 0, sizeof(downBefore));
  memset(keymap, 0, sizeof(keymap));
  lookedWindow = 0;
  events.clear();
}

void INPLINUXDEVICEKEYBOARD::ResolveKeycodes(Display* display)
{
  memset(keycodes, 0, sizeof(keycodes));
  resolvedDisplay = display;

  // A held key then comes as presses alone, not as a release and a press each time the server repeats
  // it, which would read as new presses.
  Bool detectable = False;
  if (!XkbSetDetectableAutoRepeat(display, True, &detectable) || !detectable)
  {
    XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                       XT("INPLINUXDEVICEKEYBOARD::ResolveKeycodes: the X server repeats held keys as "
                          "releases and presses: a held key counts as pressed again at each repeat"));
  }

  int minimum = 0;
  int maximum = 0;
  XDisplayKeycodes(display, &minimum, &maximum);
  if (minimum < 1 || maximum > 255 || maximum < minimum)
  {
    return;
  }
  int perKeycode = 0;
  KeySym* map =
      XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKeycode);
  if (!map)
  {
    return;
  }
  for (uint32_t index = 0; index < INPLINUXDEVICEKEYBOARD_NUMBERKEYS; index++)
  {
    uint32_t found = 0;
    for (int keycode = minimum; keycode <= maximum && found < INPLINUXDEVICEKEYBOARD_MAXKEYCODES; keycode++)
    {
      const KeySym* symbols = map + static_cast<ptrdiff_t>(keycode - minimum) * perKeycode;
      bool match = false;
      for (int column = 0; column < perKeycode && !match; column++)
      {
        match = symbols[column] != NoSymbol && (symbols[column] == keyTable[index].symbols[0] ||
                                                symbols[column] == keyTable[index].symbols[1]);
      }
      if (match)
      {
        keycodes[index][found] = static_cast<uint8_t>(keycode);
        found++;
      }
    }
  }
  XFree(map);
}
