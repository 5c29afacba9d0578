// Cursor paths: generated lines, circles and ellipses, the step rule, and the angle, length and
// rectangle measures.
#include "INPPath.h"
#include "INPTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace
{
using inptest::INPTEST;

class INPPathTest : public INPTEST
{
};

// Leaves z out, so tests that care about it read it from the point itself. The result of Get is
// used without a check, so index must be below GetNumberPoints.
std::pair<float, float> PointAt(INPPATH& path, uint32_t index)
{
  INPPATHPOINT* point = path.GetPoints()->Get(index);
  return {point->GetX(), point->GetY()};
}

struct LINECASE
{
  // Start and end of the line, both of which belong to the generated path.
  int32_t x1, y1, x2, y2;
};

TEST_F(INPPathTest, LinesStepOnePixelAtATimeAlongTheIdealLine)
{
  // Every octant, the axes, and a point.
  const LINECASE cases[] = {{0, 0, 10, 5},  {0, 0, 5, 10},   {10, 5, 0, 0},  {0, 0, -10, 5},
                            {0, 0, 5, -10}, {-3, 7, 12, 7},  {4, -2, 4, 9},  {0, 0, -7, -7},
                            {3, 3, 3, 3},   {2, 1, -9, -30}, {0, 0, 1, 100}, {-50, 0, 50, 1}};
  for (const LINECASE& line : cases)
  {
    INPPATH path;
    // Mode 1 uses its value as the step, and a step of 0 skips nothing, so every position of the
    // line is kept.
    EXPECT_TRUE(path.GenerateLine(1, 0, line.x1, line.y1, line.x2, line.y2));
    const int32_t dx = std::abs(line.x2 - line.x1);
    const int32_t dy = std::abs(line.y2 - line.y1);
    // One point per step along the longer side, plus the start: (0,0) to (10,5) gives 11 points,
    // and the line from (3,3) to itself gives 1. It asserts because the reads below need at least
    // one point.
    ASSERT_EQ(path.GetNumberPoints(), static_cast<uint32_t>((dx > dy ? dx : dy) + 1));
    // The path runs from the first end to the second even when the coordinates fall, as from
    // (10,5) to (0,0).
    EXPECT_EQ(PointAt(path, 0), std::make_pair(static_cast<float>(line.x1), static_cast<float>(line.y1)));
    EXPECT_EQ(PointAt(path, path.GetNumberPoints() - 1),
              std::make_pair(static_cast<float>(line.x2), static_cast<float>(line.y2)));
    for (uint32_t index = 0; index < path.GetNumberPoints(); index++)
    {
      const auto [x, y] = PointAt(path, index);
      EXPECT_EQ(path.GetPoints()->Get(index)->GetZ(), 0.0f);
      // Within half a pixel of the ideal line, measured across its major axis.
      if (dx >= dy && dx > 0)
      {
        // For (0,0) to (10,5), x = 3 gives an ideal y of 3 * 5 / 10 = 1.5, so both 1 and 2 pass.
        const double ideal =
            line.y1 + (x - line.x1) * (line.y2 - line.y1) / static_cast<double>(line.x2 - line.x1);
        EXPECT_LE(std::fabs(y - ideal), 0.5)
            << line.x1 << "," << line.y1 << " to " << line.x2 << "," << line.y2;
      }
      else if (dy > 0)
      {
        // Steep lines swap the roles and derive x from y. The single point (3,3) has dx = dy = 0
        // and reaches neither branch, so neither divides by zero.
        const double ideal =
            line.x1 + (y - line.y1) * (line.x2 - line.x1) / static_cast<double>(line.y2 - line.y1);
        EXPECT_LE(std::fabs(x - ideal), 0.5)
            << line.x1 << "," << line.y1 << " to " << line.x2 << "," << line.y2;
      }
      if (index > 0)
      {
        const auto [previousX, previousY] = PointAt(path, index - 1);
        EXPECT_LE(std::fabs(x - previousX), 1.0f);
        EXPECT_LE(std::fabs(y - previousY), 1.0f);
        // The major coordinate moves at every step.
        EXPECT_EQ(dx >= dy ? std::fabs(x - previousX) : std::fabs(y - previousY), 1.0f);
      }
    }
  }
}

TEST_F(INPPathTest, StepRuleThinsTheLine)
{
  INPPATH path;
  // A step of 1 skips one position between two kept ones: of x = 0 to 10, the points 0, 2, 4, 6, 8
  // and 10 remain.
  EXPECT_TRUE(path.GenerateLine(1, 1, 0, 0, 10, 5));
  ASSERT_EQ(path.GetNumberPoints(), 6u);
  for (uint32_t index = 0; index < 6; index++)
  {
    EXPECT_EQ(PointAt(path, index).first, static_cast<float>(2 * index));
  }

  // Mode 2: 11 positions in groups of 11 / 4 = 2, so every third one is kept.
  INPPATH grouped;
  // The kept positions are x = 0, 3, 6 and 9, so a thinned line need not contain its own end
  // point.
  EXPECT_TRUE(grouped.GenerateLine(2, 4, 0, 0, 10, 0));
  EXPECT_EQ(grouped.GetNumberPoints(), 4u);
}

struct STEPCASE
{
  // The step is the number of positions skipped between two kept ones, not the distance between
  // them.
  int32_t mode, value, count, step;
};

TEST_F(INPPathTest, StepRule)
{
  // Mode 1 answers the value, mode 2 count / value, and mode 3 value percent of count, both cut to
  // whole numbers: 100 / 3 is 33, and 33 percent of 10 is 3. Other modes answer 0. The last two
  // cases exceed 32 bits (INT32_MIN / -1 is 2147483648) and must be held at INT32_MAX.
  const STEPCASE cases[] = {{1, 7, 100, 7},
                            {2, 4, 100, 25},
                            {2, 3, 100, 33},
                            {3, 10, 1280, 128},
                            {3, 33, 10, 3},
                            {0, 5, 100, 0},
                            {4, 5, 100, 0},
                            {-1, 5, 100, 0},
                            {2, -1, INT32_MIN, INT32_MAX},
                            {3, INT32_MAX, 200, INT32_MAX}};
  for (const STEPCASE& step : cases)
  {
    EXPECT_EQ(INPPATH::GetStep(step.mode, step.value, step.count), step.step)
        << step.mode << " " << step.value << " " << step.count;
  }
  // Unknown modes and held results are not reported; the zero divisor in the next test is.
  EXPECT_TRUE(inptest::TraceLines().empty());
}

TEST_F(INPPathTest, StepOfCountOverZeroIsRefused)
{
  EXPECT_EQ(INPPATH::GetStep(2, 0, 100), 0);
  EXPECT_NE(inptest::TraceLines().find("INPPATH::GetStep"), std::string::npos);

  // A line with that rule keeps every position.
  INPPATH path;
  EXPECT_TRUE(path.GenerateLine(2, 0, 0, 0, 4, 0));
  EXPECT_EQ(path.GetNumberPoints(), 5u);
}

// A half goes toward plus infinity, so 2.5 becomes 3 but -1.5 becomes -1. Values outside the
// 32-bit range are held at its ends, and NaN becomes 0.
TEST_F(INPPathTest, RoundValueRoundsToTheNearestHalvesUp)
{
  // Negative values round to the nearest integer too, not toward zero.
  const std::pair<double, int32_t> cases[] = {{2.5, 3},          {2.49, 2},          {-0.4, 0},  {-0.6, -1},
                                              {-1.4, -1},        {-3.7, -4},         {-1.5, -1}, {10.0, 10},
                                              {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {NAN, 0}};
  for (const auto& [value, rounded] : cases)
  {
    EXPECT_EQ(INPPATH::RoundValue(value), rounded) << value;
  }
}

// A full turn takes about 1256.6 positions of 0.005 radians, so the last 23 of the 1280 run past
// the starting angle and overlap the beginning.
TEST_F(INPPathTest, CircleOfMoreThanOneTurn)
{
  INPPATH path;
  EXPECT_TRUE(path.GenerateCircle(1, 0, 0, 0, 10));
  ASSERT_EQ(path.GetNumberPoints(), 1280u);
  EXPECT_EQ(PointAt(path, 0), std::make_pair(10.0f, 0.0f));
  for (uint32_t index = 0; index < path.GetNumberPoints(); index++)
  {
    const auto [x, y] = PointAt(path, index);
    // Circles and ellipses carry z = 1, where lines carry 0.
    EXPECT_EQ(path.GetPoints()->Get(index)->GetZ(), 1.0f);
    // Position n is at angle 0.005 n; each coordinate is rounded to the nearest unit.
    EXPECT_NEAR(x, 10.0 * std::cos(0.005 * index), 0.501) << "position " << index;
    // Rounding moves a coordinate by at most 0.5; the extra 0.001 leaves room for floating-point
    // error in the angle.
    EXPECT_NEAR(y, 10.0 * std::sin(0.005 * index), 0.501) << "position " << index;
  }
  // A quarter turn on (h = 1.57 at position 314): about (0, 10).
  EXPECT_EQ(PointAt(path, 314), std::make_pair(0.0f, 10.0f));

  INPPATH thinned;
  // Mode 3 skips 10 percent of 1280, which is 128, so one position in 129 is kept. The tenth is 9
  // * 129 = 1161, and the next, 1290, would be past the end.
  EXPECT_TRUE(thinned.GenerateCircle(3, 10, 100, -100, 50));
  // Step 128: positions 0, 129, ..., 1161.
  ASSERT_EQ(thinned.GetNumberPoints(), 10u);
  EXPECT_EQ(PointAt(thinned, 0), std::make_pair(150.0f, -100.0f));
}

struct ELLIPSECASE
{
  int32_t radiusX, radiusY;
};

TEST_F(INPPathTest, EllipseOutlineIsSymmetricAndOnTheCurve)
{
  const ELLIPSECASE cases[] = {{20, 10}, {10, 20}, {15, 15}, {40, 3}, {0, 0}};
  for (const ELLIPSECASE& ellipse : cases)
  {
    INPPATH path;
    EXPECT_TRUE(path.GenerateEllipse(1, 0, 5, -5, ellipse.radiusX, ellipse.radiusY));
    ASSERT_GT(path.GetNumberPoints(), 0u);
    // A radius below 1 is expected to be drawn as 1, so the (0, 0) case is measured against a
    // circle of radius 1.
    const double rx = ellipse.radiusX < 1 ? 1 : ellipse.radiusX;
    const double ry = ellipse.radiusY < 1 ? 1 : ellipse.radiusY;
    // A set drops repeated points and their order, so neither is tested here.
    std::set<std::pair<float, float>> points;
    for (uint32_t index = 0; index < path.GetNumberPoints(); index++)
    {
      const auto [x, y] = PointAt(path, index);
      EXPECT_EQ(path.GetPoints()->Get(index)->GetZ(), 1.0f);
      // Taking off the centre (5, -5) lets the mirror checks below simply flip a sign.
      points.insert({x - 5.0f, y + 5.0f});
    }
    for (const auto& [u, v] : points)
    {
      // Within about one pixel of the curve: a pixel off along the shorter axis moves the normalised
      // radius by 1 / that radius.
      const double radius = std::sqrt((u * u) / (rx * rx) + (v * v) / (ry * ry));
      // For radii 40 and 3 the tolerance is 1/3, so (0, 4) with its radius of 4/3 just passes;
      // 1e-9 absorbs rounding at that limit.
      EXPECT_LE(std::fabs(radius - 1.0), 1.0 / std::min(rx, ry) + 1e-9) << u << "," << v;
      // Points on an axis are their own mirror image, since -0.0 and 0.0 compare equal in the set.
      EXPECT_EQ(points.count({-u, v}), 1u) << u << "," << v;
      EXPECT_EQ(points.count({u, -v}), 1u) << u << "," << v;
    }
    // The ends of both axes.
    EXPECT_EQ(points.count({static_cast<float>(rx), 0.0f}), 1u);
    EXPECT_EQ(points.count({0.0f, static_cast<float>(ry)}), 1u);
  }
}

struct ANGLECASE
{
  float x, y;
  float angle;
};

TEST_F(INPPathTest, AngleFromFirstToLastPoint)
{
  // Degrees counter-clockwise from +x; values from Python's math.degrees(math.atan2(y, x)) % 360.
  const ANGLECASE cases[] = {{1, 0, 0.0f},  {0, 1, 90.0f},    {-1, 0, 180.0f},        {0, -1, 270.0f},
                             {1, 1, 45.0f}, {-3, -3, 225.0f}, {2, -1, 333.43494882f}, {1, -1e-30f, 0.0f}};
  for (const ANGLECASE& angle : cases)
  {
    INPPATH path;
    path.AddPoint(0, 0, 0, false);
    // A middle point at 45 degrees, which must not influence the result.
    path.AddPoint(5, 5, 0, false);
    path.AddPoint(angle.x, angle.y, 0, false);
    EXPECT_NEAR(path.GetAngle(), angle.angle, 1e-4) << angle.x << "," << angle.y;
    // For (1, -1e-30), adding 360 to the tiny negative angle would round to 360 in a float; the
    // answer has to be 0 instead.
    EXPECT_LT(path.GetAngle(), 360.0f);
  }
  INPPATH single;
  EXPECT_EQ(single.GetAngle(), 0.0f);
  single.AddPoint(3, 4, 0, false);
  // One point gives no direction: the answer is 0, not the angle of (3, 4) seen from the origin.
  EXPECT_EQ(single.GetAngle(), 0.0f);
}

TEST_F(INPPathTest, LengthIsTheSquaredDistanceOfTruncatedDifferences)
{
  INPPATH path;
  EXPECT_EQ(path.GetLength(), 0);
  path.AddPoint(0, 0, 0, false);
  EXPECT_EQ(path.GetLength(), 0);
  path.AddPoint(3.9f, 4.9f, 0, false);
  // The differences are cut to 3 and 4 before squaring, giving 9 + 16 = 25; uncut they would give
  // about 39.
  EXPECT_EQ(path.GetLength(), 25);

  // Far apart: held at the 32-bit limit, not wrapped.
  INPPATH far;
  far.AddPoint(-1e20f, 0, 0, false);
  far.AddPoint(1e20f, 1e20f, 0, false);
  EXPECT_EQ(far.GetLength(), INT32_MAX);
}

TEST_F(INPPathTest, RectangleHoldsEveryPointEdgesIncluded)
{
  INPPATH path;
  // An empty path lies in no rectangle, although it has no point outside one.
  EXPECT_FALSE(path.IsInRect(0, 0, 10, 10));
  path.AddPoint(0, 0, 0, false);
  path.AddPoint(10, 10, 0, false);
  EXPECT_TRUE(path.IsInRect(0, 0, 10, 10));
  EXPECT_FALSE(path.IsInRect(0, 0, 9, 10));
  EXPECT_FALSE(path.IsInRect(1, 0, 10, 10));
  EXPECT_TRUE(path.IsInRect(-1000, -1000, INT32_MAX, INT32_MAX));
}

TEST_F(INPPathTest, PointsAndTheirDeletion)
{
  INPPATH path;
  EXPECT_EQ(path.GetFirstPoint(), nullptr);
  EXPECT_EQ(path.GetLastPoint(), nullptr);
  // Deleting answers false when there was nothing to delete.
  EXPECT_FALSE(path.DeleteAllPoints());
  EXPECT_TRUE(path.AddPoint(1, 2, 3, false));
  EXPECT_TRUE(path.AddPoint(4, 5, 6, false));
  EXPECT_EQ(path.GetFirstPoint()->GetZ(), 3.0f);
  EXPECT_EQ(path.GetLastPoint()->GetX(), 4.0f);
  EXPECT_TRUE(path.DeleteAllPoints());
  EXPECT_EQ(path.GetNumberPoints(), 0u);
  // The end lookups answer null again after the deletion, as on a new path.
  EXPECT_EQ(path.GetLastPoint(), nullptr);
}
} // namespace
