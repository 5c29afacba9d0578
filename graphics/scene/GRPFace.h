// One triangle as the scene readers and builders describe it, before the mesh expands its faces into
// vertex and index arrays: per corner a position and optional texture coordinate, normal, binormal and
// tangent, all owned by the face.
#pragma once

#include "GRPPoint.h"
#include "GRPVector.h"

#include <cstdint>

class GRPFACE
{
public:
  // No points, face normal 0, vertex indices 0, 1, 2.
  GRPFACE();
  // A deep copy: every point the other face holds is copied; the other's point count is not taken,
  // the copy counts the positions it appended.
  explicit GRPFACE(const GRPFACE& other);
  GRPFACE& operator=(const GRPFACE&) = delete;
  // Deletes every point it holds.
  ~GRPFACE();

  // Takes the point as the next corner's position; false (the point stays the caller's) for null or
  // when the face has its three positions.
  bool AddPoint(GRPPOINT* point);

  // Points of corners 0 to 2; null where the reader had none (a position is always present once the
  // face is complete). The face deletes whatever is stored here.
  GRPPOINT* positions[3];
  // x is u, y is v.
  GRPPOINT* texturecoordinates[3];
  GRPPOINT* normals[3];
  GRPPOINT* binormals[3];
  GRPPOINT* tangents[3];
  GRPVECTOR facenormal;
  // The mesh vertices the corners stand for.
  int32_t vertexindices[3];
  // Positions AddPoint has appended.
  int32_t pointcount;
};
