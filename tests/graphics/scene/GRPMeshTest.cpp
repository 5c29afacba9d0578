// Meshes without a GL context: the vertex record's layout, the ways a mesh is filled, the 16-bit index
// limit, and faces. This program never initialises GL, so a GL call made while building or deleting a
// mesh would crash it (GLEW's entry points are null).
#include "GRPMesh.h"
#include "GRPFace.h"

#include "../../foundation/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace
{
// Makes a face whose values tell where they came from: corner i has x = base + i, with y and z
// 0.25 and 0.5 above it. For base 10, corner 2 is at (12, 12.25, 12.5) with texture coordinate
// (1.2, 0.6). The face is on the heap and passes to the caller.
GRPFACE* MakeFace(float base, bool withnormals)
{
  GRPFACE* face = new GRPFACE();
  for (int corner = 0; corner < 3; corner++)
  {
    const float value = base + static_cast<float>(corner);
    EXPECT_TRUE(face->AddPoint(new GRPPOINT(value, value + 0.25f, value + 0.5f)));
    // Without normals the three slots are left unset, which lets tests see how a mesh treats a
    // face that has none.
    if (withnormals)
      face->normals[corner] = new GRPPOINT(0.0f, 0.0f, value);
    face->texturecoordinates[corner] = new GRPPOINT(value / 10.0f, value / 20.0f, 0.0f);
  }
  return face;
}

// Views a record as its 58 floats, so that one comparison covers the whole record and also catches
// a write to a channel that should have stayed untouched.
std::vector<float> Floats(const GRPVERTEX& vertex)
{
  const float* begin = reinterpret_cast<const float*>(&vertex);
  return std::vector<float>(begin, begin + sizeof(GRPVERTEX) / sizeof(float));
}
} // namespace

TEST(GRPMeshTest, VertexRecordMatchesTheAttributeTable)
{
  // Offsets, widths and names of the GPU layout: position, normal, binormal, tangent, texture
  // coordinate, bone indices, bone weights, then twelve morph positions.
  struct FIELD
  {
    int channel;
    const char* name;
    int components;
    uint32_t offset;
  };
  // Channel is the position in the attribute table. Morph n starts at 88 + 12 * (n - 1), so the
  // eighth is at 172 and the twelfth at 220; the samples check both ends of that run.
  const FIELD fields[] = {
      {0, "a_position", 3, 0},           {1, "a_normal", 3, 12},
      {2, "a_binormal", 3, 24},          {3, "a_tangent", 3, 36},
      {4, "a_texCoord", 2, 48},          {5, "a_boneIndices", 4, 56},
      {6, "a_boneWeights", 4, 72},       {7, "a_positionMorph1", 3, 88},
      {8, "a_positionMorph2", 3, 100},   {14, "a_positionMorph8", 3, 172},
      {18, "a_positionMorph12", 3, 220},
  };
  // 58 floats of 4 bytes: 14 up to the texture coordinate, 8 for the bones and 36 for the twelve
  // morph positions.
  EXPECT_EQ(sizeof(GRPVERTEX), 232u);
  for (const FIELD& field : fields)
  {
    SCOPED_TRACE(field.name);
    const GRPVERTEXATTRIBUTE& attribute = GRPVERTEX_ATTRIBUTES[field.channel];
    EXPECT_STREQ(attribute.name, field.name);
    EXPECT_EQ(attribute.components, field.components);
    EXPECT_EQ(attribute.offset, field.offset);
  }
  // The last morph position ends where the record ends, so no padding follows it and the stride
  // equals the sum of the fields.
  EXPECT_EQ(offsetof(GRPVERTEX, morph[11]) + 12, sizeof(GRPVERTEX));
  EXPECT_EQ(GRPVERTEX_CHANNEL_MORPH12, 18);
}

TEST(GRPMeshTest, NewMeshIsEmpty)
{
  GRPMESH mesh;
  EXPECT_EQ(mesh.GetNumVerticesPerFace(), 3);
  EXPECT_EQ(mesh.GetNumVertex(), 0);
  EXPECT_EQ(mesh.GetNumIndex(), 0);
  EXPECT_EQ(mesh.GetVertexData(), nullptr);
  EXPECT_EQ(mesh.GetIndexData(), nullptr);
  // GL never generates 0 as a buffer name, so 0 can mean that no buffer exists yet.
  EXPECT_EQ(mesh.GetVertexBuffer(), 0u);
  EXPECT_EQ(mesh.GetIndexBuffer(), 0u);
  EXPECT_FALSE(mesh.IsUploaded());
  EXPECT_TRUE(mesh.GetChannelsKept());
  EXPECT_TRUE(mesh.GetName()->IsEmpty());
}

TEST(GRPMeshTest, LoadModelFillsAnUnindexedTriangleList)
{
  const float positions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const float normals[] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
  const float texcoords[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  GRPMESH mesh;
  // Set beforehand so that the check after the load proves LoadModel clears it: new vertex data
  // makes an earlier upload stale.
  mesh.SetUploaded(true);
  ASSERT_TRUE(mesh.LoadModel(3, positions, normals, texcoords));
  EXPECT_FALSE(mesh.IsUploaded());
  ASSERT_EQ(mesh.GetNumVertex(), 3);
  ASSERT_EQ(mesh.GetNumIndex(), 3);
  for (int vertex = 0; vertex < 3; vertex++)
  {
    EXPECT_EQ(mesh.GetIndexData()[vertex], vertex);
    // Starts at zero because LoadModel is given three channels only; binormal, tangent, bones and
    // morphs must come out as 0.
    std::vector<float> expected(58, 0.0f);
    for (int axis = 0; axis < 3; axis++)
    {
      expected[static_cast<size_t>(axis)] = positions[3 * vertex + axis];
      expected[static_cast<size_t>(3 + axis)] = normals[3 * vertex + axis];
    }
    // The texture coordinate is at byte 48, which is float 12.
    expected[12] = texcoords[2 * vertex];
    expected[13] = texcoords[2 * vertex + 1];
    EXPECT_EQ(Floats(mesh.GetVertexData()[vertex]), expected) << "vertex " << vertex;
  }
}

TEST(GRPMeshTest, MeshesBeyondSixteenBitIndicesAreRefusedNotWrapped)
{
  tracecapture::StartCapture();
  GRPMESH mesh;
  const float one[] = {1, 1, 1};
  // A single vertex of ones cannot be mistaken for the 0.5 values used next, so it shows whether a
  // refused load kept the old mesh.
  ASSERT_TRUE(mesh.LoadModel(1, one, one, one));

  // 65,536 vertices are the most 16-bit indices address; one more is refused and the mesh kept.
  std::vector<float> positions(3 * 65537, 0.5f);
  std::vector<float> texcoords(2 * 65537, 0.5f);
  // The positions double as normals, since both take three floats for each vertex.
  EXPECT_FALSE(mesh.LoadModel(65537, positions.data(), positions.data(), texcoords.data()));
  EXPECT_TRUE(tracecapture::Traced("GRPMESH::LoadModel"));
  EXPECT_EQ(mesh.GetNumVertex(), 1);
  EXPECT_EQ(mesh.GetVertexData()[0].position[0], 1.0f);

  ASSERT_TRUE(mesh.LoadModel(65536, positions.data(), positions.data(), texcoords.data()));
  // 65535 is the largest uint16_t. One vertex more would need index 65536, which would wrap to 0
  // and draw the wrong corner.
  EXPECT_EQ(mesh.GetIndexData()[65535], 65535);

  // 21,846 faces would need 65,538 vertices.
  GRPMESH faces;
  for (int face = 0; face < 21846; face++)
    faces.GetFaces().Add(MakeFace(0.0f, false));
  EXPECT_FALSE(faces.SetFaceBuffers());
  EXPECT_TRUE(tracecapture::Traced("GRPMESH::SetFaceBuffers"));
  // The refusal comes before any array is made, so the mesh is still empty.
  EXPECT_EQ(faces.GetNumVertex(), 0);
  EXPECT_EQ(faces.GetVertexData(), nullptr);
  // The face is deleted while the list can still give its address; DeleteLast then drops the
  // entry. That leaves 21,845 faces, which need 65,535 vertices and fit.
  delete faces.GetFaces().GetLast();
  faces.GetFaces().DeleteLast();
  ASSERT_TRUE(faces.SetFaceBuffers());
  EXPECT_EQ(faces.GetNumVertex(), 65535);
  EXPECT_EQ(faces.GetIndexData()[65534], 65534);
  // The sink is shared by the whole program, so it is cleared to keep the capture from running on
  // into later tests.
  XTRACE::SetSink(nullptr);
}

namespace
{
// The triangles of a mesh by value: each index's whole vertex record, in index order.
std::vector<std::vector<float>> Corners(const GRPMESH& mesh)
{
  // Following the indices makes the result the same whether corners share a vertex or have one
  // each, so it can be compared before and after a merge.
  std::vector<std::vector<float>> corners;
  for (int32_t index = 0; index < mesh.GetNumIndex(); index++)
    corners.push_back(Floats(mesh.GetVertexData()[mesh.GetIndexData()[index]]));
  return corners;
}
} // namespace

// Equal vertex records are kept once and the indices point at them: the same triangles, corner for
// corner, from fewer vertices; records that differ in anything (here a texture coordinate) stay apart.
TEST(GRPMeshTest, KeepDistinctVerticesDrawsTheSameTrianglesFromFewerVertices)
{
  struct CASE
  {
    const char* name;
    std::vector<float> positions;
    std::vector<float> texcoords;
    int32_t kept;
    std::vector<uint16_t> indices;
  };
  // In the first case corners 3 and 4 repeat vertices 0 and 2, so they take those indices and the
  // last corner becomes vertex 3: six vertices shrink to four, numbered by first appearance. In
  // the second, corner 3 has 0.5 as its texture coordinate, so it stays apart from vertex 0 and
  // five remain.
  const CASE cases[] = {
      {"a square's two shared corners", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0},
       {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}, 4, {0, 1, 2, 0, 2, 3}},
      {"the same corner mapped apart", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0},
       {0, 0, 1, 0, 1, 1, 0.5f, 0, 1, 1, 0, 1}, 5, {0, 1, 2, 3, 2, 4}},
      {"nothing repeated", {0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 0, 1, 1}, 3, {0, 1, 2}},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    const int32_t count = static_cast<int32_t>(c.positions.size() / 3);
    const std::vector<float> normals(c.positions.size(), 1.0f);
    GRPMESH mesh;
    ASSERT_TRUE(mesh.LoadModel(count, c.positions.data(), normals.data(), c.texcoords.data()));
    // Taken by value, because the merge may replace the arrays.
    const std::vector<std::vector<float>> before = Corners(mesh);
    mesh.SetUploaded(true);
    ASSERT_TRUE(mesh.KeepDistinctVertices());
    EXPECT_EQ(mesh.GetNumVertex(), c.kept);
    ASSERT_EQ(mesh.GetNumIndex(), count);
    EXPECT_EQ(std::vector<uint16_t>(mesh.GetIndexData(), mesh.GetIndexData() + count), c.indices);
    EXPECT_EQ(Corners(mesh), before);
    // A merge that drops vertices clears the flag, as the uploaded copy no longer matches. With
    // nothing repeated the data is unchanged and the flag stays set.
    EXPECT_EQ(mesh.IsUploaded(), c.kept == count);
  }
}

// A mesh whose indices name a vertex it does not have is left as it is; so is one without arrays.
TEST(GRPMeshTest, KeepDistinctVerticesLeavesBrokenAndEmptyMeshesAlone)
{
  const float positions[] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const float texcoords[] = {0, 0, 1, 0, 0, 0};
  GRPMESH mesh;
  ASSERT_TRUE(mesh.LoadModel(3, positions, normals, texcoords));
  // The mesh has vertices 0 to 2, so 3 is one past the end. Vertices 0 and 2 are equal, so a merge
  // that went ahead would leave two vertices and change the last index, which the checks below
  // would show.
  mesh.GetIndexData()[1] = 3;
  const GRPVERTEX* vertices = mesh.GetVertexData();
  EXPECT_FALSE(mesh.KeepDistinctVertices());
  EXPECT_EQ(mesh.GetNumVertex(), 3);
  // The same address shows that the array was not replaced.
  EXPECT_EQ(mesh.GetVertexData(), vertices);
  EXPECT_EQ(mesh.GetIndexData()[1], 3);
  EXPECT_EQ(mesh.GetIndexData()[2], 2);

  GRPMESH empty;
  // Having nothing to merge counts as success, unlike the broken index above.
  EXPECT_TRUE(empty.KeepDistinctVertices());
  EXPECT_EQ(empty.GetNumVertex(), 0);
  EXPECT_EQ(empty.GetVertexData(), nullptr);
}

TEST(GRPMeshTest, LoadModelRefusesMissingArraysAndNegativeCounts)
{
  const float values[] = {1, 2, 3};
  GRPMESH mesh;
  EXPECT_FALSE(mesh.LoadModel(1, nullptr, values, values));
  EXPECT_FALSE(mesh.LoadModel(1, values, values, nullptr));
  EXPECT_FALSE(mesh.LoadModel(-1, values, values, values));
  EXPECT_EQ(mesh.GetNumVertex(), 0);
  EXPECT_EQ(mesh.GetVertexData(), nullptr);
}

TEST(GRPMeshTest, SetFaceBuffersExpandsEveryCorner)
{
  GRPMESH mesh;
  // Without faces there is nothing to expand, and the call reports false.
  EXPECT_FALSE(mesh.SetFaceBuffers());
  mesh.GetFaces().Add(MakeFace(1.0f, true));
  mesh.GetFaces().Add(MakeFace(10.0f, false));
  ASSERT_TRUE(mesh.SetFaceBuffers());
  EXPECT_FALSE(mesh.IsUploaded());
  ASSERT_EQ(mesh.GetNumVertex(), 6);
  ASSERT_EQ(mesh.GetNumIndex(), 6);
  EXPECT_EQ(mesh.GetNumFaces(), 2);
  for (int vertex = 0; vertex < 6; vertex++)
  {
    const GRPVERTEX& record = mesh.GetVertexData()[vertex];
    // Corners are laid out face by face: vertex 4 is corner 1 of the second face, so 10 + 1 = 11.
    const float value = (vertex < 3 ? 1.0f : 10.0f) + static_cast<float>(vertex % 3);
    EXPECT_EQ(mesh.GetIndexData()[vertex], vertex);
    EXPECT_FLOAT_EQ(record.position[0], value);
    EXPECT_FLOAT_EQ(record.position[1], value + 0.25f);
    EXPECT_FLOAT_EQ(record.position[2], value + 0.5f);
    // The second face has no normals: they stay 0.
    EXPECT_FLOAT_EQ(record.normal[2], vertex < 3 ? value : 0.0f);
    EXPECT_FLOAT_EQ(record.texcoord[0], value / 10.0f);
    EXPECT_FLOAT_EQ(record.texcoord[1], value / 20.0f);
  }
  // The flag is left alone.
  mesh.SetUploaded(true);
  // LoadModel clears the flag but this call does not, so a caller who changes the faces of an
  // uploaded mesh has to clear it.
  ASSERT_TRUE(mesh.SetFaceBuffers());
  EXPECT_TRUE(mesh.IsUploaded());
}

TEST(GRPMeshTest, SetFaceBuffersRefusesAFaceWithoutItsPositions)
{
  tracecapture::StartCapture();
  GRPMESH mesh;
  mesh.GetFaces().Add(MakeFace(1.0f, false));
  ASSERT_TRUE(mesh.SetFaceBuffers());
  // This face gets one position out of three, so its other two corners have nothing to copy from.
  GRPFACE* partial = new GRPFACE();
  partial->AddPoint(new GRPPOINT(1, 1, 1));
  mesh.GetFaces().Add(partial);
  EXPECT_FALSE(mesh.SetFaceBuffers());
  EXPECT_TRUE(tracecapture::Traced("GRPMESH::SetFaceBuffers"));
  // The valid face ahead of the partial one has not been expanded again over the old data: the
  // three vertices of the earlier call are still there.
  EXPECT_EQ(mesh.GetNumVertex(), 3);
  XTRACE::SetSink(nullptr);
}

TEST(GRPMeshTest, CopyFacesReversesTheOrder)
{
  XVECTOR<GRPFACE*> source;
  for (float base : {1.0f, 2.0f, 3.0f})
    source.Add(MakeFace(base * 100.0f, true));
  // Set on the last source face, which must come out first, to show that these fields are copied
  // along with the points.
  source.Get(2)->facenormal = GRPVECTOR(0, 1, 0);
  source.Get(2)->vertexindices[0] = 7;

  GRPMESH mesh;
  // This older face must be gone afterwards, since the list is expected to hold three faces and
  // not four.
  mesh.GetFaces().Add(MakeFace(5.0f, false));
  ASSERT_TRUE(mesh.CopyFaces(source));
  ASSERT_EQ(mesh.GetFaces().GetSize(), 3u);
  const GRPFACE* first = mesh.GetFaces().Get(0);
  // Both the face and its points are new objects, so either list can be deleted without harming
  // the other.
  EXPECT_NE(first, source.Get(2));
  EXPECT_NE(first->positions[0], source.Get(2)->positions[0]);
  EXPECT_FLOAT_EQ(first->positions[0]->x, 300.0f);
  EXPECT_FLOAT_EQ(first->normals[1]->z, 301.0f);
  EXPECT_EQ(first->binormals[0], nullptr);
  EXPECT_EQ(first->pointcount, 3);
  EXPECT_EQ(first->vertexindices[0], 7);
  EXPECT_FLOAT_EQ(first->facenormal.y, 1.0f);
  EXPECT_FLOAT_EQ(mesh.GetFaces().Get(2)->positions[0]->x, 100.0f);
  ASSERT_EQ(mesh.GetNumVertex(), 9);
  EXPECT_FLOAT_EQ(mesh.GetVertexData()[0].position[0], 300.0f);
  // CopyFaces has also expanded the faces. Vertex 8 is the last corner of the last face, whose
  // base is now 100, so 100 + 2 = 102.
  EXPECT_FLOAT_EQ(mesh.GetVertexData()[8].position[0], 102.0f);

  // Its own list as the source.
  ASSERT_TRUE(mesh.CopyFaces(mesh.GetFaces()));
  // A second reversal brings base 100 back to the front. With its own list as the source, the mesh
  // has to copy the faces before it lets go of the old ones.
  EXPECT_FLOAT_EQ(mesh.GetFaces().Get(0)->positions[0]->x, 100.0f);
  // The mesh made copies, so the source faces still belong to the test.
  source.DeleteContents();
}

TEST(GRPMeshTest, CreateFacesFromSharedVertices)
{
  XVECTOR<double> positions;
  XVECTOR<double> normals;
  XVECTOR<int32_t> indices;
  // Four corners of a unit square, three doubles each.
  for (double value : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0})
    positions.Add(value);
  for (int point = 0; point < 4; point++)
  {
    normals.Add(0.0);
    normals.Add(0.0);
    // The z of each normal is 1 plus the point's number, so a normal shows which point it was
    // taken from.
    normals.Add(1.0 + point);
  }
  // Two triangles that share points 0 and 2.
  for (int32_t index : {0, 1, 2, 0, 2, 3})
    indices.Add(index);

  GRPMESH mesh;
  EXPECT_FALSE(mesh.CreateFaces(nullptr, &indices, &normals));
  EXPECT_FALSE(mesh.CreateFaces(&positions, &indices, nullptr));
  ASSERT_TRUE(mesh.CreateFaces(&positions, &indices, &normals));
  ASSERT_EQ(mesh.GetFaces().GetSize(), 2u);
  const GRPFACE* second = mesh.GetFaces().Get(1);
  EXPECT_EQ(second->vertexindices[2], 3);
  // The tag of a position carries the number of its source point, here 3 for the last corner.
  EXPECT_EQ(second->positions[2]->tag, 3);
  EXPECT_FLOAT_EQ(second->positions[2]->y, 1.0f);
  // Corner 1 of the second triangle is point 2, so z is 1 + 2 = 3.
  EXPECT_FLOAT_EQ(second->normals[1]->z, 3.0f);
  // CreateFaces is given no texture coordinates, yet the corner gets a point at zero and not a
  // null pointer.
  ASSERT_NE(second->texturecoordinates[0], nullptr);
  EXPECT_FLOAT_EQ(second->texturecoordinates[0]->x, 0.0f);
  ASSERT_EQ(mesh.GetNumVertex(), 6);
  EXPECT_FLOAT_EQ(mesh.GetVertexData()[5].position[0], 0.0f);
  // Vertex 5 is the last corner of the second triangle, point 3, so its normal has z = 1 + 3 = 4.
  EXPECT_FLOAT_EQ(mesh.GetVertexData()[5].normal[2], 4.0f);
}

TEST(GRPMeshTest, CreateFacesRefusesIndicesOutsideThePoints)
{
  tracecapture::StartCapture();
  XVECTOR<double> values;
  // Nine doubles make three points, so valid indices run from 0 to 2. The bad lists below step
  // outside at either end.
  for (int value = 0; value < 9; value++)
    values.Add(value);
  for (std::vector<int32_t> bad : {std::vector<int32_t>{0, 1, 3}, std::vector<int32_t>{-1, 0, 1}})
  {
    XVECTOR<int32_t> indices;
    for (int32_t index : bad)
      indices.Add(index);
    GRPMESH mesh;
    EXPECT_FALSE(mesh.CreateFaces(&values, &indices, &values));
    // No face is left behind, even where the valid indices come before the bad one.
    EXPECT_EQ(mesh.GetFaces().GetSize(), 0u);
  }
  EXPECT_TRUE(tracecapture::Traced("GRPMESH::CreateFaces"));
  XTRACE::SetSink(nullptr);
}

TEST(GRPMeshTest, UpdateTextureCoordinatesFollowsTheVertexIndices)
{
  GRPMESH mesh;
  // Both faces keep the default indices 0, 1, 2: the last face's coordinates win.
  mesh.GetFaces().Add(MakeFace(1.0f, false));
  mesh.GetFaces().Add(MakeFace(4.0f, false));
  GRPFACE* third = MakeFace(7.0f, false);
  third->vertexindices[0] = 5;
  third->vertexindices[1] = 70000; // names no vertex: skipped
  third->vertexindices[2] = -1;
  mesh.GetFaces().Add(third);
  mesh.SetUploaded(true);
  // SetFaceBuffers was not called first: the update expands the faces itself, in corner order, and
  // then writes each corner's coordinate to the vertex that its index names.
  mesh.UpdateTextureCoordinates();
  EXPECT_FALSE(mesh.IsUploaded());
  const GRPVERTEX* vertices = mesh.GetVertexData();
  EXPECT_FLOAT_EQ(vertices[0].texcoord[0], 0.4f);
  EXPECT_FLOAT_EQ(vertices[1].texcoord[0], 0.5f);
  EXPECT_FLOAT_EQ(vertices[2].texcoord[0], 0.6f);
  // The expansion gave this vertex 0.6 from the second face; the third face names it and
  // overwrites that with 7 / 10.
  EXPECT_FLOAT_EQ(vertices[5].texcoord[0], 0.7f);
  // No face names vertex 3, so it keeps what the expansion gave it: 4 / 10 from the second face.
  EXPECT_FLOAT_EQ(vertices[3].texcoord[0], 0.4f);
}

TEST(GRPMeshTest, ComputeVertexNormalsAveragesTheFacesNamingEachVertex)
{
  GRPMESH mesh;
  GRPFACE* a = MakeFace(0.0f, false);
  GRPFACE* b = MakeFace(0.0f, false);
  a->facenormal = GRPVECTOR(1, 0, 0);
  b->facenormal = GRPVECTOR(0, 1, 0);
  // a names 0, 1, 2; b names 2, 3 and 3 again (counted once).
  b->vertexindices[0] = 2;
  b->vertexindices[1] = 3;
  b->vertexindices[2] = 3;
  mesh.GetFaces().Add(a);
  mesh.GetFaces().Add(b);
  // The expansion has to come first, as the normals are written into the vertex records it makes.
  ASSERT_TRUE(mesh.SetFaceBuffers());
  // No face names vertex 5, so this value must survive.
  mesh.GetVertexData()[5].normal[2] = 9.0f;
  EXPECT_EQ(mesh.ComputeVertexNormals(), 6);
  const GRPVERTEX* vertices = mesh.GetVertexData();
  EXPECT_FLOAT_EQ(vertices[0].normal[0], 1.0f);
  // Both faces name vertex 2: ((1, 0, 0) + (0, 1, 0)) / 2 = (0.5, 0.5, 0). The mean is not brought
  // back to length 1.
  EXPECT_FLOAT_EQ(vertices[2].normal[0], 0.5f);
  EXPECT_FLOAT_EQ(vertices[2].normal[1], 0.5f);
  EXPECT_FLOAT_EQ(vertices[3].normal[1], 1.0f);
  EXPECT_FLOAT_EQ(vertices[5].normal[2], 9.0f);
}

TEST(GRPMeshTest, NumFacesIsIntegerDivision)
{
  GRPMESH mesh;
  mesh.SetNumIndex(7);
  // 7 / 3 = 2: the index left over makes no face.
  EXPECT_EQ(mesh.GetNumFaces(), 2);
  // A count of 0 must give 0 faces and not divide by zero.
  mesh.SetNumVerticesPerFace(0);
  EXPECT_EQ(mesh.GetNumFaces(), 0);
}

TEST(GRPMeshTest, FacesOwnTheirPointsAndTakeThreePositions)
{
  GRPFACE face;
  // A new face names vertices 0, 1 and 2, whatever its place in a mesh, until the indices are set.
  EXPECT_EQ(face.vertexindices[0], 0);
  EXPECT_EQ(face.vertexindices[2], 2);
  EXPECT_FALSE(face.AddPoint(nullptr));
  for (int corner = 0; corner < 3; corner++)
    EXPECT_TRUE(face.AddPoint(new GRPPOINT(1, 2, 3)));
  // On the stack on purpose: a refused point stays with the caller. Had the face taken it, its
  // destructor would delete an object that was never allocated with new.
  GRPPOINT fourth(4, 4, 4);
  EXPECT_FALSE(face.AddPoint(&fourth));
  EXPECT_EQ(face.pointcount, 3);

  // The copy holds its own points; both are deleted without a double free (checked by ASan).
  GRPFACE copy(face);
  EXPECT_NE(copy.positions[1], face.positions[1]);
  EXPECT_FLOAT_EQ(copy.positions[1]->y, 2.0f);
  // An empty slot stays empty in the copy.
  EXPECT_EQ(copy.normals[0], nullptr);
}

TEST(GRPMeshTest, MeshesBuiltOnALoadingThreadMakeNoGLCall)
{
  // The thread has no GL context and GL is not even initialised here: building, expanding and
  // deleting meshes must not touch it.
  bool built = false;
  std::thread loader(
      [&built]
      {
        GRPMESH* mesh = new GRPMESH();
        mesh->GetFaces().Add(MakeFace(1.0f, true));
        // Buffer names still at 0 show that the expansion asked GL for none.
        built = mesh->SetFaceBuffers() && mesh->GetVertexBuffer() == 0 && mesh->GetIndexBuffer() == 0;
        delete mesh;
      });
  // The join makes the loader's write to built visible here, so no lock is needed, and it keeps
  // built alive for as long as the thread refers to it.
  loader.join();
  EXPECT_TRUE(built);
}
