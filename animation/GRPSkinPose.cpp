#include "GRPSkinPose.h"

namespace
{
}

GRPSKINPOSE::GRPSKINPOSE() : node(nullptr), nodeid(0)
{
  SetClassTag(GRPNAMEDCLASSTAG_SKINPOSE);
  matrix.LoadIdentity();
}

int32_t GRPSKINPOSE::GetType()
{
  return GRPNAMEDCLASSTAG_SKINPOSE;
}
