/*
 * Builds, deep-copies and frees the corner points of a triangle, with unset slots kept null so
 * that a partly filled face can still be copied and destroyed.
 */
#include "GRPFace.h"

#include <new>

namespace
{
GRPPOINT* CopyPoint(const GRPPOINT* point)
{
  // Null also stands for failed memory here, so a copied face can lack points its source has.
  return point ? new (std::nothrow) GRPPOINT(point) : nullptr;
}
} // namespace

GRPFACE::GRPFACE()
    : positions{}, texturecoordinates{}, normals{}, binormals{}, tangents{}, vertexindices{0, 1, 2},
      pointcount(0)
{
}

GRPFACE::GRPFACE(const GRPFACE& other) : GRPFACE()
{
  for (int corner = 0; corner < 3; corner++)
  {
    GRPPOINT* position = CopyPoint(other.positions[corner]);
    // AddPoint takes the point over only when it succeeds; after a refusal it is still ours to
    // delete.
    if (position && !AddPoint(position))
      delete position;
    normals[corner] = CopyPoint(other.normals[corner]);
    binormals[corner] = CopyPoint(other.binormals[corner]);
    tangents[corner] = CopyPoint(other.tangents[corner]);
    texturecoordinates[corner] = CopyPoint(other.texturecoordinates[corner]);
  }
  facenormal = other.facenormal;
  for (int corner = 0; corner < 3; corner++)
    vertexindices[corner] = other.vertexindices[corner];
}

GRPFACE::~GRPFACE()
{
  // Each slot is deleted separately, so one point must never be stored in two slots.
  for (int corner = 0; corner < 3; corner++)
  {
    delete positions[corner];
    delete texturecoordinates[corner];
    delete normals[corner];
    delete binormals[corner];
    delete tangents[corner];
  }
}

bool GRPFACE::AddPoint(GRPPOINT* point)
{
  // A fourth position would be written past the corners.
  if (!point || pointcount < 0 || pointcount >= 3)
    return false;
  positions[pointcount] = point;
  pointcount++;
  return true;
}
