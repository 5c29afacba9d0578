/*
 * Sorts a recorded path into a drag direction by comparing its angle in degrees with sector
 * bounds, counted from right at 0 through up at 90.
 */
#include "INPCursorMotion.h"

bool INPCURSORMOTION::IsComplete() const
{
  return !recording && GetNumberPoints() > 0;
}

bool INPCURSORMOTION::Reset()
{
  recording = false;
  time = 0;
  DeleteAllPoints();
  return true;
}

int32_t INPCURSORMOTION::GetDirection(bool eight) const
{
  if (GetNumberPoints() < 2)
  {
    return INPCURSORMOTION_DIRECTION_NONE;
  }
  const float angle = GetAngle();
  // Sectors: lower bound exclusive, upper bound inclusive.
  if (eight)
  {
    // The right sector wraps past 0, so it needs two tests joined by "or". Taking it first leaves
    // the later tests only an upper bound to check: 100 fails 67.5 but passes 112.5, which is up.
    if (angle > 337.5f || angle <= 22.5f)
    {
      return INPCURSORMOTION_DIRECTION_RIGHT;
    }
    if (angle <= 67.5f)
    {
      return INPCURSORMOTION_DIRECTION_UPRIGHT;
    }
    if (angle <= 112.5f)
    {
      return INPCURSORMOTION_DIRECTION_UP;
    }
    if (angle <= 157.5f)
    {
      return INPCURSORMOTION_DIRECTION_UPLEFT;
    }
    if (angle <= 202.5f)
    {
      return INPCURSORMOTION_DIRECTION_LEFT;
    }
    if (angle <= 247.5f)
    {
      return INPCURSORMOTION_DIRECTION_DOWNLEFT;
    }
    if (angle <= 292.5f)
    {
      return INPCURSORMOTION_DIRECTION_DOWN;
    }
    return INPCURSORMOTION_DIRECTION_DOWNRIGHT;
  }
  // Four quarters centred on the axes, so a drag mostly to the left reads left, not down.
  if (angle > 315.0f || angle <= 45.0f)
  {
    return INPCURSORMOTION_DIRECTION_RIGHT;
  }
  // An angle of 200 fails 135 and passes 225, so it reads left; what remains, up to 315, is down.
  if (angle <= 135.0f)
  {
    return INPCURSORMOTION_DIRECTION_UP;
  }
  if (angle <= 225.0f)
  {
    return INPCURSORMOTION_DIRECTION_LEFT;
  }
  return INPCURSORMOTION_DIRECTION_DOWN;
}
