// Skinning of one element on the GPU: once after loading it writes each vertex's four bones and
// weights into the mesh and picks a skinning program; each time the element draws it uploads one
// world matrix and one bind matrix per bone and the inverse of the element's node matrix.
#pragma once

#include "GRPDeformer.h"
#include "GRPMatrix.h"
#include "XVector.h"

class GRPMESH;
class GRPSKINCLUSTER;
class GRPSKINPOSE;

// The skinning programs hold this many bone and bind matrices; bone k is cluster k.
constexpr int32_t GRPSKIN_MAXBONES = 32;

class GRPSKIN : public GRPDEFORMER
{
public:
  // Class tag GRPNAMEDCLASSTAG_SKIN; every bone and bind matrix the identity.
  GRPSKIN();
  // Deletes neither clusters nor poses: they belong to whoever made them, who keeps them until the
  // skin's last Ini or Update. The scene readers do: a loaded skin deletes its own with itself, and the
  // ZEF reader deletes them when the object goes, just before the object's elements and their skins;
  // a caller that makes a skin keeps its clusters and poses for as long as the skin is drawn. The limbs
  // and a pose's node, nodes that may go at any time, are watched by the cluster and the pose.
  ~GRPSKIN() override;

  // 12 for a skin.
  int32_t GetType() override;
  // Writes into every vertex the first four clusters that list its control point, with their
  // weights as stored (unless the mesh has bone indices already, which must then lie in 0 to 31),
  // records channels 5 and 6, resets the node's scale and geometric transform, keeps the node's world
  // matrix, then gives the element "SKD" ("SKN" when its node has a material): an observer of that
  // change may delete the element with this skin, which is touched no more. True for a mesh
  // without vertices, changing nothing. False, with a trace line and nothing changed, without an
  // element or node, for a mesh that is not one vertex per face corner, for out-of-range bone indices
  // or when memory runs out.
  bool Ini() override;
  // Without a pose, true and nothing uploaded. Otherwise bind matrix k := cluster k's link matrix,
  // bone matrix k := its first limb's world matrix (a cluster without limbs keeps the previous value,
  // the identity at first), and uploads them with the inverse of the node's world matrix to the
  // program the element is drawn with, which is in use. Main thread, GL context current. False
  // without element, node or program.
  bool Update(GRPSHADERPROGRAM* program) override;

  // Appends the cluster as the next bone, not owned (see the destructor). False for null, and, with a
  // trace line, past GRPSKIN_MAXBONES clusters: the programs hold no more bones.
  bool AddCluster(GRPSKINCLUSTER* cluster);
  // Appends the pose, not owned (see the destructor); false for null.
  bool AddPose(GRPSKINPOSE* pose);
  XVECTOR<GRPSKINCLUSTER*>& GetClusters() { return clusters; }
  XVECTOR<GRPSKINPOSE*>& GetPoses() { return poses; }

  // The node's world matrix from Ini; its inverse after every Update.
  const GRPMATRIX& GetRootMatrix() const { return rootmatrix; }
  // Sixteen floats per bone, column-major, GRPSKIN_MAXBONES of them.
  const float* GetBoneMatrices() const { return bonematrices; }
  const float* GetPoseMatrices() const { return posematrices; }

  void Clean();

private:
  // Writes the influences of every vertex; false without memory.
  bool AssignInfluences(GRPMESH* mesh);

  GRPMATRIX rootmatrix;
  float bonematrices[GRPSKIN_MAXBONES * 16];
  float posematrices[GRPSKIN_MAXBONES * 16];
  XVECTOR<GRPSKINCLUSTER*> clusters;
  XVECTOR<GRPSKINPOSE*> poses;
};
