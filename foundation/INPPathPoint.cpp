/*
 * Stores the three coordinates as given, without range checks or mapping.
 */
#include "INPPathPoint.h"

void INPPATHPOINT::Set(float newX, float newY, float newZ)
{
  x = newX;
  y = newY;
  z = newZ;
}
