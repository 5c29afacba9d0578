/*
 * Turns a list of morph targets into per-vertex shapes and per-draw weights for one element. Ini
 * hands each target its list position as morph slot, and Update later sends the weight at that
 * same position, so the list must keep its order between the two. Both work through the element
 * pointer, which is set from outside and ends them early with false while it is null.
 */
#include "GRPDeformer.h"

#include "GRPElement.h"
#include "GRPMaterial.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPOpenGLState.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPSubDeformer.h"
#include "XTrace.h"

#include <GL/glew.h>

GRPDEFORMER::GRPDEFORMER()
{
  Clean();
}

GRPDEFORMER::~GRPDEFORMER()
{
  if (element)
    element->RemoveDeformer(this);
  for (uint32_t index = 0; index < subdeformers.GetSize(); index++)
    delete subdeformers.GetElement(index);
  subdeformers.DeleteAll();
}

int32_t GRPDEFORMER::GetType()
{
  return 6;
}

bool GRPDEFORMER::Ini()
{
  if (!element)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPDEFORMER::Ini: %s has no element"), GetName()->Get());
    return false;
  }
  for (uint32_t index = 0; index < subdeformers.GetSize(); index++)
    subdeformers.GetElement(index)->ApplyShape(element, static_cast<int32_t>(index));

  // An element without a node keeps the program it has, and the result is still true.
  if (GRPNODE* node = element->GetNode())
  {
    GRPMATERIAL* material = node->GetMaterial();
    const bool textured = material && material->GetLayers().GetSize() > 0;
    // Last: an observer of the element's new program may delete the element with this deformer.
    element->SetProgram(GRPSHADERLIBRARY::GetInstance()->GetProgramByKey(textured ? "MPH" : "MPD"));
  }
  return true;
}

bool GRPDEFORMER::Update(GRPSHADERPROGRAM* program)
{
  if (!element || !program)
    return false;
  // Uniforms stay in a program between draws, so slots without a target are sent as 0 to replace
  // what another element left there.
  float weights[GRPSHADERPROGRAM_MORPHWEIGHTS][4] = {};
  const uint32_t count = subdeformers.GetSize();
  for (uint32_t slot = 0; slot < count && slot < GRPVERTEX_MORPHTARGETS; slot++)
  {
    if (static_cast<int64_t>(GRPVERTEX_CHANNEL_MORPH1 + slot) >= GRPOPENGLSTATE::GetMaxVertexAttribs())
      break;
    // Slot 6 lands in vector 1, component 2; a weight of 25 is sent as 0.25.
    weights[slot / 4][slot % 4] = subdeformers.GetElement(slot)->GetWeight() / 100.0f;
  }
  const GRPSHADERLOCATIONS& locations = program->GetLocations();
  for (int vector = 0; vector < GRPSHADERPROGRAM_MORPHWEIGHTS; vector++)
    if (locations.channelsmorph[vector] != -1)
      glUniform4fv(locations.channelsmorph[vector], 1, weights[vector]);
  return true;
}

bool GRPDEFORMER::AddSubDeformer(GRPSUBDEFORMER* subdeformer)
{
  return subdeformer && subdeformers.Add(subdeformer->GetGUID(), subdeformer);
}

bool GRPDEFORMER::IsOneVertexPerCorner(GRPMESH* mesh)
{
  // Multiplied in 64 bits so that a large face count cannot overflow; 12 faces need 36 vertices
  // and 36 indices.
  const int64_t corners = static_cast<int64_t>(mesh->GetFaces().GetSize()) * 3;
  return mesh->GetVertexData() && mesh->GetNumVertex() == corners && mesh->GetNumIndex() == corners;
}

void GRPDEFORMER::Clean()
{
  // The morph targets stay in the list; just the link to the element is dropped.
  element = nullptr;
}
