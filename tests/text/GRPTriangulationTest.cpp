// Ear clipping of outlines with holes bridged in: the triangles must tile the filled area exactly;
// of outlines crossing themselves, they must fill what the outline winds around clockwise.
#include "../foundation/TraceCapture.h"
#include "GRPElement.h"
#include "GRPMesh.h"
#include "GRPObjectBuilder.h"
#include "GRPObjectBuilderAlgorithmTriangulizationEar.h"
#include "GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

using namespace geometrytest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FactoryEnvironment());

struct SHAPECASE
{
  std::string name;
  // The first polygon of each entry is filled; the flag says whether it is a hole.
  std::vector<std::pair<Polygon, bool>> contours;
};

struct TRIANGULATION
{
  bool ok = true;
  std::vector<GRPPOINT> corners;
};

std::unique_ptr<GRPSHAPE> MakeShape(const SHAPECASE& shapecase)
{
  auto shape = std::make_unique<GRPSHAPE>();
  for (const auto& [polygon, hole] : shapecase.contours)
  {
    shape->contours.Add(MakeContour(Oriented(polygon, !hole)));
  }
  return shape;
}

TRIANGULATION Triangulate(const GRPSHAPE& shape, float normalz = 1.0f)
{
  TRIANGULATION result;
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
  EXPECT_NE(merged, nullptr);
  if (!merged)
  {
    result.ok = false;
    return result;
  }
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
  ear.normal.Set(0.0f, 0.0f, normalz);
  for (uint32_t c = 0; c < merged->contours.GetSize(); c++)
  {
    XVECTOR<GRPPOINT*> corners;
    result.ok = ear.Triangulate(*merged->contours.Get(c), corners) && result.ok;
    for (uint32_t i = 0; i < corners.GetSize(); i++)
    {
      result.corners.push_back(*corners.Get(i));
    }
    corners.DeleteContents();
  }
  return result;
}

double TriangleDoubleArea(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c)
{
  return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Area, winding and placement of every triangle against the outline's own fill.
void ExpectTiles(const SHAPECASE& shapecase, const TRIANGULATION& triangulation)
{
  SCOPED_TRACE(shapecase.name);
  ASSERT_TRUE(triangulation.ok);
  ASSERT_EQ(triangulation.corners.size() % 3, 0u);
  std::vector<Polygon> fill;
  double expected = 0.0;
  double scale = 0.0;
  for (const auto& [polygon, hole] : shapecase.contours)
  {
    const Polygon asfloat = AsFloat(polygon);
    fill.push_back(asfloat);
    expected += (hole ? -0.5 : 0.5) * std::fabs(DoubleArea(asfloat));
    scale = std::max(scale, 0.5 * std::fabs(DoubleArea(asfloat)));
  }
  double total = 0.0;
  const auto& c = triangulation.corners;
  for (size_t t = 0; t < c.size(); t += 3)
  {
    const double area = 0.5 * TriangleDoubleArea(c[t], c[t + 1], c[t + 2]);
    EXPECT_GT(area, 0.0) << "triangle " << t / 3 << " is inverted or has no area";
    total += area;
    if (area > 1e-9 * scale)
    {
      const double cx = (static_cast<double>(c[t].x) + c[t + 1].x + c[t + 2].x) / 3.0;
      const double cy = (static_cast<double>(c[t].y) + c[t + 1].y + c[t + 2].y) / 3.0;
      EXPECT_TRUE(IsFilled(fill, cx, cy)) << "triangle " << t / 3 << " lies outside the fill";
    }
  }
  EXPECT_LT(std::fabs(total - expected) / expected, 1e-6) << "triangles " << total << " fill " << expected;
}

std::vector<SHAPECASE> ShapeTable()
{
  Polygon comb;
  for (int tooth = 0; tooth < 8; tooth++)
  {
    comb.push_back({tooth * 2.0, 0.0});
    comb.push_back({tooth * 2.0 + 1.0, 5.0});
  }
  comb.push_back({16.0, 0.0});
  comb.push_back({16.0, -2.0});
  comb.push_back({0.0, -2.0});

  Polygon star;
  for (int i = 0; i < 20; i++)
  {
    const double radius = i % 2 ? 0.4 : 1.0;
    star.push_back({radius * std::cos(i * M_PI / 10), radius * std::sin(i * M_PI / 10)});
  }

  // Points on the edges and points repeated.
  Polygon collinear = {{0, 0}, {1, 0}, {2, 0},   {2, 0}, {3, 0}, {3, 1}, {3, 2},
                       {3, 3}, {3, 3}, {1.5, 3}, {0, 3}, {0, 2}, {0, 1}, {0, 1}};

  return {
      {"square", {{Rectangle(0, 0, 2, 1), false}}},
      {"circle", {{RegularPolygon(0, 0, 1, 64), false}}},
      {"l shape", {{{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}, false}}},
      {"star", {{star, false}}},
      {"comb", {{comb, false}}},
      {"spiral", {{Spiral(150, 2.5), false}}},
      {"collinear and repeated", {{collinear, false}}},
      {"glyph sized o",
       {{RegularPolygon(0.05, 0.05, 0.04, 40), false}, {RegularPolygon(0.05, 0.05, 0.025, 40), true}}},
      {"square with hole", {{Rectangle(0, 0, 4, 4), false}, {Rectangle(1, 1, 3, 3), true}}},
      {"three holes",
       {{Rectangle(0, 0, 12, 4), false},
        {Rectangle(1, 1, 3, 3), true},
        {Rectangle(5, 1, 7, 3), true},
        {Rectangle(9, 1, 11, 3), true}}},
      // The small hole's nearest corner lies behind the tall hole: a bridge straight to it would cut
      // through the tall hole.
      {"bridge blocked by a hole",
       {{Rectangle(0, 0, 10, 10), false},
        {Rectangle(1, 1, 2, 9), true},
        {Rectangle(2.5, 4.5, 3, 5.5), true}}},
      // Holes first, as some fonts list them.
      {"holes before outer",
       {{RegularPolygon(3, 2, 0.8, 12), true},
        {RegularPolygon(3, 6, 0.8, 12), true},
        {{{0, 0}, {5, 0}, {6, 2}, {5, 4}, {6, 6}, {5, 8}, {0, 8}}, false}}},
      {"island in a hole",
       {{Rectangle(0, 0, 10, 10), false}, {Rectangle(2, 2, 8, 8), true}, {Rectangle(4, 4, 6, 6), false}}},
      {"many holes in a circle",
       []
       {
         std::vector<std::pair<Polygon, bool>> contours = {{RegularPolygon(0, 0, 10, 90), false}};
         for (int i = 0; i < 8; i++)
         {
           contours.push_back(
               {RegularPolygon(6 * std::cos(i * M_PI / 4), 6 * std::sin(i * M_PI / 4), 1.2, 10), true});
         }
         contours.push_back({RegularPolygon(0, 0, 2, 16, 0.1), true});
         return contours;
       }()},
  };
}
} // namespace

TEST(GRPTriangulationTest, TrianglesTileEveryShapeOfTheTable)
{
  for (const SHAPECASE& shapecase : ShapeTable())
  {
    std::unique_ptr<GRPSHAPE> shape = MakeShape(shapecase);
    ExpectTiles(shapecase, Triangulate(*shape));
  }
  GRPOBJECTBUILDER::DelInstance();
}

TEST(GRPTriangulationTest, NoHoleIsDroppedByBridging)
{
  for (const SHAPECASE& shapecase : ShapeTable())
  {
    SCOPED_TRACE(shapecase.name);
    std::unique_ptr<GRPSHAPE> shape = MakeShape(shapecase);
    std::unique_ptr<GRPSHAPE> merged(GRPOBJECTBUILDER::GetInstance()->MergeHoles(*shape));
    ASSERT_NE(merged, nullptr);
    uint32_t anchors = 0;
    for (uint32_t c = 0; c < shape->contours.GetSize(); c++)
    {
      anchors += shape->contours.Get(c)->GetAnchors().GetSize();
    }
    uint32_t holes = 0;
    for (const auto& contour : shapecase.contours)
    {
      holes += contour.second ? 1 : 0;
    }
    uint32_t merged_anchors = 0;
    for (uint32_t c = 0; c < merged->contours.GetSize(); c++)
    {
      merged_anchors += merged->contours.Get(c)->GetAnchors().GetSize();
    }
    // Every hole adds its anchors and the two ends of its bridge once more.
    EXPECT_EQ(merged_anchors, anchors + 2 * holes);
    EXPECT_EQ(merged->contours.GetSize(), shapecase.contours.size() - holes);
  }
  GRPOBJECTBUILDER::DelInstance();
}

TEST(GRPTriangulationTest, BackFacesWindTheOtherWayAtTheirDepth)
{
  std::unique_ptr<GRPSHAPE> shape = MakeShape({"square", {{Rectangle(0, 0, 1, 1), false}}});
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(GRPOBJECTBUILDER::GetInstance());
  ear.normal.Set(0.0f, 0.0f, -1.0f);
  ear.zoffset = -0.5f;
  XVECTOR<GRPPOINT*> corners;
  ASSERT_TRUE(ear.Triangulate(*shape->contours.Get(0), corners));
  ASSERT_EQ(corners.GetSize(), 6u);
  for (uint32_t t = 0; t < 6; t += 3)
  {
    EXPECT_LT(TriangleDoubleArea(*corners.Get(t), *corners.Get(t + 1), *corners.Get(t + 2)), 0.0);
    for (uint32_t k = 0; k < 3; k++)
    {
      EXPECT_FLOAT_EQ(corners.Get(t + k)->z, -0.5f);
    }
  }
  corners.DeleteContents();
  GRPOBJECTBUILDER::DelInstance();
}

TEST(GRPTriangulationTest, SquareClipsItsLeastXVertexFirst)
{
  // Clockwise with y up, the closing anchor repeating the first.
  GRPSPLINE square;
  for (auto [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}})
  {
    square.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(x, y, 0.0f));
  }
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(GRPOBJECTBUILDER::GetInstance());
  XVECTOR<GRPPOINT*> corners;
  ASSERT_TRUE(ear.Triangulate(square, corners));
  ASSERT_EQ(corners.GetSize(), 6u);
  // The ear (0,0), index 0, then its previous (1,0), index 3, and its next (0,1), index 1.
  EXPECT_EQ(corners.Get(0)->tag, 0);
  EXPECT_EQ(corners.Get(1)->tag, 3);
  EXPECT_EQ(corners.Get(2)->tag, 1);
  corners.DeleteContents();
  GRPOBJECTBUILDER::DelInstance();
}

namespace
{
// A contour of plain anchors through the points, closed by repeating the first.
GRPSPLINE* ContourOf(const std::vector<std::pair<float, float>>& points)
{
  GRPSPLINE* contour = new GRPSPLINE();
  for (auto [x, y] : points)
  {
    contour->Add(GRPANCHORPOINT_PLAIN, GRPPOINT(x, y, 0.0f));
  }
  contour->Add(GRPANCHORPOINT_PLAIN, GRPPOINT(points[0].first, points[0].second, 0.0f));
  return contour;
}

// Sum of the triangles' areas, none of which may be inverted.
double FilledArea(const XVECTOR<GRPPOINT*>& corners)
{
  double total = 0.0;
  for (uint32_t t = 0; t + 2 < corners.GetSize(); t += 3)
  {
    const double area = 0.5 * TriangleDoubleArea(*corners.Get(t), *corners.Get(t + 1), *corners.Get(t + 2));
    EXPECT_GT(area, 0.0) << "triangle " << t / 3 << " is inverted or has no area";
    total += area;
  }
  return total;
}
} // namespace

TEST(GRPTriangulationTest, FirstEarIsAnExtremePointElseTheLastEarInListOrder)
{
  struct EARCASE
  {
    const char* name;
    std::vector<std::pair<float, float>> points;
    uint32_t faces;
    // Point indices of the first face: the ear, the point before it, the point after it.
    int32_t ear, previous, next;
  };
  const std::vector<EARCASE> cases = {
      // No point of least or greatest x or y is an ear; of the ears 2, 4, 5 and 8 the last is cut
      // (a scan from the start, or from where the last one stopped, would cut 2).
      {"no extreme ear", {{4, 0}, {1, 1}, {1, 3}, {3, 4}, {4, 3}, {4, 1}, {3, 3}, {2, 1}, {3, 1}}, 7, 8, 7, 0},
      // The first ear, (0,0), lies on top of the point after it and goes without a face.
      {"repeated corner", {{0, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}}, 2, 1, 4, 2},
  };
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(GRPOBJECTBUILDER::GetInstance());
  for (const EARCASE& earcase : cases)
  {
    SCOPED_TRACE(earcase.name);
    std::unique_ptr<GRPSPLINE> contour(ContourOf(earcase.points));
    XVECTOR<GRPPOINT*> corners;
    ASSERT_TRUE(ear.Triangulate(*contour, corners));
    ASSERT_EQ(corners.GetSize(), 3 * earcase.faces);
    EXPECT_EQ(corners.Get(0)->tag, earcase.ear);
    EXPECT_EQ(corners.Get(1)->tag, earcase.previous);
    EXPECT_EQ(corners.Get(2)->tag, earcase.next);
    corners.DeleteContents();
  }
  GRPOBJECTBUILDER::DelInstance();
}

TEST(GRPTriangulationTest, OutlineRunningBackOverItsOwnPointsIsFilled)
{
  // The left side runs up to (0,4), back down to (0,3.5) and up again, so the outline passes those
  // places twice: clipping as designed cuts ears reaching across them and is left with three points
  // and no ear.
  std::unique_ptr<GRPSPLINE> contour(
      ContourOf({{0, 4}, {3, 4}, {4, 4}, {3, 3}, {0, 3}, {0, 3}, {0, 3.5f}, {0, 4}, {0, 3.5f}}));
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(GRPOBJECTBUILDER::GetInstance());
  XVECTOR<GRPPOINT*> corners;
  ASSERT_TRUE(ear.Triangulate(*contour, corners));
  EXPECT_DOUBLE_EQ(FilledArea(corners), 3.5);
  corners.DeleteContents();
  GRPOBJECTBUILDER::DelInstance();
}

TEST(GRPTriangulationTest, PillFillsOnceItsFlatPointsGo)
{
  // A rectangle rounded by half its height: where the flattened corners meet, rounding leaves spikes
  // of no width that no ear can take, and the fill stops unless those flat points go.
  std::unique_ptr<GRPSPLINE> contour(
      GRPOBJECTBUILDER::GetInstance()->CreateRectangleContour(GRPPOINT(0, 0, 0), GRPPOINT(20, 6, 0), 3, 15));
  ASSERT_NE(contour, nullptr);
  Polygon outline;
  for (uint32_t a = 0; a + 1 < contour->GetAnchors().GetSize(); a++)
  {
    outline.push_back({contour->GetAnchors().Get(a)->point.x, contour->GetAnchors().Get(a)->point.y});
  }
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(GRPOBJECTBUILDER::GetInstance());
  XVECTOR<GRPPOINT*> corners;
  ASSERT_TRUE(ear.Triangulate(*contour, corners));
  const double expected = 0.5 * std::fabs(DoubleArea(outline));
  EXPECT_NEAR(FilledArea(corners), expected, 1e-6 * expected);
  corners.DeleteContents();
  GRPOBJECTBUILDER::DelInstance();
}

TEST(GRPTriangulationTest, EarTestsFindPointsInSmallThinAndTouchingTriangles)
{
  struct POINTCASE
  {
    const char* name;
    GRPPOINT p, c, n, r;
    bool inside;
  };
  const std::vector<POINTCASE> cases = {
      // Sides of a few thousandths, as fine details of a glyph have them.
      {"small triangle", {0.0011f, 0.0004f, 0}, {0.001f, 0, 0}, {0.002f, 0.002f, 0}, {0, 0.002f, 0}, true},
      // Ten units long and a thousandth wide, with a point well inside.
      {"thin triangle",
       {86.4806595f, 44.4526558f, 0},
       {86.4794083f, 54.7291832f, 0},
       {86.4806671f, 44.4755592f, 0},
       {86.4806595f, 44.42976f, 0},
       true},
      {"on an edge", {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, true},
      {"on a corner", {2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, false},
      {"outside", {2, 2, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, false},
      {"flat triangle", {3, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, false},
  };
  for (const POINTCASE& pointcase : cases)
  {
    EXPECT_EQ(GRPOBJECTBUILDER::IsPointInTriangle(pointcase.p, pointcase.c, pointcase.n, pointcase.r),
              pointcase.inside)
        << pointcase.name;
  }

  // An outline passing a second time through the ear's corner (0,2) and running into the ear's
  // triangle: no point lies inside it, yet it is no ear.
  XVECTOR<GRPPOINT*> points;
  for (auto [x, y] : std::vector<std::pair<float, float>>{{0, 2}, {0, 4}, {4, 4}, {4, 2.5f}, {0, 2}, {4, 1.5f}, {4, 0}})
  {
    points.Add(new GRPPOINT(x, y, 0.0f));
  }
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(GRPOBJECTBUILDER::GetInstance());
  EXPECT_FALSE(ear.IsEar(points, points.Get(0)));
  EXPECT_TRUE(ear.IsEar(points, points.Get(2)));
  points.DeleteContents();
  GRPOBJECTBUILDER::DelInstance();
}

TEST(GRPTriangulationTest, CounterClockwiseContourIsRefusedSilently)
{
  GRPSPLINE square;
  for (auto [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})
  {
    square.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(x, y, 0.0f));
  }
  tracecapture::StartCapture();
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(GRPOBJECTBUILDER::GetInstance());
  XVECTOR<GRPPOINT*> corners;
  EXPECT_FALSE(ear.Triangulate(square, corners));
  EXPECT_EQ(corners.GetSize(), 0u);
  EXPECT_FALSE(tracecapture::Traced("TRIANGULIZATIONEAR"));
  XTRACE::SetSink(nullptr);
  GRPOBJECTBUILDER::DelInstance();
}

TEST(GRPTriangulationTest, ContourFilledInPartKeepsItsTrianglesAndIsTraced)
{
  // A clockwise bow tie crosses itself: the loop between its crossings turns the wrong way and can
  // never be clipped; the two loops beside it are filled.
  GRPSHAPE bowtie;
  bowtie.contours.Add(ContourOf({{0, 0}, {0, 2}, {2, 0}, {2, 2}, {3, 1}, {2.5, 1}}));
  tracecapture::StartCapture();
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(GRPOBJECTBUILDER::GetInstance());
  XVECTOR<GRPPOINT*> corners;
  EXPECT_FALSE(ear.Triangulate(*bowtie.contours.Get(0), corners));
  EXPECT_EQ(corners.GetSize(), 9u);
  EXPECT_TRUE(tracecapture::Traced("GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Execute"));
  corners.DeleteContents();
  std::unique_ptr<GRPELEMENT> element(ear.Execute(&bowtie));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetMesh()->GetFaces().GetSize(), 3u);

  // Nothing of a contour with a point that is not a number can be filled: no element at all.
  GRPSHAPE broken;
  broken.contours.Add(ContourOf({{0, 0}, {0, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {1, 0}}));
  tracecapture::StartCapture();
  EXPECT_EQ(ear.Execute(&broken), nullptr);
  EXPECT_TRUE(tracecapture::Traced("GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Execute"));
  XTRACE::SetSink(nullptr);
  GRPOBJECTBUILDER::DelInstance();
}

namespace
{
// An outline that crosses, touches or runs along itself: its contours as they are listed (already
// oriented: outer ones clockwise, holes counter-clockwise), and pieces that make up what must be filled,
// worked out by hand from where the outline crosses or meets itself: clockwise ones add their area,
// counter-clockwise ones take theirs away.
struct BROKENCASE
{
  const char* name;
  std::vector<Polygon> contours;
  std::vector<Polygon> filled;
  // Whether a loop winding the wrong way is left out, so that the fill is partial.
  bool partial;
};

// How many times the contours wind clockwise around the point: a region wound at least once is
// inside the outline, one wound the other way (a hole reaching out of it) is not.
int ClockwiseWinding(const std::vector<Polygon>& contours, double x, double y)
{
  int winding = 0;
  for (const Polygon& polygon : contours)
  {
    for (size_t i = 0; i < polygon.size(); i++)
    {
      const auto& a = polygon[i];
      const auto& b = polygon[(i + 1) % polygon.size()];
      const double cross = (b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first);
      if (a.second <= y && b.second > y && cross > 0.0)
      {
        winding--;
      }
      else if (a.second > y && b.second <= y && cross < 0.0)
      {
        winding++;
      }
    }
  }
  return winding;
}

// The polygon mirrored in x, in y and across the diagonal as the symmetry's bits say, scaled, and
// begun shift points later. A mirror turns every loop the other way: read backwards, each runs as
// it did.
Polygon Transformed(const Polygon& polygon, int symmetry, double scale, size_t shift)
{
  Polygon result;
  for (auto [x, y] : polygon)
  {
    x = symmetry & 1 ? -x : x;
    y = symmetry & 2 ? -y : y;
    if (symmetry & 4)
    {
      std::swap(x, y);
    }
    result.push_back({x * scale, y * scale});
  }
  if (((symmetry & 1) + (symmetry >> 1 & 1) + (symmetry >> 2 & 1)) % 2)
  {
    std::reverse(result.begin(), result.end());
  }
  std::rotate(result.begin(), result.begin() + shift % result.size(), result.end());
  return result;
}

Polygon Pentagram(double radius)
{
  Polygon star;
  for (int i = 0; i < 5; i++)
  {
    // Every second point of a regular pentagon, clockwise.
    const double angle = M_PI / 2 - i * 4 * M_PI / 5;
    star.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return star;
}
} // namespace

TEST(GRPTriangulationTest, BrokenOutlinesLoseOnlyTheLoopsWoundTheWrongWay)
{
  const std::vector<BROKENCASE> cases = {
      // Crossing at (4,2): the loop on the left runs clockwise, the one on the right does not.
      {"outline crossing itself once", {{{0, 0}, {0, 4}, {6, 1}, {6, 3}}}, {{{0, 0}, {0, 4}, {4, 2}}}, true},
      // Crossings at (10/7,4/7) and (2,0.8): two loops clockwise, the one between them not.
      {"outline crossing itself twice",
       {{{0, 0}, {0, 2}, {2, 0}, {2, 2}, {3, 1}, {2.5, 1}}},
       {{{0, 0}, {0, 2}, {10.0 / 7, 4.0 / 7}}, {{2, 0.8}, {2, 2}, {3, 1}, {2.5, 1}}},
       true},
      // Crossing at (4,4), on a straight side: the loop above it runs the wrong way.
      {"outline crossing itself across a side",
       {{{4, 5}, {1, 5}, {1, 4}, {6, 4}, {3, 0}, {4, 3}}},
       {{{4, 4}, {6, 4}, {3, 0}, {4, 3}}},
       true},
      // Passing (3,3) twice, crossing its own path there.
      {"outline crossing itself at one of its points",
       {{{0, 0}, {0, 6}, {3, 3}, {5, 1}, {5, 5}, {3, 3}}},
       {{{0, 0}, {0, 6}, {3, 3}}},
       true},
      // All five loops of a star drawn in one stroke run clockwise; its middle, wound twice, is
      // filled twice.
      {"star crossing itself five times", {Pentagram(2)}, {Pentagram(2)}, false},
      // The square hole reaches out of the L across its inner corner, at (3,4) and (4,3).
      {"hole crossing the outline",
       {{{0, 0}, {0, 6}, {3, 6}, {3, 3}, {6, 3}, {6, 0}}, Oriented(Rectangle(2, 2, 4, 4), false)},
       {{{0, 0}, {0, 6}, {3, 6}, {3, 3}, {6, 3}, {6, 0}}, {{2, 2}, {4, 2}, {4, 3}, {3, 3}, {3, 4}, {2, 4}}},
       true},
      {"hole crossing the outline from a point outside it",
       {{{0, 0}, {0, 6}, {3, 6}, {3, 3}, {6, 3}, {6, 0}}, {{4, 4}, {2, 4}, {2, 2}, {4, 2}}},
       {{{0, 0}, {0, 6}, {3, 6}, {3, 3}, {6, 3}, {6, 0}}, {{2, 2}, {4, 2}, {4, 3}, {3, 3}, {3, 4}, {2, 4}}},
       true},
      {"hole reaching out of the outline's box",
       {Oriented(Rectangle(0, 0, 4, 4), true), Oriented(Rectangle(1, 3, 3, 5), false)},
       {Oriented(Rectangle(0, 0, 4, 4), true), Oriented(Rectangle(1, 3, 3, 4), false)},
       true},
      {"hole crossing the outline through its points",
       {{{0, 0}, {0, 6}, {3, 6}, {3, 4}, {3, 3}, {4, 3}, {6, 3}, {6, 0}},
        Oriented(Rectangle(2, 2, 4, 4), false)},
       {{{0, 0}, {0, 6}, {3, 6}, {3, 3}, {6, 3}, {6, 0}}, {{2, 2}, {4, 2}, {4, 3}, {3, 3}, {3, 4}, {2, 4}}},
       true},
      // Where the holes overlap the outline is wound the wrong way.
      {"holes crossing each other",
       {Oriented(Rectangle(0, 0, 6, 6), true), Oriented(Rectangle(1, 1, 3, 3), false),
        Oriented(Rectangle(2, 2, 4, 4), false)},
       {{{0, 0}, {0, 6}, {6, 6}, {6, 0}}, {{1, 1}, {3, 1}, {3, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 3}, {1, 3}}},
       true},
      // The holes share a side; the taller one reaches out of the square across its top.
      {"holes sharing a side, one crossing the outline",
       {Oriented(Rectangle(0, 0, 4, 4), true), Oriented(Rectangle(1, 1, 2, 3), false),
        Oriented(Rectangle(2, 1, 3, 5), false)},
       {Oriented(Rectangle(0, 0, 4, 4), true), {{1, 1}, {3, 1}, {3, 4}, {2, 4}, {2, 3}, {1, 3}}},
       true},
      // Every point of the hole lies outside the square, but its sides cut the square's corners off.
      {"hole across the outline's corners from points outside it",
       {Oriented(Rectangle(0, 0, 4, 4), true), {{2, -0.5}, {4.5, 2}, {2, 4.5}, {-0.5, 2}}},
       {{{0, 0}, {0, 1.5}, {1.5, 0}},
        {{0, 2.5}, {0, 4}, {1.5, 4}},
        {{2.5, 4}, {4, 4}, {4, 2.5}},
        {{4, 1.5}, {4, 0}, {2.5, 0}}},
       true},
      {"hole sharing two edges of the outline",
       {Oriented(Rectangle(0, 0, 4, 4), true), Oriented(Rectangle(0, 0, 2, 2), false)},
       {{{0, 2}, {0, 4}, {4, 4}, {4, 0}, {2, 0}, {2, 2}}},
       false},
      // The square crosses the L running the same way, as the strokes of a glyph drawn one over
      // another do: it is no hole of the L, whatever point it begins at. Both are filled, where they
      // overlap twice.
      {"contours overlapping",
       {{{0, 0}, {0, 6}, {3, 6}, {3, 3}, {6, 3}, {6, 0}}, Oriented(Rectangle(2, 2, 4, 4), true)},
       {{{0, 0}, {0, 6}, {3, 6}, {3, 3}, {6, 3}, {6, 0}}, Oriented(Rectangle(2, 2, 4, 4), true)},
       false},
  };
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
  // Each case turned and mirrored every way the square allows, its contours begun at other points,
  // at unit and at glyph size: what is filled must not hang on the order the crossings are met in.
  for (const BROKENCASE& broken : cases)
  {
    for (int symmetry = 0; symmetry < 8; symmetry++)
    {
      for (size_t shift = 0; shift < 3; shift++)
      {
        for (const double scale : {1.0, 0.001})
        {
          SCOPED_TRACE(::testing::Message() << broken.name << ", symmetry " << symmetry << ", shift " << shift
                                            << ", scale " << scale);
          std::vector<Polygon> contours;
          GRPSHAPE shape;
          for (const Polygon& contour : broken.contours)
          {
            contours.push_back(Transformed(contour, symmetry, scale, shift));
            shape.contours.Add(MakeContour(contours.back()));
          }
          std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
          ASSERT_NE(merged, nullptr);
          tracecapture::StartCapture();
          bool whole = true;
          XVECTOR<GRPPOINT*> corners;
          for (uint32_t c = 0; c < merged->contours.GetSize(); c++)
          {
            whole = ear.Triangulate(*merged->contours.Get(c), corners) && whole;
          }
          XTRACE::SetSink(nullptr);
          EXPECT_EQ(whole, !broken.partial);
          EXPECT_EQ(tracecapture::Traced("GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR::Execute"),
                    broken.partial);

          double expected = 0.0;
          for (const Polygon& piece : broken.filled)
          {
            expected -= 0.5 * DoubleArea(Transformed(piece, symmetry, scale, 0));
          }
          EXPECT_NEAR(FilledArea(corners), expected, 1e-6 * expected);
          // Every triangle lies where the outline winds clockwise.
          for (uint32_t t = 0; t + 2 < corners.GetSize(); t += 3)
          {
            const GRPPOINT &a = *corners.Get(t), &b = *corners.Get(t + 1), &c = *corners.Get(t + 2);
            if (TriangleDoubleArea(a, b, c) > 1e-6 * expected)
            {
              EXPECT_GE(
                  ClockwiseWinding(contours, (double(a.x) + b.x + c.x) / 3, (double(a.y) + b.y + c.y) / 3), 1)
                  << "triangle " << t / 3;
            }
          }
          corners.DeleteContents();
        }
      }
    }
  }
  GRPOBJECTBUILDER::DelInstance();
}

TEST(GRPTriangulationTest, ThousandsOfPointsNeedNoDeepStack)
{
  SHAPECASE circle{"large circle with holes", {{RegularPolygon(0, 0, 100, 3000), false}}};
  for (int i = 0; i < 4; i++)
  {
    circle.contours.push_back(
        {RegularPolygon(50 * std::cos(i * M_PI / 2), 50 * std::sin(i * M_PI / 2), 20, 200), true});
  }
  std::unique_ptr<GRPSHAPE> shape = MakeShape(circle);
  ExpectTiles(circle, Triangulate(*shape));

  SHAPECASE spiral{"long spiral", {{Spiral(1500, 6), false}}};
  std::unique_ptr<GRPSHAPE> spiralshape = MakeShape(spiral);
  ExpectTiles(spiral, Triangulate(*spiralshape));
  GRPOBJECTBUILDER::DelInstance();
}

namespace
{
// The point at distance d along the Hilbert curve through a square of side cells (a power of two).
std::pair<double, double> HilbertPoint(int side, int d)
{
  int x = 0, y = 0;
  for (int s = 1; s < side; s *= 2, d /= 4)
  {
    const int rx = 1 & (d / 2);
    const int ry = 1 & (d ^ rx);
    if (ry == 0)
    {
      if (rx == 1)
      {
        x = s - 1 - x;
        y = s - 1 - y;
      }
      std::swap(x, y);
    }
    x += s * rx;
    y += s * ry;
  }
  return {x, y};
}
} // namespace

TEST(GRPTriangulationTest, NoTriangleOfNoAreaWherePointsRepeatOrTheOutlineRunsBack)
{
  struct NOAREACASE
  {
    const char* name;
    // Outer contours clockwise, holes counter-clockwise, as they are listed.
    std::vector<Polygon> contours;
    // The area filled: where it is 0, no triangle at all.
    double expected;
  };
  // 1,024 points along the curve, closed by the edge back along its base, which the curve meets
  // again and again; and the same path run out and back, a strip of no width.
  Polygon hilbert;
  for (int d = 0; d < 1024; d++)
  {
    hilbert.push_back(HilbertPoint(32, d));
  }
  Polygon outandback = hilbert;
  outandback.insert(outandback.end(), hilbert.rbegin() + 1, hilbert.rend() - 1);
  // A bar with 40 teeth of no width on its top, each run up and back down.
  Polygon comb = {{0, 0}, {0, 1}};
  for (int tooth = 1; tooth <= 40; tooth++)
  {
    comb.push_back({tooth * 0.5, 1});
    comb.push_back({tooth * 0.5, 3});
    comb.push_back({tooth * 0.5, 1});
  }
  comb.push_back({20.5, 1});
  comb.push_back({20.5, 0});
  // A square, and a hole equal to it but for its corner (0,0) moved by 1e-28: out of the square
  // across its side, or across its corner, where the hole's side leaves a sliver of the square
  // uncovered, 1e-28 wide at its foot. Or the square's corner (0,4) moved into the hole.
  const Polygon square = Oriented(Rectangle(0, 0, 4, 4), true);
  const Polygon hole = Oriented(Rectangle(0, 0, 4, 4), false);
  Polygon outacrossside = hole, outacrosscorner = hole, squareinside = square;
  outacrossside[0].second = -1e-28;
  outacrosscorner[0] = {1e-28, -1e-28};
  squareinside[0].first = 1e-28;
  const std::vector<NOAREACASE> cases = {
      {"three points on a line", {{{0, 0}, {1, 0}, {2, 0}}}, 0.0},
      {"one place over and over", {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}, 0.0},
      {"corners repeated", {{{0, 0}, {0, 0}, {0, 4}, {0, 4}, {0, 4}, {4, 4}, {4, 0}, {4, 0}}}, 16.0},
      {"points along the sides",
       {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {2, 4}, {4, 4}, {4, 2}, {4, 0}, {2, 0}}},
       16.0},
      {"corner passed twice", {{{2, 2}, {2, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 4}, {4, 4}, {4, 2}}}, 8.0},
      {"spur out and back", {{{0, 0}, {0, 4}, {2, 4}, {2, 6}, {2, 4}, {4, 4}, {4, 0}}}, 16.0},
      {"spur into the fill", {{{0, 0}, {0, 4}, {2, 4}, {2, 1}, {2, 4}, {4, 4}, {4, 0}}}, 16.0},
      {"spur folded back on itself",
       {{{0, 0}, {0, 4}, {2, 4}, {2, 6}, {2, 5}, {2, 7}, {2, 4}, {4, 4}, {4, 0}}},
       16.0},
      {"comb of teeth of no width", {comb}, 20.5},
      {"hole equal to the outline", {square, hole}, 0.0},
      {"hole equal to the outline but for a corner 1e-28 out across a side", {square, outacrossside}, 0.0},
      {"hole equal to the outline but for a corner 1e-28 out across the corner",
       {square, outacrosscorner},
       2e-28},
      {"outline equal to its hole but for a corner 1e-28 inside it", {squareinside, hole}, 0.0},
      {"hilbert curve closed along its base", {Oriented(hilbert, true)}, 0.5 * std::fabs(DoubleArea(hilbert))},
      {"hilbert curve out and back", {outandback}, 0.0},
  };
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
  for (const NOAREACASE& noarea : cases)
  {
    SCOPED_TRACE(noarea.name);
    GRPSHAPE shape;
    std::vector<Polygon> fill;
    double scale = 0.0;
    for (const Polygon& contour : noarea.contours)
    {
      shape.contours.Add(MakeContour(contour));
      fill.push_back(AsFloat(contour));
      scale = std::max(scale, 0.5 * std::fabs(DoubleArea(fill.back())));
    }
    std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
    ASSERT_NE(merged, nullptr);
    XVECTOR<GRPPOINT*> corners;
    tracecapture::StartCapture();
    for (uint32_t c = 0; c < merged->contours.GetSize(); c++)
    {
      ear.Triangulate(*merged->contours.Get(c), corners);
    }
    XTRACE::SetSink(nullptr);
    // Nothing is left out: what has no area needs no triangle.
    EXPECT_FALSE(tracecapture::Traced("unfilled"));
    if (noarea.expected == 0.0)
    {
      EXPECT_EQ(corners.GetSize(), 0u);
    }
    EXPECT_NEAR(FilledArea(corners), noarea.expected, 1e-9 * scale);
    for (uint32_t t = 0; t + 2 < corners.GetSize(); t += 3)
    {
      const GRPPOINT &a = *corners.Get(t), &b = *corners.Get(t + 1), &c = *corners.Get(t + 2);
      if (TriangleDoubleArea(a, b, c) > 1e-9 * scale)
      {
        EXPECT_TRUE(IsFilled(fill, (double(a.x) + b.x + c.x) / 3, (double(a.y) + b.y + c.y) / 3))
            << "triangle " << t / 3 << " lies outside the fill";
      }
    }
    corners.DeleteContents();
  }

  // The ear test agrees: a point on the line between its neighbours is no ear, the tip of a spur is.
  XVECTOR<GRPPOINT*> points;
  for (auto [x, y] :
       std::vector<std::pair<float, float>>{{0, 0}, {0, 2}, {0, 4}, {2, 4}, {2, 6}, {2, 4}, {4, 4}, {4, 0}})
  {
    points.Add(new GRPPOINT(x, y, 0.0f));
  }
  EXPECT_FALSE(ear.IsEar(points, points.Get(1)));
  EXPECT_TRUE(ear.IsEar(points, points.Get(4)));
  points.DeleteContents();
  GRPOBJECTBUILDER::DelInstance();
}
