// One playable animation take of an object: layers with a playable time range, a speed with
// acceleration, running and finished states, and milestones that react when playback crosses their
// frame ranges. The object's animation control advances it once per frame. An observer of a milestone
// may delete the stack (taken off its control first) or what owns it from within its notification, and
// so may whatever a value set reaches: the calls that publish through the milestones (Start, Update,
// CheckMilestones) or push values to the targets (Update, Stop, Reset, SetLayersFrame, StopAtFrame)
// then stop and answer false. Such an observer may also delete a milestone or a layer (taken off the
// stack first), or give a milestone to another stack: the calls pass over what the stack no longer
// holds.
#pragma once

#include "GRPNamed.h"
#include "GRPWatchable.h"
#include "XVector.h"

class GRPANIMATIONCONTROL;
class GRPANIMATIONLAYER;
class GRPANIMATIONNODE;
class GRPANIMATIONSTACKMILESTONE;

class GRPANIMATIONSTACK : public virtual GRPNAMED, public GRPWATCHABLE
{
public:
  GRPANIMATIONSTACK();
  // Deletes the layers, then each milestone it still holds, taken off the list first: an observer of a
  // milestone's end may delete another or give it to another stack, which then keeps it.
  ~GRPANIMATIONSTACK() override;

  // Makes this the layer's stack and appends it; false for null.
  bool AddLayer(GRPANIMATIONLAYER* layer);
  XVECTOR<GRPANIMATIONLAYER*>* GetLayers() { return &layers; }
  GRPANIMATIONLAYER* GetLayer(uint32_t index) const { return layers.Get(index); }
  GRPANIMATIONLAYER* GetCurrentLayer() const;
  // Replaces the layer list; the layers it held are not deleted.
  void SetLayers(const XVECTOR<GRPANIMATIONLAYER*>& list) { layers = list; }

  // Appends the milestone and attaches it to this stack, which converts its frames to ticks; a milestone
  // of another stack leaves that stack's list.
  bool AddMilestone(GRPANIMATIONSTACKMILESTONE* milestone);
  XVECTOR<GRPANIMATIONSTACKMILESTONE*>* GetMilestones() { return &milestones; }
  GRPANIMATIONSTACKMILESTONE* GetMilestone(uint32_t index) const { return milestones.Get(index); }

  // Sets the flag on the stack and on every layer.
  void SetActive(bool flag);
  bool IsActive() const { return active; }
  // Stores the mode and sets it on every layer (1 loop, 2 ping-pong, other values once).
  void SetLoopMode(int32_t mode);
  int32_t GetLoopMode() const { return loopMode; }

  // Begin and end time from frames (low 32 bits), both converted against the end time before the call.
  bool SetFrameRange(int64_t startFrame, int64_t endFrame);
  // Frames are counted against the whole-frame count of the end time at the control's frame rate.
  int32_t TimeToFrame(int64_t ticks) const;
  int64_t FrameToTime(int32_t frame) const;
  // The frame of the first layer's end time plus 1; 0 without a first layer.
  int32_t GetLayerFrameCount() const;
  // The first layer's current frame; 0 without one.
  int64_t GetFrame() const;
  // Each layer to the frame, its values applied. True; false as Start.
  bool SetLayersFrame(int64_t frame);
  // Active, every layer to the frame, then stopped. True; false as Start.
  bool StopAtFrame(int64_t frame);

  // Plays every active layer; the stack itself runs again from the next update.
  bool Play();
  // Stops every layer and re-applies their values at once. True; false as Start.
  bool Stop();
  // Pauses every active layer (they become inactive).
  bool Pause();
  // Every layer back to its begin time, its nodes' default values pushed. True; false as Start.
  bool Reset();
  bool ResetToEnd();
  bool ReverseLayers();
  // Disables every milestone, plays and clears the finished flag. True; false when an observer of a
  // milestone deleted the stack meanwhile: the caller must not touch it.
  bool Start();
  // The per-frame advance by the control's step in ticks. True; false as Start.
  bool Update(int64_t step);
  // Tests every enabled milestone against every active layer's time; the step is not used. True; false
  // as Start. A milestone deleted meanwhile is left at once.
  bool CheckMilestones(int64_t step);
  // First node, over the layers and their nodes in order, of that target name and property type
  // with a curve on the channel.
  GRPANIMATIONNODE* FindNode(const XCHAR* targetName, int32_t type, uint32_t channel) const;

  uint32_t GetID() const { return id; }
  void SetID(uint32_t value) { id = value; }
  // End and begin of the playable range.
  int64_t GetMaxTime() const { return maxTime; }
  void SetMaxTime(int64_t ticks) { maxTime = ticks; }
  int64_t GetMinTime() const { return minTime; }
  void SetMinTime(int64_t ticks) { minTime = ticks; }
  // The take's own stop and start ("LocalStop", "LocalStart").
  int64_t GetStopTime() const { return stopTime; }
  void SetStopTime(int64_t ticks) { stopTime = ticks; }
  int64_t GetTimeOffset() const { return timeOffset; }
  void SetTimeOffset(int64_t ticks) { timeOffset = ticks; }
  int32_t GetState() const { return state; }
  void SetState(int32_t value) { state = value; }
  bool IsFinished() const { return finished; }
  void SetFinished(bool flag) { finished = flag; }
  bool IsDefaultActive() const { return defaultActive; }
  void SetDefaultActive(bool flag) { defaultActive = flag; }
  float GetSpeed() const { return speed; }
  void SetSpeed(float value) { speed = value; }
  float GetAcceleration() const { return acceleration; }
  void SetAcceleration(float value) { acceleration = value; }
  float GetDeceleration() const { return deceleration; }
  void SetDeceleration(float value) { deceleration = value; }
  int64_t GetCurrentTime() const { return currentTime; }
  void SetCurrentTime(int64_t ticks) { currentTime = ticks; }
  int64_t GetPreviousTime() const { return previousTime; }
  void SetPreviousTime(int64_t ticks) { previousTime = ticks; }
  int32_t GetCurrentLayerIndex() const { return currentLayer; }
  void SetCurrentLayerIndex(int32_t index) { currentLayer = index; }
  // The control that holds the stack. A stack taken off its control's map is deleted, or given to
  // another control, before that control goes: the stack keeps this pointer until then.
  GRPANIMATIONCONTROL* GetControl() const { return control; }
  // False for null. The nodes' entries in the former control's target map go to the new one.
  bool SetControl(GRPANIMATIONCONTROL* owner);

  void Clean();

private:
  // Whole frames in the end time at the control's frame rate.
  int64_t GetFrameCount() const;

  uint32_t id;
  XVECTOR<GRPANIMATIONLAYER*> layers;
  int64_t stopTime;
  int64_t timeOffset;
  int64_t maxTime;
  int64_t minTime;
  int32_t currentLayer;
  int32_t state;
  bool active;
  bool defaultActive;
  int64_t currentTime;
  int64_t previousTime;
  float speed;
  float acceleration;
  float deceleration;
  bool finished;
  XVECTOR<GRPANIMATIONSTACKMILESTONE*> milestones;
  int32_t loopMode;
  GRPANIMATIONCONTROL* control;
};
