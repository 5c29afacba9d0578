/*
 * Checks an outline of anchor points through its public calls: winding, point containment,
 * copying, length fractions and bounding box. Each test builds its outlines with Add and compares
 * results with values worked out by hand. The box is the one result held as state: it goes stale
 * as anchors are added, until UpdateBoundingBox is called.
 */
#include "GRPSpline.h"

#include <gtest/gtest.h>

namespace
{
// Corners run counterclockwise with y pointing up, so the signed area is positive: side * side.
void AddSquare(GRPSPLINE& outline, float side)
{
  outline.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(0.0f, 0.0f, 0.0f));
  outline.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(side, 0.0f, 0.0f));
  outline.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(side, side, 0.0f));
  outline.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(0.0f, side, 0.0f));
}

GRPANCHORPOINT At(float x, float y)
{
  return GRPANCHORPOINT(GRPANCHORPOINT_PLAIN, GRPPOINT(x, y, 0.0f));
}
} // namespace

TEST(GRPSplineTest, WindingFollowsTheSignedAreaAboveItsThreshold)
{
  GRPSPLINE square;
  EXPECT_EQ(1, square.tag);
  EXPECT_FALSE(square.IsCounterClockwise());
  AddSquare(square, 1.0f);
  // Kept to show that Reverse moves the anchor objects themselves: the same address must turn up
  // at index 3.
  GRPANCHORPOINT* first = square.GetAnchors().Get(0);
  EXPECT_TRUE(square.IsCounterClockwise());
  EXPECT_TRUE(square.Reverse());
  EXPECT_FALSE(square.IsCounterClockwise());
  EXPECT_EQ(first, square.GetAnchors().Get(3));

  GRPSPLINE tiny;
  // The area is about 1e-12, too small to count in either direction, so a false result doesn't
  // prove a clockwise outline.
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
  // The two tests differ only on the edge x = 1: even-odd counts the left edge as inside but not
  // the right one, while the other test accepts both.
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
  ASSERT_TRUE(outline.Add(GRPANCHORPOINT_CUBIC, point));
  // Changing the source after Add must not reach the stored anchor.
  point.x = 100.0f;
  const GRPANCHORPOINT* anchor = outline.GetAnchors().Get(0);
  EXPECT_EQ(2, anchor->type);
  EXPECT_FLOAT_EQ(1.0f, anchor->point.x);
  EXPECT_FLOAT_EQ(4.0f, anchor->point.w);
  EXPECT_EQ(7, anchor->point.tag);

  outline.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(4.0f, 6.0f, 0.0f));
  outline.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(4.0f, 21.0f, 0.0f));
  XVECTOR<float> fractions;
  // Lengths use x and y only: from (1, 2) to (4, 6) is 5 although z drops by 3, and the next
  // segment is 15. Of the total 20 that gives 5/20 = 0.25 and 15/20 = 0.75. Each share sits at the
  // anchor ending its segment, so the first is 0.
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
  still.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(1.0f, 1.0f, 0.0f));
  still.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(1.0f, 1.0f, 0.0f));
  // The vector still holds three entries from above; the call must replace them, not append.
  ASSERT_TRUE(still.GetSegmentFractions(fractions));
  ASSERT_EQ(2u, fractions.GetSize());
  EXPECT_EQ(0.0f, fractions.Get(1));
}

TEST(GRPSplineTest, BoundingBoxOfTheAnchors)
{
  GRPSPLINE outline;
  // As the elements build theirs, until it is computed.
  const GRPBB* box = outline.GetBoundingBox();
  EXPECT_FLOAT_EQ(box->minpoint.x, -1);
  EXPECT_FLOAT_EQ(box->minpoint.y, -1);
  EXPECT_FLOAT_EQ(box->minpoint.z, 0);
  EXPECT_FLOAT_EQ(box->maxpoint.x, 1);
  EXPECT_FLOAT_EQ(box->maxpoint.z, 1);
  // Without anchors the update reports failure and leaves the box as it was.
  EXPECT_FALSE(outline.UpdateBoundingBox());
  EXPECT_FLOAT_EQ(box->minpoint.x, -1);

  // The first anchor lies inside the final box on every axis, so no axis is decided by it alone.
  outline.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(0.5f, 0.5f, 0.5f));
  outline.Add(GRPANCHORPOINT_CUBIC, GRPPOINT(-3.0f, 2.0f, 1.0f));
  outline.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(4.0f, -1.5f, -2.0f));
  outline.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(1.0f, 7.0f, 0.0f));
  // Point operations do not touch it.
  outline.Reverse();
  EXPECT_FLOAT_EQ(box->maxpoint.x, 1);
  ASSERT_TRUE(outline.UpdateBoundingBox());
  EXPECT_FLOAT_EQ(box->minpoint.x, -3);
  EXPECT_FLOAT_EQ(box->minpoint.y, -1.5f);
  EXPECT_FLOAT_EQ(box->minpoint.z, -2);
  EXPECT_FLOAT_EQ(box->maxpoint.x, 4);
  EXPECT_FLOAT_EQ(box->maxpoint.y, 7);
  EXPECT_FLOAT_EQ(box->maxpoint.z, 1);
  // Extents are maximum minus minimum per axis, so y gives 7 - (-1.5) = 8.5.
  EXPECT_FLOAT_EQ(box->extents[0], 7);
  EXPECT_FLOAT_EQ(box->extents[1], 8.5f);
  EXPECT_FLOAT_EQ(box->extents[2], 3);

  // One anchor gives a box of zero size at that point; the initial -1 to 1 range must not be
  // merged in.
  GRPSPLINE single;
  single.Add(GRPANCHORPOINT_PLAIN, GRPPOINT(2.0f, 3.0f, 4.0f));
  ASSERT_TRUE(single.UpdateBoundingBox());
  EXPECT_FLOAT_EQ(single.GetBoundingBox()->minpoint.y, 3);
  EXPECT_FLOAT_EQ(single.GetBoundingBox()->maxpoint.y, 3);
  EXPECT_FLOAT_EQ(single.GetBoundingBox()->extents[2], 0);
}
