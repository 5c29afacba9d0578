#include "GRPSkinCluster.h"

namespace
{
constexpr int32_t CLASSTAG_SKINCLUSTER = 11;
}

GRPSKINCLUSTER::GRPSKINCLUSTER()
{
  SetClassTag(CLASSTAG_SKINCLUSTER);
  transform.LoadIdentity();
  link.LoadIdentity();
}

GRPSKINCLUSTER::~GRPSKINCLUSTER() = default;

int32_t GRPSKINCLUSTER::GetType()
{
  return CLASSTAG_SKINCLUSTER;
}

bool GRPSKINCLUSTER::AddLimb(GRPSKINLIMB* limb)
{
  return limb && limbs.Add(limb);
}
