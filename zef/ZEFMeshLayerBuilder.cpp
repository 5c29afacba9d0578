/*
 * Moves one vertex channel between a mesh's vertex array and a section of plain floats. Writing
 * takes the channel number from the member, so SetChannel has to come before each WriteBlock;
 * reading overwrites that member with the number found in the file. Both directions find the
 * floats through GetChannelValues and bound them by GetChannelComponents, so these two must agree
 * for every channel.
 */
#include "ZEFMeshLayerBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPMesh.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Type 1, size field 4, channel 4, vertex count 2, component count 1, and 2 for the string besides
// its characters.
constexpr uint64_t FIXEDSIZE = 14;

// Indexed by channel number, so the order is fixed. The name is written for each layer, but
// ReadBlock goes by the number alone and does not compare the name.
constexpr const char* CHANNELNAMES[GRPVERTEX_CHANNELS] = {
    "position", "normal", "binormal", "tangent", "texturecoords", "boneindex", "boneweights",
    "morph1",   "morph2", "morph3",   "morph4",  "morph5",        "morph6",    "morph7",
    "morph8",   "morph9", "morph10",  "morph11", "morph12",
};
} // namespace

const char* ZEFMESH_LAYER_BUILDER::GetChannelName(uint32_t value)
{
  return value < GRPVERTEX_CHANNELS ? CHANNELNAMES[value] : "";
}

uint32_t ZEFMESH_LAYER_BUILDER::GetChannelComponents(uint32_t value)
{
  return value < GRPVERTEX_CHANNELS ? static_cast<uint32_t>(GRPVERTEX_ATTRIBUTES[value].components) : 0;
}

float* ZEFMESH_LAYER_BUILDER::GetChannelValues(GRPVERTEX& vertex, uint32_t value)
{
  switch (value)
  {
  case GRPVERTEX_CHANNEL_POSITION:
    return vertex.position;
  case GRPVERTEX_CHANNEL_NORMAL:
    return vertex.normal;
  case GRPVERTEX_CHANNEL_BINORMAL:
    return vertex.binormal;
  case GRPVERTEX_CHANNEL_TANGENT:
    return vertex.tangent;
  case GRPVERTEX_CHANNEL_TEXCOORD:
    return vertex.texcoord;
  case GRPVERTEX_CHANNEL_BONEINDICES:
    return vertex.boneindices;
  case GRPVERTEX_CHANNEL_BONEWEIGHTS:
    return vertex.boneweights;
  default:
    // The morph targets are consecutive, so the offset from the first picks the array row: morph1
    // gives morph[0], morph12 gives morph[11].
    if (value >= GRPVERTEX_CHANNEL_MORPH1 && value <= GRPVERTEX_CHANNEL_MORPH12)
      return vertex.morph[value - GRPVERTEX_CHANNEL_MORPH1];
    return nullptr;
  }
}

ZEFSECTIONBLOCK* ZEFMESH_LAYER_BUILDER::WriteBlock(GRPFILE3DZEF*, GRPNAMED* value)
{
  GRPMESH* mesh = dynamic_cast<GRPMESH*>(value);
  const uint32_t components = GetChannelComponents(channel);
  if (!mesh || !components)
    return nullptr;
  const XSTRING name(GetChannelName(channel));
  // A mesh without a vertex array still gets a layer, with a count of 0 and no values, so its mesh
  // finds a section for each listed channel.
  const int32_t vertices = mesh->GetNumVertex() > 0 && mesh->GetVertexData() ? mesh->GetNumVertex() : 0;
  if (!CountFits(static_cast<uint64_t>(vertices), UINT16_MAX, XT("vertices"), *mesh->GetName()))
    return nullptr;
  // For 100 positions: 14 + 2 * 8 for the name + 4 * 3 * 100 for the values = 1230 bytes. The cast
  // keeps the product in 64 bits.
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_MESH_LAYER,
                                                     FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name) +
                                                         4 * static_cast<uint64_t>(components) * vertices,
                                                     ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(channel);
  block->PutString(name);
  block->PutU16(static_cast<uint16_t>(vertices));
  block->PutU8(static_cast<uint8_t>(components));
  for (int32_t index = 0; index < vertices; index++)
  {
    const float* values = GetChannelValues(mesh->GetVertexData()[index], channel);
    for (uint32_t component = 0; component < components; component++)
      block->PutF32(values[component]);
  }
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFMESH_LAYER_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPMESH* mesh = dynamic_cast<GRPMESH*>(parent);
  if (!mesh)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_MESH_LAYER, XT("ZEFMESH_LAYER_BUILDER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_MESH_LAYER))
    return false;
  XSTRING name;
  uint16_t vertices;
  uint8_t components;
  if (!cursor.ReadU32(channel) || !file->ReadString(name, cursor) || !cursor.ReadU16(vertices) ||
      !cursor.ReadU8(components))
    return Malformed(ZEF_SECTION_MESH_LAYER, XT("its fields cut short"));
  // The values go into the channel's own floats of each vertex: any other width or channel would
  // write past them.
  if (channel >= GRPVERTEX_CHANNELS || components != GetChannelComponents(channel) ||
      mesh->GetChannels().Find(static_cast<GRPVERTEX_CHANNEL>(channel)) == -1)
    return Malformed(ZEF_SECTION_MESH_LAYER, XT("a channel its mesh does not list, or a wrong width"));
  // Without an array yet, any count is accepted as long as the mesh claims no vertices; with one,
  // the count must match. Layers of 0, 50 and 50 vertices pass, while 50 followed by 0 fails.
  if (mesh->GetVertexData() ? vertices != mesh->GetNumVertex() : mesh->GetNumVertex() != 0)
    return Malformed(ZEF_SECTION_MESH_LAYER, XT("another vertex count than its mesh"));
  // Checked before the array is allocated, so a false count cannot ask for memory the file has no
  // values for. It also lets the loop below ignore the results of ReadF32.
  if (!cursor.Fits(static_cast<uint64_t>(vertices) * components, 4))
    return Malformed(ZEF_SECTION_MESH_LAYER, XT("more values than bytes"));
  if (vertices && !mesh->GetVertexData())
  {
    // The trailing parentheses zero the vertices, so channels whose layers come later, or that the
    // mesh does not list, hold 0 and not leftover memory.
    std::unique_ptr<GRPVERTEX[]> array(new (std::nothrow) GRPVERTEX[vertices]());
    if (!array)
      return false;
    mesh->SetVertexData(std::move(array));
    mesh->SetNumVertex(vertices);
  }
  for (uint16_t index = 0; index < vertices; index++)
  {
    float* values = GetChannelValues(mesh->GetVertexData()[index], channel);
    for (uint8_t component = 0; component < components; component++)
      cursor.ReadF32(values[component]);
  }
  CloseSection(cursor);
  return true;
}
