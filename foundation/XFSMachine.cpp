/*
 * Drives a state machine over a map from identifiers to state objects it owns. SetEvent stores one
 * pending event, a later one replacing it; Update hands it to Step, which asks the current state's
 * object for the next state. Event 0 doubles as no event, so an Update with nothing pending still
 * steps with 0.
 */
#include "XFSMachine.h"

#include <new>

XFSMACHINE::XFSMACHINE(int32_t initialState)
{
  Clean();
  state = initialState;
}

XFSMACHINE::~XFSMACHINE()
{
  DeleteAllStates();
  Clean();
}

bool XFSMACHINE::SetEvent(int32_t newEvent)
{
  event = newEvent;
  return true;
}

XFSMACHINESTATE* XFSMACHINE::GetStateByID(int32_t id) const
{
  return states.Get(id);
}

bool XFSMACHINE::AddState(XFSMACHINESTATE* newState)
{
  if (!newState)
  {
    return false;
  }
  return states.Add(newState->GetID(), newState);
}

bool XFSMACHINE::AddState(int32_t id, int32_t count)
{
  XFSMACHINESTATE* newState = new (std::nothrow) XFSMACHINESTATE(id, count);
  if (!newState)
  {
    return false;
  }
  // The pair (0, 0) leaves its slot free, so the last slot stays free.
  for (int32_t index = 0; index < count; index++)
  {
    // With count 3, (0, 0) leaves slot 0 free, (1, 1) then takes it and (2, 2) takes slot 1. Event
    // 0 therefore has no transition and keeps the state.
    if (!newState->AddTransition(index, index) && index != 0)
    {
      delete newState;
      return false;
    }
  }
  return AddOrDelete(newState);
}

bool XFSMACHINE::AddStateFromPairs(int32_t id, int32_t firstEvent, int32_t firstNext, const int32_t* values,
                                   uint32_t size)
{
  uint32_t count = 0;
  // The first -1 ends the list, so -1 cannot serve as an event or next state here.
  while (count < size && values[count] != -1)
  {
    count++;
  }
  if (count == size || count % 2 != 0)
  {
    return false;
  }
  // One slot for the first pair plus one for each further pair: values 5, 6, -1 give count 2 and
  // (2 + 2) / 2 = 2 slots.
  XFSMACHINESTATE* newState = new (std::nothrow) XFSMACHINESTATE(id, static_cast<int32_t>((count + 2) / 2));
  if (!newState)
  {
    return false;
  }
  // A pair leading to 0 stores no transition, so failing to place it does not count as an error.
  bool added = newState->AddTransition(firstEvent, firstNext) || firstNext == 0;
  for (uint32_t index = 0; added && index < count; index += 2)
  {
    added = newState->AddTransition(values[index], values[index + 1]) || values[index + 1] == 0;
  }
  if (!added)
  {
    delete newState;
    return false;
  }
  return AddOrDelete(newState);
}

bool XFSMACHINE::AddOrDelete(XFSMACHINESTATE* newState)
{
  if (!AddState(newState))
  {
    delete newState;
    return false;
  }
  return true;
}

bool XFSMACHINE::DeleteState(int32_t id)
{
  XFSMACHINESTATE* found = states.Get(id);
  if (!found)
  {
    return false;
  }
  states.Delete(id);
  delete found;
  return true;
}

bool XFSMACHINE::DeleteAllStates()
{
  if (states.GetSize() == 0)
  {
    return false;
  }
  // The state number is kept, so the next Step finds no object and goes to 0.
  states.DeleteElementContents();
  states.DeleteAll();
  return true;
}

int32_t XFSMACHINE::Step(int32_t stepEvent)
{
  XFSMACHINESTATE* current = states.Get(state);
  // An event missing from the table keeps the state, because GetNextState then answers the
  // object's own identifier.
  state = current ? current->GetNextState(stepEvent) : 0;
  return state;
}

bool XFSMACHINE::Update(int32_t& changedBy)
{
  const int32_t before = state;
  const int32_t pending = event;
  Step(pending);
  event = 0;
  // A transition back to the same state counts as no change and leaves changedBy untouched.
  if (state == before)
  {
    return false;
  }
  changedBy = pending;
  return true;
}

bool XFSMACHINE::Update()
{
  int32_t changedBy = 0;
  return Update(changedBy);
}

void XFSMACHINE::Clean()
{
  event = 0;
  state = 0;
}
