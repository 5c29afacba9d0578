/*
 * Ties each mesh vertex to at most four bones and feeds the shader the matrices that move them.
 * Ini comes first: AssignInfluences fills indices and weights from the clusters, or indices
 * already in the mesh are checked, and then the node's transform is settled and a program chosen.
 * Update copies the link and limb matrices into two flat arrays at each draw and uploads them. The
 * vertices and both arrays number a bone by its cluster's place in the list, so that order must
 * not change once Ini has run.
 */
#include "GRPSkin.h"

#include "GRPElement.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSkinPose.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// Bounds the write position in boneindices and boneweights, so it must not exceed the length of
// either.
constexpr int32_t INFLUENCES = 4;

// A cluster's control points sorted for lookup; among equal points the later position wins.
struct CLUSTERENTRY
{
  uint32_t point;
  uint32_t position;
  bool operator<(const CLUSTERENTRY& other) const
  {
    // Ordering equal points by position puts the winning entry at the end of its run, where the
    // lookup in AssignInfluences expects it.
    return point != other.point ? point < other.point : position < other.position;
  }
};

void LoadIdentities(float* matrices)
{
  GRPMATRIX identity;
  identity.LoadIdentity();
  for (int32_t bone = 0; bone < GRPSKIN_MAXBONES; bone++)
    identity.CopyTo(matrices + bone * 16);
}
} // namespace

GRPSKIN::GRPSKIN()
{
  // The base constructor has already cleared the element link, so this call sets the matrices.
  Clean();
  SetClassTag(GRPNAMEDCLASSTAG_SKIN);
}

GRPSKIN::~GRPSKIN() = default;

int32_t GRPSKIN::GetType()
{
  return 12;
}

bool GRPSKIN::AddCluster(GRPSKINCLUSTER* cluster)
{
  if (!cluster)
    return false;
  // Refusing a cluster here keeps bone numbers inside the arrays of fixed size: bonematrices,
  // posematrices and the sorted lists in AssignInfluences.
  if (static_cast<int32_t>(clusters.GetSize()) >= GRPSKIN_MAXBONES)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPSKIN::AddCluster: %s has %d bones, the skinning programs hold no more"),
                       GetName()->Get(), GRPSKIN_MAXBONES);
    return false;
  }
  return clusters.Add(cluster);
}

bool GRPSKIN::AddPose(GRPSKINPOSE* pose)
{
  // The first pose added makes Update start uploading.
  return pose && poses.Add(pose);
}

bool GRPSKIN::Ini()
{
  GRPELEMENT* element = GetElement();
  if (!element)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPSKIN::Ini: %s has no element"), GetName()->Get());
    return false;
  }
  GRPMESH* mesh = element->GetMesh();
  // Tested before the node, so an empty mesh succeeds even when its element has no node.
  if (!mesh || mesh->GetNumVertex() <= 0)
    return true;
  GRPNODE* node = element->GetNode();
  if (!node)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPSKIN::Ini: %s: the element has no node"), GetName()->Get());
    return false;
  }

  // The channel marks a mesh whose vertices already carry influences. A second Ini therefore
  // checks the stored indices instead of assigning them again.
  if (mesh->GetChannels().Find(GRPVERTEX_CHANNEL_BONEINDICES) == -1)
  {
    if (!AssignInfluences(mesh))
      return false;
    // Recorded after the assignment succeeded, so a failed run leaves the mesh unmarked and a
    // later Ini tries again.
    mesh->GetChannels().Add(GRPVERTEX_CHANNEL_BONEINDICES);
    mesh->GetChannels().Add(GRPVERTEX_CHANNEL_BONEWEIGHTS);
    mesh->SetUploaded(false);
  }
  else
  {
    // Indices stored with the mesh come from a file; the programs index their arrays with them
    // unchecked.
    const GRPVERTEX* vertices = mesh->GetVertexData();
    // The negated range test also catches NaN, which fails both comparisons. Without vertex data
    // the loop does not run.
    for (int32_t vertex = 0; vertices && vertex < mesh->GetNumVertex(); vertex++)
      for (float index : vertices[vertex].boneindices)
        if (!(index >= 0.0f && index < static_cast<float>(GRPSKIN_MAXBONES)))
        {
          XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                             XT("GRPSKIN::Ini: %s: vertex %d has a bone index outside 0 to %d"),
                             GetName()->Get(), vertex, GRPSKIN_MAXBONES - 1);
          return false;
        }
  }

  // The bind matrices already hold the node's geometric transform: the element must not apply it
  // again below the skinned positions.
  node->SetScale(1.0f, 1.0f, 1.0f);
  node->SetHasGeometricTransform(false);
  // These updates follow the changes to scale and geometric transform, so that the world matrix
  // copied next is read after them.
  node->Update();
  node->UpdateWorldMatrix();
  rootmatrix = *node->GetWorldMatrixPointer();

  // Last: the element publishes its new program, and an observer may delete the element with this skin,
  // or the node.
  element->SetProgram(GRPSHADERLIBRARY::GetInstance()->GetProgramByKey(node->GetMaterial() ? "SKN" : "SKD"));
  return true;
}

bool GRPSKIN::AssignInfluences(GRPMESH* mesh)
{
  // Equal counts keep face * 3 + corner inside the vertex array in the loop below, which has no
  // bounds test of its own.
  if (!IsOneVertexPerCorner(mesh))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPSKIN::Ini: %s: the mesh is not one vertex per face corner"),
                       GetName()->Get());
    return false;
  }

  const uint32_t count = clusters.GetSize();
  std::unique_ptr<CLUSTERENTRY[]> sorted[GRPSKIN_MAXBONES];
  uint32_t sizes[GRPSKIN_MAXBONES] = {};
  for (uint32_t bone = 0; bone < count; bone++)
  {
    GRPSKINCLUSTER* cluster = clusters.Get(bone);
    // Each index goes with the weight at its position; an index without one is left out.
    sizes[bone] = std::min(cluster->GetIndices().GetSize(), cluster->GetWeights().GetSize());
    // A failed allocation gives null instead of throwing, and the lists made so far free
    // themselves on return. No vertex has been written yet, so the mesh stays as it was.
    sorted[bone].reset(new (std::nothrow) CLUSTERENTRY[sizes[bone] ? sizes[bone] : 1]);
    if (!sorted[bone])
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPSKIN::Ini: %s: out of memory"), GetName()->Get());
      return false;
    }
    for (uint32_t position = 0; position < sizes[bone]; position++)
      sorted[bone][position] = {cluster->GetIndices().Get(position), position};
    std::sort(sorted[bone].get(), sorted[bone].get() + sizes[bone]);
  }

  XVECTOR<GRPFACE*>& faces = mesh->GetFaces();
  GRPVERTEX* vertices = mesh->GetVertexData();
  for (uint32_t face = 0; face < faces.GetSize(); face++)
  {
    for (uint32_t corner = 0; corner < 3; corner++)
    {
      GRPVERTEX& vertex = vertices[face * 3 + corner];
      // Cleared first, so unused places hold bone 0 with weight 0. A corner with a negative
      // control point keeps just that.
      std::memset(vertex.boneindices, 0, sizeof(vertex.boneindices));
      std::memset(vertex.boneweights, 0, sizeof(vertex.boneweights));
      const int32_t point = faces.Get(face)->vertexindices[corner];
      if (point < 0)
        continue;
      int32_t influences = 0;
      // Bones are taken in list order, not by weight: a point listed by clusters 1, 4, 6, 9 and 12
      // gets the first four, whatever the weight in 12.
      for (uint32_t bone = 0; bone < count && influences < INFLUENCES; bone++)
      {
        // The last entry of the point: the first entry past it, one back.
        const CLUSTERENTRY probe = {static_cast<uint32_t>(point), UINT32_MAX};
        const CLUSTERENTRY* begin = sorted[bone].get();
        // With entries (5,0), (7,1), (7,3), (9,2) and point 7, the search stops at (9,2); one back
        // is (7,3), so the weight at position 3 is used.
        const CLUSTERENTRY* after = std::upper_bound(begin, begin + sizes[bone], probe);
        // The first test covers a list with nothing up to this point, where stepping back would
        // leave the array; the second, a neighbour that belongs to a smaller point.
        if (after == begin || (after - 1)->point != static_cast<uint32_t>(point))
          continue;
        vertex.boneindices[influences] = static_cast<float>(bone);
        vertex.boneweights[influences] =
            static_cast<float>(clusters.Get(bone)->GetWeights().Get((after - 1)->position));
        influences++;
      }
    }
  }
  return true;
}

bool GRPSKIN::Update(GRPSHADERPROGRAM* program)
{
  // The poses serve as a switch here and their contents are not read. Tested first, an empty list
  // gives true even without a node or program.
  if (poses.IsEmpty())
    return true;
  GRPELEMENT* element = GetElement();
  GRPNODE* node = element ? element->GetNode() : nullptr;
  if (!node || !program)
    return false;

  const uint32_t count = clusters.GetSize();
  for (uint32_t bone = 0; bone < count; bone++)
  {
    GRPSKINCLUSTER* cluster = clusters.Get(bone);
    cluster->GetLink().CopyTo(posematrices + bone * 16);
    if (!cluster->GetLimbs().IsEmpty())
      cluster->GetLimbs().Get(0)->GetWorldMatrixPointer()->CopyTo(bonematrices + bone * 16);
  }
  // Copied afresh at each draw, because inverting the previous result would give back the old
  // world matrix.
  rootmatrix = *node->GetWorldMatrixPointer();
  rootmatrix.Inverse();

  const GRPSHADERLOCATIONS& locations = program->GetLocations();
  if (locations.bonerootmatrix != -1)
    glUniformMatrix4fv(locations.bonerootmatrix, 1, GL_FALSE, rootmatrix.GetData());
  // Without clusters the root matrix has still been sent, but there are no bone matrices to
  // follow.
  if (count == 0)
    return true;
  // GL_FALSE sends the floats untransposed, as they are already column-major.
  if (locations.boneposematrices != -1)
    glUniformMatrix4fv(locations.boneposematrices, static_cast<GLsizei>(count), GL_FALSE, posematrices);
  if (locations.bonematrices != -1)
    glUniformMatrix4fv(locations.bonematrices, static_cast<GLsizei>(count), GL_FALSE, bonematrices);
  return true;
}

void GRPSKIN::Clean()
{
  // Clusters, poses and the element link stay; a bone without limbs goes back to the identity.
  rootmatrix.LoadIdentity();
  LoadIdentities(bonematrices);
  LoadIdentities(posematrices);
}
