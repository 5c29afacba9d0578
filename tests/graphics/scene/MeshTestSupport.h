// Meshes the drawing tests share.
#pragma once

#include "GRPMesh.h"

#include <gtest/gtest.h>

// A square of side 0.5 around the origin facing +z: two triangles, texture coordinates 0 to 1 across it.
inline GRPMESH* MakeSquare()
{
  const float positions[] = {-0.25f, -0.25f, 0, 0.25f, -0.25f, 0, 0.25f,  0.25f, 0,
                             -0.25f, -0.25f, 0, 0.25f, 0.25f,  0, -0.25f, 0.25f, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  const float texcoords[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  GRPMESH* mesh = new GRPMESH();
  EXPECT_TRUE(mesh->LoadModel(6, positions, normals, texcoords));
  return mesh;
}
