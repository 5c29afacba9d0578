/*
 * Keeps a box as two corners, with extents rederived whenever SetCorners or Include moves them.
 * SetCorners seeds the box with a first point and Include grows it from there; growing straight
 * after Clean would keep the origin inside.
 */
#include "GRPAABB.h"

GRPAABB::GRPAABB()
{
  Clean();
}

GRPAABB::~GRPAABB()
{
  Clean();
}

void GRPAABB::SetCorners(float x, float y, float z)
{
  minpoint.x = maxpoint.x = x;
  minpoint.y = maxpoint.y = y;
  minpoint.z = maxpoint.z = z;
  UpdateExtents();
}

void GRPAABB::Include(float x, float y, float z)
{
  float* const minimum[3] = {&minpoint.x, &minpoint.y, &minpoint.z};
  float* const maximum[3] = {&maxpoint.x, &maxpoint.y, &maxpoint.z};
  const float value[3] = {x, y, z};
  for (int axis = 0; axis < 3; axis++)
  {
    // One test per axis is enough while minimum <= maximum: from 0 to 2, a 5 moves only the
    // maximum.
    if (value[axis] > *maximum[axis])
    {
      *maximum[axis] = value[axis];
    }
    else if (value[axis] < *minimum[axis])
    {
      *minimum[axis] = value[axis];
    }
  }
  UpdateExtents();
}

void GRPAABB::UpdateExtents()
{
  extents[0] = maxpoint.x - minpoint.x;
  extents[1] = maxpoint.y - minpoint.y;
  extents[2] = maxpoint.z - minpoint.z;
}

void GRPAABB::Clean()
{
  minpoint.Clear();
  maxpoint.Clear();
  for (float& value : extents)
  {
    value = 0.0f;
  }
  for (float& value : firstfour)
  {
    value = 0.0f;
  }
  for (float& value : secondfour)
  {
    value = 0.0f;
  }
  for (float& value : lastnine)
  {
    value = 0.0f;
  }
  single = 0.0f;
  fixed = false;
}
