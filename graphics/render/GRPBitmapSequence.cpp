/*
 * Plays a list of bitmap frames at the pace a timer measures. Start sets the direction, loop count
 * and first index; Update, called repeatedly, moves on one frame once the frame time has passed
 * and returns it, or null while nothing changes. The state decides which calls work: Update, Pause
 * and Stop need a playing sequence, while Start refuses one.
 */
#include "GRPBitmapSequence.h"

#include <new>

#include "GRPBitmapFrame.h"
#include "XFactory.h"
#include "XTimer.h"

GRPBITMAPSEQUENCE::GRPBITMAPSEQUENCE()
{
  // Clean nulls the timer, so it comes before the timer is created; the frame rate is refused
  // without one.
  Clean();
  if (XFACTORY* factory = XFACTORY::GetInstance())
    timer = factory->CreateTimer();
  SetFramesPerSecond(12);
}

GRPBITMAPSEQUENCE::~GRPBITMAPSEQUENCE()
{
  if (timer)
    if (XFACTORY* factory = XFACTORY::GetInstance())
      factory->DeleteTimer(timer);
  DeleteAllFrames(true);
  Clean();
}

bool GRPBITMAPSEQUENCE::AddFrame(GRPBITMAP* bitmap, int32_t value1, int32_t value2)
{
  GRPBITMAPFRAME* frame = new (std::nothrow) GRPBITMAPFRAME(bitmap, value1, value2);
  if (!frame)
    return false;
  if (!frames.Add(frame))
  {
    // The bitmap stays the caller's when the frame cannot be stored.
    frame->bitmap = nullptr;
    delete frame;
    return false;
  }
  return true;
}

bool GRPBITMAPSEQUENCE::DeleteAllFrames(bool deleteFrames)
{
  if (frames.IsEmpty())
    return false;
  // Deleting the frames deletes their bitmaps too; with false only the list is emptied and the
  // frames live on.
  if (deleteFrames)
    frames.DeleteContents();
  frames.DeleteAll();
  return true;
}

GRPBITMAPFRAME* GRPBITMAPSEQUENCE::GetFrame(uint32_t index) const
{
  const uint16_t index16 = static_cast<uint16_t>(index);
  if (index16 >= static_cast<uint16_t>(frames.GetSize()))
    return nullptr;
  return frames.Get(index16);
}

bool GRPBITMAPSEQUENCE::SetLoops(int32_t count)
{
  loops = count;
  return true;
}

bool GRPBITMAPSEQUENCE::SetLoopsDone(int32_t count)
{
  loopsdone = count;
  return true;
}

bool GRPBITMAPSEQUENCE::SetFrameValues(int32_t value1, int32_t value2)
{
  if (frames.IsEmpty())
    return false;
  for (uint32_t i = 0; i < frames.GetSize(); i++)
    frames.FastGet(i)->SetValues(value1, value2);
  return true;
}

bool GRPBITMAPSEQUENCE::SetFramesPerSecond(int32_t fps)
{
  if (!timer)
    return false;
  framespersecond = fps;
  // 12 frames per second give about 83.3 ms a frame.
  millisecondsperframe = static_cast<float>(1000.0 / fps);
  return true;
}

GRPBITMAPFRAME* GRPBITMAPSEQUENCE::Start(int32_t loopCount, bool fitToOneSecond, bool reverse)
{
  if (state == GRPBITMAPSEQUENCE_STATE_PLAYING)
    return nullptr;
  loops = loopCount;
  state = GRPBITMAPSEQUENCE_STATE_PLAYING;
  // 20 frames then run at 20 per second, 50 ms each, and that rate stays until it is set again.
  if (fitToOneSecond)
    SetFramesPerSecond(static_cast<int32_t>(frames.GetSize()));
  isreverse = reverse;
  currentindex = reverse ? static_cast<int32_t>(frames.GetSize()) - 1 : 0;
  loopsdone = 0;
  return GetCurrentFrame();
}

bool GRPBITMAPSEQUENCE::Reset()
{
  if (frames.IsEmpty() || state == GRPBITMAPSEQUENCE_STATE_IDLE)
    return false;
  state = GRPBITMAPSEQUENCE_STATE_REWOUND;
  currentindex = isreverse ? static_cast<int32_t>(frames.GetSize()) - 1 : 0;
  loopsdone = 0;
  return true;
}

bool GRPBITMAPSEQUENCE::Pause()
{
  if (frames.IsEmpty() || state != GRPBITMAPSEQUENCE_STATE_PLAYING)
    return false;
  state = GRPBITMAPSEQUENCE_STATE_PAUSED;
  return true;
}

bool GRPBITMAPSEQUENCE::Stop()
{
  if (frames.IsEmpty() || state != GRPBITMAPSEQUENCE_STATE_PLAYING)
    return false;
  state = GRPBITMAPSEQUENCE_STATE_ENDED;
  return true;
}

GRPBITMAPFRAME* GRPBITMAPSEQUENCE::Update()
{
  if (!timer || frames.IsEmpty() || state != GRPBITMAPSEQUENCE_STATE_PLAYING)
    return nullptr;
  const float elapsed = static_cast<float>(timer->GetMeasureMilliSeconds());
  if (millisecondsperframe > elapsed)
    return nullptr;
  // Measuring restarts here, so a late call still moves one frame only; missed frames are not
  // caught up.
  timer->Reset();

  const int32_t count = static_cast<int32_t>(frames.GetSize());
  if (!isreverse)
  {
    // A single frame never moves, so no loop is counted for it.
    if (count != 1)
      currentindex++;
    if (currentindex == count)
    {
      currentindex = 0;
      CountLoop();
    }
  }
  else
  {
    if (count != 1)
      currentindex--;
    if (currentindex < 0)
    {
      currentindex = count - 1;
      CountLoop();
    }
  }
  return GetCurrentFrame();
}

void GRPBITMAPSEQUENCE::Clean()
{
  framespersecond = 0;
  millisecondsperframe = 0;
  timer = nullptr;
  state = GRPBITMAPSEQUENCE_STATE_IDLE;
  currentindex = 0;
  loops = 0;
  loopsdone = 0;
  isreverse = false;
}

void GRPBITMAPSEQUENCE::CountLoop()
{
  loopsdone++;
  // Zero loops means endless. With three frames and one loop, played forwards, the index goes 0,
  // 1, 2, then wraps to 0 and the run ends; the Update that ends it still returns the current
  // frame.
  if (loops != 0 && loops == loopsdone)
    state = GRPBITMAPSEQUENCE_STATE_ENDED;
}
