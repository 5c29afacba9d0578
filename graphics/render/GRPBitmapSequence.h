// Ordered list of bitmap frames with timer-driven playback: frames per second, forward or reverse,
// a loop count. The sequence owns its frames and, through them, their bitmaps.
#pragma once

#include <cstdint>

#include "XVector.h"

class GRPBITMAP;
class GRPBITMAPFRAME;
class XTIMER;

enum GRPBITMAPSEQUENCE_STATE : int32_t
{
  GRPBITMAPSEQUENCE_STATE_IDLE = 0,
  GRPBITMAPSEQUENCE_STATE_PLAYING = 2,
  GRPBITMAPSEQUENCE_STATE_REWOUND = 3,
  GRPBITMAPSEQUENCE_STATE_PAUSED = 4,
  GRPBITMAPSEQUENCE_STATE_ENDED = 5,
};

class GRPBITMAPSEQUENCE
{
public:
  GRPBITMAPSEQUENCE();
  virtual ~GRPBITMAPSEQUENCE();
  GRPBITMAPSEQUENCE(const GRPBITMAPSEQUENCE&) = delete;
  GRPBITMAPSEQUENCE& operator=(const GRPBITMAPSEQUENCE&) = delete;

  // Appends a frame holding the bitmap, which the sequence takes over.
  bool AddFrame(GRPBITMAP* bitmap, int32_t value1 = 0, int32_t value2 = 0);
  // False without frames; with the flag the frames and their bitmaps are deleted.
  bool DeleteAllFrames(bool deleteFrames);
  // The index is taken as 16 bits.
  GRPBITMAPFRAME* GetFrame(uint32_t index) const;
  uint32_t GetNFrames() const { return frames.GetSize(); }
  GRPBITMAPFRAME* GetCurrentFrame() const { return GetFrame(static_cast<uint32_t>(currentindex)); }
  int32_t GetCurrentIndex() const { return currentindex; }

  int32_t GetLoops() const { return loops; }
  bool SetLoops(int32_t count);
  int32_t GetLoopsDone() const { return loopsdone; }
  bool SetLoopsDone(int32_t count);
  // Sets both values on every frame; false without frames.
  bool SetFrameValues(int32_t value1, int32_t value2);

  int32_t GetFramesPerSecond() const { return framespersecond; }
  float GetMillisecondsPerFrame() const { return millisecondsperframe; }
  bool SetFramesPerSecond(int32_t fps);

  int32_t GetState() const { return state; }
  // Starts playing from the first frame of the direction; with fit one pass lasts one second.
  // Null while already playing.
  GRPBITMAPFRAME* Start(int32_t loopCount, bool fitToOneSecond, bool reverse);
  bool Reset();
  bool Pause();
  bool Stop();
  bool IsPlaying() const { return state == GRPBITMAPSEQUENCE_STATE_PLAYING; }
  bool IsEnded() const { return state == GRPBITMAPSEQUENCE_STATE_ENDED; }
  // One step when a frame time has passed: the frame to show now, or null when nothing changes.
  GRPBITMAPFRAME* Update();

  // The timer the playback measures with (for tests that move time by hand).
  XTIMER* GetTimer() const { return timer; }

private:
  void Clean();
  // Counts a loop and ends the sequence when the requested count is reached.
  void CountLoop();

  int32_t framespersecond;
  float millisecondsperframe;
  XTIMER* timer;
  int32_t state;
  int32_t currentindex;
  XVECTOR<GRPBITMAPFRAME*> frames;
  int32_t loops;
  int32_t loopsdone;
  bool isreverse;
};
