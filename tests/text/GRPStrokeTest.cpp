// The band a stroke lays along a contour: its point pairs, its joins, and no point thrown off the
// contour by segments that run on in one line or have no length.
#include "GRPElement.h"
#include "GRPFace.h"
#include "GRPMesh.h"
#include "GRPObjectBuilder.h"
#include "GRPObjectBuilderAlgorithmStroke.h"
#include "GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace geometrytest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FactoryEnvironment());

GRPSPLINE* Polyline(const std::vector<std::pair<float, float>>& points)
{
  GRPSPLINE* contour = new GRPSPLINE();
  for (const auto& [x, y] : points)
  {
    contour->Add(GRPANCHORPOINT_PLAIN, GRPPOINT(x, y, 0.0f));
  }
  return contour;
}

std::vector<GRPPOINT> Band(GRPOBJECTBUILDERALGORITHMSTROKE& stroke, const GRPSPLINE& contour)
{
  XVECTOR<GRPPOINT*> band;
  int32_t counter = 0;
  EXPECT_TRUE(stroke.BuildBand(contour, band, counter));
  std::vector<GRPPOINT> result;
  for (uint32_t p = 0; p < band.GetSize(); p++)
  {
    result.push_back(*band.Get(p));
    EXPECT_EQ(band.Get(p)->tag, static_cast<int32_t>(p));
  }
  EXPECT_EQ(counter, static_cast<int32_t>(band.GetSize()));
  band.DeleteContents();
  return result;
}

// Distance of a point from the contour's polyline.
double DistanceToContour(const GRPSPLINE& contour, double x, double y)
{
  double best = 1e30;
  const XVECTOR<GRPANCHORPOINT*>& anchors = contour.GetAnchors();
  for (uint32_t a = 0; a + 1 < anchors.GetSize(); a++)
  {
    const double ax = anchors.Get(a)->point.x, ay = anchors.Get(a)->point.y;
    const double bx = anchors.Get(a + 1)->point.x, by = anchors.Get(a + 1)->point.y;
    const double dx = bx - ax, dy = by - ay;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  return best;
}

class GRPStrokeTest : public ::testing::Test
{
protected:
  void TearDown() override { GRPOBJECTBUILDER::DelInstance(); }
  GRPOBJECTBUILDERALGORITHMSTROKE stroke{GRPOBJECTBUILDER::GetInstance()};
};
} // namespace

TEST_F(GRPStrokeTest, StraightJoinsGiveOnePairPerAnchor)
{
  // Clockwise square with y up: the outside lies to the left of travel.
  std::unique_ptr<GRPSPLINE> square(Polyline({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}));
  stroke.SetOuterWidth(1.0f);
  stroke.SetInnerWidth(0.5f);
  const std::vector<GRPPOINT> band = Band(stroke, *square);
  ASSERT_EQ(band.size(), 10u);
  // First segment runs up x = 0: outer pair at x = -1, inner at x = 0.5.
  EXPECT_FLOAT_EQ(band[0].x, -1.0f);
  EXPECT_FLOAT_EQ(band[0].y, 0.0f);
  EXPECT_FLOAT_EQ(band[1].x, 0.5f);
  EXPECT_FLOAT_EQ(band[2].x, -1.0f);
  EXPECT_FLOAT_EQ(band[2].y, 1.0f);
  // Then each segment's end pair: along y = 1 the outer edge is at y = 2.
  EXPECT_FLOAT_EQ(band[4].x, 1.0f);
  EXPECT_FLOAT_EQ(band[4].y, 2.0f);
  EXPECT_FLOAT_EQ(band[5].y, 0.5f);
}

TEST_F(GRPStrokeTest, MiterJoinsSquareTheOuterCorners)
{
  std::unique_ptr<GRPSPLINE> rectangle(Polyline({{0, 0}, {0, 2}, {3, 2}, {3, 0}, {0, 0}}));
  stroke.SetOuterWidth(1.0f);
  stroke.SetInnerWidth(0.0f);
  stroke.SetJoinType(2);
  const std::vector<GRPPOINT> band = Band(stroke, *rectangle);
  ASSERT_EQ(band.size(), 10u);
  // The end pair of each side moves to the crossing of the outer edges and to the corner itself.
  const std::vector<std::pair<float, float>> miters = {{-1, 3}, {0, 2}, {4, 3}, {3, 2}, {4, -1}, {3, 0}};
  for (size_t m = 0; m < miters.size(); m++)
  {
    EXPECT_NEAR(band[2 + m].x, miters[m].first, 1e-5) << m;
    EXPECT_NEAR(band[2 + m].y, miters[m].second, 1e-5) << m;
  }

  // Past the threshold the start pair of the next side is laid as a wedge instead.
  GRPOBJECTBUILDERALGORITHMSTROKE wedge(GRPOBJECTBUILDER::GetInstance());
  wedge.SetOuterWidth(1.0f);
  wedge.SetInnerWidth(0.0f);
  wedge.SetJoinType(2);
  wedge.SetJoinThreshold(3.0f);
  EXPECT_EQ(Band(wedge, *rectangle).size(), 16u);
}

TEST_F(GRPStrokeTest, NoBandPointLeavesTheContour)
{
  struct CASE
  {
    const char* name;
    std::vector<std::pair<float, float>> points;
  };
  // Clockwise outlines with vertices that continue in a straight line and vertices repeated.
  const std::vector<CASE> cases = {
      {"collinear vertex", {{0, 0}, {0, 1}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}},
      {"repeated vertex", {{1, 1}, {1, 3}, {1, 3}, {4, 3}, {4, 1}, {1, 1}}},
      {"repeated first vertex", {{1, 1}, {1, 1}, {1, 3}, {4, 3}, {4, 1}, {1, 1}}},
      {"collinear away from the origin", {{5, 5}, {5, 6}, {5, 7}, {5, 8}, {7, 8}, {7, 5}, {5, 5}}},
  };
  for (int join : {0, 2, 3})
  {
    for (const CASE& c : cases)
    {
      SCOPED_TRACE(std::string(c.name) + " join " + std::to_string(join));
      std::unique_ptr<GRPSPLINE> contour(Polyline(c.points));
      GRPOBJECTBUILDERALGORITHMSTROKE band(GRPOBJECTBUILDER::GetInstance());
      band.SetOuterWidth(0.5f);
      band.SetInnerWidth(0.0f);
      band.SetJoinType(join);
      for (const GRPPOINT& point : Band(band, *contour))
      {
        // A right-angle miter lies at most width times the square root of 2 from the contour.
        EXPECT_LE(DistanceToContour(*contour, point.x, point.y), 0.5 * std::sqrt(2.0) + 1e-5)
            << point.x << ", " << point.y;
      }
    }
  }
}

TEST_F(GRPStrokeTest, PillShapedBordersStrokeCleanly)
{
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  // Widget borders: outer width the border, inner 0, mitered joins with no threshold. A radius of
  // half the height (or more) leaves the straight sides as points.
  for (const auto& [w, h, radius] : std::vector<std::tuple<float, float, float>>{
           {20, 6, 3}, {20, 6, 10}, {6, 20, 3}, {8, 8, 4}, {30, 10, 5}})
  {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " radius " + std::to_string(radius));
    std::unique_ptr<GRPSPLINE> contour(
        builder->CreateRectangleContour(GRPPOINT(0, 0, 0), GRPPOINT(w, h, 0), radius, 15));
    ASSERT_NE(contour, nullptr);
    stroke.SetOuterWidth(1.0f);
    stroke.SetInnerWidth(0.0f);
    stroke.SetJoinType(2);
    const std::vector<GRPPOINT> band = Band(stroke, *contour);
    ASSERT_GE(band.size(), 4u);
    for (size_t p = 0; p < band.size(); p++)
    {
      const double distance = DistanceToContour(*contour, band[p].x, band[p].y);
      if (p % 2 == 0)
      {
        // Outer points one border width out; the flattened corners turn by 9 degrees at most.
        EXPECT_NEAR(distance, 1.0, 0.02) << "outer point " << p;
      }
      else
      {
        EXPECT_LT(distance, 1e-4) << "inner point " << p;
      }
    }
  }
}

// Each back face numbers its new points from the running counter in the order it lists them (face B
// s0, s2, s1, face D s1, s2, s3), whatever order the compiler evaluates a call's arguments in: the
// numbers are the mesh's vertex indices.
TEST_F(GRPStrokeTest, BackFacesNumberTheirPointsInTheOrderTheyListThem)
{
  const std::vector<std::pair<float, float>> corners = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
  stroke.SetOuterWidth(1.0f);
  stroke.SetInnerWidth(0.5f);
  stroke.SetBackFaces(1.0f);
  stroke.SetDepth(-0.2f);
  std::unique_ptr<GRPSPLINE> square(Polyline(corners));
  const std::vector<GRPPOINT> band = Band(stroke, *square);
  ASSERT_EQ(band.size(), 10u);
  GRPSHAPE shape;
  shape.contours.Add(Polyline(corners));
  std::unique_ptr<GRPELEMENT> element(stroke.Execute(&shape));
  ASSERT_NE(element, nullptr);
  XVECTOR<GRPFACE*>& faces = element->GetMesh()->GetFaces();
  // Per pair of band points: faces A, B, C and D; the side walls follow.
  ASSERT_GE(faces.GetSize(), 20u);
  int32_t next = static_cast<int32_t>(band.size());
  for (size_t j = 0; j < band.size(); j += 2)
  {
    const size_t c = band.size();
    const struct
    {
      uint32_t face;
      size_t points[3];
    } backs[] = {{static_cast<uint32_t>(2 * j + 1), {j, (j + 2) % c, (j + 1) % c}},
                 {static_cast<uint32_t>(2 * j + 3), {(j + 1) % c, (j + 2) % c, (j + 3) % c}}};
    for (const auto& back : backs)
    {
      const GRPFACE* face = faces.Get(back.face);
      EXPECT_FLOAT_EQ(face->facenormal.z, -1.0f) << back.face;
      for (int k = 0; k < 3; k++)
      {
        const GRPPOINT& from = band[back.points[k]];
        EXPECT_EQ(face->vertexindices[k], next) << back.face << " corner " << k;
        EXPECT_EQ(face->positions[k]->tag, next) << back.face << " corner " << k;
        EXPECT_FLOAT_EQ(face->positions[k]->x, from.x) << back.face << " corner " << k;
        EXPECT_FLOAT_EQ(face->positions[k]->y, from.y) << back.face << " corner " << k;
        EXPECT_FLOAT_EQ(face->positions[k]->z, from.z - 0.2f) << back.face << " corner " << k;
        next++;
      }
    }
  }
}
