#include "INPLinuxEventQueue.h"

#include "INPButton.h"

bool INPLINUXEVENTQUEUE::Add(int32_t kind, const EVENT& event)
{
  if (kind != INPLINUXEVENT_KEY && kind != INPLINUXEVENT_BUTTON)
    return false;
  std::deque<EVENT>& queue = queues[kind];
  if (queue.size() >= INPLINUXEVENTQUEUE_CAPACITY)
    queue.pop_front();
  queue.push_back(event);
  return true;
}

void INPLINUXEVENTQUEUE::Take(int32_t kind, unsigned long before, std::vector<EVENT>& taken)
{
  if (kind != INPLINUXEVENT_KEY && kind != INPLINUXEVENT_BUTTON)
    return;
  // Events are kept in the order the server sent them, so their serials never go down.
  std::deque<EVENT>& queue = queues[kind];
  while (!queue.empty() && queue.front().serial < before)
  {
    taken.push_back(queue.front());
    queue.pop_front();
  }
}

void INPLINUXEVENTQUEUE::Clear()
{
  for (std::deque<EVENT>& queue : queues)
    queue.clear();
}

size_t INPLINUXEVENTQUEUE::GetSize(int32_t kind) const
{
  if (kind != INPLINUXEVENT_KEY && kind != INPLINUXEVENT_BUTTON)
    return 0;
  return queues[kind].size();
}

bool INPLINUXEVENTQUEUE::PollButton(INPBUTTON* button, bool down, bool pressedSince, bool firstLook,
                                    bool downBefore)
{
  // Events that came before the first look are no presses of this window's.
  const bool pressed = pressedSince && !firstLook;
  const bool seenDown = down || pressed;
  button->Poll(seenDown, downBefore && !pressed);
  if (firstLook && down)
    button->SetState(INPBUTTON_STATE_HELD);
  return seenDown;
}
