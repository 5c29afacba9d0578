// The state machine of one character: its logic states, commands, overlays and variables by id, the
// current and the default state, and a queue of pending requests. A request is taken only when the
// current state lets it follow; a state that has played to its end gives way to the default state.
// Every notification of its states, their steps, its overlays and the milestones it watches goes on
// to its own observers, so the game watches one subject.
//
// Threads: RequestState, SetState and StartState hold the controller's recursive mutex, so a loading
// thread may request the first state of a character that is being built. Everything else, the
// per-frame Step and Update among it, takes no lock and runs on the main thread once the character
// has been handed over.
//
// An observer of the controller (or of a state, step, overlay or milestone it watches) may delete the
// character's object, its logic, the controller, the animation control or a stack from within its
// notification: the call in progress stops there, touching nothing that went, and answers false. The
// states, commands and overlays are the controller's: they go with it, never on their own.
#pragma once

#include "GRPObserver.h"
#include "GRPSubject.h"
#include "XMap.h"
#include "XVector.h"

#include <cstdint>
#include <memory>

class GRPANIMATIONSTACK;
class GRPANIMATIONSTACKMILESTONE;
class GRPOBJECT;
class XMUTEX;
class XVARIANT;

// The sound type of a milestone sound listener that plays from a playlist: the controller relays what
// those listeners report, as it relays its notify milestones.
constexpr int32_t AI_PLAYLISTSOUNDTYPE = 8;

namespace AI
{
class COMMAND;
class OVERLAY;
class STATE;

class CONTROLLER : public GRPSUBJECT, public GRPOBSERVER
{
public:
  // Empty maps and queue, and a mutex from the platform factory (none without a factory).
  CONTROLLER();
  // Deletes the states, commands, overlays, variable values and the mutex; never the object.
  ~CONTROLLER() override;

  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_CONTROLLER; }
  // Not verbose, no object, current and default state 0, a queue that allows repeats.
  void Clean() override;
  // Publishes the code with the subject that sent it to every observer. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // The character whose animation control plays the stacks of the states and overlays; not owned. The
  // milestones observed of a former object are observed no more (ObserveMilestones takes the new one's).
  void SetObject(GRPOBJECT* value);
  GRPOBJECT* GetObject() const { return object; }
  void SetVerbose(bool flag) { verbose = flag; }
  bool IsVerbose() const { return verbose; }
  void SetDefaultState(uint32_t id) { defaultstateid = id; }
  uint32_t GetDefaultStateID() const { return defaultstateid; }
  uint32_t GetCurrentStateID() const { return currentstateid; }

  // Makes this the state's controller, observes it and keeps it under the id; false when the id is
  // taken (the state then stays linked and observed, and remains the caller's).
  bool AddState(uint32_t id, STATE* state);
  XMAP<uint32_t, STATE*>* GetStates() { return &states; }
  XMAP<uint32_t, COMMAND*>* GetKeyCommands() { return &commands; }
  XMAP<uint32_t, OVERLAY*>* GetOverlays() { return &overlays; }
  XMAP<uint32_t, XVARIANT*>* GetVariables() { return &variables; }

  // ---- State changes ----
  // Finishes the current state and starts the requested one when the current state lets it follow.
  // True when the requested state is current afterwards (also when it already was, and when there
  // was no current state and it was started); false for an unknown id or a refused transition, and
  // when an observer deleted the controller meanwhile.
  bool RequestState(uint32_t id);
  bool RequestDefaultState() { return RequestState(defaultstateid); }
  // Starts the state of the id without finishing the current one; false for an unknown id.
  bool SetState(uint32_t id);
  // Starts the state and makes its id current; false for null, and when an observer deleted the
  // controller meanwhile.
  bool StartState(STATE* state);

  // ---- Queue of pending requests, oldest first ----
  bool PushState(uint32_t id) { return pending.Add(id); }
  // Finishes the current state and puts the id at the head of the queue, for the next Update; false
  // when the queue cannot take it or an observer of the finish deleted the controller.
  bool PushStateFirst(uint32_t id);
  // The number of pending requests; the oldest goes to the out id (0 when the queue is empty).
  uint32_t PeekState(uint32_t* id = nullptr) const;
  // Removes and returns the oldest pending id; 0 when the queue is empty.
  uint32_t PopState();

  // ---- Per frame ----
  // Takes up the oldest pending request when the current state lets it follow (or drops it when the
  // state rejects it), then returns to the default state when the current one has ended. False for a
  // pending id that names no state (dropped), and when an observer deleted the controller meanwhile.
  bool Update();
  // Update when there are states, then UpdateOverlays; false, doing nothing, without an object, and
  // false when an observer deleted the controller meanwhile.
  bool Step();
  // Observes every notify milestone and every playlist sound listener of every stack of the object,
  // whose hits and sounds then reach the controller's observers; false without an object.
  bool ObserveMilestones();

  // ---- Overlays: stacks played over the current state ----
  // Makes this the overlay's controller, observes it and keeps it under the id; false when taken.
  bool AddOverlay(uint32_t id, OVERLAY* overlay);
  // Turns every overlay's status into stack operations. True; false when an observer deleted the
  // controller meanwhile, or whatever the values of a stack reset or stopped reach did (as for the calls
  // below).
  bool UpdateOverlays();
  // Each answers true at once without a current state and false when the overlay's stack is missing
  // (or went with its reset).
  bool StartOverlay(STATE* current, OVERLAY* overlay);
  bool RestartOverlay(STATE* current, OVERLAY* overlay);
  // Holds the overlay's stack and applies its links; an overlay that is being held already further up
  // the same chain of links is left alone, so links that form a cycle end.
  bool HoldOverlay(STATE* current, OVERLAY* overlay);
  bool StopOverlay(STATE* current, OVERLAY* overlay);
  bool DeactivateOverlay(STATE* current, OVERLAY* overlay);
  // Starts (1), holds (3) or deactivates (6) each linked overlay as its link says.
  bool ApplyLinkedOverlays(STATE* current, OVERLAY* overlay);

  // ---- Commands ----
  // Requests a state, sets overlay statuses or variables, or queues a state, as the command's type
  // says; false for null, and when an observer deleted the controller meanwhile.
  bool ProcessCommand(COMMAND* command);
  // The command kept under the id; false when there is none.
  bool ProcessCommandByID(uint32_t id) { return ProcessCommand(commands.Get(id)); }

private:
  STATE* GetCurrentState() const { return states.Get(currentstateid); }
  // The stack under the id in the object's animation control; null when there is none.
  GRPANIMATIONSTACK* FindStack(uint32_t stackid) const;
  // Whether the overlay may act: it requires nothing, or the current step plays one of its stacks.
  static bool IsAllowed(STATE* current, OVERLAY* overlay);
  // The state's name for trace lines; the text given when there is no state.
  static const XCHAR* NameOf(STATE* state, const XCHAR* missing);
  // Update's return to the default state once the current one has ended (or names no state).
  bool ReturnToDefault(STATE* old);
  // Whether ObserveMilestones observes the milestone.
  static bool IsRelayedMilestone(GRPANIMATIONSTACKMILESTONE* milestone);

  bool verbose;
  XMAP<uint32_t, COMMAND*> commands;
  XMAP<uint32_t, STATE*> states;
  XMAP<uint32_t, OVERLAY*> overlays;
  XMAP<uint32_t, XVARIANT*> variables;
  GRPOBJECT* object;
  uint32_t currentstateid;
  uint32_t defaultstateid;
  // Shared with the calls that hold it: an observer such a call reaches may delete the controller, and
  // the call still has to release the mutex.
  std::shared_ptr<XMUTEX> mutex;
  XVECTOR<uint32_t> pending;
  // The overlays being held in the current chain of links.
  XVECTOR<OVERLAY*> holding;
};
} // namespace AI
