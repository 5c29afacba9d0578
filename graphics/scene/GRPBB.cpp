/*
 * Sets up a box with unit corners; the constructor taking floats runs Clean first, then overwrites
 * the x and y corners, so z still spans 0 to 1.
 */
#include "GRPBB.h"

GRPBB::GRPBB()
{
  Clean();
}

GRPBB::GRPBB(float minx, float miny, float maxx, float maxy, float e3, float e4, float e5, float e6, float f1,
             float f2, float f0, float f3)
{
  Clean();
  minpoint.x = minx;
  minpoint.y = miny;
  maxpoint.x = maxx;
  maxpoint.y = maxy;
  extents[3] = e3;
  extents[4] = e4;
  extents[5] = e5;
  extents[6] = e6;
  firstfour[1] = f1;
  firstfour[2] = f2;
  firstfour[0] = f0;
  firstfour[3] = f3;
}

GRPBB::~GRPBB()
{
  Clean();
}

void GRPBB::Clean()
{
  value = 0;
  minpoint.x = minpoint.y = minpoint.z = 0.0f;
  maxpoint.x = maxpoint.y = maxpoint.z = 1.0f;
}
