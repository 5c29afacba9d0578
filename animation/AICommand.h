// A numbered action of a logic controller: request a state, set overlay statuses, set logic
// variables, or queue a state. The controller keeps it under its id, whose low 16 bits also name the
// input button that fires it while held.
#pragma once

#include "XMap.h"

#include <cstdint>

class XVARIANT;

namespace AI
{
enum COMMANDTYPE : int32_t
{
  COMMANDTYPE_CHANGESTATE = 1,   // request the target state
  COMMANDTYPE_CHANGEOVERLAY = 2, // give overlays their statuses
  COMMANDTYPE_ALTERPROPERTY = 3, // set logic variables
  COMMANDTYPE_PUSHSTATE = 6,     // queue the target state
};

class COMMAND
{
public:
  COMMAND() = default;
  // Deletes the variable values.
  ~COMMAND();
  COMMAND(const COMMAND&) = delete;
  COMMAND& operator=(const COMMAND&) = delete;

  int32_t GetType() const { return type; }
  void SetType(int32_t value) { type = value; }
  uint32_t GetID() const { return id; }
  void SetID(uint32_t value) { id = value; }
  // The state of a request or a queued state.
  uint32_t GetTarget() const { return target; }
  void SetTarget(uint32_t value) { target = value; }
  // Overlay id to overlay status, in the order read.
  XMAP<uint32_t, uint32_t>* GetOverlayStatuses() { return &overlaystatuses; }
  // Variable id to value; the command owns the values.
  XMAP<uint32_t, XVARIANT*>* GetVariableValues() { return &variablevalues; }

private:
  int32_t type = 0;
  uint32_t id = 0;
  uint32_t target = 0;
  XMAP<uint32_t, uint32_t> overlaystatuses;
  XMAP<uint32_t, XVARIANT*> variablevalues;
};
} // namespace AI
