// Something that hangs on a node (nodes themselves and drawable elements): a parent link, with the
// attachable registered as an observer of its parent.
#pragma once

#include "GRPObserver.h"
#include "GRPSubject.h"

class GRPNODE;

class GRPATTACHEABLE : public GRPSUBJECT, public GRPOBSERVER
{
public:
  GRPATTACHEABLE();
  ~GRPATTACHEABLE() override = default;

  GRPNODE* GetParent() const { return parent; }
  // Detaches, then hangs this attachable on the node and observes it. Refused (nothing changes) when
  // the node is this attachable or hangs below it, which would close a loop in the parent chain.
  // Answers whether the node is the parent afterwards.
  bool SetParent(GRPNODE* node);
  // Tells the parent (GRPMSG_REMOVED with this attachable) and clears the parent; the observer
  // registration with the former parent stays.
  void Detach();
  // True when this attachable is the node or one of the node's ancestors.
  bool IsAncestorOf(const GRPNODE* node) const;

  // Parent null.
  void Clean() override;

private:
  GRPNODE* parent;
};
