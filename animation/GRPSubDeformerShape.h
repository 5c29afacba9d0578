// The shape of one morph target: for each control point of the mesh it moves, a vertex record whose
// position is the shape's offset from the base position there.
#pragma once

#include "XVector.h"

#include <cstdint>

struct GRPVERTEX;

class GRPSUBDEFORMERSHAPE
{
public:
  GRPSUBDEFORMERSHAPE();
  // Deletes every vertex.
  ~GRPSUBDEFORMERSHAPE();
  GRPSUBDEFORMERSHAPE(const GRPSUBDEFORMERSHAPE&) = delete;
  GRPSUBDEFORMERSHAPE& operator=(const GRPSUBDEFORMERSHAPE&) = delete;

  // Appends the control point and its vertex (taken over); false, vertex still the caller's, for null
  // or when the lists cannot grow.
  bool Add(int64_t index, GRPVERTEX* vertex);
  // The position of the last occurrence of the control point; -1 when absent.
  int32_t FindIndex(int64_t index) const;
  // The vertex at the position; null outside the list.
  GRPVERTEX* GetVertex(int32_t position) const;

  XVECTOR<int64_t>& GetIndices() { return indices; }
  XVECTOR<GRPVERTEX*>& GetVertices() { return vertices; }

private:
  XVECTOR<int64_t> indices;
  XVECTOR<GRPVERTEX*> vertices;
};
