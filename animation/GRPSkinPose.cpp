/*
 * Keeps the pose's node pointer and its subscription in step: SetNode moves both, Notify clears
 * the pointer.
 */
#include "GRPSkinPose.h"

#include "GRPNode.h"

GRPSKINPOSE::GRPSKINPOSE() : node(nullptr), nodeid(0)
{
  SetClassTag(GRPNAMEDCLASSTAG_SKINPOSE);
  matrix.LoadIdentity();
}

int32_t GRPSKINPOSE::GetType()
{
  return GRPNAMEDCLASSTAG_SKINPOSE;
}

void GRPSKINPOSE::SetNode(GRPNODE* value)
{
  if (value == node)
    return;
  if (node)
    RemoveSubject(node);
  // A failed subscription leaves null, even if another node was held before.
  node = value && SubscribeTo(value) ? value : nullptr;
}

bool GRPSKINPOSE::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (code == GRPMSG_DESTROYED && node && subject == static_cast<GRPSUBJECT*>(node))
    node = nullptr;
  return true;
}
