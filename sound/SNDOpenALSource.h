// One OpenAL source of the back end's pool. It knows whether it counts as playing (active), whether it
// serves a stream (reserved), and it is the one place that notices a sound ending by itself. Used only
// under the back end's sound mutex.
#pragma once

#include "SNDSource.h"

class SNDOPENAL;
class SNDOPENALBUFFER;

class SNDOPENALSOURCE : public SNDSOURCE
{
public:
  // A free source: pitch and gain 1, at the origin, not looping. Without a current context it has no
  // OpenAL name (IsValid false).
  explicit SNDOPENALSOURCE(SNDOPENAL* owner);
  ~SNDOPENALSOURCE() override;

  void Stop() override;
  // Paused until played again or stopped, whatever its state: a stream's source paused in its pre-roll
  // or run dry is not played by its pump either. A source that was active stays active. Its instance
  // is marked paused, and no longer so once the source is played.
  void Pause() override;
  // Plays without changing the active flag. A paused source resumes where it paused: OpenAL plays on a
  // source it holds paused; one it held stopped (a stream's, paused in its pre-roll or run dry) is left
  // to its stream's pump, which plays it from its first unplayed buffer, never from the start again.
  void Play() override;
  void SetLoop(bool loop) override;
  // False at once (OpenAL is not asked) while not active. Otherwise active becomes whether OpenAL
  // plays or pauses the source; when that ends the activity, the bound instance gets an ended event.
  // A stream's source stays active when it stops by itself: it ran dry, and its stream's pump plays it
  // on or ends the stream.
  bool Update() override;
  // OpenAL reports it stopped or not yet played.
  bool IsStopped() override;
  // Paused by Pause and not played or stopped since.
  bool IsPaused() override { return paused; }
  // Gain is the volume times the back end's master volume.
  void SetVolume(float volume) override;
  float GetVolume() override;
  void SetPitch(float pitch) override;
  float GetPitch() override;
  // Nothing without an element or past the element's duration.
  void SetSecondOffset(float seconds) override;
  // Clamped to the element's sample count; nothing without an element.
  void SetSampleOffset(int32_t sample) override;

  // Plays, and becomes active, unless already active.
  void PlayIfIdle();
  // Plays the buffer, and becomes active, unless already active.
  void PlayBuffer(SNDOPENALBUFFER* buffer);
  void QueueBuffer(SNDOPENALBUFFER* buffer);
  // Takes the oldest processed buffer off the queue, without stopping the source; false (the queue
  // unchanged or not that buffer) unless it is this one.
  bool UnqueueBuffer(SNDOPENALBUFFER* buffer);
  // Lets go of every buffer the stopped source holds, so that their owners can delete them.
  void ClearBuffer();
  int32_t GetBuffersQueued();
  int32_t GetBuffersProcessed();
  // The frame a playing or paused source has reached, counted from the first buffer on its queue.
  int32_t GetSampleOffset();

  bool IsActive() const override { return active; }
  bool IsReserved() const { return reserved; }
  void SetReserved(bool flag) { reserved = flag; }
  bool IsValid() const { return name != 0; }
  uint32_t GetName() const { return name; }

private:
  int32_t GetState();

  uint32_t name;
  SNDOPENAL* owner;
  bool active;
  bool reserved;
  bool paused;
};
