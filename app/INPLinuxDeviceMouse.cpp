#include "INPLinuxDeviceMouse.h"

#include "GRPLinuxScreen.h"

#include <X11/Xlib.h> // Required for: XQueryPointer(), XGetGeometry(), Button1Mask...

#include <new> // Required for: std::nothrow

namespace
{
// The buttons in list order: Windows virtual-key code, button identifier, and the pointer-state bit
// of the X button (1 left, 2 middle, 3 right).
struct INPMOUSEBUTTON
{
  uint16_t keyCode;
  int32_t id;
  unsigned int mask;
};

constexpr INPMOUSEBUTTON mouseButtons[INPLINUXDEVICEMOUSE_NUMBERBUTTONS] = {
    {2, INPBUTTON_ID_MOUSERIGHT, Button3Mask},
    {1, INPBUTTON_ID_MOUSELEFT, Button1Mask},
    {4, INPBUTTON_ID_MOUSEMIDDLE, Button2Mask},
};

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
  if (!linuxScreen->IsForeground())
  {
    return false;
  }
  Display* display = linuxScreen->GetDisplay();
  const Window window = linuxScreen->GetWindow();

  // One round trip gives the position relative to the window and the state of every button.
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
    const bool down = (mask & mouseButtons[index].mask) != 0;
    button->Poll(down, downBefore[index]);
    downBefore[index] = down;
    if (cursor)
    {
      cursor->UpdateMotion(down);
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
