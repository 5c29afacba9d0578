/*
 * Keeps a state's transitions in two parallel arrays, with the used slots packed at the front.
 * AddTransition fills the first free slot, GetNextState stops searching there, and
 * RemoveTransition shifts later slots down so that no transition is hidden behind a gap.
 */
#include "XFSMachineState.h"

#include <new>

XFSMACHINESTATE::XFSMACHINESTATE(int32_t stateID, int32_t slots)
{
  Clean();
  id = stateID;
  if (slots < 1)
  {
    slots = 1;
  }
  // The trailing () zeroes the arrays, which marks each slot free.
  events = new (std::nothrow) int32_t[slots]();
  nextStates = new (std::nothrow) int32_t[slots]();
  if (!events || !nextStates)
  {
    delete[] events;
    delete[] nextStates;
    events = nullptr;
    nextStates = nullptr;
    // Capacity is still 0 here, so the loops of the other methods never touch the null arrays.
    return;
  }
  capacity = slots;
}

XFSMACHINESTATE::~XFSMACHINESTATE()
{
  delete[] events;
  delete[] nextStates;
  Clean();
}

bool XFSMACHINESTATE::AddTransition(int32_t event, int32_t nextState)
{
  for (int32_t slot = 0; slot < capacity; slot++)
  {
    if (nextStates[slot] == 0)
    {
      events[slot] = event;
      nextStates[slot] = nextState;
      return true;
    }
  }
  return false;
}

int32_t XFSMACHINESTATE::GetNextState(int32_t event) const
{
  for (int32_t slot = 0; slot < capacity && nextStates[slot] != 0; slot++)
  {
    if (events[slot] == event)
    {
      // When an event was added twice, the earlier slot wins.
      return nextStates[slot];
    }
  }
  return id;
}

bool XFSMACHINESTATE::RemoveTransition(int32_t nextState)
{
  // Free slots lead to 0: there is no transition to 0 to remove.
  if (nextState == 0)
  {
    return false;
  }
  int32_t slot = 0;
  while (slot < capacity && nextStates[slot] != nextState)
  {
    slot++;
  }
  if (slot == capacity)
  {
    return false;
  }
  // Removing 4 from next states 4, 5, 6 gives 5, 6, 0; the last used slot is cleared after the
  // loop.
  for (; slot + 1 < capacity && nextStates[slot + 1] != 0; slot++)
  {
    events[slot] = events[slot + 1];
    nextStates[slot] = nextStates[slot + 1];
  }
  events[slot] = 0;
  nextStates[slot] = 0;
  return true;
}

void XFSMACHINESTATE::Clean()
{
  id = 0;
  capacity = 0;
  events = nullptr;
  nextStates = nullptr;
}
