#include "ZEFMeshBuilder.h"

#include "GRPElement.h"
#include "GRPFace.h"
#include "GRPFile3DZEF.h"
#include "GRPMesh.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFMeshLayerBuilder.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Type byte, id, reference flag, channel count, face count, vertices per face, index count.
constexpr uint64_t FIXEDSIZE = 1 + 4 + 1 + 1 + 4 + 1 + 4;
constexpr uint64_t INDEXSIZE = 4;
constexpr uint64_t FACESIZE = 6;
// Every channel at most once: the positions and the twelve morph targets among them.
constexpr uint32_t MAXCHANNELS = GRPVERTEX_CHANNELS;

// Whether the list holds channels 0 to 18, each once.
bool IsChannelList(const uint8_t* channels, uint32_t count)
{
  bool seen[MAXCHANNELS] = {};
  for (uint32_t index = 0; index < count; index++)
  {
    if (channels[index] >= MAXCHANNELS || seen[channels[index]])
      return false;
    seen[channels[index]] = true;
  }
  return true;
}
} // namespace

ZEFSECTIONBLOCK* ZEFMESH_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPMESH* mesh = dynamic_cast<GRPMESH*>(value);
  ZEFMESH_LAYER_BUILDER* layers =
      static_cast<ZEFMESH_LAYER_BUILDER*>(file->GetBuilder(ZEF_SECTION_MESH_LAYER));
  if (!mesh || !layers)
    return nullptr;
  const XSTRING& name = *mesh->GetName();
  XVECTOR<GRPVERTEX_CHANNEL>& channels = mesh->GetChannels();
  uint8_t channellist[MAXCHANNELS] = {};
  if (!TextFits(name) || !CountFits(channels.GetSize(), MAXCHANNELS, XT("channels"), name))
    return nullptr;
  for (uint32_t index = 0; index < channels.GetSize(); index++)
  {
    const int32_t channel = channels.Get(index);
    channellist[index] = static_cast<uint8_t>(
        channel >= 0 && channel < static_cast<int32_t>(MAXCHANNELS) ? channel : MAXCHANNELS);
  }
  if (!IsChannelList(channellist, channels.GetSize()))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("ZEFMESH_BUILDER::WriteBlock : mesh %s lists a channel twice or past 18"),
                       name.Get());
    return nullptr;
  }
  XVECTOR<GRPFACE*>& faces = mesh->GetFaces();
  for (uint32_t index = 0; index < faces.GetSize(); index++)
    for (int32_t vertex : faces.Get(index)->vertexindices)
      if (vertex < 0 || vertex > UINT16_MAX)
      {
        XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                           XT("ZEFMESH_BUILDER::WriteBlock : mesh %s has a face vertex index past 16 bits"),
                           name.Get());
        return nullptr;
      }
  const uint64_t indices = mesh->GetNumIndex() > 0 && mesh->GetIndexData() ? mesh->GetNumIndex() : 0;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_MESH,
                                                     FIXEDSIZE + StringSize(name) + channels.GetSize() +
                                                         INDEXSIZE * indices + FACESIZE * faces.GetSize(),
                                                     ZEF_SIZEFIELD_NONE, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(mesh));
  block->PutString(name);
  // Only meshes without the reference flag are written.
  block->PutU8(0);
  block->PutU8(static_cast<uint8_t>(channels.GetSize()));
  for (uint32_t index = 0; index < channels.GetSize(); index++)
    block->PutU8(channellist[index]);
  // The face count is that of the face records that follow, so that the section stays framed.
  block->PutU32(faces.GetSize());
  block->PutU8(static_cast<uint8_t>(mesh->GetNumVerticesPerFace()));
  block->PutU32(static_cast<uint32_t>(indices));
  for (uint64_t index = 0; index < indices; index++)
    block->PutU32(mesh->GetIndexData()[index]);
  for (uint32_t index = 0; index < faces.GetSize(); index++)
    for (int32_t vertex : faces.Get(index)->vertexindices)
      block->PutU16(static_cast<uint16_t>(vertex));
  if (!CompleteBlock(block, name))
    return nullptr;

  // One layer per listed channel, in ascending order: as many as the channel count announces.
  for (uint32_t channel = 0; channel < MAXCHANNELS; channel++)
  {
    if (channels.Find(static_cast<GRPVERTEX_CHANNEL>(channel)) == -1)
      continue;
    layers->SetChannel(channel);
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_MESH_LAYER, mesh)))
      return nullptr;
  }
  return block.release();
}

bool ZEFMESH_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPELEMENT* element = dynamic_cast<GRPELEMENT*>(parent);
  if (!element)
    return false;
  if (!ReadType(cursor, ZEF_SECTION_MESH, XT("ZEFMESH_BUILDER Unexpected Section! : %d")))
    return false;
  uint32_t id;
  XSTRING name;
  uint8_t reference;
  uint8_t channelcount;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU8(reference) ||
      !cursor.ReadU8(channelcount))
    return Malformed(ZEF_SECTION_MESH, XT("its fields cut short"));
  // A writer never writes a mesh with the reference flag, and nothing says where its bytes end.
  if (reference)
    return Malformed(ZEF_SECTION_MESH, XT("the reference flag set"));
  uint8_t channels[256];
  if (channelcount > MAXCHANNELS || !cursor.Fits(channelcount, 1))
    return Malformed(ZEF_SECTION_MESH, XT("more channels than there are"));
  for (uint8_t index = 0; index < channelcount; index++)
    cursor.ReadU8(channels[index]);
  if (!IsChannelList(channels, channelcount))
    return Malformed(ZEF_SECTION_MESH, XT("a channel twice or past 18"));
  uint32_t facecount;
  uint8_t verticesperface;
  uint32_t indexcount;
  if (!cursor.ReadU32(facecount) || !cursor.ReadU8(verticesperface) || !cursor.ReadU32(indexcount) ||
      !cursor.Fits(indexcount, INDEXSIZE) || indexcount > INT32_MAX)
    return Malformed(ZEF_SECTION_MESH, XT("more indices than bytes"));

  std::unique_ptr<GRPMESH> mesh(new (std::nothrow) GRPMESH());
  if (!mesh)
    return false;
  mesh->SetGUID(id);
  mesh->SetName(name.Get());
  mesh->GetChannels().SetStep(channelcount);
  for (uint8_t index = 0; index < channelcount; index++)
    mesh->GetChannels().Add(static_cast<GRPVERTEX_CHANNEL>(channels[index]));
  // The list is the file's: a writer saves it again.
  mesh->SetChannelsKept(false);
  if (indexcount)
  {
    std::unique_ptr<uint16_t[]> array(new (std::nothrow) uint16_t[indexcount]);
    if (!array)
      return false;
    uint16_t* indices = array.get();
    mesh->SetIndexData(std::move(array));
    mesh->SetNumIndex(static_cast<int32_t>(indexcount));
    for (uint32_t index = 0; index < indexcount; index++)
    {
      uint32_t value;
      cursor.ReadU32(value);
      if (value > UINT16_MAX)
        return Malformed(ZEF_SECTION_MESH, XT("an index past 16 bits"));
      indices[index] = static_cast<uint16_t>(value);
    }
  }
  if (!cursor.Fits(facecount, FACESIZE))
    return Malformed(ZEF_SECTION_MESH, XT("more faces than bytes"));
  mesh->GetFaces().SetStep(facecount);
  for (uint32_t index = 0; index < facecount; index++)
  {
    GRPFACE* face = new (std::nothrow) GRPFACE();
    if (!face || !mesh->GetFaces().Add(face))
    {
      delete face;
      return false;
    }
    for (int32_t& vertex : face->vertexindices)
    {
      uint16_t value;
      cursor.ReadU16(value);
      vertex = value;
    }
  }

  // A layer that fails fails the mesh, and with it the file, rather than leaving the mesh with the
  // layers read so far: such a mesh would still list the channels whose values never came (zeros drawn
  // and skinned as if read), and the sections after it would be read from inside the failed layer.
  for (uint8_t index = 0; index < channelcount; index++)
    if (!file->ReadSection(ZEF_SECTION_MESH_LAYER, cursor, mesh.get()))
      return false;
  // Drawing and skinning index the vertex array with these unchecked.
  const int32_t vertices = mesh->GetNumVertex();
  for (int32_t index = 0; index < mesh->GetNumIndex(); index++)
    if (mesh->GetIndexData()[index] >= vertices)
      return Malformed(ZEF_SECTION_MESH, XT("an index past its vertices"));
  for (uint32_t index = 0; index < facecount; index++)
    for (int32_t vertex : mesh->GetFaces().Get(index)->vertexindices)
      if (vertex >= vertices)
        return Malformed(ZEF_SECTION_MESH, XT("a face vertex index past its vertices"));

  mesh->SetUploaded(false);
  ZEFREADLISTS& lists = file->GetLists();
  lists.meshes.Add(id, mesh.get());
  lists.meshowners.Add(id, element);
  element->SetMesh(mesh.release());
  return true;
}
