#include "GRPAttacheable.h"

#include "GRPNode.h"

GRPATTACHEABLE::GRPATTACHEABLE()
{
  GRPATTACHEABLE::Clean();
}

bool GRPATTACHEABLE::SetParent(GRPNODE* node)
{
  if (node && IsAncestorOf(node))
  {
    return false;
  }
  Detach();
  if (!node)
  {
    return true;
  }
  // The observer link is what lets the parent clear this pointer when it is destroyed first: no
  // parent is kept without it.
  if (!node->AddObserver(this))
  {
    return false;
  }
  parent = node;
  return true;
}

void GRPATTACHEABLE::Detach()
{
  if (!parent)
  {
    return;
  }
  parent->Notify(GRPMSG_REMOVED, this);
  parent = nullptr;
}

bool GRPATTACHEABLE::IsAncestorOf(const GRPNODE* node) const
{
  // The chain is finite: SetParent never closes a loop.
  for (const GRPATTACHEABLE* link = node; link; link = link->parent)
  {
    if (link == this)
    {
      return true;
    }
  }
  return false;
}

void GRPATTACHEABLE::Clean()
{
  parent = nullptr;
}
