// A frame range of an animation stack that reacts when playback enters it, stays in it and leaves
// it: it notifies its observers (10 entered, 11 inside, 12 left, 15 enabled, 16 disabled, 18 notify
// reached) and, by its type, stops, finishes, slows down or reverses the stack. An observer may delete
// the milestone, its stack, the stack's control or the object that holds them: the checks in progress
// stop there.
#pragma once

#include "GRPSubject.h"

class GRPANIMATIONSTACK;

// Milestone types.
constexpr int32_t GRPANIMATIONSTACKMILESTONE_NONE = 0;
constexpr int32_t GRPANIMATIONSTACKMILESTONE_HARDSTOP = 1;
constexpr int32_t GRPANIMATIONSTACKMILESTONE_FINISH = 2;
constexpr int32_t GRPANIMATIONSTACKMILESTONE_HARDFINISH = 3;
constexpr int32_t GRPANIMATIONSTACKMILESTONE_SPRING = 4;
constexpr int32_t GRPANIMATIONSTACKMILESTONE_DECCELERATE = 5;
constexpr int32_t GRPANIMATIONSTACKMILESTONE_BOUNCE = 6;
constexpr int32_t GRPANIMATIONSTACKMILESTONE_NOTIFY = 7;

class GRPANIMATIONSTACKMILESTONE : public GRPSUBJECT
{
public:
  GRPANIMATIONSTACKMILESTONE();
  ~GRPANIMATIONSTACKMILESTONE() override;

  int32_t GetSubjectType() override;
  void Clean() override;
  // Calls out to nothing: an override stores the type.
  virtual void SetType(int32_t value);
  // Calls out to nothing: an override answers the type it holds.
  virtual int32_t GetType();
  // The sound type of a milestone that plays sounds (its subject type says so); 0 for the others. The
  // logic asks it to find the playlist sounds it relays without knowing the sound classes.
  // Calls out to nothing: an override answers its constant.
  virtual int32_t GetSoundType() const { return 0; }
  // The type's reactions to a triggering entry, to a check inside the range and to leaving it. One that
  // publishes touches nothing of the milestone once the publication answers that it is gone; one that
  // moves or stops the stack (whose targets take values) touches nothing of the milestone afterwards,
  // and nothing of the stack once the stack answers that it is gone.
  virtual void OnEnter(int64_t ticks);
  virtual void OnInside(int64_t ticks);
  virtual void OnExit(int64_t ticks);
  // Called after the milestone was enabled or disabled; the argument is the disabled flag.
  virtual void OnActivate(bool disabled);

  // Keeps the stack and converts the frames to ticks with it, then the length time and frame length.
  // A milestone deleted while it has a stack takes itself off the stack's list. GRPANIMATIONSTACK::
  // AddMilestone calls it; called alone, it leaves the lists as they are.
  void SetStack(GRPANIMATIONSTACK* owner);
  GRPANIMATIONSTACK* GetStack() const { return stack; }
  // Store the frame and, with a stack, its time; the lengths wait for the next SetStack.
  void SetStartFrame(float frame);
  void SetEndFrame(float frame);
  float GetStartFrame() const { return startFrame; }
  float GetEndFrame() const { return endFrame; }
  // Frames counted from the frame of the stack's time offset (from 0 without a stack).
  void SetRelativeStartFrame(float frame);
  void SetRelativeEndFrame(float frame);
  void UpdateStartTime();
  void UpdateEndTime();

  // A notify milestone is enabled by any call and says nothing; others publish 15 or 16 and start
  // counting entries again (unless an observer of that publication deleted the milestone).
  void SetActive(bool active);
  bool IsDisabled() const { return disabled; }

  // Called by the stack's checks: publish 10, 11 or 12, then run the type's reaction. True; false when
  // an observer deleted the milestone meanwhile (the reaction is then not run, or cut short): the
  // caller must not touch it.
  bool Enter(int64_t ticks);
  bool Inside(int64_t ticks);
  bool Exit(int64_t ticks);

  // Entries needed to trigger (0 and 1: every entry) and entries counted since the last trigger.
  int32_t GetPasses() const { return passes; }
  void SetPasses(int32_t count) { passes = count; }
  int32_t GetPassCount() const { return passCount; }
  void SetPassCount(int32_t count) { passCount = count; }
  float GetFrameLength() const { return frameLength; }
  int64_t GetStartTime() const { return startTime; }
  int64_t GetEndTime() const { return endTime; }
  int64_t GetLengthTime() const { return lengthTime; }
  float GetParameter() const { return parameter; }
  void SetParameter(float value) { parameter = value; }
  bool IsInside() const { return inside; }
  // The layer times of the last check.
  int64_t GetCurrentTime() const { return currentTime; }
  void SetCurrentTime(int64_t ticks) { currentTime = ticks; }
  int64_t GetPreviousTime() const { return previousTime; }
  void SetPreviousTime(int64_t ticks) { previousTime = ticks; }

protected:
  // For a subclass that replaces the entry, exit and activation reactions: the stack calls Exit only for
  // a milestone that is inside, and skips a disabled one.
  void SetInside(bool flag) { inside = flag; }
  void SetDisabled(bool flag) { disabled = flag; }

private:
  bool disabled;
  int32_t passes;
  int32_t passCount;
  float startFrame;
  float endFrame;
  float frameLength;
  int64_t startTime;
  int64_t endTime;
  int64_t lengthTime;
  float entrySpeed;
  float parameter;
  bool inside;
  int64_t currentTime;
  int64_t previousTime;
  int32_t type;
  GRPANIMATIONSTACK* stack;
};
