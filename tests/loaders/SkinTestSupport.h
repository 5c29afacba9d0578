// The skinned sample checked against the authoring tool's deformed meshes: the reference OBJ's points,
// and an element's vertices skinned on the CPU with the skinning programs' formula (the sum over the
// four influences of weight x bone world matrix x bind matrix x position).
#pragma once

#include "GRPElement.h"
#include "GRPFace.h"
#include "GRPMatrix.h"
#include "GRPMesh.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace skintest
{
using VEC3 = std::array<double, 3>;

// Ticks of one frame of the sample's time mode (24 frames a second).
constexpr int64_t FRAMETICKS = 1924423250ll;

// The tolerance: the references round to six decimals (5e-7), and the engine's single-precision
// matrices carry a position of up to 2.7 units through a chain of four bones (a few times 2.7 x 2^-24,
// about 1e-6); 1e-5 covers both with room and stays far below a frame's movement (about 0.05).
constexpr double TOLERANCE = 1e-5;

inline std::vector<VEC3> ObjPositions(const std::filesystem::path& path)
{
  std::vector<VEC3> positions;
  std::ifstream in(path);
  std::string word;
  std::string line;
  while (std::getline(in, line))
  {
    std::istringstream fields(line);
    VEC3 point;
    if (fields >> word && word == "v" && fields >> point[0] >> point[1] >> point[2])
      positions.push_back(point);
  }
  return positions;
}

// The largest coordinate difference between the skinned vertices of the element (its bones' world
// matrices as they stand) and the reference points of their control points; infinity when a vertex
// names a point the reference lacks.
inline double WorstSkinnedDifference(GRPELEMENT* element, const std::vector<VEC3>& reference)
{
  GRPSKIN* skin = element->GetSkin();
  GRPMESH* mesh = element->GetMesh();
  double worst = 0.0;
  for (int32_t vertex = 0; vertex < mesh->GetNumVertex(); vertex++)
  {
    const GRPVERTEX& record = mesh->GetVertexData()[vertex];
    VEC3 skinned = {0.0, 0.0, 0.0};
    for (int influence = 0; influence < 4; influence++)
    {
      const float weight = record.boneweights[influence];
      if (weight == 0.0f)
        continue;
      GRPSKINCLUSTER* cluster = skin->GetClusters().Get(static_cast<uint32_t>(record.boneindices[influence]));
      GRPMATRIX matrix;
      matrix.GetMultiplication(*cluster->GetLimbs().Get(0)->GetWorldMatrixPointer(), cluster->GetLink());
      const float* m = matrix.GetData();
      for (int axis = 0; axis < 3; axis++)
        skinned[axis] += weight * (m[axis] * record.position[0] + m[4 + axis] * record.position[1] +
                                   m[8 + axis] * record.position[2] + m[12 + axis]);
    }
    const int point = mesh->GetFaces().Get(static_cast<uint32_t>(vertex / 3))->vertexindices[vertex % 3];
    if (point < 0 || static_cast<size_t>(point) >= reference.size())
      return INFINITY;
    for (int axis = 0; axis < 3; axis++)
      worst = std::max(worst, std::abs(skinned[axis] - reference[static_cast<size_t>(point)][axis]));
  }
  return worst;
}
} // namespace skintest
