// One bone of a skin: the control points of the mesh it moves with their weights, its bind matrices
// and the limb nodes whose first is the bone.
#pragma once

#include "GRPMatrix.h"
#include "GRPNamed.h"
#include "XVector.h"

#include <cstdint>

class GRPSKINLIMB;

class GRPSKINCLUSTER : public virtual GRPNAMED
{
public:
  // Class tag GRPNAMEDCLASSTAG_SKINCLUSTER; identity matrices.
  GRPSKINCLUSTER();
  // Deletes no limb.
  ~GRPSKINCLUSTER() override;

  // 11.
  virtual int32_t GetType();

  // Not owned; the first is the bone. False for null.
  bool AddLimb(GRPSKINLIMB* limb);
  XVECTOR<GRPSKINLIMB*>& GetLimbs() { return limbs; }
  // Control points and their weights, position by position.
  XVECTOR<uint32_t>& GetIndices() { return indices; }
  XVECTOR<double>& GetWeights() { return weights; }
  GRPMATRIX& GetTransform() { return transform; }
  // Uploaded as the bone's bind matrix.
  GRPMATRIX& GetLink() { return link; }

private:
  XVECTOR<GRPSKINLIMB*> limbs;
  XVECTOR<uint32_t> indices;
  XVECTOR<double> weights;
  GRPMATRIX transform;
  GRPMATRIX link;
};
