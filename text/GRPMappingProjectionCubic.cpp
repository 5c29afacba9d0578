/*
 * Rewrites the texture coordinates of a mesh in place, taking each vertex's position as a fraction
 * of the element's bounding box along two axes picked by its normal.
 */
#include "GRPMappingProjectionCubic.h"

#include "GRPElement.h"
#include "GRPMesh.h"

#include <cmath>

bool GRPMAPPINGPROJECTIONCUBIC::Project(GRPELEMENT* element)
{
  GRPMESH* mesh = element ? element->GetMesh() : nullptr;
  if (!mesh)
  {
    return false;
  }
  // The fractions below divide by the extents of the box, so it is brought up to date before it is
  // read.
  element->UpdateBoundingBox();
  const GRPBB* box = element->GetBoundingBox();
  const double minimum[3] = {box->minpoint.x, box->minpoint.y, box->minpoint.z};
  const double extent[3] = {box->maxpoint.x - minimum[0], box->maxpoint.y - minimum[1],
                            box->maxpoint.z - minimum[2]};
  // Position along an axis as a fraction of the box; a box without extent there gives 0.
  auto fraction = [&](const float* position, int axis)
  { return extent[axis] != 0.0 ? (position[axis] - minimum[axis]) / extent[axis] : 0.0; };
  GRPVERTEX* vertices = mesh->GetVertexData();
  for (int32_t v = 0; vertices && v < mesh->GetNumVertex(); v++)
  {
    const float* position = vertices[v].position;
    const double ax = std::fabs(static_cast<double>(vertices[v].normal[0]));
    const double ay = std::fabs(static_cast<double>(vertices[v].normal[1]));
    const double az = std::fabs(static_cast<double>(vertices[v].normal[2]));
    double u = 0.0, w = 0.0;
    // A normal of (0.1, 0.2, 0.9) takes u from x and the second coordinate from y; (0.7, 0.7, 0)
    // passes none of the strict tests and keeps both at 0.
    if (az > ax && az > ay)
    {
      u = fraction(position, 0);
      w = fraction(position, 1);
    }
    else if (ax > az && ax > ay)
    {
      u = fraction(position, 2);
      w = fraction(position, 1);
    }
    else if (ay > ax && ay > az)
    {
      u = fraction(position, 0);
      w = fraction(position, 2);
    }
    vertices[v].texcoord[0] = static_cast<float>(u);
    vertices[v].texcoord[1] = static_cast<float>(w);
  }
  // The vertices changed in memory, so the mesh is marked as not uploaded.
  mesh->SetUploaded(false);
  return true;
}
