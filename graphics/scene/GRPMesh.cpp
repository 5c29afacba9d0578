/*
 * Builds a triangle mesh in main memory as one array of vertex records and one of 16-bit indices.
 * The data comes from flat float arrays, from copied faces, or from indexed position and normal
 * lists. The two face routes fill the faces list and finish in SetFaceBuffers, which gives each
 * face corner a vertex of its own; KeepDistinctVertices can then merge equal records. New arrays
 * are built aside and moved into the mesh once complete, so a failed allocation does not cost it
 * the arrays it had. The only GL calls made here release the buffers in the destructor.
 */
#include "GRPMesh.h"

#include "GRPOpenGLState.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

// Each row holds an attribute name, its number of floats and its byte offset in GRPVERTEX.
// offsetof keeps the offsets right when fields move, but the float counts are typed by hand and
// must follow the field sizes. They add up to 58, the full record.
const GRPVERTEXATTRIBUTE GRPVERTEX_ATTRIBUTES[GRPVERTEX_CHANNELS] = {
    {"a_position", 3, offsetof(GRPVERTEX, position)},
    {"a_normal", 3, offsetof(GRPVERTEX, normal)},
    {"a_binormal", 3, offsetof(GRPVERTEX, binormal)},
    {"a_tangent", 3, offsetof(GRPVERTEX, tangent)},
    {"a_texCoord", 2, offsetof(GRPVERTEX, texcoord)},
    {"a_boneIndices", 4, offsetof(GRPVERTEX, boneindices)},
    {"a_boneWeights", 4, offsetof(GRPVERTEX, boneweights)},
    {"a_positionMorph1", 3, offsetof(GRPVERTEX, morph[0])},
    {"a_positionMorph2", 3, offsetof(GRPVERTEX, morph[1])},
    {"a_positionMorph3", 3, offsetof(GRPVERTEX, morph[2])},
    {"a_positionMorph4", 3, offsetof(GRPVERTEX, morph[3])},
    {"a_positionMorph5", 3, offsetof(GRPVERTEX, morph[4])},
    {"a_positionMorph6", 3, offsetof(GRPVERTEX, morph[5])},
    {"a_positionMorph7", 3, offsetof(GRPVERTEX, morph[6])},
    {"a_positionMorph8", 3, offsetof(GRPVERTEX, morph[7])},
    {"a_positionMorph9", 3, offsetof(GRPVERTEX, morph[8])},
    {"a_positionMorph10", 3, offsetof(GRPVERTEX, morph[9])},
    {"a_positionMorph11", 3, offsetof(GRPVERTEX, morph[10])},
    {"a_positionMorph12", 3, offsetof(GRPVERTEX, morph[11])},
};

namespace
{
// Both arrays of a mesh, made together so that a failure leaves the mesh as it was.
struct ARRAYS
{
  // Owned here until moved into the mesh; an early return frees whatever was allocated.
  std::unique_ptr<GRPVERTEX[]> vertices;
  std::unique_ptr<uint16_t[]> indices;

  // Zeroed records.
  bool Allocate(int64_t vertexcount, int64_t indexcount)
  {
    // The trailing () zeroes the records, so channels that a loader does not fill, such as bone
    // weights and morph positions, read as 0. With nothrow a failure shows as a null pointer,
    // while a count of 0 still gives a non-null array and counts as success.
    vertices.reset(new (std::nothrow) GRPVERTEX[static_cast<size_t>(vertexcount)]());
    indices.reset(new (std::nothrow) uint16_t[static_cast<size_t>(indexcount)]());
    return vertices && indices;
  }
};

// A missing point leaves the target as it is, which is 0 in freshly allocated records.
void CopyPoint(float* target, const GRPPOINT* point)
{
  if (!point)
    return;
  target[0] = point->x;
  target[1] = point->y;
  target[2] = point->z;
}
} // namespace

GRPMESH::GRPMESH()
{
  Clean();
}

GRPMESH::~GRPMESH()
{
  // The mesh owns its faces, so the objects are freed before the list is emptied.
  faces.DeleteContents();
  faces.DeleteAll();
  channels.DeleteAll();
  // A mesh that never reached the GL (built and dropped on a loading thread) makes no GL call here.
  if (vertexbuffer)
  {
    // The GL may hand the name out again: the cache must not take it for bound.
    if (GRPOPENGLSTATE::GetArrayBuffer() == vertexbuffer)
      GRPOPENGLSTATE::SetArrayBuffer(-1);
    // Needs a current GL context, so a mesh that has buffers must be destroyed on a thread that
    // has one.
    glDeleteBuffers(1, &vertexbuffer);
  }
  if (indexbuffer)
  {
    if (GRPOPENGLSTATE::GetElementArrayBuffer() == indexbuffer)
      GRPOPENGLSTATE::SetElementArrayBuffer(-1);
    glDeleteBuffers(1, &indexbuffer);
  }
  Clean();
}

// Whole faces only: 7 indices with 3 per face give 2. The test avoids a division by 0.
int32_t GRPMESH::GetNumFaces() const
{
  return verticesperface ? numindex / verticesperface : 0;
}

bool GRPMESH::LoadModel(int32_t count, const float* positions, const float* normals, const float* texcoords)
{
  // Checked before any narrowing, since each vertex number is stored in a uint16_t below.
  if (count < 0 || count > GRPMESH_MAXVERTICES)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMESH::LoadModel: %d vertices do not fit 16-bit indices"),
                       count);
    return false;
  }
  // A count of 0 may come with null arrays and makes an empty mesh.
  if (count && (!positions || !normals || !texcoords))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMESH::LoadModel: missing vertex arrays"));
    return false;
  }
  ARRAYS arrays;
  if (!arrays.Allocate(count, count))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPELEMENT::LoadModel Not enought memory"));
    return false;
  }
  for (int32_t vertex = 0; vertex < count; vertex++)
  {
    GRPVERTEX& record = arrays.vertices[vertex];
    // Vertices are not shared, so index n simply names vertex n and each run of three makes a
    // triangle.
    arrays.indices[vertex] = static_cast<uint16_t>(vertex);
    for (int axis = 0; axis < 3; axis++)
    {
      record.position[axis] = positions[3 * vertex + axis];
      record.normal[axis] = normals[3 * vertex + axis];
    }
    record.texcoord[0] = texcoords[2 * vertex];
    record.texcoord[1] = texcoords[2 * vertex + 1];
  }
  // Nothing can fail from here on, so arrays and counts change together. The faces list is not
  // touched by this route.
  vertexdata = std::move(arrays.vertices);
  indexdata = std::move(arrays.indices);
  numvertex = count;
  numindex = count;
  uploaded = false;
  return true;
}

// Merges vertices with identical records and renumbers the indices to match. For records A, B, A,
// C the table kept becomes 0, 1, 0, 2, three vertices remain, and an index of 3 turns into 2. It
// returns true when there was nothing to merge, and false, with the mesh unchanged, on
// inconsistent data or lack of memory.
bool GRPMESH::KeepDistinctVertices()
{
  if (numvertex < 0 || numindex < 0 || (numvertex && !vertexdata) || (numindex && !indexdata))
    return false;
  // Each index is used below to look up kept, so one out of range has to be refused before
  // anything changes.
  for (int32_t index = 0; index < numindex; index++)
    if (indexdata[index] >= numvertex)
      return false;
  if (numvertex == 0)
    return true;
  std::unique_ptr<uint16_t[]> kept(new (std::nothrow) uint16_t[static_cast<size_t>(numvertex)]);
  if (!kept)
    return false;
  // Records are compared whole, bit for bit: 58 floats without padding.
  std::unordered_map<std::string_view, uint16_t> first;
  first.reserve(static_cast<size_t>(numvertex));
  int32_t distinct = 0;
  for (int32_t vertex = 0; vertex < numvertex; vertex++)
  {
    // The key is a view into vertexdata, not a copy, so that array must stay in place while the
    // map is in use. Comparing bits means 0.0 and -0.0 count as different.
    const std::string_view record(reinterpret_cast<const char*>(&vertexdata[vertex]), sizeof(GRPVERTEX));
    // Inserts the next free number only when the record is new; otherwise found.first leads to the
    // number given to its first occurrence.
    const auto found = first.try_emplace(record, static_cast<uint16_t>(distinct));
    if (found.second)
      distinct++;
    kept[vertex] = found.first->second;
  }
  if (distinct == numvertex)
    return true;
  std::unique_ptr<GRPVERTEX[]> vertices(new (std::nothrow) GRPVERTEX[static_cast<size_t>(distinct)]);
  if (!vertices)
    return false;
  int32_t written = 0;
  for (int32_t vertex = 0; vertex < numvertex; vertex++)
    if (kept[vertex] == written)
      std::memcpy(&vertices[written++], &vertexdata[vertex], sizeof(GRPVERTEX));
  // Starts only after the last allocation has succeeded, because it overwrites the indices in
  // place.
  for (int32_t index = 0; index < numindex; index++)
    indexdata[index] = kept[indexdata[index]];
  vertexdata = std::move(vertices);
  numvertex = distinct;
  uploaded = false;
  return true;
}

// Expands the faces to three vertices each, unshared, with the index array counting straight up.
// An empty list returns false, so callers for whom that is no error test IsEmpty first.
bool GRPMESH::SetFaceBuffers()
{
  const int64_t facecount = faces.GetSize();
  if (!facecount)
    return false;
  // Held in 64 bits, so that tripling a large face count cannot wrap before the limit is tested.
  const int64_t vertexcount = 3 * facecount;
  if (vertexcount > GRPMESH_MAXVERTICES)
  {
    XTRACE::PrintLevel(
        XTRACELEVEL_ERROR,
        XT("GRPMESH::SetFaceBuffers: %ld faces need more vertices than 16-bit indices address"), facecount);
    return false;
  }
  // All faces are checked before anything is allocated, so the copying loop can rely on non-null
  // faces and the old arrays survive a bad one.
  for (uint32_t position = 0; position < faces.GetSize(); position++)
  {
    const GRPFACE* face = faces.FastGet(position);
    if (!face || !face->positions[0] || !face->positions[1] || !face->positions[2])
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMESH::SetFaceBuffers: face %u lacks a position"),
                         position);
      return false;
    }
  }
  ARRAYS arrays;
  if (!arrays.Allocate(vertexcount, vertexcount))
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("GRPELEMENT::SetFaceBuffers : Critical error, not enough memory!"));
    return false;
  }
  int32_t vertex = 0;
  for (uint32_t position = 0; position < faces.GetSize(); position++)
  {
    const GRPFACE* face = faces.FastGet(position);
    for (int corner = 0; corner < 3; corner++)
    {
      // vertex equals 3 * position + corner: corner 1 of face 2 fills vertex 7. Normals,
      // binormals, tangents and texture coordinates are optional and stay 0 where the face has
      // none.
      GRPVERTEX& record = arrays.vertices[vertex];
      CopyPoint(record.position, face->positions[corner]);
      CopyPoint(record.normal, face->normals[corner]);
      CopyPoint(record.binormal, face->binormals[corner]);
      CopyPoint(record.tangent, face->tangents[corner]);
      if (const GRPPOINT* uv = face->texturecoordinates[corner])
      {
        record.texcoord[0] = uv->x;
        record.texcoord[1] = uv->y;
      }
      arrays.indices[vertex] = static_cast<uint16_t>(vertex);
      vertex++;
    }
  }
  vertexdata = std::move(arrays.vertices);
  indexdata = std::move(arrays.indices);
  numvertex = static_cast<int32_t>(vertexcount);
  numindex = static_cast<int32_t>(vertexcount);
  return true;
}

bool GRPMESH::CopyFaces(const XVECTOR<GRPFACE*>& source)
{
  // The copies are made before the own faces go, so that the source may be this mesh's own list.
  XVECTOR<GRPFACE*> copies;
  // Tests before decrementing, so the unsigned position stops correctly at 0 and an empty source
  // is skipped. Null entries are left out of the copy.
  for (uint32_t position = source.GetSize(); position-- > 0;)
  {
    const GRPFACE* face = source.Get(position);
    if (!face)
      continue;
    GRPFACE* copy = new (std::nothrow) GRPFACE(*face);
    if (!copy || !copies.Add(copy))
    {
      // The copy that could not be stored is in no list yet and is freed by itself;
      // copies.DeleteContents frees the others. The mesh still has its own faces at this point.
      delete copy;
      copies.DeleteContents();
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMESH::CopyFaces: not enough memory"));
      return false;
    }
  }
  faces.DeleteContents();
  for (uint32_t position = 0; position < copies.GetSize(); position++)
  {
    if (!faces.Add(copies.FastGet(position)))
    {
      // Copies before this position already belong to the mesh and must not be freed here; this
      // one and the rest have no owner yet.
      for (uint32_t rest = position; rest < copies.GetSize(); rest++)
        delete copies.FastGet(rest);
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMESH::CopyFaces: not enough memory"));
      return false;
    }
  }
  // Without faces there is nothing to expand, which is no failure of the copy.
  return faces.IsEmpty() || SetFaceBuffers();
}

// Adds one face per three indices to those already in the list, then expands the whole list. The
// same index selects both position and normal, so it must be valid in both arrays. All indices are
// checked before the first face is made.
bool GRPMESH::CreateFaces(const XVECTOR<double>* positions, const XVECTOR<int32_t>* indices,
                          const XVECTOR<double>* normals)
{
  if (!positions || !normals || !indices)
    return false;
  const int64_t positioncount = positions->GetSize() / 3;
  const int64_t normalcount = normals->GetSize() / 3;
  // Left-over indices are dropped: 7 indices give 2 triples. The divisions above do the same for
  // incomplete points.
  const uint32_t triples = indices->GetSize() / 3;
  for (uint32_t index = 0; index < 3 * triples; index++)
  {
    const int32_t point = indices->Get(index);
    if (point < 0 || point >= positioncount || point >= normalcount)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMESH::CreateFaces: index %d outside the %ld points"),
                         point, positioncount < normalcount ? positioncount : normalcount);
      return false;
    }
  }
  auto MakePoint = [](const XVECTOR<double>* values, int32_t point)
  {
    // Three values per point: point 4 reads entries 12 to 14, narrowed from double to float. The
    // point number goes along as the fourth argument.
    const uint32_t first = static_cast<uint32_t>(point) * 3;
    return new (std::nothrow)
        GRPPOINT(static_cast<float>(values->Get(first)), static_cast<float>(values->Get(first + 1)),
                 static_cast<float>(values->Get(first + 2)), point);
  };
  for (uint32_t triple = 0; triple < triples; triple++)
  {
    GRPFACE* face = new (std::nothrow) GRPFACE();
    if (!face)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMESH::CreateFaces: not enough memory"));
      return false;
    }
    bool complete = true;
    for (int corner = 0; corner < 3; corner++)
    {
      const int32_t point = indices->Get(3 * triple + static_cast<uint32_t>(corner));
      GRPPOINT* position = MakePoint(positions, point);
      if (!face->AddPoint(position))
      {
        // A point the face did not accept still belongs to this function and is freed here. The
        // face is marked incomplete and dropped after the corner loop.
        delete position;
        complete = false;
      }
      face->normals[corner] = MakePoint(normals, point);
      // No texture coordinates are passed in; the default point gives UpdateTextureCoordinates
      // something to read for this corner.
      face->texturecoordinates[corner] = new (std::nothrow) GRPPOINT();
      // Keeps the number of the source point, which ComputeVertexNormals and
      // UpdateTextureCoordinates later use as a vertex number.
      face->vertexindices[corner] = point;
      complete = complete && face->normals[corner] && face->texturecoordinates[corner];
    }
    // Faces added in earlier rounds stay in the mesh when this one fails.
    if (!complete || !faces.Add(face))
    {
      delete face;
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPMESH::CreateFaces: not enough memory"));
      return false;
    }
  }
  return faces.IsEmpty() || SetFaceBuffers();
}

void GRPMESH::UpdateTextureCoordinates()
{
  SetFaceBuffers();
  // Runs only when there is a vertex array to write to. If several corners name the same vertex,
  // the last one in face order decides its coordinates.
  for (uint32_t position = 0; vertexdata && position < faces.GetSize(); position++)
  {
    const GRPFACE* face = faces.FastGet(position);
    for (int corner = 0; face && corner < 3; corner++)
    {
      const GRPPOINT* uv = face->texturecoordinates[corner];
      const int32_t vertex = face->vertexindices[corner];
      // The vertex indices come from the file: one outside the array names no vertex.
      if (!uv || vertex < 0 || vertex >= numvertex)
        continue;
      vertexdata[vertex].texcoord[0] = uv->x;
      vertexdata[vertex].texcoord[1] = uv->y;
    }
  }
  uploaded = false;
}

// Sets each vertex normal to the plain average of the facenormal of the faces that name it. Face
// normals (0, 0, 1) and (0, 1, 0) give (0, 0.5, 0.5), which is not rescaled to unit length. The
// return value is the vertex count, also when there was nothing to do.
int32_t GRPMESH::ComputeVertexNormals()
{
  if (!vertexdata || numvertex <= 0)
    return numvertex;
  std::vector<float> sums(static_cast<size_t>(numvertex) * 3, 0.0f);
  std::vector<int32_t> counts(static_cast<size_t>(numvertex), 0);
  for (uint32_t position = 0; position < faces.GetSize(); position++)
  {
    const GRPFACE* face = faces.FastGet(position);
    if (!face)
      continue;
    for (int corner = 0; corner < 3; corner++)
    {
      const int32_t vertex = face->vertexindices[corner];
      if (vertex < 0 || vertex >= numvertex)
        continue;
      // A face naming the vertex at two corners counts once.
      if ((corner > 0 && face->vertexindices[0] == vertex) ||
          (corner > 1 && face->vertexindices[1] == vertex))
        continue;
      const size_t slot = static_cast<size_t>(vertex);
      sums[3 * slot] += face->facenormal.x;
      sums[3 * slot + 1] += face->facenormal.y;
      sums[3 * slot + 2] += face->facenormal.z;
      counts[slot]++;
    }
  }
  for (int32_t vertex = 0; vertex < numvertex; vertex++)
  {
    const size_t slot = static_cast<size_t>(vertex);
    // A vertex named by no face keeps the normal it had, and the division by 0 is avoided.
    if (!counts[slot])
      continue;
    const float count = static_cast<float>(counts[slot]);
    for (int axis = 0; axis < 3; axis++)
      vertexdata[vertex].normal[axis] = sums[3 * slot + static_cast<size_t>(axis)] / count;
  }
  return numvertex;
}

// Frees the two arrays but only zeroes the GL buffer names, so existing buffers must be deleted
// first, as the destructor does, or their names are lost. The faces and channels lists are left
// alone.
void GRPMESH::Clean()
{
  verticesperface = 3;
  numvertex = 0;
  vertexdata.reset();
  indexdata.reset();
  numindex = 0;
  vertexbuffer = 0;
  indexbuffer = 0;
  uploaded = false;
  channelskept = true;
}
