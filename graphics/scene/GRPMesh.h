// Geometry of the engine: interleaved vertex records laid out as the GPU vertex buffer takes them,
// 16-bit triangle indices, the faces the arrays were expanded from, and the names of the GL buffers
// the arrays were uploaded to. Also the vertex record itself and its fixed attribute locations.
#pragma once

#include "GRPFace.h"
#include "GRPNamed.h"
#include "XVector.h"

#include <cstdint>
#include <memory>
#include <utility>

// The vertex attributes; each number is the GL attribute location every shader program binds the
// attribute's name to.
enum GRPVERTEX_CHANNEL : int32_t
{
  GRPVERTEX_CHANNEL_POSITION = 0,
  GRPVERTEX_CHANNEL_NORMAL = 1,
  GRPVERTEX_CHANNEL_BINORMAL = 2,
  GRPVERTEX_CHANNEL_TANGENT = 3,
  GRPVERTEX_CHANNEL_TEXCOORD = 4,
  GRPVERTEX_CHANNEL_BONEINDICES = 5,
  GRPVERTEX_CHANNEL_BONEWEIGHTS = 6,
  // Morph target k (1 to 12) is GRPVERTEX_CHANNEL_MORPH1 + k - 1.
  GRPVERTEX_CHANNEL_MORPH1 = 7,
  GRPVERTEX_CHANNEL_MORPH12 = 18,
};

constexpr int GRPVERTEX_CHANNELS = 19;
constexpr int GRPVERTEX_MORPHTARGETS = 12;
// 16-bit indices address vertices 0 to 65535.
constexpr int64_t GRPMESH_MAXVERTICES = 65536;

// One vertex as the GPU reads it: 58 floats, 232 bytes, nothing between the fields.
struct GRPVERTEX
{
  float position[3];
  float normal[3];
  float binormal[3];
  float tangent[3];
  float texcoord[2];
  // Bone numbers stored as floats.
  float boneindices[4];
  float boneweights[4];
  float morph[GRPVERTEX_MORPHTARGETS][3];
};

static_assert(sizeof(GRPVERTEX) == 232, "the vertex buffer layout is 232 bytes a vertex");

// Where an attribute sits in the vertex record, and the name shader programs give it.
struct GRPVERTEXATTRIBUTE
{
  const char* name;
  int32_t components;
  uint32_t offset;
};

// Indexed by GRPVERTEX_CHANNEL.
extern const GRPVERTEXATTRIBUTE GRPVERTEX_ATTRIBUTES[GRPVERTEX_CHANNELS];

class GRPMESH : public virtual GRPNAMED
{
public:
  // Empty: no arrays, no faces, no GL buffers.
  GRPMESH();
  // Frees the arrays and the faces and deletes the GL buffers it was given (main thread then).
  ~GRPMESH() override;

  int32_t GetNumVertex() const { return numvertex; }
  void SetNumVertex(int32_t count) { numvertex = count; }
  // The setters take the array and free the one it replaces; the counts are set apart. Take hands
  // the array over and leaves the mesh none (the count stays as it is).
  GRPVERTEX* GetVertexData() const { return vertexdata.get(); }
  void SetVertexData(std::unique_ptr<GRPVERTEX[]> data) { vertexdata = std::move(data); }
  std::unique_ptr<GRPVERTEX[]> TakeVertexData() { return std::move(vertexdata); }
  int32_t GetNumIndex() const { return numindex; }
  void SetNumIndex(int32_t count) { numindex = count; }
  uint16_t* GetIndexData() const { return indexdata.get(); }
  void SetIndexData(std::unique_ptr<uint16_t[]> data) { indexdata = std::move(data); }
  std::unique_ptr<uint16_t[]> TakeIndexData() { return std::move(indexdata); }
  // The face list itself; the mesh deletes the faces in it.
  XVECTOR<GRPFACE*>& GetFaces() { return faces; }
  // Index count / vertices per face.
  int32_t GetNumFaces() const;
  int32_t GetNumVerticesPerFace() const { return verticesperface; }
  void SetNumVerticesPerFace(int32_t count) { verticesperface = count; }

  // GL buffer names, 0 for none; the mesh deletes them with itself.
  uint32_t GetVertexBuffer() const { return vertexbuffer; }
  void SetVertexBuffer(uint32_t name) { vertexbuffer = name; }
  uint32_t GetIndexBuffer() const { return indexbuffer; }
  void SetIndexBuffer(uint32_t name) { indexbuffer = name; }
  // Whether the arrays are in the GL buffers; false makes the next draw upload again.
  bool IsUploaded() const { return uploaded; }
  void SetUploaded(bool on) { uploaded = on; }

  // The attributes the reader found; the scene writer stores the channel list only while "kept" is
  // false. Drawing does not read them.
  XVECTOR<GRPVERTEX_CHANNEL>& GetChannels() { return channels; }
  bool GetChannelsKept() const { return channelskept; }
  void SetChannelsKept(bool on) { channelskept = on; }

  // An unindexed triangle list of count vertices from flat arrays (3 position, 3 normal and 2
  // texture floats a vertex); the other fields are 0. False, mesh unchanged, for missing arrays,
  // a negative count, more vertices than 16-bit indices address, or no memory.
  bool LoadModel(int32_t count, const float* positions, const float* normals, const float* texcoords);
  // Expands the faces into three vertices each, indexed 0, 1, 2, ... False, mesh unchanged, without
  // faces, with a face that lacks a position, when the vertices would not fit 16-bit indices, or
  // without memory. Leaves the uploaded flag alone.
  bool SetFaceBuffers();
  // Replaces the faces by copies of the source faces in reverse order, then SetFaceBuffers. False
  // when copying runs out of memory (faces unchanged) or the copies cannot be expanded.
  bool CopyFaces(const XVECTOR<GRPFACE*>& source);
  // Appends one face per index triple of a shared-vertex description (3 values a point), with zero
  // texture coordinates, then SetFaceBuffers. False for missing lists, an index outside either list
  // (nothing appended), or faces that cannot be expanded.
  bool CreateFaces(const XVECTOR<double>* positions, const XVECTOR<int32_t>* indices,
                   const XVECTOR<double>* normals);
  // SetFaceBuffers, then each face's texture coordinates into the vertices its vertex indices name;
  // flags the mesh for upload.
  void UpdateTextureCoordinates();
  // Keeps each distinct vertex record once, in the order the records first appear, and points the
  // indices at it: the same triangles, corner for corner, from fewer vertices (a triangle list expanded
  // from faces repeats every corner the faces share). The faces are left alone; flags the mesh for
  // upload when it changes. False, mesh unchanged, when an index names no vertex, a count has no array,
  // or memory runs out.
  bool KeepDistinctVertices();
  // Each vertex normal := the mean face normal of the faces whose vertex indices name the vertex;
  // vertices no face names keep theirs. Answers the vertex count.
  int32_t ComputeVertexNormals();

  // Vertices per face 3, no arrays (freed), no buffer names, not uploaded, channels kept.
  void Clean();

private:
  int32_t verticesperface;
  int32_t numvertex;
  std::unique_ptr<GRPVERTEX[]> vertexdata;
  std::unique_ptr<uint16_t[]> indexdata;
  int32_t numindex;
  XVECTOR<GRPFACE*> faces;
  uint32_t vertexbuffer;
  uint32_t indexbuffer;
  bool uploaded;
  bool channelskept;
  XVECTOR<GRPVERTEX_CHANNEL> channels;
};
