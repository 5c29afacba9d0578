/*
 * Checks the evaluation of Bezier splines and cubic curves against hand-worked and reference
 * values. Fill turns an array of plane points into an outline, Create takes control points from
 * that outline, and GetPoint or GetY then evaluates at a t between 0 and 1. The spline splits an
 * outline into runs at anchors of type 2, and CreateFromOutline samples the runs one after another
 * into a new outline.
 */
#include "GRPBezierCurve.h"
#include "GRPBezierSpline.h"

#include <gtest/gtest.h>

namespace
{
struct XY
{
  float x, y;
};

// Appends to the outline, so it must start empty for the counts below to hold. Without a types
// array every anchor gets type 0, which keeps the points in one run.
void Fill(GRPSPLINE& outline, const XY* points, int count, const int* types = nullptr)
{
  for (int index = 0; index < count; index++)
  {
    outline.Add(types ? types[index] : 0, GRPPOINT(points[index].x, points[index].y, 0.0f));
  }
}
} // namespace

TEST(GRPBezierTest, BernsteinSumsMatchDirectSums)
{
  GRPBEZIERSPLINE spline;
  // Nothing has been created yet: with no control points, or a null list, the result is the zero
  // point.
  EXPECT_FLOAT_EQ(0.0f, spline.GetPoint(0.5f).x);
  EXPECT_FLOAT_EQ(0.0f, spline.GetY(0.5f));
  EXPECT_FLOAT_EQ(0.0f, spline.GetPoint(nullptr, 0.5f).y);

  GRPSPLINE line;
  const XY ends[] = {{0, 0}, {2, 4}};
  Fill(line, ends, 2);
  ASSERT_NE(nullptr, spline.Create(line));
  EXPECT_FLOAT_EQ(1.0f, spline.GetPoint(0.5f).x);
  EXPECT_FLOAT_EQ(2.0f, spline.GetY(0.5f));

  // Reference values: Python, sum of P_i * comb(n-1, i) * (1-t)^(n-1-i) * t^i.
  GRPSPLINE quartic;
  const XY controls[] = {{0, 0}, {1, 3}, {4, -2}, {5, 1}, {2, 2}};
  Fill(quartic, controls, 5);
  spline.Create(quartic);
  // Each row is t, x, y. For t = 0.1, x is 0.2916 + 0.1944 + 0.018 + 0.0002 = 0.5042.
  const float table[][3] = {{0.1f, 0.5042f, 0.7814f}, {0.3f, 1.8642f, 0.7974f}, {0.7f, 3.6722f, 0.5894f}};
  for (const auto& row : table)
  {
    const GRPPOINT point = spline.GetPoint(row[0]);
    EXPECT_NEAR(row[1], point.x, 1e-5f);
    EXPECT_NEAR(row[2], point.y, 1e-5f);
    EXPECT_EQ(0.0f, point.z);
  }

  // Sixty points: factorials of that size overflow single precision, the sum must stay finite.
  GRPSPLINE longRun;
  for (int index = 0; index < 60; index++)
  {
    longRun.Add(GRPANCHORPOINT_PLAIN,
                GRPPOINT(static_cast<float>(index), static_cast<float>((index * 7) % 5), 0.0f));
  }
  spline.Create(longRun);
  // Evenly spaced x values make x linear in t, so it is 59 * 0.5 = 29.5. The y values cycle
  // through 0, 2, 4, 1, 3, whose mean is 2.
  EXPECT_NEAR(29.5f, spline.GetPoint(0.5f).x, 1e-3f);
  EXPECT_NEAR(1.999996f, spline.GetPoint(0.5f).y, 1e-3f);
}

TEST(GRPBezierTest, RunsSplitAtTypeTwoAnchorsAndSamplesReachTheEnd)
{
  GRPSPLINE outline;
  const XY points[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  const int types[] = {2, 0, 0, 2, 0, 0};
  Fill(outline, points, 6, types);
  GRPBEZIERSPLINE spline;
  XVECTOR<GRPPOINT*>* first = spline.Create(outline);
  ASSERT_NE(nullptr, first);
  // Create returns the first run, which includes the anchor that ends it: points 0 to 3.
  ASSERT_EQ(4u, first->GetSize());
  EXPECT_FLOAT_EQ(3.0f, first->Get(3)->x);
  // The second run starts on a copy of the junction: t = 0.5 of a straight run (3, 4, 5) is 4.
  GRPSPLINE* sampled = spline.CreateFromOutline(outline, 3);
  ASSERT_NE(nullptr, sampled);
  ASSERT_EQ(6u, sampled->GetAnchors().GetSize());
  // Three samples per run at t = 0, 0.5 and 1, so the junction at x = 3 appears twice.
  const float expected[] = {0.0f, 1.5f, 3.0f, 3.0f, 4.0f, 5.0f};
  for (uint32_t index = 0; index < 6; index++)
  {
    EXPECT_NEAR(expected[index], sampled->GetAnchors().Get(index)->point.x, 1e-5f);
    EXPECT_EQ(GRPANCHORPOINT_PLAIN, sampled->GetAnchors().Get(index)->type);
  }
  // The sampled outline belongs to the caller.
  delete sampled;
  // Creating again replaces the runs.
  EXPECT_EQ(4u, spline.Create(outline)->GetSize());

  // Step counts whose float step does not add up to 1 still end on t = 1.
  GRPSPLINE three;
  const XY curve[] = {{0, 0}, {5, 10}, {10, 0}};
  Fill(three, curve, 3);
  // Pairs of requested and expected sample counts: 0 and 1 are raised to 2, so that both ends of
  // the run are present.
  const int counts[][2] = {{11, 11}, {21, 21}, {3, 3}, {33, 33}, {1, 2}, {0, 2}};
  for (const auto& count : counts)
  {
    SCOPED_TRACE(count[0]);
    GRPSPLINE* samples = spline.CreateFromOutline(three, count[0]);
    ASSERT_NE(nullptr, samples);
    ASSERT_EQ(static_cast<uint32_t>(count[1]), samples->GetAnchors().GetSize());
    EXPECT_FLOAT_EQ(10.0f, samples->GetAnchors().GetLast()->point.x);
    delete samples;
  }
}

TEST(GRPBezierTest, CubicCurveByDeCasteljau)
{
  GRPBEZIERCURVE curve;
  EXPECT_FLOAT_EQ(0.0f, curve.GetY(0.5f));
  GRPSPLINE shortOutline;
  const XY three[] = {{0, 0}, {1, 1}, {2, 0}};
  Fill(shortOutline, three, 3);
  // A cubic needs four anchors, so three are refused with null.
  EXPECT_EQ(nullptr, curve.Create(shortOutline));

  GRPSPLINE outline;
  const XY controls[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  Fill(outline, controls, 4);
  ASSERT_NE(nullptr, curve.Create(outline));
  // At t = 0.5 the weights are 1, 3, 3, 1 over 8: x = (3 + 1) / 8 = 0.5 and y = (3 + 3) / 8 =
  // 0.75.
  EXPECT_FLOAT_EQ(0.5f, curve.GetPoint(0.5f).x);
  EXPECT_FLOAT_EQ(0.75f, curve.GetY(0.5f));
  EXPECT_FLOAT_EQ(0.0f, curve.GetPoint(0.0f).x);
  EXPECT_FLOAT_EQ(0.0f, curve.GetY(0.0f));

  // A second outline does not replace the control points.
  GRPSPLINE other;
  const XY easing[] = {{0, 0}, {0.25f, 1}, {0.75f, 1}, {1, 0}};
  Fill(other, easing, 4);
  curve.Create(other);
  EXPECT_FLOAT_EQ(0.75f, curve.GetY(0.5f));

  // Reference values from the direct Bernstein sum in Python.
  GRPBEZIERCURVE easingCurve;
  easingCurve.Create(other);
  EXPECT_NEAR(0.176f, easingCurve.GetPoint(0.2f).x, 1e-6f);
  EXPECT_NEAR(0.48f, easingCurve.GetY(0.2f), 1e-6f);
  EXPECT_NEAR(0.918f, easingCurve.GetPoint(0.9f).x, 1e-6f);
  EXPECT_NEAR(0.27f, easingCurve.GetY(0.9f), 1e-6f);

  XVECTOR<GRPPOINT*> tooShort;
  // An empty list passed in gives the zero point, even though the curve has control points of its
  // own.
  EXPECT_FLOAT_EQ(0.0f, easingCurve.GetPoint(&tooShort, 0.5f).x);
}
