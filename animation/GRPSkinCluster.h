// One bone of a skin: the control points of the mesh it moves with their weights, its bind matrices
// and the limb nodes whose first is the bone. Limbs are nodes of a skeleton, which may be deleted at
// any time: the cluster watches them and forgets one that goes.
#pragma once

#include "GRPMatrix.h"
#include "GRPNamed.h"
#include "GRPObserver.h"
#include "XVector.h"

#include <cstdint>

class GRPSKINLIMB;

class GRPSKINCLUSTER : public virtual GRPNAMED, public GRPOBSERVER
{
public:
  // Class tag GRPNAMEDCLASSTAG_SKINCLUSTER; identity matrices.
  GRPSKINCLUSTER();
  // Deletes no limb, and stops watching them.
  ~GRPSKINCLUSTER() override;

  // 11.
  virtual int32_t GetType();

  // Not owned, watched; the first is the bone. False for null, or when the limb cannot be watched.
  bool AddLimb(GRPSKINLIMB* limb);
  XVECTOR<GRPSKINLIMB*>& GetLimbs() { return limbs; }
  // Control points and their weights, position by position.
  XVECTOR<uint32_t>& GetIndices() { return indices; }
  XVECTOR<double>& GetWeights() { return weights; }
  GRPMATRIX& GetTransform() { return transform; }
  // Uploaded as the bone's bind matrix.
  GRPMATRIX& GetLink() { return link; }

  // GRPMSG_DESTROYED from a limb: it leaves the list (a bone that went keeps the skin's last matrix of
  // it). True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

private:
  XVECTOR<GRPSKINLIMB*> limbs;
  XVECTOR<uint32_t> indices;
  XVECTOR<double> weights;
  GRPMATRIX transform;
  GRPMATRIX link;
};
