// One layer of an animation stack: owns its animation nodes and curves and keeps its own playback
// time, which each update moves by the stack's step before the curves are evaluated and the nodes
// push their values; at the ends of the stack's range it loops, turns (ping-pong) or stops. A value
// set may reach code that deletes the layer (taken off its stack first) or what holds it: the calls
// that push values (Update, Reset, SetFrame) then stop, touching nothing of it, and answer false.
#pragma once

#include "GRPNamed.h"
#include "GRPWatchable.h"
#include "XVector.h"

class GRPANIMATIONCONTROL;
class GRPANIMATIONCURVE;
class GRPANIMATIONNODE;
class GRPANIMATIONSTACK;

// Loop modes; any other value plays once.
constexpr int32_t GRPANIMATIONLAYER_LOOP = 1;
constexpr int32_t GRPANIMATIONLAYER_PINGPONG = 2;

class GRPANIMATIONLAYER : public virtual GRPNAMED, public GRPWATCHABLE
{
public:
  GRPANIMATIONLAYER();
  // Deletes the nodes and the curves.
  ~GRPANIMATIONLAYER() override;

  // Appends the node and makes this its layer; null is ignored.
  void AddNode(GRPANIMATIONNODE* node);
  // Appends the curve (once) and widens the layer's range to its first and last key times.
  void AddCurve(GRPANIMATIONCURVE* curve);
  XVECTOR<GRPANIMATIONNODE*>* GetNodes() { return &nodes; }
  XVECTOR<GRPANIMATIONCURVE*>* GetCurves() { return &curves; }
  // Replaces the node list; the nodes it held are not deleted.
  void SetNodes(const XVECTOR<GRPANIMATIONNODE*>& list) { nodes = list; }

  // False for a null stack. The nodes' entries in a control's target map follow the layer to the new
  // stack's control.
  bool SetStack(GRPANIMATIONSTACK* owner);
  // Every node's entries leave the one control for the other (GRPANIMATIONNODE::MoveControlEntries).
  void MoveControlEntries(GRPANIMATIONCONTROL* from, GRPANIMATIONCONTROL* to);
  GRPANIMATIONSTACK* GetStack() const { return stack; }

  void Play();
  void Stop();
  // Makes the layer inactive; it keeps its time and state until it is made active again.
  void Pause();
  // Back to the begin time (not before the stack's time offset), pushing the nodes' default values.
  // True; false when a value set deleted the layer.
  bool Reset();
  void ResetToEnd();
  void ToggleReverse() { reverse = reverse ? 0 : 1; }
  // Moves to the frame (limited to the stack's last frame) and applies the values at once, even on
  // an inactive or stopped layer. True; false when a value set deleted the layer.
  bool SetFrame(int64_t frame);
  // The stack's frame of the current time.
  int64_t GetFrame() const;
  bool IsAtEnd() const { return maxTime <= currentTime; }
  // Moves the time by the step (already scaled by the stack), evaluates and applies, then wraps. True;
  // false when a value set deleted the layer.
  bool Update(int64_t step);

  int32_t GetState() const { return state; }
  void SetState(int32_t value) { state = value; }
  bool IsActive() const { return active; }
  void SetActive(bool flag) { active = flag; }
  bool IsFinished() const { return finished; }
  void SetFinished(bool flag) { finished = flag; }
  bool IsPlaying() const { return playing; }
  void SetPlaying(bool flag) { playing = flag; }
  bool IsReversed() const { return reverse != 0; }
  void SetSpeed(float factor) { speed = factor; }
  int32_t GetLoopMode() const { return loopMode; }
  void SetLoopMode(int32_t mode) { loopMode = mode; }
  int64_t GetMinTime() const { return minTime; }
  void SetMinTime(int64_t ticks) { minTime = ticks; }
  int64_t GetMaxTime() const { return maxTime; }
  void SetMaxTime(int64_t ticks) { maxTime = ticks; }
  int64_t GetCurrentTime() const { return currentTime; }
  void SetCurrentTime(int64_t ticks) { currentTime = ticks; }
  int64_t GetPreviousTime() const { return previousTime; }
  void SetPreviousTime(int64_t ticks) { previousTime = ticks; }

  void Clean();

private:
  // The end (E) and begin (B) of the stack's playable range, 0 without a stack.
  int64_t GetRangeEnd() const;
  int64_t GetRangeBegin() const;

  XVECTOR<GRPANIMATIONNODE*> nodes;
  XVECTOR<GRPANIMATIONCURVE*> curves;
  int32_t loopMode;
  float speed;
  int64_t minTime;
  int64_t maxTime;
  int64_t currentTime;
  int64_t previousTime;
  bool playing;
  bool active;
  bool finished;
  int32_t state;
  GRPANIMATIONSTACK* stack;
  int32_t reverse;
};
