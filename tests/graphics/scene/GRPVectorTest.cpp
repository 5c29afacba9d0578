/*
 * Checks vector and point arithmetic against figures worked by hand and, for products and
 * rotation, against GLM as an independent reference. In the vector operations w is carried along
 * but takes no part in the arithmetic, so many checks give it a telling value and look for it
 * afterwards. The point checks cover the tag a point carries and the segment and angle functions,
 * whose inputs here differ in x and y alone.
 */
#include "GRPVector.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

namespace
{
void ExpectVector(const GRPVECTOR& v, float x, float y, float z, float w)
{
  // The coordinates may carry rounding from roots and trigonometry, so they get an absolute
  // tolerance; w is expected to be carried over and is compared more tightly.
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
  EXPECT_FLOAT_EQ(v.w, w);
}
} // namespace

TEST(GRPVectorTest, NewVectorIsZeroAndSetKeepsW)
{
  GRPVECTOR v;
  ExpectVector(v, 0, 0, 0, 0);

  v.Set(1, 2, 3, 7);
  // From here each Set writes x, y and z alone: the 7 outlasts the vector's w of 11 and the
  // point's tag of 5.
  v.Set(4, 5, 6);
  ExpectVector(v, 4, 5, 6, 7);
  v.Set(GRPVECTOR(8, 9, 10, 11));
  ExpectVector(v, 8, 9, 10, 7);
  v.Set(GRPPOINT(1, 1, 1, 5));
  ExpectVector(v, 1, 1, 1, 7);

  GRPVECTOR copy;
  // Assignment, unlike Set, takes w along: 0 becomes 7.
  copy = v;
  ExpectVector(copy, 1, 1, 1, 7);
}

TEST(GRPVectorTest, PointConversions)
{
  GRPPOINT point(2, 3, 4, 9);
  // The tag 9 does not end up in w, which is 1 for a converted point; on the way back w is dropped
  // and the tag is 0.
  ExpectVector(GRPVECTOR::FromPoint(point), 2, 3, 4, 1);

  const GRPPOINT back = GRPVECTOR(5, 6, 7, 8).ToPoint();
  EXPECT_EQ(back.tag, 0);
  EXPECT_FLOAT_EQ(back.x, 5);
  EXPECT_FLOAT_EQ(back.y, 6);
  EXPECT_FLOAT_EQ(back.z, 7);
}

TEST(GRPVectorTest, LengthAndNormalizeIgnoreW)
{
  GRPVECTOR v(3, 4, 0, 1);
  EXPECT_FLOAT_EQ(v.GetLength(), 5);
  // 9 + 16 = 25; counting w would give 26.
  EXPECT_FLOAT_EQ(v.GetLengthSquared(), 25);
  v.Normalize();
  ExpectVector(v, 0.6f, 0.8f, 0, 1);

  GRPVECTOR zero(0, 0, 0, 5);
  // A vector of length zero has no direction and must stay as it is; dividing by its length would
  // give NaN.
  zero.Normalize();
  ExpectVector(zero, 0, 0, 0, 5);

  GRPVECTOR out;
  GRPVECTOR(0, 0, -2, 3).GetNormalized(out);
  ExpectVector(out, 0, 0, -1, 3);
}

TEST(GRPVectorTest, CrossAndDotAgreeWithGLM)
{
  struct CASE
  {
    glm::vec3 a;
    glm::vec3 b;
  };
  // The swapped unit axes catch a wrong sign, and the equal vectors must give a zero cross
  // product.
  const CASE cases[] = {
      {{1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}},
      {{1.5f, -2, 3}, {0.25f, 4, -1}},
      {{-7, 0.5f, 2}, {-7, 0.5f, 2}},
  };
  for (const CASE& c : cases)
  {
    const glm::vec3 cross = glm::cross(c.a, c.b);
    GRPVECTOR a(c.a.x, c.a.y, c.a.z, 2);
    GRPVECTOR b(c.b.x, c.b.y, c.b.z, 3);

    GRPVECTOR result(0, 0, 0, 9);
    // The form with two arguments writes into its target, which keeps its own w of 9; the form
    // with one argument returns a vector with the left operand's w of 2.
    result.CrossProduct(a, b);
    ExpectVector(result, cross.x, cross.y, cross.z, 9);
    ExpectVector(a.CrossProduct(b), cross.x, cross.y, cross.z, 2);
    // Including w would add 2 * 3 = 6 to the result.
    EXPECT_NEAR(GRPVECTOR::DotProduct(a, b), glm::dot(c.a, c.b), 1e-5f);
  }

  // The target may be an operand.
  GRPVECTOR a(1, 0, 0);
  // The components must be worked out before the target is written: z is 1 * 1 - 0 * 0 = 1, but
  // with x already overwritten by 0 it would come out as 0.
  a.CrossProduct(a, GRPVECTOR(0, 1, 0));
  ExpectVector(a, 0, 0, 1, 0);
}

TEST(GRPVectorTest, BinaryOperatorsLeaveOperandsAlone)
{
  const GRPVECTOR a(5, 6, 7, 1);
  const GRPVECTOR b(1, 2, 3, 4);
  // The result has the left operand's w, 1, not the sum 5; a plain number acts on x, y and z
  // alike.
  ExpectVector(a + b, 6, 8, 10, 1);
  ExpectVector(a - b, 4, 4, 4, 1);
  ExpectVector(a * 2, 10, 12, 14, 1);
  ExpectVector(a / 2, 2.5f, 3, 3.5f, 1);
  ExpectVector(a + 1, 6, 7, 8, 1);
  ExpectVector(a - 1, 4, 5, 6, 1);
  ExpectVector(a, 5, 6, 7, 1);
  ExpectVector(b, 1, 2, 3, 4);

  GRPVECTOR c(a);
  c -= b;
  ExpectVector(c, 4, 4, 4, 1);
  c += b;
  ExpectVector(c, 5, 6, 7, 1);
}

TEST(GRPVectorTest, RotateAboutAxisAgreesWithGLM)
{
  struct CASE
  {
    float degrees;
    glm::vec3 axis;
    glm::vec3 v;
  };
  // The axes (1, 1, 1) and (0, 3, 0) are not of unit length. GLM normalizes its axis, so Rotate
  // agrees only if the axis length has no effect on its result.
  const CASE cases[] = {
      {90, {0, 0, 1}, {1, 0, 0}},
      {-45, {0, 1, 0}, {1, 2, 3}},
      {30, {1, 1, 1}, {0.5f, -1, 2}},
      {200, {0, 3, 0}, {4, 0, -1}},
  };
  for (const CASE& c : cases)
  {
    const glm::vec4 expected =
        glm::rotate(glm::mat4(1.0f), glm::radians(c.degrees), c.axis) * glm::vec4(c.v, 0);
    GRPVECTOR v(c.v.x, c.v.y, c.v.z, 6);
    v.Rotate(c.degrees, GRPVECTOR(c.axis.x, c.axis.y, c.axis.z));
    ExpectVector(v, expected.x, expected.y, expected.z, 6);
  }
}

TEST(GRPVectorTest, ConstantVectors)
{
  ExpectVector(GRPVECTOR_ORIGIN, 0, 0, 0, 0);
  ExpectVector(GRPVECTOR_FORWARD, 0, 0, -1, 0);
  ExpectVector(GRPVECTOR_UP, 0, 1, 0, 0);
  ExpectVector(GRPVECTOR_DOWN, 0, -1, 0, 0);
  ExpectVector(GRPVECTOR_BACKWARD, 0, 0, 1, 0);
  ExpectVector(GRPVECTOR_LEFT, -1, 0, 0, 0);
  ExpectVector(GRPVECTOR_RIGHT, 1, 0, 0, 0);
}

TEST(GRPPointTest, ConstructionCopyAndClear)
{
  GRPPOINT zero;
  EXPECT_EQ(zero.tag, 0);
  EXPECT_FLOAT_EQ(zero.w, 0);

  GRPPOINT p(1, 2, 3, 4);
  p.w = 5;
  GRPPOINT copy(p);
  EXPECT_EQ(copy.tag, 4);
  EXPECT_FLOAT_EQ(copy.w, 5);
  // A point built from a pointer takes the tag but leaves w at 0, whereas the copy above has the
  // 5.
  GRPPOINT curve(&p);
  EXPECT_EQ(curve.tag, 4);
  EXPECT_FLOAT_EQ(curve.z, 3);
  EXPECT_FLOAT_EQ(curve.w, 0);

  const GRPPOINT d = p.Sub(GRPPOINT(0.5f, 1, 4));
  EXPECT_FLOAT_EQ(d.x, 0.5f);
  EXPECT_FLOAT_EQ(d.y, 1);
  EXPECT_FLOAT_EQ(d.z, -1);

  p.Clear();
  EXPECT_EQ(p.tag, 0);
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.w, 0);
}

TEST(GRPPointTest, OnSegmentIsTheBoxTestWithBorders)
{
  const GRPPOINT p(0, 0, 0);
  const GRPPOINT r(2, 4, 0);
  EXPECT_TRUE(OnSegment(p, p, r));
  EXPECT_TRUE(OnSegment(p, r, r));
  EXPECT_TRUE(OnSegment(p, GRPPOINT(1, 2, 0), r));
  // Inside the box though off the line: the box alone is tested.
  EXPECT_TRUE(OnSegment(p, GRPPOINT(2, 0, 0), r));
  EXPECT_FALSE(OnSegment(p, GRPPOINT(3, 2, 0), r));
  EXPECT_FALSE(OnSegment(p, GRPPOINT(1, -0.1f, 0), r));
}

TEST(GRPPointTest, SegmentIntersection)
{
  const GRPPOINT p1(0, 0, 0);
  const GRPPOINT p2(2, 2, 0);

  GRPPOINT out(0, 0, 9, 3);
  // The lines y = x and y = 2 - x meet at (1, 1). Only x and y of the output are written, so z and
  // the tag keep their values.
  EXPECT_TRUE(SegmentIntersection(p1, p2, GRPPOINT(0, 2, 0), GRPPOINT(2, 0, 0), out));
  EXPECT_FLOAT_EQ(out.x, 1);
  EXPECT_FLOAT_EQ(out.y, 1);
  EXPECT_FLOAT_EQ(out.z, 9);
  EXPECT_EQ(out.tag, 3);

  // The crossing of the lines is outside the first segment.
  EXPECT_FALSE(SegmentIntersection(p1, p2, GRPPOINT(5, 7, 0), GRPPOINT(7, 5, 0), out));
  // The output is written although the result is false: y = x and x + y = 12 meet at (6, 6).
  // Callers must go by the result, not by a changed point.
  EXPECT_FLOAT_EQ(out.x, 6);
  EXPECT_FLOAT_EQ(out.y, 6);

  // Parallel: out untouched.
  GRPPOINT untouched(-1, -1, 0);
  EXPECT_FALSE(SegmentIntersection(p1, p2, GRPPOINT(1, 0, 0), GRPPOINT(3, 2, 0), untouched));
  EXPECT_FLOAT_EQ(untouched.x, -1);
  EXPECT_FLOAT_EQ(untouched.y, -1);

  // Only the first segment is tested: the second one ends before the crossing.
  EXPECT_TRUE(SegmentIntersection(p1, p2, GRPPOINT(0, 2, 0), GRPPOINT(0.5f, 1.5f, 0), out));
}

TEST(GRPPointTest, SegmentsCrossByOrientation)
{
  struct CASE
  {
    GRPPOINT p1, p2, p3, p4;
    bool cross;
  };
  // Here the crossing must lie on both segments: the second row is the pair that
  // SegmentIntersection accepts above.
  const CASE cases[] = {
      {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true},
      {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0.5f, 1.5f, 0}, false},
      {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, true},  // collinear, overlapping
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, false}, // collinear, apart
      {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 5, 0}, true},  // touching at an end
      {{0, 0, 0}, {2, 2, 0}, {1, 0, 0}, {3, 2, 0}, false}, // parallel
  };
  for (const CASE& c : cases)
    EXPECT_EQ(SegmentsCross(c.p1, c.p2, c.p3, c.p4), c.cross);
}

TEST(GRPPointTest, AngleOfDirectionInZeroTo360)
{
  const GRPPOINT a(1, 1, 0);
  // The angle is in degrees from +x towards +y, seen from the first point. In the last check the
  // direction is (1, -1), so -45 is reported as 315.
  EXPECT_NEAR(GetAngle2D(a, GRPPOINT(2, 1, 0)), 0, 1e-4f);
  EXPECT_NEAR(GetAngle2D(a, GRPPOINT(1, 2, 0)), 90, 1e-4f);
  EXPECT_NEAR(GetAngle2D(a, GRPPOINT(0, 1, 0)), 180, 1e-4f);
  EXPECT_NEAR(GetAngle2D(a, GRPPOINT(1, 0, 0)), 270, 1e-4f);
  EXPECT_NEAR(GetAngle2D(a, GRPPOINT(2, 0, 0)), 315, 1e-4f);
}
