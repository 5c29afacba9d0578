/*
 * Holds an animated percentage and an owned shape, and writes that shape into a mesh as morph
 * data. SetAnimationValue only stores the weight; ApplyShape copies the offsets unscaled, whatever
 * the weight is. Its checks all come before the first write, so a false answer leaves the vertices
 * as they were.
 */
#include "GRPSubDeformer.h"

#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPMesh.h"
#include "GRPSubDeformerShape.h"
#include "XTrace.h"

namespace
{
}

GRPSUBDEFORMER::GRPSUBDEFORMER()
{
  Clean();
  SetClassTag(GRPNAMEDCLASSTAG_SUBDEFORMER);
}

GRPSUBDEFORMER::~GRPSUBDEFORMER()
{
  delete shape;
}

bool GRPSUBDEFORMER::SetAnimationValue(int32_t, int32_t channel, double value, double)
{
  if (channel != GRPSUBDEFORMER_CHANNEL_DEFORMPERCENT)
    return false;
  weight = static_cast<float>(value);
  return true;
}

void GRPSUBDEFORMER::SetShape(GRPSUBDEFORMERSHAPE* value)
{
  // Setting the shape already held must not delete it, or the pointer stored next would dangle.
  if (shape != value)
    delete shape;
  shape = value;
}

bool GRPSUBDEFORMER::ApplyShape(GRPELEMENT* element, int32_t slot)
{
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  if (!shape || !mesh)
    return false;
  if (slot < 0 || slot >= GRPVERTEX_MORPHTARGETS)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPSUBDEFORMER::ApplyShape: %s: morph slot %d is not one of 0 to 11"),
                       GetName()->Get(), slot);
    return false;
  }
  if (!GRPDEFORMER::IsOneVertexPerCorner(mesh))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPSUBDEFORMER::ApplyShape: %s: the mesh is not one vertex per face corner"),
                       GetName()->Get());
    return false;
  }

  XVECTOR<GRPFACE*>& faces = mesh->GetFaces();
  GRPVERTEX* vertices = mesh->GetVertexData();
  for (uint32_t face = 0; face < faces.GetSize(); face++)
  {
    for (uint32_t corner = 0; corner < 3; corner++)
    {
      // A control point the shape doesn't list gives -1, then null: that corner keeps what its
      // slot held.
      const GRPVERTEX* target = shape->GetVertex(shape->FindIndex(faces.Get(face)->vertexindices[corner]));
      if (!target)
        continue;
      // Corners lie in face order, three to a face: corner 2 of face 5 is vertex 17.
      float* morph = vertices[face * 3 + corner].morph[slot];
      morph[0] = target->position[0];
      morph[1] = target->position[1];
      morph[2] = target->position[2];
    }
  }

  const GRPVERTEX_CHANNEL channel = static_cast<GRPVERTEX_CHANNEL>(GRPVERTEX_CHANNEL_MORPH1 + slot);
  // Applying to the same slot again must not list its channel twice.
  if (mesh->GetChannels().Find(channel) == -1)
    mesh->GetChannels().Add(channel);
  // The vertex buffer, if there is one, holds the old records.
  mesh->SetUploaded(false);
  return true;
}

void GRPSUBDEFORMER::Clean()
{
  weight = 0.0f;
  enabled = true;
  shape = nullptr;
}
