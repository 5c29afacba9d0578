// The values of one vertex channel of a mesh, vertex after vertex: 3 floats for positions, normals,
// binormals, tangents and morph targets, 2 for texture coordinates, 4 for bone indices and weights.
#pragma once

#include "ZEFSectionBuilder.h"

#include <cstdint>

struct GRPVERTEX;

class ZEFMESH_LAYER_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The channel the next WriteBlock writes.
  void SetChannel(uint32_t value) { channel = value; }
  uint32_t GetChannel() const { return channel; }

  // The object is the GRPMESH whose channel is written.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the GRPMESH being read. The channel must be one the mesh lists, with its own number
  // of components; the first layer with vertices makes the vertex array (every other value 0), and
  // every later layer must have as many vertices.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;

  // The channel's name in the file and its number of floats a vertex; 0 for a channel above 18.
  static const char* GetChannelName(uint32_t channel);
  static uint32_t GetChannelComponents(uint32_t channel);
  // The channel's floats in the vertex; null for a channel above 18.
  static float* GetChannelValues(GRPVERTEX& vertex, uint32_t channel);

private:
  uint32_t channel = 0;
};
