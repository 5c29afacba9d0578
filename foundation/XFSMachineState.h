// One state of an XFSMACHINE: a fixed table of (event, next state) slots. A slot whose next state
// is 0 is free, and lookups stop at the first free slot.
#pragma once

#include <cstdint>

class XFSMACHINESTATE
{
public:
  // Capacity below 1 becomes 1. When the table cannot be allocated the state holds no transitions.
  XFSMACHINESTATE(int32_t id, int32_t capacity);
  XFSMACHINESTATE(const XFSMACHINESTATE&) = delete;
  XFSMACHINESTATE& operator=(const XFSMACHINESTATE&) = delete;
  virtual ~XFSMACHINESTATE();

  int32_t GetID() const { return id; }

  // Stores the pair in the first free slot; false when none is free. A pair leading to state 0
  // leaves its slot free.
  bool AddTransition(int32_t event, int32_t nextState);

  // The next state of the first slot with that event; the state's own identifier when none.
  int32_t GetNextState(int32_t event) const;

  // Removes the first transition to that state, closing the gap; false when there is none.
  bool RemoveTransition(int32_t nextState);

private:
  void Clean();

  int32_t id;
  int32_t capacity;
  int32_t* events;
  int32_t* nextStates;
};
