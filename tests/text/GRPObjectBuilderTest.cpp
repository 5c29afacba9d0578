// The builder's shapes and contours: flattening of curve runs, shape operations, hole bridging and
// the outlines of rectangles, lines and curves.
#include "GRPObjectBuilder.h"
#include "GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace geometrytest;

namespace
{
// Feeds small hand-written contours to the shared GRPOBJECTBUILDER and to GRPSHAPE, and compares
// the anchors that come back with values worked out by hand. Contour() turns a literal list into a
// heap spline, a builder or shape call transforms it, and ExpectAnchors() reads the result back
// through Anchors(). The builder is a singleton, so the fixture fetches it for each test and
// deletes it afterwards to keep state from leaking between tests. Registering the environment
// here, during static initialisation, makes googletest set it up before the first test.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FactoryEnvironment());

// Carries no z, so ExpectAnchors() cannot see a wrong one; tests that care about z read it from
// the spline.
struct ANCHOR
{
  int type;
  float x;
  float y;
};

// The anchor types by short names, so that a contour's anchors stay on one line.
constexpr int PLAIN = GRPANCHORPOINT_PLAIN;
constexpr int QUAD = GRPANCHORPOINT_QUADRATIC;
constexpr int CUBIC = GRPANCHORPOINT_CUBIC;
constexpr int CONTROL = GRPANCHORPOINT_CONTROL;

// Returns values rather than pointers, so a snapshot taken before an in-place change such as
// Reverse() stays valid to compare against.
std::vector<ANCHOR> Anchors(const GRPSPLINE* contour)
{
  std::vector<ANCHOR> result;
  for (uint32_t a = 0; a < contour->GetAnchors().GetSize(); a++)
  {
    const GRPANCHORPOINT* anchor = contour->GetAnchors().Get(a);
    result.push_back({anchor->type, anchor->point.x, anchor->point.y});
  }
  return result;
}

// A null contour fails even when nothing is expected, so an empty result has to be a real spline
// without anchors. The ASSERT macros leave only this helper; the calling test runs on.
void ExpectAnchors(const GRPSPLINE* contour, const std::vector<ANCHOR>& expected)
{
  ASSERT_NE(contour, nullptr);
  const std::vector<ANCHOR> actual = Anchors(contour);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t a = 0; a < expected.size(); a++)
  {
    EXPECT_EQ(actual[a].type, expected[a].type) << "anchor " << a;
    EXPECT_NEAR(actual[a].x, expected[a].x, 1e-5) << "anchor " << a;
    EXPECT_NEAR(actual[a].y, expected[a].y, 1e-5) << "anchor " << a;
  }
}

// Adds the anchors exactly as listed and does not close the outline: a closed contour must repeat
// its first point. The caller owns the result and either wraps it in a unique_ptr or adds it to a
// shape.
GRPSPLINE* Contour(const std::vector<ANCHOR>& anchors)
{
  GRPSPLINE* contour = new GRPSPLINE();
  for (const ANCHOR& anchor : anchors)
  {
    contour->Add(anchor.type, GRPPOINT(anchor.x, anchor.y, 0.0f));
  }
  return contour;
}

class GRPObjectBuilderTest : public ::testing::Test
{
protected:
  void TearDown() override { GRPOBJECTBUILDER::DelInstance(); }
  // Googletest builds a new fixture object for each test, so this runs again after the previous
  // TearDown() and never holds the deleted instance.
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
};
} // namespace

TEST_F(GRPObjectBuilderTest, OneInstanceWithItsMutex)
{
  EXPECT_EQ(GRPOBJECTBUILDER::GetInstance(), builder);
  ASSERT_NE(builder->GetMutex(), nullptr);
  // A second initialisation keeps the mutex another thread may be holding.
  XMUTEX* mutex = builder->GetMutex();
  EXPECT_TRUE(builder->Ini());
  EXPECT_EQ(builder->GetMutex(), mutex);
}

TEST_F(GRPObjectBuilderTest, FlattenSamplesQuadraticRunsWithoutTheirStart)
{
  // A quadratic run is listed as start, end, control. At t = 1/4 the curve gives x =
  // 2·(3/4)·(1/4)·2 + (1/16)·4 = 1 and y = 2·(3/4)·(1/4)·4 = 1.5.
  std::unique_ptr<GRPSPLINE> contour(Contour({{PLAIN, -1, 0}, {QUAD, 0, 0}, {QUAD, 4, 0}, {CONTROL, 2, 4}}));
  std::unique_ptr<GRPSPLINE> flat(builder->FlattenSpline(*contour, 4));
  // The plain vertex, then the curve at t = 1/4, 1/2, 3/4 and 1.
  ExpectAnchors(flat.get(),
                {{PLAIN, -1, 0}, {PLAIN, 1, 1.5f}, {PLAIN, 2, 2}, {PLAIN, 3, 1.5f}, {PLAIN, 4, 0}});
  // The flattened contour's tag records the step count it was made with.
  EXPECT_EQ(flat->tag, 4);
}

TEST_F(GRPObjectBuilderTest, FlattenTakesTheContoursOwnStepsWhenGivenNone)
{
  std::unique_ptr<GRPSPLINE> contour(Contour({{QUAD, 0, 0}, {QUAD, 4, 0}, {CONTROL, 2, 4}}));
  // A step argument of 0 falls back to this tag: two steps sample t = 1/2 and t = 1. The start
  // (0,0) is missing from the result even though no plain anchor stands in for it.
  contour->tag = 2;
  std::unique_ptr<GRPSPLINE> flat(builder->FlattenSpline(*contour, 0));
  ExpectAnchors(flat.get(), {{PLAIN, 2, 2}, {PLAIN, 4, 0}});
}

TEST_F(GRPObjectBuilderTest, CutShortRunsDropTheirContour)
{
  GRPSHAPE shape;
  // A quadratic run needs three anchors and this one ends after two, without its control point.
  shape.contours.Add(Contour({{PLAIN, 0, 0}, {QUAD, 1, 0}, {QUAD, 2, 0}}));
  shape.contours.Add(Contour({{PLAIN, 0, 0}, {PLAIN, 1, 0}, {PLAIN, 1, 1}}));
  // A cubic run needs four anchors, and the closing CUBIC one is absent here.
  shape.contours.Add(Contour({{CUBIC, 0, 0}, {CONTROL, 1, 0}, {CONTROL, 2, 0}}));
  std::unique_ptr<GRPSPLINE> quadratic(builder->FlattenSpline(*shape.contours.Get(0), 4));
  // The broken run costs the whole contour, including the valid plain anchor before it.
  EXPECT_EQ(quadratic, nullptr);
  std::unique_ptr<GRPSHAPE> flat(builder->FlattenShape(shape, 4));
  ASSERT_NE(flat, nullptr);
  // FlattenShape() skips contours that cannot be flattened instead of failing, so indices may
  // shift: the triangle moves from 1 to 0.
  ASSERT_EQ(flat->contours.GetSize(), 1u);
  EXPECT_EQ(flat->contours.Get(0)->GetAnchors().GetSize(), 3u);
}

TEST_F(GRPObjectBuilderTest, CubicRunsRepeatTheirStartAndLeaveOutTheirEnd)
{
  // A straight cubic from (0,0) to (3,0): 4 samples at t = 0, 1/3, 2/3, 1.
  std::unique_ptr<GRPSPLINE> contour(Contour(
      {{PLAIN, 0, 0}, {CUBIC, 0, 0}, {CONTROL, 1, 0}, {CONTROL, 2, 0}, {CUBIC, 3, 0}, {PLAIN, 3, 3}}));
  std::unique_ptr<GRPSPLINE> flat(builder->FlattenSpline(*contour, 4));
  // The second (0,0) is the sample at t = 0. The sample at t = 1, (3,0), is left out, so the
  // outline goes from (2,0) straight to (3,3). Quadratic runs do the reverse: they drop the start
  // and keep the end.
  ExpectAnchors(flat.get(), {{PLAIN, 0, 0}, {PLAIN, 0, 0}, {PLAIN, 1, 0}, {PLAIN, 2, 0}, {PLAIN, 3, 3}});
}

TEST_F(GRPObjectBuilderTest, ShapeCopyReverseAndClockwise)
{
  GRPSHAPE shape;
  shape.AddPoint(GRPANCHORPOINT_PLAIN, GRPPOINT(0, 0, 0));
  // Adding a point to an empty shape creates the first contour.
  EXPECT_EQ(shape.contours.GetSize(), 1u);
  shape.contours.Get(0)->tag = 5;
  std::unique_ptr<GRPSHAPE> copy(shape.Copy());
  ASSERT_NE(copy, nullptr);
  // Copy() duplicates the anchors but not the tag: the source has 5, the copy 1.
  EXPECT_EQ(copy->contours.Get(0)->tag, 1);
  EXPECT_EQ(copy->contours.Get(0)->GetAnchors().GetSize(), 1u);

  // Contour 0 clockwise and contour 1 counter-clockwise: nothing changes.
  GRPSHAPE glyph;
  glyph.contours.Add(MakeContour(Oriented(Rectangle(0, 0, 4, 4), true)));
  glyph.contours.Add(MakeContour(Oriented(Rectangle(1, 1, 2, 2), false)));
  // Taken before MakeClockwise(), which works on the shape in place.
  const std::vector<ANCHOR> outer = Anchors(glyph.contours.Get(0));
  glyph.MakeClockwise();
  ExpectAnchors(glyph.contours.Get(0), outer);
  // Turned around, contour 0 decides and both turn back.
  glyph.Reverse();
  glyph.MakeClockwise();
  ExpectAnchors(glyph.contours.Get(0), outer);
  // The hole must still run against the outline. Turning each contour clockwise by itself would
  // make the hole look like another outline.
  EXPECT_TRUE(glyph.contours.Get(1)->IsCounterClockwise());
}

TEST_F(GRPObjectBuilderTest, MergeHolesSplicesEachHoleThroughOneBridge)
{
  // Square (clockwise) and a square hole: 5 + 5 + 2 anchors.
  GRPSHAPE shape;
  shape.contours.Add(Contour({{PLAIN, 0, 0}, {PLAIN, 0, 4}, {PLAIN, 4, 4}, {PLAIN, 4, 0}, {PLAIN, 0, 0}}));
  shape.contours.Add(Contour({{PLAIN, 1, 1}, {PLAIN, 3, 1}, {PLAIN, 3, 3}, {PLAIN, 1, 3}, {PLAIN, 1, 1}}));
  std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
  ASSERT_NE(merged, nullptr);
  ASSERT_EQ(merged->contours.GetSize(), 1u);
  // The nearest pair is (0,0)-(1,1); of the two anchors at each of those places the last one
  // carries the bridge, so the hole is walked from its closing anchor.
  ExpectAnchors(merged->contours.Get(0), {{PLAIN, 0, 0},
                                          {PLAIN, 0, 4},
                                          {PLAIN, 4, 4},
                                          {PLAIN, 4, 0},
                                          {PLAIN, 0, 0},
                                          {PLAIN, 1, 1},
                                          {PLAIN, 1, 1},
                                          {PLAIN, 3, 1},
                                          {PLAIN, 3, 3},
                                          {PLAIN, 1, 3},
                                          {PLAIN, 1, 1},
                                          {PLAIN, 0, 0}});
  // Point tags are renumbered along the merged outline, so they run from 0 to 11 across both
  // former contours.
  for (uint32_t a = 0; a < 12; a++)
  {
    EXPECT_EQ(merged->contours.Get(0)->GetAnchors().Get(a)->point.tag, static_cast<int32_t>(a));
  }
}

TEST_F(GRPObjectBuilderTest, MergeHolesKeepsSeparateOuterContoursApart)
{
  GRPSHAPE shape;
  shape.contours.Add(MakeContour(Oriented(Rectangle(0, 0, 1, 1), true)));
  shape.contours.Add(MakeContour(Oriented(Rectangle(2, 0, 3, 1), true)));
  std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
  ASSERT_EQ(merged->contours.GetSize(), 2u);
  ExpectAnchors(merged->contours.Get(1), Anchors(shape.contours.Get(1)));
  // Numbering starts again at 0 in each merged contour.
  EXPECT_EQ(merged->contours.Get(1)->GetAnchors().Get(0)->point.tag, 0);

  // One contour comes back as a copy.
  GRPSHAPE single;
  single.contours.Add(MakeContour(Rectangle(0, 0, 1, 1)));
  // The result must be a separate object even with nothing to merge, because both it and the
  // source shape are destroyed at the end of the test.
  std::unique_ptr<GRPSHAPE> copy(builder->MergeHoles(single));
  ExpectAnchors(copy->contours.Get(0), Anchors(single.contours.Get(0)));
}

TEST_F(GRPObjectBuilderTest, HolesNestedInIslandsFindTheirOwnContour)
{
  // Outer, hole, island, hole in the island, listed innermost first so that the highest-indexed
  // container would be the wrong one.
  GRPSHAPE shape;
  shape.contours.Add(MakeContour(Oriented(Rectangle(4, 4, 6, 6), false)));
  shape.contours.Add(MakeContour(Oriented(Rectangle(3, 3, 7, 7), true)));
  shape.contours.Add(MakeContour(Oriented(Rectangle(2, 2, 8, 8), false)));
  shape.contours.Add(MakeContour(Oriented(Rectangle(0, 0, 10, 10), true)));
  // Contours 1 and 3 both surround this hole and run the opposite way; the tighter one, 1, has to
  // win.
  EXPECT_EQ(builder->GetContainingContour(0, shape), 1);
  // The island lies inside contours 2 and 3, yet it is an outline itself and so has no container.
  EXPECT_EQ(builder->GetContainingContour(1, shape), -1);
  EXPECT_EQ(builder->GetContainingContour(2, shape), 3);
  EXPECT_EQ(builder->GetContainingContour(3, shape), -1);
  std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
  ASSERT_EQ(merged->contours.GetSize(), 2u);
  // Two outlines remain, each with its own hole spliced in: 5 + 5 + 2 anchors.
  EXPECT_EQ(merged->contours.Get(0)->GetAnchors().GetSize(), 12u);
  EXPECT_EQ(merged->contours.Get(1)->GetAnchors().GetSize(), 12u);
}

TEST_F(GRPObjectBuilderTest, ContoursCrossingOneAnotherAreToldApartByTheWayTheyRun)
{
  // A contour crossing a larger one and running the other way is its hole, whichever of its points
  // it begins at, even where it reaches out of the larger one's box; contours crossing one another
  // that run the same way hold nothing of each other.
  const Polygon ell = {{0, 0}, {0, 6}, {3, 6}, {3, 3}, {6, 3}, {6, 0}};
  // containers[c] is the expected index of the contour holding contour c, or -1 for none.
  struct CROSSCASE
  {
    const char* name;
    std::vector<Polygon> contours;
    std::vector<int32_t> containers;
  };
  // In the first case the hole's corner (2,2) lies inside the ell, while (4,4) falls in its notch,
  // outside. A test of one point alone would change its answer with the starting point.
  const std::vector<CROSSCASE> cases = {
      {"hole across the inner corner", {ell, Oriented(Rectangle(2, 2, 4, 4), false)}, {-1, 0}},
      {"hole out of the box",
       {Oriented(Rectangle(0, 0, 4, 4), true), Oriented(Rectangle(1, 3, 3, 5), false)},
       {-1, 0}},
      {"holes across each other",
       {Oriented(Rectangle(0, 0, 6, 6), true), Oriented(Rectangle(1, 1, 3, 3), false),
        Oriented(Rectangle(2, 2, 4, 4), false)},
       {-1, 0, 0}},
      {"outlines across each other", {ell, Oriented(Rectangle(2, 2, 4, 4), true)}, {-1, -1}},
      // Every point of the hole outside the square or on it, but its sides run through the square.
      {"hole across the corners from points outside",
       {Oriented(Rectangle(0, 0, 4, 4), true), {{2, -0.5}, {4.5, 2}, {2, 4.5}, {-0.5, 2}}},
       {-1, 0}},
      {"hole along the outline but for a point a hair out of it",
       {Oriented(Rectangle(0, 0, 4, 4), true), {{1e-28, -1e-28}, {4, 0}, {4, 4}, {0, 4}}},
       {-1, 0}},
  };
  for (const CROSSCASE& crosscase : cases)
  {
    for (size_t shift = 0; shift < 4; shift++)
    {
      SCOPED_TRACE(::testing::Message() << crosscase.name << ", begun " << shift << " points on");
      GRPSHAPE shape;
      // Iterates by value, so the rotation below leaves the table unchanged for the next shift.
      for (Polygon contour : crosscase.contours)
      {
        std::rotate(contour.begin(), contour.begin() + shift % contour.size(), contour.end());
        shape.contours.Add(MakeContour(contour));
      }
      for (size_t c = 0; c < crosscase.containers.size(); c++)
      {
        EXPECT_EQ(builder->GetContainingContour(static_cast<int32_t>(c), shape), crosscase.containers[c])
            << "contour " << c;
      }
    }
  }
}

TEST_F(GRPObjectBuilderTest, BridgesCrossNoContourAndNoOtherBridge)
{
  GRPSHAPE shape;
  shape.contours.Add(MakeContour(Oriented(Rectangle(0, 0, 10, 10), true)));
  shape.contours.Add(MakeContour(Oriented(Rectangle(1, 1, 2, 9), false)));
  // The outer corner nearest to this hole is (0,0), but the straight line from there to (2.5,4.5)
  // enters the tall hole at (1,1.8) and leaves it at (2,3.6). Choosing bridges to the outline by
  // distance alone would therefore cut through another contour.
  shape.contours.Add(MakeContour(Oriented(Rectangle(2.5, 4.5, 3, 5.5), false)));
  std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
  ASSERT_EQ(merged->contours.GetSize(), 1u);
  const std::vector<ANCHOR> anchors = Anchors(merged->contours.Get(0));
  // No two edges of the merged outline cross where neither has an end.
  for (size_t i = 0; i + 1 < anchors.size(); i++)
  {
    // Starts two edges on, since neighbouring edges share an end.
    for (size_t j = i + 2; j + 1 < anchors.size(); j++)
    {
      const GRPPOINT a(anchors[i].x, anchors[i].y, 0), b(anchors[i + 1].x, anchors[i + 1].y, 0);
      const GRPPOINT c(anchors[j].x, anchors[j].y, 0), d(anchors[j + 1].x, anchors[j + 1].y, 0);
      const auto side = [](const GRPPOINT& p, const GRPPOINT& q, const GRPPOINT& r)
      { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
      // The strict comparisons let touching edges pass: a point on the other edge's line gives a
      // product of 0. That matters because each bridge is walked in both directions.
      const bool cross = side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
      EXPECT_FALSE(cross) << "edges " << i << " and " << j;
    }
  }
}

TEST_F(GRPObjectBuilderTest, SquareRectangleContoursFollowTheSideMask)
{
  // Read from the single-bit rows, 1 is the side at y = 6, 2 the side at x = 10, 4 the side at x =
  // 2 and 8 the side at y = 1. Adjacent sides join into one open run; the opposite pairs 6 and 9
  // cannot, and yield no anchors. All four start and end halfway along y = 6, at x = (2 + 10) / 2
  // = 6.
  struct CASE
  {
    int mask;
    std::vector<ANCHOR> anchors;
  };
  // From (2,1) to (10,6): y0 = 1, y1 = 6.
  const std::vector<CASE> cases = {
      {1, {{PLAIN, 2, 6}, {PLAIN, 10, 6}}},
      {2, {{PLAIN, 10, 6}, {PLAIN, 10, 1}}},
      {3, {{PLAIN, 2, 6}, {PLAIN, 10, 6}, {PLAIN, 10, 1}}},
      {4, {{PLAIN, 2, 1}, {PLAIN, 2, 6}}},
      {5, {{PLAIN, 2, 1}, {PLAIN, 2, 6}, {PLAIN, 10, 6}}},
      {7, {{PLAIN, 2, 1}, {PLAIN, 2, 6}, {PLAIN, 10, 6}, {PLAIN, 10, 1}}},
      {8, {{PLAIN, 10, 1}, {PLAIN, 2, 1}}},
      {10, {{PLAIN, 10, 6}, {PLAIN, 10, 1}, {PLAIN, 2, 1}}},
      {11, {{PLAIN, 2, 6}, {PLAIN, 10, 6}, {PLAIN, 10, 1}, {PLAIN, 2, 1}}},
      {12, {{PLAIN, 10, 1}, {PLAIN, 2, 1}, {PLAIN, 2, 6}}},
      {13, {{PLAIN, 10, 1}, {PLAIN, 2, 1}, {PLAIN, 2, 6}, {PLAIN, 10, 6}}},
      {14, {{PLAIN, 10, 6}, {PLAIN, 10, 1}, {PLAIN, 2, 1}, {PLAIN, 2, 6}}},
      {15, {{PLAIN, 6, 6}, {PLAIN, 10, 6}, {PLAIN, 10, 1}, {PLAIN, 2, 1}, {PLAIN, 2, 6}, {PLAIN, 6, 6}}},
      {0, {}},
      {6, {}},
      {9, {}},
      {16, {}},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.mask);
    std::unique_ptr<GRPSPLINE> contour(
        builder->CreateRectangleContour(GRPPOINT(2, 1, 0), GRPPOINT(10, 6, 0), 0.0f, c.mask));
    // Masks that yield nothing must still return an empty contour, because a null one fails here.
    ExpectAnchors(contour.get(), c.anchors);
  }
}

TEST_F(GRPObjectBuilderTest, RoundedRectangleContours)
{
  // The radius is clamped to half the height; the right side shrinks to one point, written twice.
  std::unique_ptr<GRPSPLINE> pill(
      builder->CreateRectangleContour(GRPPOINT(0, 0, 0), GRPPOINT(10, 6, 0), 5.0f, 15));
  ASSERT_NE(pill, nullptr);
  const std::vector<ANCHOR> anchors = Anchors(pill.get());
  ASSERT_EQ(anchors.size(), 2u + 4u * 10u + 3u);
  // With the radius cut from 5 to 3, the right side runs from y = 6 - 3 to y = 0 + 3, the same
  // point. The last anchor returns there too, closing the outline.
  EXPECT_FLOAT_EQ(anchors[0].x, 10.0f);
  EXPECT_FLOAT_EQ(anchors[0].y, 3.0f);
  EXPECT_FLOAT_EQ(anchors[1].y, 3.0f);
  EXPECT_NEAR(anchors.back().x, 10.0f, 1e-5);
  EXPECT_NEAR(anchors.back().y, 3.0f, 1e-5);

  // Bottom and right with radius 1: the right side, the bottom side, then the bottom-right corner
  // from (9,6) to (10,5) around (10,6), flattened into 10 points.
  std::unique_ptr<GRPSPLINE> corner(
      builder->CreateRectangleContour(GRPPOINT(2, 1, 0), GRPPOINT(10, 6, 0), 1.0f, 3));
  // Straight sides are shortened by the radius at both ends, even where the neighbouring side is
  // not drawn: the right side stops at y = 2, not 1.
  std::vector<ANCHOR> expected = {{PLAIN, 10, 5}, {PLAIN, 10, 2}, {PLAIN, 3, 6}, {PLAIN, 9, 6}};
  float t = 0.0f;
  // Starts at 1 because the corner's first point, (9,6), is already there as the end of the bottom
  // side.
  for (int i = 1; i <= 10; i++)
  {
    t += 0.1f;
    const float s = 1.0f - t;
    // Quadratic weights s², 2st and t² on start, corner and end. At t = 0.5, x = 2.25 + 5 + 2.5 =
    // 9.75 and y = 1.5 + 3 + 1.25 = 5.75.
    expected.push_back({0, s * s * 9 + 2 * s * t * 10 + t * t * 10, s * s * 6 + 2 * s * t * 6 + t * t * 5});
  }
  ExpectAnchors(corner.get(), expected);

  std::unique_ptr<GRPSPLINE> left(
      builder->CreateRectangleContour(GRPPOINT(2, 1, 0), GRPPOINT(10, 6, 0), 1.0f, 4));
  // One side alone gets no corner, but both its ends are still pulled in by the radius: y from 1 +
  // 1 to 6 - 1.
  ExpectAnchors(left.get(), {{PLAIN, 2, 2}, {PLAIN, 2, 5}});
}

TEST_F(GRPObjectBuilderTest, LineAndBezierContours)
{
  std::unique_ptr<GRPSPLINE> line(builder->CreateLineContour(GRPPOINT(1, 2, 7), GRPPOINT(3, 4, 7)));
  ExpectAnchors(line.get(), {{PLAIN, 1, 2}, {PLAIN, 3, 4}});
  // The z of 7 passed in is not kept; the line's first point has z = 1.
  EXPECT_FLOAT_EQ(line->GetAnchors().Get(0)->point.z, 1.0f);

  std::unique_ptr<GRPSPLINE> single(
      builder->CreateBezierContour(GRPPOINT(1, 2, 0), GRPPOINT(5, 6, 0), GRPPOINT(0, 9, 0), 0));
  // Zero steps leave just the start point, without dividing the curve.
  ExpectAnchors(single.get(), {{PLAIN, 1, 2}});

  std::unique_ptr<GRPSPLINE> curve(
      builder->CreateBezierContour(GRPPOINT(0, 0, 0), GRPPOINT(4, 0, 4), GRPPOINT(2, 4, 0), 2));
  // Unlike FlattenSpline(), this keeps the curve's start, so two steps give three anchors.
  ExpectAnchors(curve.get(), {{PLAIN, 0, 0}, {PLAIN, 2, 2}, {PLAIN, 4, 0}});
  // With z = 0 at start and control and 4 at the end, the curve formula gives 0.25 · 4 = 1 at t =
  // 1/2.
  EXPECT_FLOAT_EQ(curve->GetAnchors().Get(1)->point.z, 1.0f);
  EXPECT_EQ(curve->tag, 2);
}
