#include "INPLinuxDeviceMouse.h"

#include "GRPLinuxScreen.h"

#include <X11/Xlib.h> // Required for: XQueryPointer(), XGetGeometry(), Button1Mask...

#include <new> // Required for: std::nothrow

namespace
{
// The buttons in list order: Windows virtual-key code, button identifier, the X button number (1 left,
// 2 middle, 3 right) and its pointer-state bit.
struct INPMOUSEBUTTON
{
  uint16_t keyCode;
  int32_t id;
  uint32_t number;
  unsigned int mask;
};

constexpr INPMOUSEBUTTON mouseButtons[INPLINUXDEVICEMOUSE_NUMBERBUTTONS] = {
    {2, INPBUTTON_ID_MOUSERIGHT, Button3, Button3Mask},
    {1, INPBUTTON_ID_MOUSELEFT, Button1, Button1Mask},
    {4, INPBUTTON_ID_MOUSEMIDDLE, Button2, Button2Mask},
};

// The pointer-state bit of an X button number; 0 for the wheel's and the others the mouse has no
// button for.
unsigned int MaskOf(uint32_t number)
{
  for (const INPMOUSEBUTTON& button : mouseButtons)
  {
    if (button.number == number)
    {
      return button.mask;
    }
  }
  return 0;
}

constexpr int32_t cursorID = 1;
} // namespace

INPLINUXDEVICEMOUSE::INPLINUXDEVICEMOUSE(GRPSCREEN* newScreen)
{
  Clean();
  SetType(INPDEVICE_TYPE_MOUSE);
  SetScreen(newScreen);
  SetEnabled(true);
  bool built = true;
  for (const INPMOUSEBUTTON& button : mouseButtons)
  {
    if (!INPBUTTON::CreateButton(&buttons, button.keyCode, button.id, 0))
    {
      built = false;
      break;
    }
  }
  SetCreated(built && CreateCursors());
}

INPLINUXDEVICEMOUSE::~INPLINUXDEVICEMOUSE()
{
  buttons.DeleteContents();
  buttons.DeleteAll();
  cursors.DeleteContentsOnce();
  cursors.DeleteAll();
  SetCreated(false);
  SetEnabled(false);
  Clean();
}

bool INPLINUXDEVICEMOUSE::SetScreen(GRPSCREEN* newScreen)
{
  if (newScreen)
  {
    // What a screen is sent while the mouse polls another is not read: coming back is a first look.
    if (newScreen != screen)
    {
      lookedWindow = 0;
    }
    screen = newScreen;
  }
  return true;
}

bool INPLINUXDEVICEMOUSE::Update()
{
  if (!IsCreated())
  {
    return false;
  }
  // Only the X server knows the pointer: without a Linux screen there is nothing to poll.
  GRPLINUXSCREEN* linuxScreen = dynamic_cast<GRPLINUXSCREEN*>(screen);
  if (!linuxScreen || !linuxScreen->GetDisplay())
  {
    return false;
  }
  Display* display = linuxScreen->GetDisplay();
  const Window window = linuxScreen->GetWindow();

  // One round trip gives the position relative to the window and the state of every button as the
  // server reads it; the button events it sent before are the presses and releases since the previous
  // query, in their order.
  const unsigned long query = NextRequest(display);
  float x = 0.0f;
  float y = 0.0f;
  unsigned int mask = 0;
  Window root = 0;
  Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  Window geometryRoot = 0;
  int left = 0;
  int top = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  if (window && XQueryPointer(display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask) &&
      XGetGeometry(display, window, &geometryRoot, &left, &top, &width, &height, &border, &depth))
  {
    // The window's size, not the screen's stored one: a window manager may have resized it.
    const int64_t fromBottom = static_cast<int64_t>(height) - windowY;
    x = static_cast<float>(windowX);
    y = static_cast<float>(fromBottom);
    if (windowX < 0 || fromBottom < 0 || windowX > static_cast<int64_t>(width) ||
        fromBottom > static_cast<int64_t>(height))
    {
      x = -1.0f;
      y = -1.0f;
    }
  }
  events.clear();
  linuxScreen->TakeInputEvents(INPLINUXEVENT_BUTTON, query, events);

  // The states stay as they were while another window has the focus, and the presses of the next poll
  // count from the buttons down now.
  if (!linuxScreen->IsForeground())
  {
    buttonMask = mask;
    return false;
  }
  // A window not looked at before: its events came before the look, and a button down was pressed
  // before.
  const bool firstLook = linuxScreen->GetWindowSerial() != lookedWindow;
  lookedWindow = linuxScreen->GetWindowSerial();

  // The buttons that went down since the previous query: a press of a button that was up.
  unsigned int down = buttonMask;
  unsigned int pressedSince = 0;
  for (const INPLINUXEVENTQUEUE::EVENT& event : events)
  {
    const unsigned int bit = MaskOf(event.code);
    if (event.down && !(down & bit))
    {
      pressedSince |= bit;
    }
    down = event.down ? (down | bit) : (down & ~bit);
  }
  buttonMask = mask;

  for (uint32_t index = 0; index < INPLINUXDEVICEMOUSE_NUMBERBUTTONS; index++)
  {
    INPBUTTON* button = buttons.Get(index);
    if (!button)
    {
      continue;
    }
    INPCURSOR* cursor = cursors.Get(index);
    if (cursor)
    {
      if (cursor->GetX() != x || cursor->GetY() != y)
      {
        cursor->SetChanged(true);
        cursor->SetX(x);
        cursor->SetY(y);
      }
      else
      {
        cursor->SetChanged(false);
      }
    }
    const bool isDown = (mask & mouseButtons[index].mask) != 0;
    const bool pressed = (pressedSince & mouseButtons[index].mask) != 0;
    downBefore[index] = INPLINUXEVENTQUEUE::PollButton(button, isDown, pressed, firstLook, downBefore[index]);
    if (cursor)
    {
      cursor->UpdateMotion(downBefore[index]);
    }
  }
  return true;
}

void INPLINUXDEVICEMOUSE::Clean()
{
  screen = nullptr;
  for (bool& flag : downBefore)
  {
    flag = false;
  }
  buttonMask = 0;
  lookedWindow = 0;
  events.clear();
}

bool INPLINUXDEVICEMOUSE::CreateCursors()
{
  for (uint32_t index = 0; index < INPLINUXDEVICEMOUSE_NUMBERBUTTONS; index++)
  {
    INPCURSOR* cursor = new (std::nothrow) INPCURSOR();
    if (!cursor)
    {
      return false;
    }
    cursor->SetID(cursorID);
    if (!cursors.Add(cursor))
    {
      delete cursor;
      return false;
    }
  }
  return true;
}
