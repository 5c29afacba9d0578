#include "GRPSkinCluster.h"

namespace
{
}

GRPSKINCLUSTER::GRPSKINCLUSTER()
{
  SetClassTag(GRPNAMEDCLASSTAG_SKINCLUSTER);
  transform.LoadIdentity();
  link.LoadIdentity();
}

GRPSKINCLUSTER::~GRPSKINCLUSTER() = default;

int32_t GRPSKINCLUSTER::GetType()
{
  return GRPNAMEDCLASSTAG_SKINCLUSTER;
}

bool GRPSKINCLUSTER::AddLimb(GRPSKINLIMB* limb)
{
  return limb && limbs.Add(limb);
}
