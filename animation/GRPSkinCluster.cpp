#include "GRPSkinCluster.h"

#include "GRPSkinLimb.h"
#include "GRPSubject.h"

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
  // Watching the limb is what lets the cluster forget it when it is deleted first: no limb is kept
  // without it.
  return limb && SubscribeTo(limb) && limbs.Add(limb);
}

bool GRPSKINCLUSTER::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (code != GRPMSG_DESTROYED || !subject)
    return true;
  for (uint32_t index = limbs.GetSize(); index-- > 0;)
    if (static_cast<GRPSUBJECT*>(limbs.Get(index)) == subject)
      limbs.DeleteIndex(index);
  return true;
}
