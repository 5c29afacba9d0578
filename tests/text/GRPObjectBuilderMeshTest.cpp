// Elements the builder makes: algorithm runs over whole shapes, extruded solids, planes, curves,
// rectangles, borders and the cube texture projection.
#include "GRPElement.h"
#include "GRPMappingProjectionCubic.h"
#include "GRPMesh.h"
#include "GRPObjectBuilder.h"
#include "GRPObjectBuilderAlgorithmExtrude.h"
#include "GRPObjectBuilderAlgorithmStroke.h"
#include "GRPObjectBuilderAlgorithmTriangulizationEar.h"
#include "GRPObjectLibrary.h"
#include "GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

using namespace geometrytest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FactoryEnvironment());

using Vertex = std::array<float, 3>;

// The element's triangles as corner positions, through its index array.
std::vector<std::array<Vertex, 3>> Triangles(GRPELEMENT* element)
{
  // Copies the positions out, so the result does not depend on the element afterwards. Positions
  // rather than indices let triangles of different elements be compared.
  std::vector<std::array<Vertex, 3>> triangles;
  GRPMESH* mesh = element->GetMesh();
  for (int32_t i = 0; i + 2 < mesh->GetNumIndex(); i += 3)
  {
    std::array<Vertex, 3> triangle;
    for (int k = 0; k < 3; k++)
    {
      const GRPVERTEX& v = mesh->GetVertexData()[mesh->GetIndexData()[i + k]];
      triangle[k] = {v.position[0], v.position[1], v.position[2]};
    }
    triangles.push_back(triangle);
  }
  return triangles;
}

// Google Test makes a new fixture object for each test, so each one fetches the builder anew.
// TearDown deletes it even after a failed assertion, and nothing kept by the builder reaches the
// next test.
class GRPObjectBuilderMeshTest : public ::testing::Test
{
protected:
  void TearDown() override { GRPOBJECTBUILDER::DelInstance(); }
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
};
} // namespace

TEST_F(GRPObjectBuilderMeshTest, ApplyAlgorithmOnEmptyShapesGivesAnEmptyElement)
{
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
  GRPSHAPE empty;
  std::unique_ptr<GRPELEMENT> element(builder->ApplyAlgorithm(&empty, &ear));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetMesh()->GetNumVertex(), 0);

  // The first contour has no points while the second is a valid square. The result is still empty,
  // so an empty first contour settles the outcome for the whole shape.
  GRPSHAPE firstempty;
  firstempty.contours.Add(new GRPSPLINE());
  firstempty.contours.Add(MakeContour(Oriented(Rectangle(0, 0, 1, 1), true)));
  std::unique_ptr<GRPELEMENT> second(builder->ApplyAlgorithm(&firstempty, &ear));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetMesh()->GetNumVertex(), 0);
}

TEST_F(GRPObjectBuilderMeshTest, EarClippingFacesCarryTheirSideAndIndices)
{
  GRPSHAPE square;
  square.contours.Add(MakeContour(Oriented(Rectangle(0, 0, 1, 1), true)));
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
  // Settings for a back face: the normal points to negative z and the plane lies half a unit
  // behind the contour.
  ear.normal.Set(0, 0, -1);
  ear.zoffset = -0.5f;
  std::unique_ptr<GRPELEMENT> back(ear.Execute(&square));
  ASSERT_NE(back, nullptr);
  XVECTOR<GRPFACE*>& faces = back->GetMesh()->GetFaces();
  // Ear clipping a contour of n corners gives n - 2 triangles, here 4 - 2 = 2.
  ASSERT_EQ(faces.GetSize(), 2u);
  for (uint32_t f = 0; f < 2; f++)
  {
    for (int k = 0; k < 3; k++)
    {
      EXPECT_FLOAT_EQ(faces.Get(f)->positions[k]->z, -0.5f);
      EXPECT_FLOAT_EQ(faces.Get(f)->normals[k]->z, -1.0f);
      // The tag of a position holds its vertex index, and the face's own index must agree with it.
      EXPECT_EQ(faces.Get(f)->vertexindices[k], faces.Get(f)->positions[k]->tag);
    }
  }

  // Counter-clockwise: refused; the shape stays with the caller.
  GRPSHAPE wrong;
  wrong.contours.Add(MakeContour(Oriented(Rectangle(0, 0, 1, 1), false)));
  EXPECT_EQ(ear.Execute(&wrong), nullptr);
  EXPECT_EQ(wrong.contours.GetSize(), 1u);
}

TEST_F(GRPObjectBuilderMeshTest, AlgorithmsKeepThreeVerticesPerFace)
{
  // The contour's vertex count stored as the mesh's vertices per face, where it would be recorded,
  // would make the face count of every filled, extruded or stroked mesh wrong.
  GRPSHAPE pentagon;
  // Five corners, because the count has to differ from 3: with a triangle, a contour count stored
  // in place of the vertices per face would go unnoticed.
  pentagon.contours.Add(MakeContour(Oriented(RegularPolygon(0, 0, 1, 5), true)));
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
  GRPOBJECTBUILDERALGORITHMEXTRUDE extrude(builder);
  GRPOBJECTBUILDERALGORITHMSTROKE stroke(builder);
  stroke.SetOuterWidth(0.1f);
  GRPOBJECTBUILDERALGORITHM* algorithms[] = {&ear, &extrude, &stroke};
  for (GRPOBJECTBUILDERALGORITHM* algorithm : algorithms)
  {
    std::unique_ptr<GRPELEMENT> element(algorithm->Execute(&pentagon));
    ASSERT_NE(element, nullptr);
    GRPMESH* mesh = element->GetMesh();
    // The buffers are set from the faces before the counts are read from the mesh.
    ASSERT_TRUE(mesh->SetFaceBuffers());
    EXPECT_EQ(mesh->GetNumVerticesPerFace(), 3);
    EXPECT_EQ(mesh->GetNumFaces(), static_cast<int32_t>(mesh->GetFaces().GetSize()));
  }
}

TEST_F(GRPObjectBuilderMeshTest, ExtrusionBuildsTwoFacesPerEdgeAndSectionAtTheRingDepths)
{
  GRPSHAPE square;
  square.contours.Add(MakeContour(Oriented(Rectangle(0, 0, 1, 1), true)));
  GRPOBJECTBUILDERALGORITHMEXTRUDE extrude(builder);
  extrude.depth = -1.0f;
  extrude.sections = 2;
  std::unique_ptr<GRPELEMENT> walls(extrude.Execute(&square));
  ASSERT_NE(walls, nullptr);
  XVECTOR<GRPFACE*>& faces = walls->GetMesh()->GetFaces();
  // Two triangles for each of 4 edges in each of 2 sections, 16 in all.
  ASSERT_EQ(faces.GetSize(), 2u * 4u * 2u);
  // Counts corners by exact z. The expected depths 0, -0.5 and -1 have exact float values, so
  // equal depths fall on one key.
  std::map<float, int> depths;
  for (uint32_t f = 0; f < faces.GetSize(); f++)
  {
    // A normal averaged over two square sides, about (0.707, 0.707), would sum to 1.414 below. A
    // sum of 1 for a unit normal means that the corners of the square stay sharp.
    for (int k = 0; k < 3; k++)
    {
      depths[faces.Get(f)->positions[k]->z]++;
      // Smoothed normals are the edge perpendiculars: axis directions in the plane.
      EXPECT_FLOAT_EQ(std::fabs(faces.Get(f)->normals[k]->x) + std::fabs(faces.Get(f)->normals[k]->y), 1.0f);
    }
  }
  // Two sections have three rings: the start, the middle and the end. The map is sorted, so the
  // deepest ring comes first.
  ASSERT_EQ(depths.size(), 3u);
  EXPECT_FLOAT_EQ(depths.begin()->first, -1.0f);
  EXPECT_FLOAT_EQ(std::next(depths.begin())->first, -0.5f);
  EXPECT_FLOAT_EQ(depths.rbegin()->first, 0.0f);

  // Flat normals with a positive depth face into a clockwise contour.
  extrude.unify = false;
  // The depth changes sign against the first run, and that turns the walls to face the other way.
  extrude.depth = 1.0f;
  extrude.sections = 1;
  std::unique_ptr<GRPELEMENT> inward(extrude.Execute(&square));
  for (uint32_t f = 0; f < inward->GetMesh()->GetFaces().GetSize(); f++)
  {
    const GRPFACE* face = inward->GetMesh()->GetFaces().Get(f);
    // The centre of the triangle, taken relative to the middle of the square at (0.5, 0.5), points
    // outwards. A negative dot product with the face normal thus means facing inwards: on the side
    // y = 0 the offset is -0.5 and the normal (0, 1), giving -0.5.
    const float cx = (face->positions[0]->x + face->positions[1]->x + face->positions[2]->x) / 3.0f;
    const float cy = (face->positions[0]->y + face->positions[1]->y + face->positions[2]->y) / 3.0f;
    EXPECT_LT(face->facenormal.x * (cx - 0.5f) + face->facenormal.y * (cy - 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(face->normals[0]->x, face->facenormal.x);
  }
}

// Builds front cap, back cap and walls separately and checks them as one solid. The edge count
// finds gaps, doubled faces and faces turned against their neighbours; the volume finds a solid
// that is inside out or of the wrong size.
TEST_F(GRPObjectBuilderMeshTest, CapsAndWallsCloseASolidOfAreaTimesDepth)
{
  // Each shape is a list of polygons with a flag that is true for a hole.
  const std::vector<std::pair<std::string, std::vector<std::pair<Polygon, bool>>>> shapes = {
      {"square", {{Rectangle(0, 0, 2, 1), false}}},
      {"l shape", {{{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}, false}}},
      {"square with hole", {{Rectangle(0, 0, 4, 4), false}, {Rectangle(1, 1, 3, 3), true}}},
      {"o",
       {{RegularPolygon(0.05, 0.05, 0.04, 24), false}, {RegularPolygon(0.05, 0.05, 0.025, 24, 0.1), true}}},
      {"two holes",
       {{Rectangle(0, 0, 8, 4), false}, {Rectangle(1, 1, 3, 3), true}, {Rectangle(5, 1, 7, 3), true}}},
  };
  const float depth = -0.5f;
  for (const auto& [name, contours] : shapes)
  {
    SCOPED_TRACE(name);
    GRPSHAPE shape;
    double area = 0.0;
    for (const auto& [polygon, hole] : contours)
    {
      shape.contours.Add(MakeContour(Oriented(polygon, !hole)));
      area += (hole ? -0.5 : 0.5) * std::fabs(DoubleArea(AsFloat(polygon)));
    }
    // The caps need one outline without holes, so they use the merged shape. The walls use the
    // separate contours, as the bridges of the merged outline would otherwise get walls through
    // the inside of the solid.
    std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
    GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR front(builder), back(builder);
    // The back cap faces away from the front one and lies at the far end of the walls, so its
    // zoffset must equal the walls' depth.
    back.normal.Set(0, 0, -1);
    back.zoffset = depth;
    GRPOBJECTBUILDERALGORITHMEXTRUDE walls(builder);
    walls.depth = depth;
    std::unique_ptr<GRPELEMENT> parts[3] = {
        std::unique_ptr<GRPELEMENT>(builder->ApplyAlgorithm(merged.get(), &front)),
        std::unique_ptr<GRPELEMENT>(builder->ApplyAlgorithm(merged.get(), &back)),
        std::unique_ptr<GRPELEMENT>(builder->ApplyAlgorithm(&shape, &walls))};
    // Keyed by exact float positions, so caps and walls match only if they give the very same
    // coordinates for a shared corner.
    std::map<std::pair<Vertex, Vertex>, int> edges;
    double volume = 0.0;
    for (auto& part : parts)
    {
      ASSERT_NE(part, nullptr);
      for (const auto& t : Triangles(part.get()))
      {
        // Twice the triangle's area as seen along z. Upright wall triangles give about zero here
        // too, so only those lying flat at one depth may be skipped as having no area.
        const double cross = (double(t[1][0]) - t[0][0]) * (double(t[2][1]) - t[0][1]) -
                             (double(t[1][1]) - t[0][1]) * (double(t[2][0]) - t[0][0]);
        const bool flat = t[0][2] == t[1][2] && t[1][2] == t[2][2];
        if (flat && std::fabs(cross) < 1e-12)
        {
          continue;
        }
        // Signed volume of the tetrahedron from the origin.
        volume += (t[0][0] * (double(t[1][1]) * t[2][2] - double(t[1][2]) * t[2][1]) -
                   t[0][1] * (double(t[1][0]) * t[2][2] - double(t[1][2]) * t[2][0]) +
                   t[0][2] * (double(t[1][0]) * t[2][1] - double(t[1][1]) * t[2][0])) /
                  6.0;
        for (int k = 0; k < 3; k++)
        {
          // The direction is part of the key. Two neighbours with matching winding run along their
          // common edge in opposite directions; if one were flipped, the same direction would be
          // counted twice.
          edges[{t[k], t[(k + 1) % 3]}]++;
        }
      }
    }
    for (const auto& [edge, count] : edges)
    {
      // Each directed edge once, and its reverse once: shared by exactly two faces.
      EXPECT_EQ(count, 1);
      // Looked up with find, since operator[] would insert missing edges into the map while it is
      // being walked.
      const auto reverse = edges.find({edge.second, edge.first});
      EXPECT_TRUE(reverse != edges.end() && reverse->second == 1);
    }
    // The tetrahedra add up to the volume only for a closed surface, and to a positive one only if
    // its triangles wind outwards. The 2 by 1 square at depth 0.5 gives 1; turned inside out it
    // would give -1.
    EXPECT_NEAR(volume, area * std::fabs(depth), 1e-6 * area);
  }
}

TEST_F(GRPObjectBuilderMeshTest, PlanesOfEveryKind)
{
  struct CASE
  {
    int kind;
    Vertex normal;
  };
  // Each kind is listed with the normal its front must have: towards positive z, negative x and
  // positive y.
  for (const CASE& c : std::vector<CASE>{{1, {0, 0, 1}}, {2, {-1, 0, 0}}, {7, {0, 1, 0}}})
  {
    for (bool doubled : {false, true})
    {
      SCOPED_TRACE(c.kind);
      std::unique_ptr<GRPELEMENT> plane(builder->CreatePlane(c.kind, doubled));
      ASSERT_NE(plane, nullptr);
      GRPMESH* mesh = plane->GetMesh();
      // Two triangles with no shared vertices take 6; the second side doubles that.
      ASSERT_EQ(mesh->GetNumVertex(), doubled ? 12 : 6);
      for (int32_t v = 0; v < mesh->GetNumVertex(); v++)
      {
        const GRPVERTEX& vertex = mesh->GetVertexData()[v];
        // CopyFaces reverses the face order: the back pair comes first.
        const float sign = doubled && v < 6 ? -1.0f : 1.0f;
        for (int a = 0; a < 3; a++)
        {
          EXPECT_FLOAT_EQ(vertex.normal[a], sign * c.normal[a]);
          EXPECT_LE(std::fabs(vertex.position[a]), 1.0f);
        }
        EXPECT_GE(vertex.texcoord[0], 0.0f);
        EXPECT_LE(vertex.texcoord[0], 1.0f);
        if (c.kind == 1)
        {
          // The back is mirrored in u: at x = -1 the front has 0 and the back 1, so the image is
          // not reversed when seen from behind.
          const float u = sign > 0 ? (vertex.position[0] + 1) / 2 : (1 - vertex.position[0]) / 2;
          EXPECT_FLOAT_EQ(vertex.texcoord[0], u);
          EXPECT_FLOAT_EQ(vertex.texcoord[1], (vertex.position[1] + 1) / 2);
        }
      }
      // Every triangle winds counter-clockwise seen from its normal.
      for (const auto& t : Triangles(plane.get()))
      {
        double n[3];
        const double e[3] = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
        const double f[3] = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
        n[0] = e[1] * f[2] - e[2] * f[1];
        n[1] = e[2] * f[0] - e[0] * f[2];
        n[2] = e[0] * f[1] - e[1] * f[0];
        EXPECT_NE(n[0] * c.normal[0] + n[1] * c.normal[1] + n[2] * c.normal[2], 0.0);
      }
    }
  }
}

TEST_F(GRPObjectBuilderMeshTest, EllipseCurveQuadAndPoint)
{
  // The expected points show what the numbers do: 2 is the radius along y, 1.5 scales it to 3
  // along x, and 4 is the number of segments.
  std::unique_ptr<GRPELEMENT> ellipse(builder->CreateEllipse(GRPPOINT(10, 20, 30), 2, 1.5f, 4));
  ASSERT_NE(ellipse, nullptr);
  EXPECT_EQ(ellipse->GetRenderMode(), 3);
  // Position, then texture coordinates. The curve starts at the top and repeats that point at the
  // end to close, so 4 segments need 5 vertices. u falls as x grows: 0 at x = 13, 0.5 at 10 and 1
  // at 7.
  const float expected[5][5] = {{10, 22, 30, 0.5f, 1},
                                {13, 20, 30, 0, 0.5f},
                                {10, 18, 30, 0.5f, 0},
                                {7, 20, 30, 1, 0.5f},
                                {10, 22, 30, 0.5f, 1}};
  ASSERT_EQ(ellipse->GetMesh()->GetNumVertex(), 5);
  for (int v = 0; v < 5; v++)
  {
    const GRPVERTEX& vertex = ellipse->GetMesh()->GetVertexData()[v];
    for (int a = 0; a < 3; a++)
    {
      EXPECT_NEAR(vertex.position[a], expected[v][a], 1e-4);
    }
    EXPECT_NEAR(vertex.texcoord[0], expected[v][3], 1e-5);
    EXPECT_NEAR(vertex.texcoord[1], expected[v][4], 1e-5);
  }
  // Zero segments still leave the starting vertex.
  std::unique_ptr<GRPELEMENT> single(builder->CreateCircle(GRPPOINT(0, 0, 0), 1, 0));
  EXPECT_EQ(single->GetMesh()->GetNumVertex(), 1);

  // The third point is the control point. Halfway along, y is 0.25 * 0 + 0.5 * 4 + 0.25 * 0 = 2.
  // The z of 5 in the arguments is not carried over: the vertex has z 0.
  std::unique_ptr<GRPELEMENT> curve(
      builder->CreateQuadraticBezier(GRPPOINT(0, 0, 5), GRPPOINT(4, 0, 5), GRPPOINT(2, 4, 5), 2));
  ASSERT_EQ(curve->GetMesh()->GetNumVertex(), 3);
  EXPECT_FLOAT_EQ(curve->GetMesh()->GetVertexData()[1].position[1], 2.0f);
  EXPECT_FLOAT_EQ(curve->GetMesh()->GetVertexData()[1].position[2], 0.0f);
  EXPECT_FLOAT_EQ(curve->GetMesh()->GetVertexData()[1].texcoord[0], 0.5f);

  std::unique_ptr<GRPELEMENT> quad(builder->CreateQuad());
  EXPECT_EQ(quad->GetPriority(), 400);
  ASSERT_EQ(quad->GetMesh()->GetNumVertex(), 6);
  for (int v = 0; v < 6; v++)
  {
    const GRPVERTEX& vertex = quad->GetMesh()->GetVertexData()[v];
    // Positions from -1 to 1 map to texture coordinates from 0 to 1.
    EXPECT_FLOAT_EQ(vertex.texcoord[0], (vertex.position[0] + 1) / 2);
    EXPECT_FLOAT_EQ(vertex.texcoord[1], (vertex.position[1] + 1) / 2);
  }
  std::unique_ptr<GRPELEMENT> point(builder->CreatePoint());
  EXPECT_EQ(point->GetMesh()->GetNumVertex(), 1);
  std::unique_ptr<GRPELEMENT> line(builder->CreateLine(GRPPOINT(1, 2, 3), GRPPOINT(4, 5, 6)));
  EXPECT_EQ(line->GetMesh()->GetNumVertex(), 2);
  EXPECT_FLOAT_EQ(line->GetMesh()->GetVertexData()[1].texcoord[1], 1.0f);
  // One vertex more than this segment count would wrap to 0 in 32 bits; the builder refuses it and
  // returns null.
  EXPECT_EQ(builder->CreateQuadraticBezier(GRPPOINT(), GRPPOINT(), GRPPOINT(), 0xFFFFFFFFu), nullptr);
}

TEST_F(GRPObjectBuilderMeshTest, RectanglesAreTexturedByTheMapping)
{
  struct CASE
  {
    float w, h, radius;
  };
  // Covers no radius, a negative one that counts as none, an ordinary one, one of exactly half the
  // height, and one of half of both sides, where no straight side is left.
  for (const CASE& c : std::vector<CASE>{{10, 6, 0}, {10, 6, -2}, {10, 6, 2}, {20, 6, 3}, {8, 8, 4}})
  {
    SCOPED_TRACE(c.radius);
    std::unique_ptr<GRPELEMENT> rectangle(
        builder->CreateRectangle(c.w, c.h, c.radius, 0.5f, 2.0f, 0.25f, 1.0f));
    ASSERT_NE(rectangle, nullptr);
    GRPMESH* mesh = rectangle->GetMesh();
    if (c.radius <= 0)
    {
      ASSERT_EQ(mesh->GetNumVertex(), 6);
    }
    double area = 0.0;
    for (const auto& t : Triangles(rectangle.get()))
    {
      // Summed with its sign, so triangles wound the wrong way would pull the area below the lower
      // bound.
      area += 0.5 * ((double(t[1][0]) - t[0][0]) * (double(t[2][1]) - t[0][1]) -
                     (double(t[1][1]) - t[0][1]) * (double(t[2][0]) - t[0][0]));
    }
    // The radius that can take effect: not below 0 and not above half of either side.
    const double r = std::max(0.0f, std::min({c.radius, c.w / 2, c.h / 2}));
    // Each corner is a quadratic curve around the corner point, which leaves r * r / 6 outside;
    // the ten chords of its flattening cut a little more.
    EXPECT_GE(area, c.w * c.h - 4.0 * r * r / 6.0 - 0.02 * r * r - 1e-4);
    // For 10 by 6 with radius 2 the corners take away 4 * 4 / 6 = 2.667, so the area is at most
    // 57.333. The lower bound allows another 0.02 * 4 = 0.08 for the chords.
    EXPECT_LE(area, c.w * c.h - 4.0 * r * r / 6.0 + 1e-4);
    for (int32_t v = 0; v < mesh->GetNumVertex(); v++)
    {
      const GRPVERTEX& vertex = mesh->GetVertexData()[v];
      // The mapping scales by 0.5 and 2 and shifts by 0.25 and 1. Across the width u goes from
      // 0.25 to 0.75, and over the height v goes from 1 to 3.
      EXPECT_NEAR(vertex.texcoord[0], 0.25f + vertex.position[0] / c.w * 0.5f, 1e-6);
      EXPECT_NEAR(vertex.texcoord[1], 1.0f + vertex.position[1] / c.h * 2.0f, 1e-6);
    }
  }
}

TEST_F(GRPObjectBuilderMeshTest, BordersLieOutsideTheirSides)
{
  // All four sides: the band covers the frame between the rectangle and one border width out.
  std::unique_ptr<GRPELEMENT> border(builder->CreateBorder(10, 6, 0, 1, 15, 1, 1, 0, 0));
  ASSERT_NE(border, nullptr);
  double area = 0.0;
  for (const auto& t : Triangles(border.get()))
  {
    area += 0.5 * std::fabs((double(t[1][0]) - t[0][0]) * (double(t[2][1]) - t[0][1]) -
                            (double(t[1][1]) - t[0][1]) * (double(t[2][0]) - t[0][0]));
    for (const Vertex& v : t)
    {
      // A vertex may lie on the rectangle's outline but not within it, so one of the four
      // comparisons has to hold.
      EXPECT_TRUE(v[0] <= 0 || v[0] >= 10 || v[1] <= 0 || v[1] >= 6) << v[0] << ", " << v[1];
      EXPECT_GE(v[0], -1.0f);
      EXPECT_LE(v[0], 11.0f);
    }
  }
  // The outer box of 12 by 8 less the rectangle of 10 by 6 leaves 36. Corners covered twice would
  // raise the sum and corners left open would lower it.
  EXPECT_NEAR(area, 12.0 * 8.0 - 10.0 * 6.0, 1e-4);

  // Bottom and right only: no band across the missing sides.
  std::unique_ptr<GRPELEMENT> open(builder->CreateOutline(10, 6, 0, 1, 3));
  ASSERT_NE(open, nullptr);
  double openarea = 0.0;
  for (const auto& t : Triangles(open.get()))
  {
    openarea += 0.5 * std::fabs((double(t[1][0]) - t[0][0]) * (double(t[2][1]) - t[0][1]) -
                                (double(t[1][1]) - t[0][1]) * (double(t[2][0]) - t[0][0]));
  }
  // Two bands of width 1 along sides of 10 and 6, and one unit square where they meet, make 17 at
  // most. A full frame would have 36.
  EXPECT_LT(openarea, 10.0 + 6.0 + 1.0 + 1e-4);

  // Pill: rounded with half the height; every vertex lies within one width of the rectangle.
  std::unique_ptr<GRPELEMENT> pill(builder->CreateBorder(20, 6, 3, 1, 15, 1, 1, 0, 0));
  ASSERT_NE(pill, nullptr);
  for (const auto& t : Triangles(pill.get()))
  {
    for (const Vertex& v : t)
    {
      EXPECT_TRUE(v[0] >= -1.01f && v[0] <= 21.01f && v[1] >= -1.01f && v[1] <= 7.01f)
          << v[0] << ", " << v[1];
    }
  }
}

TEST_F(GRPObjectBuilderMeshTest, CubeProjectionByTheDominantNormal)
{
  // Five vertices in a box that runs from 0 to 2 in x, 0 to 4 in y and -1 to 0 in z. Texture
  // coordinates are expected relative to this box, so a vertex at its corners gets 0 or 1.
  const float positions[] = {0, 0, -1, 2, 4, 0, 0, 4, -1, 2, 0, -1, 1, 1, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1, -1, 0, 0, 0, 1, 0, 0.6f, 0.6f, 0};
  const float uvs[10] = {};
  std::unique_ptr<GRPELEMENT> element(builder->CreateElement(5, positions, normals, uvs));
  ASSERT_NE(element, nullptr);
  GRPMAPPINGPROJECTIONCUBIC cubic;
  EXPECT_TRUE(cubic.Project(element.get()));
  // Vertex 1 faces z and lies at (2, 4), the upper end of x and y, which gives (1, 1). The last
  // vertex has equal x and y normals, so no axis dominates: it ends with (0, 0), which its place
  // at (1, 1, 0) would not give along any axis.
  const float expected[5][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0, 0}};
  for (int v = 0; v < 5; v++)
  {
    EXPECT_FLOAT_EQ(element->GetMesh()->GetVertexData()[v].texcoord[0], expected[v][0]) << v;
    EXPECT_FLOAT_EQ(element->GetMesh()->GetVertexData()[v].texcoord[1], expected[v][1]) << v;
  }
  // The base class has no projection of its own and reports that by returning false.
  GRPMAPPINGPROJECTION base;
  EXPECT_FALSE(base.Project(element.get()));
}

// The unit cube: a closed solid of volume 1 whose every triangle faces the way its normals say, made
// once and shared through the object library until the builder goes.
TEST_F(GRPObjectBuilderMeshTest, CubeIsOneSharedClosedSolid)
{
  GRPMESH* cube = builder->CreateCube();
  ASSERT_NE(cube, nullptr);
  // The same pointer comes back, so the mesh is shared. It is held by the library and must not be
  // deleted here, hence the plain pointer.
  EXPECT_EQ(builder->CreateCube(), cube);
  EXPECT_EQ(GRPOBJECTLIBRARY::GetInstance()->GetMesh(XT("GRPOBJECTBUILDER::cube")), cube);
  // Six sides of two triangles with three corners each.
  ASSERT_EQ(cube->GetNumIndex(), 36);

  std::map<std::pair<Vertex, Vertex>, int> edges;
  double volume = 0.0;
  for (int32_t i = 0; i < cube->GetNumIndex(); i += 3)
  {
    const GRPVERTEX* v[3];
    for (int k = 0; k < 3; k++)
      v[k] = &cube->GetVertexData()[cube->GetIndexData()[i + k]];
    double e1[3], e2[3];
    for (int axis = 0; axis < 3; axis++)
    {
      e1[axis] = double(v[1]->position[axis]) - v[0]->position[axis];
      e2[axis] = double(v[2]->position[axis]) - v[0]->position[axis];
    }
    // The cross product of two edges is perpendicular to the triangle, and its length is twice the
    // triangle's area. Half of a unit square gives exactly 1.
    const double facing[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
    for (int k = 0; k < 3; k++)
    {
      // The corner order turns counter-clockwise seen from outside, along the corner's normal.
      double along = 0.0;
      for (int axis = 0; axis < 3; axis++)
        along += facing[axis] * v[k]->normal[axis];
      // One number checks three things: a triangle of the wrong size, a normal that is tilted or
      // not of unit length, and a triangle facing inwards, which would give -1.
      EXPECT_NEAR(along, 1.0, 1e-6) << "triangle " << i / 3;
      EXPECT_GE(v[k]->texcoord[0], 0.0f);
      EXPECT_LE(v[k]->texcoord[0], 1.0f);
      EXPECT_GE(v[k]->texcoord[1], 0.0f);
      EXPECT_LE(v[k]->texcoord[1], 1.0f);
      const Vertex from = {v[k]->position[0], v[k]->position[1], v[k]->position[2]};
      const Vertex to = {v[(k + 1) % 3]->position[0], v[(k + 1) % 3]->position[1],
                         v[(k + 1) % 3]->position[2]};
      // Built from positions because the sides of the cube meet in space even where they do not
      // share vertices.
      edges[{from, to}]++;
    }
    // Signed volume of the tetrahedron from the origin.
    const float* a = v[0]->position;
    const float* b = v[1]->position;
    const float* c = v[2]->position;
    volume += (a[0] * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
               a[1] * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
               a[2] * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
              6.0;
  }
  for (const auto& [edge, count] : edges)
  {
    // As with the extruded solid, each directed edge occurs once and its reverse exists, which
    // makes the surface closed.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
  }
  EXPECT_NEAR(volume, 1.0, 1e-6);

  // The library, and the cube in it, go with the builder.
  GRPOBJECTBUILDER::DelInstance();
  // The fixture's pointer has to be fetched again, since the old builder is gone and TearDown
  // still runs after this. The cube pointer from above must no longer be used.
  builder = GRPOBJECTBUILDER::GetInstance();
  EXPECT_EQ(GRPOBJECTLIBRARY::GetInstance()->GetMesh(XT("GRPOBJECTBUILDER::cube")), nullptr);
}
