#include "INPLinuxDeviceKeyboard.h"

#include "GRPLinuxScreen.h"

#include <X11/Xlib.h>   // Required for: XQueryKeymap(), XGetKeyboardMapping(), XDisplayKeycodes()
#include <X11/keysym.h> // Required for: the XK_ key symbols

#include <cstring> // Required for: memset()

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
  {8, 1, 8, {XK_BackSpace, 0}},
  {9, 2, 0, {XK_Tab, 0}},
  // The keypad's Enter is the Return key too, as Windows reports it.
  {13, 3, 10, {XK_Return, XK_KP_Enter}},
  {27, 5, 0, {XK_Escape, 0}},
  {20, 6, 0, {XK_Caps_Lock, 0}},
  {161, 7, 0, {XK_Shift_R, 0}},
  {160, 8, 0, {XK_Shift_L, 0}},
  {163, 9, 0, {XK_Control_R, 0}},
  {162, 10, 0, {XK_Control_L, 0}},
  // Layouts with a third level put ISO_Level3_Shift on the right Alt key.
  {165, 11, 0, {XK_Alt_R, XK_ISO_Level3_Shift}},
  {164, 12, 0, {XK_Alt_L, 0}},
  {188, 20, ',', {XK_comma, 0}},
  {189, 21, '-', {XK_minus, 0}},
  {190, 22, '.', {XK_period, 0}},
  {32, 28, 32, {XK_space, 0}},
  {33, 29, 0, {XK_Prior, 0}},
  {34, 30, 0, {XK_Next, 0}},
  {35, 31, 0, {XK_End, 0}},
  {36, 32, 0, {XK_Home, 0}},
  {37, 33, 0, {XK_Left, 0}},
  {38, 34, 0, {XK_Up, 0}},
  {39, 35, 0, {XK_Right, 0}},
  {40, 36, 0, {XK_Down, 0}},
  {45, 37, 0, {XK_Insert, 0}},
  {46, 38, 0, {XK_Delete, 0}},
  {48, 39, '0', {XK_0, 0}},
  {49, 40, '1', {XK_1, 0}},
  {50, 41, '2', {XK_2, 0}},
  {51, 42, '3', {XK_3, 0}},
  {52, 43, '4', {XK_4, 0}},
  {53, 44, '5', {XK_5, 0}},
  {54, 45, '6', {XK_6, 0}},
  {55, 46, '7', {XK_7, 0}},
  {56, 47, '8', {XK_8, 0}},
  {57, 48, '9', {XK_9, 0}},
  {65, 49, 'A', {XK_a, 0}},
  {66, 50, 'B', {XK_b, 0}},
  {67, 51, 'C', {XK_c, 0}},
  {68, 52, 'D', {XK_d, 0}},
  {69, 53, 'E', {XK_e, 0}},
  {70, 54, 'F', {XK_f, 0}},
  {71, 55, 'G', {XK_g, 0}},
  {72, 56, 'H', {XK_h, 0}},
  {73, 57, 'I', {XK_i, 0}},
  {74, 58, 'J', {XK_j, 0}},
  {75, 59, 'K', {XK_k, 0}},
  {76, 60, 'L', {XK_l, 0}},
  {77, 61, 'M', {XK_m, 0}},
  {78, 62, 'N', {XK_n, 0}},
  {79, 63, 'O', {XK_o, 0}},
  {80, 64, 'P', {XK_p, 0}},
  {81, 65, 'Q', {XK_q, 0}},
  {82, 66, 'R', {XK_r, 0}},
  {83, 67, 'S', {XK_s, 0}},
  {84, 68, 'T', {XK_t, 0}},
  {85, 69, 'U', {XK_u, 0}},
  {86, 70, 'V', {XK_v, 0}},
  {87, 71, 'W', {XK_w, 0}},
  {88, 72, 'X', {XK_x, 0}},
  {89, 73, 'Y', {XK_y, 0}},
  {90, 74, 'Z', {XK_z, 0}},
  {144, 75, 0, {XK_Num_Lock, 0}},
  // The keypad digits are polled by their keys, so they count whatever the NumLock state.
  {96, 76, 0, {XK_KP_0, 0}},
  {97, 77, 0, {XK_KP_1, 0}},
  {98, 78, 0, {XK_KP_2, 0}},
  {99, 79, 0, {XK_KP_3, 0}},
  {100, 80, 0, {XK_KP_4, 0}},
  {101, 81, 0, {XK_KP_5, 0}},
  {102, 82, 0, {XK_KP_6, 0}},
  {103, 83, 0, {XK_KP_7, 0}},
  {104, 84, 0, {XK_KP_8, 0}},
  {105, 85, 0, {XK_KP_9, 0}},
  {106, 86, 0, {XK_KP_Multiply, 0}},
  {107, 87, '+', {XK_KP_Add, 0}},
  {109, 88, '-', {XK_KP_Subtract, 0}},
  {110, 89, ',', {XK_KP_Decimal, 0}},
  {111, 90, '\\', {XK_KP_Divide, 0}},
  {112, 91, 0, {XK_F1, 0}},
  {113, 92, 0, {XK_F2, 0}},
  {114, 93, 0, {XK_F3, 0}},
  {115, 94, 0, {XK_F4, 0}},
  {116, 95, 0, {XK_F5, 0}},
  {117, 96, 0, {XK_F6, 0}},
  {118, 97, 0, {XK_F7, 0}},
  {119, 98, 0, {XK_F8, 0}},
  {120, 99, 0, {XK_F9, 0}},
  {121, 100, 0, {XK_F10, 0}},
  {122, 101, 0, {XK_F11, 0}},
  {123, 102, 0, {XK_F12, 0}},
  {44, 103, 0, {XK_Print, 0}},
  {145, 104, 0, {XK_Scroll_Lock, 0}},
  {19, 105, 0, {XK_Pause, 0}},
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
  // Keys typed into another window are not the game's; the states stay as they were.
  if (!linuxScreen->IsForeground())
  {
    return false;
  }
  Display* display = linuxScreen->GetDisplay();
  if (display != resolvedDisplay)
  {
    ResolveKeycodes(display);
  }

  char keys[32];
  XQueryKeymap(display, keys);
  for (uint32_t index = 0; index < buttons.GetSize(); index++)
  {
    bool down = false;
    for (uint32_t slot = 0; slot < INPLINUXDEVICEKEYBOARD_MAXKEYCODES && keycodes[index][slot]; slot++)
    {
      down = down || IsKeycodeDown(keys, keycodes[index][slot]);
    }
    buttons.FastGet(index)->Poll(down, downBefore[index]);
    downBefore[index] = down;
  }
  return true;
}

void INPLINUXDEVICEKEYBOARD::Clean()
{
  screen = nullptr;
  resolvedDisplay = nullptr;
  memset(keycodes, 0, sizeof(keycodes));
  memset(downBefore, 0, sizeof(downBefore));
}

void INPLINUXDEVICEKEYBOARD::ResolveKeycodes(Display* display)
{
  memset(keycodes, 0, sizeof(keycodes));
  resolvedDisplay = display;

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
