// The animation control of one loaded object: holds its animation stacks by 32-bit id and, once per
// frame, turns the microseconds since its previous update into ticks and advances every stack.
#pragma once

#include "GRPWatchable.h"
#include "XMap.h"
#include "XString.h"

class GRPANIMATIONNODE;
class GRPANIMATIONSTACK;
class GRPINTERFACEANIMABLE;
class GRPOBJECT;
class XTIMER;

// Time modes: the frame rate the files' "TimeMode" selects (GetFrameSpeed).
constexpr int32_t GRPANIMATIONTIMEMODE_FRAMES120 = 1;
constexpr int32_t GRPANIMATIONTIMEMODE_FRAMES100 = 2;
constexpr int32_t GRPANIMATIONTIMEMODE_FRAMES60 = 3;
constexpr int32_t GRPANIMATIONTIMEMODE_FRAMES50 = 4;
constexpr int32_t GRPANIMATIONTIMEMODE_FRAMES48 = 5;
constexpr int32_t GRPANIMATIONTIMEMODE_FRAMES30 = 6; // the default
constexpr int32_t GRPANIMATIONTIMEMODE_FRAMES25 = 10;
constexpr int32_t GRPANIMATIONTIMEMODE_FRAMES24 = 11;
constexpr int32_t GRPANIMATIONTIMEMODE_FRAMES23976 = 13;

// Frames per second of every time mode the table does not name (GRPANIMATIONTIMEMODE_FRAMES30 among
// them).
constexpr double GRPANIMATIONCONTROL_DEFAULTFRAMESPEED = 30.0;

class GRPANIMATIONCONTROL : public GRPWATCHABLE
{
public:
  // Stopped, with a timer from the platform factory, reset now.
  GRPANIMATIONCONTROL();
  // Deletes the timer and every stack.
  ~GRPANIMATIONCONTROL();
  GRPANIMATIONCONTROL(const GRPANIMATIONCONTROL&) = delete;
  GRPANIMATIONCONTROL& operator=(const GRPANIMATIONCONTROL&) = delete;

  // Gives the stack this control and the id and keeps it (the control owns it); false for null or
  // for an id already held (the stack has the control and id all the same, and stays its caller's).
  bool AddStack(GRPANIMATIONSTACK* stack, uint32_t id);
  XMAP<uint32_t, GRPANIMATIONSTACK*>* GetStacks() { return &stacks; }
  GRPANIMATIONSTACK* GetStack(uint32_t id) const { return stacks.Get(id); }
  GRPANIMATIONSTACK* GetCurrentStack() const { return stacks.Get(currentStackID); }

  // The active flag of the stack with the id; false for an unknown id.
  bool IsStackActive(uint32_t id) const;
  // Sets the flag on the stack and on each of its layers; the stack, or null for an unknown id.
  GRPANIMATIONSTACK* SetStackActive(uint32_t id, bool active);
  // The same for the first stack of that name.
  GRPANIMATIONSTACK* SetStackActiveByName(const XCHAR* name, bool active);
  void DeactivateStacks();

  // Resets the timer, plays and plays every active stack.
  void Play();
  // Current time 0, stopped, every layer of every stack stopped by the control.
  void Stop();

  // The four calls below and Update push values to the targets, and Update publishes through the
  // milestones too: an observer of a milestone, or whatever a value set reaches, may delete the control
  // (or its object), or a stack taken off it first. The call then stops there, or passes over the stack
  // that went.

  // Current time to the start time, stopped, every stack reset.
  void Rewind();
  // Holds every layer and re-applies the current pose.
  void Hold();
  void SetLayersFrame(int64_t frame);
  void GoToFrame(int64_t frame);
  // The per-frame advance.
  void Update();
  bool IsStopped() const { return state != 2; }

  // Frames per second of the time mode.
  double GetFrameSpeed() const;
  // Frames of stack 0's end time, counted at 25 fps for GRPANIMATIONTIMEMODE_FRAMES25 and at 30 for every
  // other time mode.
  int64_t GetNumberOfFrames() const;
  // The current time as the fraction of stack 0's end time.
  void SetTimeFraction(float fraction);

  // Extra animation targets registered by animation nodes; several entries may share a target. A node
  // takes its entries off again when the animable goes (ForgetTarget).
  void AddTarget(GRPINTERFACEANIMABLE* animable, GRPANIMATIONNODE* node);
  // Takes off every entry of the animable with the node.
  void ForgetTarget(GRPINTERFACEANIMABLE* animable, GRPANIMATIONNODE* node);
  // Unlinks the animable: a node or element clears its node's target, any other animable loses its
  // entries. True.
  bool RemoveTarget(GRPINTERFACEANIMABLE* animable);

  // Each stack ends at the latest last key time of its last layer that has a curve ending after 0.
  void ComputeStackRanges();
  // Called after the loader compiled the curves; nothing to do.
  void OnLoaded() {}
  // Debug traces of the stack tree and of every node animating the named target.
  void PrintStacks();
  void PrintTarget(const XCHAR* name);

  GRPOBJECT* GetOwner() const { return owner; }
  void SetOwner(GRPOBJECT* object) { owner = object; }
  // 2 playing, 3 stopped, 5 held.
  int32_t GetState() const { return state; }
  void SetState(int32_t value) { state = value; }
  float GetSpeed() const { return speed; }
  void SetSpeed(float factor) { speed = factor; }
  int64_t GetCurrentTime() const { return currentTime; }
  void SetCurrentTime(int64_t ticks) { currentTime = ticks; }
  int32_t GetTimeMode() const { return timeMode; }
  void SetTimeMode(int32_t mode) { timeMode = mode; }
  int32_t GetTimeProtocol() const { return timeProtocol; }
  void SetTimeProtocol(int32_t protocol) { timeProtocol = protocol; }
  int32_t IsStarted() const { return started; }
  void SetStarted(int32_t value) { started = value; }
  XTIMER* GetTimer() const { return timer; }
  void ResetTimer();
  // Microseconds measured by the last update while playing.
  uint64_t GetLastElapsed() const { return lastElapsed; }
  // While set (the default) the stack added last is advanced first.
  void SetReverseUpdateOrder(int32_t flag) { reverseUpdateOrder = flag; }
  int32_t GetReverseUpdateOrder() const { return reverseUpdateOrder; }

  void Clean();

private:
  GRPOBJECT* owner;
  int32_t state;
  float speed;
  int64_t currentTime;
  int64_t startTime;
  int64_t endTime;
  int32_t started;
  int32_t timeMode;
  int32_t timeProtocol;
  XTIMER* timer;
  XMAP<GRPINTERFACEANIMABLE*, GRPANIMATIONNODE*> targets;
  uint64_t lastElapsed;
  XMAP<uint32_t, GRPANIMATIONSTACK*> stacks;
  uint32_t currentStackID;
  int32_t reverseUpdateOrder;
};
