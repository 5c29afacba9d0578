/*
 * Stores a shape as two parallel lists, control points and owned vertices, sharing positions: what
 * FindIndex answers goes straight into GetVertex, which turns -1 into null.
 */
#include "GRPSubDeformerShape.h"

#include "GRPMesh.h"

GRPSUBDEFORMERSHAPE::GRPSUBDEFORMERSHAPE() = default;

GRPSUBDEFORMERSHAPE::~GRPSUBDEFORMERSHAPE()
{
  for (uint32_t position = 0; position < vertices.GetSize(); position++)
    delete vertices.Get(position);
}

bool GRPSUBDEFORMERSHAPE::Add(int64_t index, GRPVERTEX* vertex)
{
  if (!vertex || !indices.Add(index))
    return false;
  if (!vertices.Add(vertex))
  {
    // Takes the control point back out, so both lists stay equally long.
    indices.DeleteLast();
    return false;
  }
  return true;
}

int32_t GRPSUBDEFORMERSHAPE::FindIndex(int64_t index) const
{
  return indices.Find(index);
}

GRPVERTEX* GRPSUBDEFORMERSHAPE::GetVertex(int32_t position) const
{
  if (position < 0 || static_cast<uint32_t>(position) >= vertices.GetSize())
    return nullptr;
  return vertices.Get(static_cast<uint32_t>(position));
}
