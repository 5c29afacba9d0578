// Texture-coordinate projection of a finished element; the base projects nothing.
#pragma once

#include "GRPVector.h"

class GRPELEMENT;

class GRPMAPPINGPROJECTION
{
public:
  GRPMAPPINGPROJECTION();
  virtual ~GRPMAPPINGPROJECTION() = default;

  // Writes the texture coordinates of the element's vertices; the base changes nothing (false).
  virtual bool Project(GRPELEMENT* element);

  // Set here, read by no projection.
  GRPVECTOR origin;
  GRPVECTOR direction;
  GRPVECTOR scale;
};
