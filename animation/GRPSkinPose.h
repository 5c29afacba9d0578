// The bind matrix of one node of a skeleton, as the file's pose lists it. The node may be deleted at any
// time: the pose watches it and forgets it then.
#pragma once

#include "GRPMatrix.h"
#include "GRPNamed.h"
#include "GRPObserver.h"

#include <cstdint>

class GRPNODE;

class GRPSKINPOSE : public virtual GRPNAMED, public GRPOBSERVER
{
public:
  // Class tag GRPNAMEDCLASSTAG_SKINPOSE; identity matrix, no node.
  GRPSKINPOSE();
  ~GRPSKINPOSE() override = default;

  // 12.
  virtual int32_t GetType();

  GRPMATRIX& GetMatrix() { return matrix; }
  // Not owned, watched: null once it was deleted. The pose keeps no node it cannot watch.
  GRPNODE* GetNode() const { return node; }
  void SetNode(GRPNODE* value);
  // The node's identifier in the file.
  uint32_t GetNodeID() const { return nodeid; }
  void SetNodeID(uint32_t value) { nodeid = value; }

  // GRPMSG_DESTROYED from its node: the node is forgotten. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

private:
  GRPMATRIX matrix;
  GRPNODE* node;
  uint32_t nodeid;
};
