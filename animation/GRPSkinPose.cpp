#include "GRPSkinPose.h"

namespace
{
constexpr int32_t CLASSTAG_SKINPOSE = 12;
}

GRPSKINPOSE::GRPSKINPOSE() : node(nullptr), nodeid(0)
{
  SetClassTag(CLASSTAG_SKINPOSE);
  matrix.LoadIdentity();
}

int32_t GRPSKINPOSE::GetType()
{
  return CLASSTAG_SKINPOSE;
}
