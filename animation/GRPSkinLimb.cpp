/*
 * Sets a bone's starting display size and answers its fixed type number.
 */
#include "GRPSkinLimb.h"

GRPSKINLIMB::GRPSKINLIMB() : size(1.0f) {}

int32_t GRPSKINLIMB::GetType()
{
  return 24;
}
