#include "GRPSpline.h"

#include <gtest/gtest.h>

namespace
{
void AddSquare(GRPSPLINE& outline, float side)
{
  outline.Add(0, GRPPOINT(0.0f, 0.0f, 0.0f));
  outline.Add(0, GRPPOINT(side, 0.0f, 0.0f));
  outline.Add(0, GRPPOINT(side, side, 0.0f));
  outline.Add(0, GRPPOINT(0.0f, side, 0.0f));
}

GRPANCHORPOINT At(float x, float y)
{
  return GRPANCHORPOINT(0, GRPPOINT(x, y, 0.0f));
}
} // namespace

TEST(GRPSplineTest, WindingFollowsTheSignedAreaAboveItsThreshold)
{
  GRPSPLINE square;
  EXPECT_EQ(1, square.tag);
  EXPECT_FALSE(square.IsCounterClockwise());
  AddSquare(square, 1.0f);
  GRPANCHORPOINT* first = square.GetAnchors().Get(0);
  EXPECT_TRUE(square.IsCounterClockwise());
  EXPECT_TRUE(square.Reverse());
  EXPECT_FALSE(square.IsCounterClockwise());
  EXPECT_EQ(first, square.GetAnchors().Get(3));

  GRPSPLINE tiny;
  AddSquare(tiny, 1e-6f);
  EXPECT_FALSE(tiny.IsCounterClockwise());
  tiny.Reverse();
  EXPECT_FALSE(tiny.IsCounterClockwise());
}

TEST(GRPSplineTest, PointTestsAgainstTheUnitSquare)
{
  GRPSPLINE empty;
  EXPECT_FALSE(empty.IsPointInside(At(0.0f, 0.0f)));
  EXPECT_FALSE(empty.IsPointOnOrInside(GRPPOINT(0.0f, 0.0f, 0.0f)));

  GRPSPLINE square;
  AddSquare(square, 1.0f);
  struct CASE
  {
    float x, y;
    bool evenOdd;
    bool onOrInside;
  };
  const CASE cases[] = {
      {0.5f, 0.5f, true, true},    {1.5f, 0.5f, false, false}, {0.5f, 1.5f, false, false},
      {0.0f, 0.5f, true, true},    {1.0f, 0.5f, false, true},  {-0.5f, 0.5f, false, false},
      {0.5f, -0.1f, false, false},
  };
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(testing::Message() << item.x << ", " << item.y);
    EXPECT_EQ(item.evenOdd, square.IsPointInside(At(item.x, item.y)));
    EXPECT_EQ(item.onOrInside, square.IsPointOnOrInside(GRPPOINT(item.x, item.y, 0.0f)));
  }
}

TEST(GRPSplineTest, AnchorsHoldCopiesAndFractionsShareTheLength)
{
  GRPPOINT point(1.0f, 2.0f, 3.0f, 7);
  point.w = 4.0f;
  GRPSPLINE outline;
  ASSERT_TRUE(outline.Add(2, point));
  point.x = 100.0f;
  const GRPANCHORPOINT* anchor = outline.GetAnchors().Get(0);
  EXPECT_EQ(2, anchor->type);
  EXPECT_FLOAT_EQ(1.0f, anchor->point.x);
  EXPECT_FLOAT_EQ(4.0f, anchor->point.w);
  EXPECT_EQ(7, anchor->point.tag);

  outline.Add(0, GRPPOINT(4.0f, 6.0f, 0.0f));
  outline.Add(0, GRPPOINT(4.0f, 21.0f, 0.0f));
  XVECTOR<float> fractions;
  ASSERT_TRUE(outline.GetSegmentFractions(fractions));
  ASSERT_EQ(3u, fractions.GetSize());
  EXPECT_FLOAT_EQ(0.0f, fractions.Get(0));
  EXPECT_FLOAT_EQ(0.25f, fractions.Get(1));
  EXPECT_FLOAT_EQ(0.75f, fractions.Get(2));

  GRPSPLINE copy;
  ASSERT_TRUE(copy.CopyFrom(outline));
  ASSERT_EQ(3u, copy.GetAnchors().GetSize());
  EXPECT_NE(outline.GetAnchors().Get(1), copy.GetAnchors().Get(1));
  EXPECT_FLOAT_EQ(21.0f, copy.GetAnchors().Get(2)->point.y);

  // Coinciding anchors have no length to share: no division by zero.
  GRPSPLINE still;
  still.Add(0, GRPPOINT(1.0f, 1.0f, 0.0f));
  still.Add(0, GRPPOINT(1.0f, 1.0f, 0.0f));
  ASSERT_TRUE(still.GetSegmentFractions(fractions));
  ASSERT_EQ(2u, fractions.GetSize());
  EXPECT_EQ(0.0f, fractions.Get(1));
}
