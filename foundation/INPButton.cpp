/*
 * Tracks one button through two parallel records: the state, which follows each poll, and the
 * pressed flag, which can outlast the key. Poll feeds both, and the read flag decides whether a
 * release clears the press at once or latches it for the next IsPressed.
 */
#include "INPButton.h"

#include "XFactory.h"
#include "XTimer.h"

#include <new> // Required for: std::nothrow

INPBUTTON::INPBUTTON()
{
  // Must come before the timer is created, because Clean sets the timer pointer to null.
  Clean();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (factory)
  {
    timer = factory->CreateTimer();
  }
}

INPBUTTON::~INPBUTTON()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (timer && factory)
  {
    factory->DeleteTimer(timer);
  }
  Clean();
}

bool INPBUTTON::CreateButton(XVECTOR<INPBUTTON*>* list, uint32_t keyCode, int32_t id, uint32_t character)
{
  if (!list)
  {
    return false;
  }
  INPBUTTON* button = new (std::nothrow) INPBUTTON();
  if (!button)
  {
    return false;
  }
  button->SetKeyCode(static_cast<uint16_t>(keyCode));
  button->SetCharacter(static_cast<uint16_t>(character));
  button->SetID(id);
  // The list holds the bare pointer, so the button is deleted here only when the append fails.
  if (!list->Add(button))
  {
    delete button;
    return false;
  }
  return true;
}

int32_t INPBUTTON::GetState()
{
  // A press seen only through this call counts as read, so the release drops it instead of
  // latching it.
  read = true;
  return state;
}

void INPBUTTON::SetPressed(bool flag)
{
  // Only the change from up to down restarts the timer; repeating true keeps the age of the press.
  if (flag && flag != pressed && timer)
  {
    timer->Reset();
  }
  pressed = flag;
  if (flag)
  {
    read = false;
  }
}

void INPBUTTON::Poll(bool down, bool downBefore)
{
  if (down)
  {
    if (downBefore)
    {
      state = INPBUTTON_STATE_HELD;
      return;
    }
    // A new press; one that went up unread merges into it, so it is still reported once.
    if (timer)
    {
      timer->Reset();
    }
    pressed = true;
    read = false;
    latched = false;
    if (state != INPBUTTON_STATE_HELD)
    {
      state = INPBUTTON_STATE_PRESSED;
    }
    return;
  }
  // Up: a press nobody has read stays pressed, latched, so the next IsPressed still reports it.
  if (read)
  {
    SetPressed(false);
  }
  else
  {
    latched = true;
  }
  // The first poll after the key goes up gives RELEASED, the next one UP.
  state = (state == INPBUTTON_STATE_PRESSED || state == INPBUTTON_STATE_HELD) ? INPBUTTON_STATE_RELEASED
                                                                              : INPBUTTON_STATE_UP;
}

bool INPBUTTON::IsPressed()
{
  read = true;
  const bool result = pressed;
  if (latched)
  {
    SetPressed(false);
    latched = false;
  }
  return result;
}

bool INPBUTTON::IsPressedWithRelease()
{
  if (!IsPressed())
  {
    return false;
  }
  // Poll does not raise the flag again while the key stays held, so further calls answer false
  // until a new press.
  SetPressed(false);
  return true;
}

uint64_t INPBUTTON::GetTimePressed() const
{
  if (!pressed || !timer)
  {
    return 0;
  }
  return timer->GetMeasureMilliSeconds();
}

bool INPBUTTON::SetTimePressed(uint64_t milliseconds)
{
  if (!timer)
  {
    return false;
  }
  // Resetting first makes the age exactly the given value instead of adding to the time already
  // run.
  timer->Reset();
  timer->AddMilliSeconds(milliseconds);
  return true;
}

void INPBUTTON::Clean()
{
  state = INPBUTTON_STATE_UP;
  id = 0;
  keyCode = 0;
  character = 0;
  value = 0.0f;
  pressed = false;
  read = true;
  latched = false;
  timer = nullptr;
}
