// What the skin and morph tests share: meshes built face by face as the 3D readers build them, with
// each corner's control point, and elements hung on a node.
#pragma once

#include "GRPElement.h"
#include "GRPFace.h"
#include "GRPMesh.h"
#include "GRPNode.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace deformertest
{
struct CORNER
{
  float x;
  float y;
  float z;
  int32_t point;
};

using TRIANGLE = std::array<CORNER, 3>;

// One face per triangle, its corners' control points as the face's vertex indices, expanded into
// one vertex per corner.
inline GRPMESH* MakeMesh(const std::vector<TRIANGLE>& triangles)
{
  GRPMESH* mesh = new GRPMESH();
  for (const TRIANGLE& triangle : triangles)
  {
    GRPFACE* face = new GRPFACE();
    for (int corner = 0; corner < 3; corner++)
    {
      const CORNER& c = triangle[static_cast<size_t>(corner)];
      face->AddPoint(new GRPPOINT(c.x, c.y, c.z));
      face->normals[corner] = new GRPPOINT(0.0f, 0.0f, 1.0f);
      face->vertexindices[corner] = c.point;
    }
    mesh->GetFaces().Add(face);
  }
  EXPECT_TRUE(mesh->SetFaceBuffers());
  return mesh;
}

// A square of side `side` centred at (x, y), as two triangles over control points first to first + 3.
inline std::vector<TRIANGLE> Square(float x, float y, float side, int32_t first)
{
  const float h = side / 2.0f;
  const CORNER a = {x - h, y - h, 0.0f, first};
  const CORNER b = {x + h, y - h, 0.0f, first + 1};
  const CORNER c = {x + h, y + h, 0.0f, first + 2};
  const CORNER d = {x - h, y + h, 0.0f, first + 3};
  return {{a, b, c}, {a, c, d}};
}

inline std::vector<TRIANGLE> Join(std::initializer_list<std::vector<TRIANGLE>> parts)
{
  std::vector<TRIANGLE> all;
  for (const std::vector<TRIANGLE>& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}
} // namespace deformertest
