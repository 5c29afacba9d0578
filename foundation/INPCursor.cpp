/*
 * Stores a pointer position mapped between two rectangles and records it as a drag. UpdateMotion
 * adds the stored position, so the drag's points are in target coordinates and the position must
 * be set before it is called.
 */
#include "INPCursor.h"

#include "XFactory.h"
#include "XTimer.h"

INPCURSOR::INPCURSOR()
{
  Clean();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (factory)
  {
    timer = factory->CreateTimer();
  }
}

INPCURSOR::~INPCURSOR()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (timer && factory)
  {
    factory->DeleteTimer(timer);
  }
  Clean();
}

void INPCURSOR::Set(float newX, float newY, float newZ)
{
  SetX(newX);
  SetY(newY);
  SetZ(newZ);
}

void INPCURSOR::SetX(float value)
{
  x = Map(value, source.x0, source.x1, target.x0, target.x1);
}

void INPCURSOR::SetY(float value)
{
  y = Map(value, source.y0, source.y1, target.y0, target.y1);
}

void INPCURSOR::SetZ(float value)
{
  z = value;
}

bool INPCURSOR::IsInRect(int32_t left, int32_t bottom, int32_t width, int32_t height) const
{
  // The sum is made in 64 bits, so a large left plus width cannot overflow.
  const float right = static_cast<float>(static_cast<int64_t>(left) + width);
  const float top = static_cast<float>(static_cast<int64_t>(bottom) + height);
  return static_cast<float>(left) <= x && x <= right && static_cast<float>(bottom) <= y && y <= top;
}

bool INPCURSOR::UpdateMotion(bool pressed)
{
  if (pressed)
  {
    if (!motion.IsRecording())
    {
      // Reset also clears the recording flag, so it has to run before the flag is set.
      motion.Reset();
      motion.SetRecording(true);
      // The motion's time is how long the button is held: measure from this press.
      if (timer)
      {
        timer->Reset();
      }
    }
    motion.AddPoint(x, y, z, false);
    return true;
  }
  if (motion.IsRecording())
  {
    // The release point and hold time are stored before recording ends, because IsComplete can
    // answer true from then on.
    motion.AddPoint(x, y, z, false);
    motion.SetTime(timer ? timer->GetMeasureMilliSeconds() : 0);
    motion.SetRecording(false);
  }
  return true;
}

void INPCURSOR::Clean()
{
  timer = nullptr;
  id = 0;
  changed = false;
}

float INPCURSOR::Map(float value, float from0, float from1, float to0, float to1)
{
  const float range = from1 - from0;
  if (range == 0.0f)
  {
    return to0;
  }
  // With source 0..800 and target -1..1, 200 gives 0.25 * 2 - 1 = -0.5. Values outside the source
  // range are not clamped.
  return (value - from0) / range * (to1 - to0) + to0;
}
