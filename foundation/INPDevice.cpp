/*
 * Searches the button and cursor lists that a derived device supplies through GetButtons and
 * GetCursors; the base versions return null, which counts as an empty device. The lookups by
 * identifier, index or code answer a missing button with the shared null button, but a missing
 * cursor with a null pointer, which callers must test for.
 */
#include "INPDevice.h"

#include "INPCursor.h"

INPDEVICE::INPDEVICE()
{
  // A new button starts as UP, so the null button is set to NONE to tell it apart from a real idle
  // one.
  nullButton.SetState(INPBUTTON_STATE_NONE);
}

uint32_t INPDEVICE::GetNumberButtons()
{
  XVECTOR<INPBUTTON*>* buttons = GetButtons();
  return buttons ? buttons->GetSize() : 0;
}

INPBUTTON* INPDEVICE::GetButton(int32_t id)
{
  XVECTOR<INPBUTTON*>* buttons = GetButtons();
  if (buttons)
  {
    for (uint32_t index = 0; index < buttons->GetSize(); index++)
    {
      INPBUTTON* button = buttons->FastGet(index);
      // Null entries are skipped, and with duplicate identifiers the lowest index wins.
      if (button && button->GetID() == id)
      {
        return button;
      }
    }
  }
  return &nullButton;
}

bool INPDEVICE::IsButtonAvailable(int32_t id)
{
  // Compares addresses, so the button is not marked as read.
  return GetButton(id) != &nullButton;
}

INPBUTTON* INPDEVICE::GetButtonByIndex(int32_t index)
{
  XVECTOR<INPBUTTON*>* buttons = GetButtons();
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (!buttons || index < 0 || static_cast<uint32_t>(index) >= buttons->GetSize())
  {
    return &nullButton;
  }
  INPBUTTON* button = buttons->FastGet(static_cast<uint32_t>(index));
  return button ? button : &nullButton;
}

int32_t INPDEVICE::GetButtonState(int32_t id)
{
  INPBUTTON* button = GetButton(id);
  return button == &nullButton ? INPBUTTON_STATE_NONE : button->GetState();
}

INPBUTTON* INPDEVICE::GetButtonByCode(uint32_t keyCode)
{
  // Buttons keep 16-bit codes, so the argument is cut the same way: 0x10041 finds the button with
  // code 0x0041.
  const uint16_t code = static_cast<uint16_t>(keyCode);
  XVECTOR<INPBUTTON*>* buttons = GetButtons();
  if (buttons)
  {
    for (uint32_t index = 0; index < buttons->GetSize(); index++)
    {
      INPBUTTON* button = buttons->FastGet(index);
      if (button && button->GetKeyCode() == code)
      {
        return button;
      }
    }
  }
  // Every miss gives the null button, also on a device with buttons, so a caller that tests only for
  // the null button never dereferences a null pointer.
  return &nullButton;
}

INPBUTTON* INPDEVICE::GetButtonPressed()
{
  XVECTOR<INPBUTTON*>* buttons = GetButtons();
  if (!buttons)
  {
    return nullptr;
  }
  for (uint32_t index = 0; index < buttons->GetSize(); index++)
  {
    INPBUTTON* button = buttons->FastGet(index);
    // IsPressed uses up a latched press, and the search stops at the first hit, so buttons further
    // on keep theirs for a later call.
    if (button && button->IsPressed())
    {
      return button;
    }
  }
  return nullptr;
}

uint32_t INPDEVICE::GetNumberCursors()
{
  XVECTOR<INPCURSOR*>* cursors = GetCursors();
  return cursors ? cursors->GetSize() : 0;
}

INPCURSOR* INPDEVICE::GetCursor(int32_t id)
{
  XVECTOR<INPCURSOR*>* cursors = GetCursors();
  if (!cursors)
  {
    return nullptr;
  }
  for (uint32_t index = 0; index < cursors->GetSize(); index++)
  {
    INPCURSOR* cursor = cursors->FastGet(index);
    if (cursor && cursor->GetID() == id)
    {
      return cursor;
    }
  }
  return nullptr;
}

INPCURSOR* INPDEVICE::GetCursorByIndex(int32_t index)
{
  XVECTOR<INPCURSOR*>* cursors = GetCursors();
  if (!cursors || index < 0 || static_cast<uint32_t>(index) >= cursors->GetSize())
  {
    return nullptr;
  }
  // A null entry in the list is returned as it is, so null does not always mean a bad index.
  return cursors->FastGet(static_cast<uint32_t>(index));
}

INPCURSOR* INPDEVICE::GetCursorChanged()
{
  XVECTOR<INPCURSOR*>* cursors = GetCursors();
  if (!cursors)
  {
    return nullptr;
  }
  for (uint32_t index = 0; index < cursors->GetSize(); index++)
  {
    INPCURSOR* cursor = cursors->FastGet(index);
    // The changed flag is only read here, so repeated calls give the same cursor until a flag or
    // the list changes.
    if (cursor && cursor->IsChanged())
    {
      return cursor;
    }
  }
  return nullptr;
}
