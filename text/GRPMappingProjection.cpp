/*
 * Starts with a unit scale and +z direction; the base Project reports failure.
 */
#include "GRPMappingProjection.h"

GRPMAPPINGPROJECTION::GRPMAPPINGPROJECTION()
    : origin(0.0f, 0.0f, 0.0f), direction(0.0f, 0.0f, 1.0f), scale(1.0f, 1.0f, 1.0f)
{
}

bool GRPMAPPINGPROJECTION::Project(GRPELEMENT*)
{
  return false;
}
