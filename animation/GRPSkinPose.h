// The bind matrix of one node of a skeleton, as the file's pose lists it.
#pragma once

#include "GRPMatrix.h"
#include "GRPNamed.h"

#include <cstdint>

class GRPNODE;

class GRPSKINPOSE : public virtual GRPNAMED
{
public:
  // Class tag GRPNAMEDCLASSTAG_SKINPOSE; identity matrix, no node.
  GRPSKINPOSE();
  ~GRPSKINPOSE() override = default;

  // 12.
  virtual int32_t GetType();

  GRPMATRIX& GetMatrix() { return matrix; }
  // Not owned.
  GRPNODE* GetNode() const { return node; }
  void SetNode(GRPNODE* value) { node = value; }
  // The node's identifier in the file.
  uint32_t GetNodeID() const { return nodeid; }
  void SetNodeID(uint32_t value) { nodeid = value; }

private:
  GRPMATRIX matrix;
  GRPNODE* node;
  uint32_t nodeid;
};
