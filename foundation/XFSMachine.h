// Finite-state machine driven by numbered events: each state's table names the state an event
// leads to. The machine owns its state objects.
#pragma once

#include "XFSMachineState.h"
#include "XMap.h"

#include <array>
#include <concepts>
#include <cstdint>

class XFSMACHINE
{
public:
  explicit XFSMACHINE(int32_t initialState);
  XFSMACHINE(const XFSMACHINE&) = delete;
  XFSMACHINE& operator=(const XFSMACHINE&) = delete;
  virtual ~XFSMACHINE();

  // The pending event, 0 when none.
  int32_t GetEvent() const { return event; }
  bool SetEvent(int32_t newEvent);
  int32_t GetState() const { return state; }
  void SetState(int32_t newState) { state = newState; }

  // Null when no state has that identifier.
  XFSMACHINESTATE* GetStateByID(int32_t id) const;

  // Takes ownership of the state; false (the caller keeps it) when its identifier is already used.
  bool AddState(XFSMACHINESTATE* newState);

  // A state of count slots where event i leads to state i.
  bool AddState(int32_t id, int32_t count);

  // A state from (event, next state) pairs ended by -1:
  // AddState (id, event, next, event, next, ..., -1). False when the values before -1 do not form
  // pairs, when the -1 is missing, or when the identifier is already used.
  template <std::convertible_to<int32_t>... REST>
  bool AddState(int32_t id, int32_t firstEvent, int32_t firstNext, REST... rest)
  {
    const std::array<int32_t, sizeof...(REST)> values{static_cast<int32_t>(rest)...};
    return AddStateFromPairs(id, firstEvent, firstNext, values.data(), static_cast<uint32_t>(values.size()));
  }

  bool DeleteState(int32_t id);
  // Deletes every state object; false when there were none.
  bool DeleteAllStates();

  // Moves to the state the current state's table gives for the event (0 when the current state has
  // no object) and answers it.
  int32_t Step(int32_t stepEvent);

  // Steps with the pending event and clears it; true when the state changed, with the event that
  // changed it.
  bool Update(int32_t& changedBy);
  bool Update();

private:
  void Clean();
  bool AddStateFromPairs(int32_t id, int32_t firstEvent, int32_t firstNext, const int32_t* values,
                         uint32_t size);
  // Adds a freshly made state, deleting it when it cannot be added.
  bool AddOrDelete(XFSMACHINESTATE* newState);

  int32_t event;
  int32_t state;
  XMAP<int32_t, XFSMACHINESTATE*> states;
};
