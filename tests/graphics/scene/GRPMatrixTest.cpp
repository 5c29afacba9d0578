/*
 * Checks the engine's 4x4 matrix against glm, with hand-worked numbers where a case can be written
 * out. A test usually makes the same transform twice, once through GRPMATRIX and once in glm, and
 * ExpectMatrix compares the 16 floats. FromGLM goes the other way and hands a glm matrix to the
 * engine, so that inverse, normal matrix and transforms run on known input. The engine's builders
 * take degrees, which is why the glm side converts with glm::radians. Operations that can refuse
 * their input are also checked to leave their target as it was. The matrix stack comes last and
 * works on pointers to matrices.
 */
#include "GRPMatrix.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
// glm keeps its matrices column-major as the engine does, so the 16 floats compare one to one.
void ExpectMatrix(const GRPMATRIX& m, const glm::mat4& expected, float tolerance, const std::string& what)
{
  const float* e = glm::value_ptr(expected);
  // The index is column * 4 + row, so a failure at value 13 means the y translation. A tolerance
  // of 0 accepts only equal values.
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(m.GetData()[i], e[i], tolerance) << what << " value " << i;
}

// Takes degrees and serves as the reference for BuildRotation in its default order.
glm::mat4 Rotation(float x, float y, float z)
{
  // Rz·Ry·Rx: x acts first.
  glm::mat4 m(1.0f);
  // glm::rotate multiplies the new rotation on the right, so the call made last acts on a vector
  // first. Swapping these lines changes the order of the turns.
  m = glm::rotate(m, glm::radians(z), glm::vec3(0, 0, 1));
  m = glm::rotate(m, glm::radians(y), glm::vec3(0, 1, 0));
  m = glm::rotate(m, glm::radians(x), glm::vec3(1, 0, 0));
  return m;
}

// Carries the 16 floats over without transposing, since both sides are column-major.
GRPMATRIX FromGLM(const glm::mat4& m)
{
  GRPMATRIX result;
  result.Set(glm::value_ptr(m));
  return result;
}
} // namespace

TEST(GRPMatrixTest, ConstructionAndAccess)
{
  EXPECT_FLOAT_EQ(GRPMATRIX().GetData()[0], 0);
  // The integer constructor gives the identity for 1, but 2 gives all zeros: the number is not a
  // factor for the diagonal.
  ExpectMatrix(GRPMATRIX(1), glm::mat4(1.0f), 0, "identity");
  ExpectMatrix(GRPMATRIX(2), glm::mat4(0.0f), 0, "other integer");

  // Each value equals its own position, so the numbers expected below can be read as positions in
  // the array.
  const GRPMATRIX m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  float copy[16];
  m.CopyTo(copy);
  for (int i = 0; i < 16; i++)
    EXPECT_FLOAT_EQ(copy[i], static_cast<float>(i));
  GRPMATRIX set;
  set.Set(copy);
  EXPECT_FLOAT_EQ(set.GetData()[13], 13);

  // The fourth column, values 12 to 14, holds the translation.
  const GRPVECTOR translation = m.GetTranslation();
  EXPECT_FLOAT_EQ(translation.x, 12);
  EXPECT_FLOAT_EQ(translation.z, 14);

  float part[9];
  m.CopyTo3x3(part);
  // The upper-left 3x3 skips values 3, 7 and 11 and the whole fourth column.
  const float expected3x3[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
  for (int i = 0; i < 9; i++)
    EXPECT_FLOAT_EQ(part[i], expected3x3[i]);

  const float twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  GRPMATRIX rows(m);
  // Set12 writes three floats to each column and passes over the fourth, so positions 3, 7, 11 and
  // 15 keep the 3, 7, 11 and 15 that came from m.
  rows.Set12(twelve);
  const float expected16[16] = {1, 2, 3, 3, 4, 5, 6, 7, 7, 8, 9, 11, 10, 11, 12, 15};
  for (int i = 0; i < 16; i++)
    EXPECT_FLOAT_EQ(rows.GetData()[i], expected16[i]);
}

// Every builder and product over a table of cases, against glm.
TEST(GRPMatrixTest, BuildersAndProductsAgreeWithGLM)
{
  // One row of the table: build fills a default-constructed matrix, expected is the same transform
  // made by glm, and what names the row in a failure message.
  struct CASE
  {
    const char* what;
    std::function<void(GRPMATRIX&)> build;
    glm::mat4 expected;
  };
  const glm::mat4 I(1.0f);
  // The w of 9 in the translation vector must not reach the matrix. The axis (1, 2, -2) has length
  // 3, so the axis builder has to normalise it as glm::rotate does.
  const CASE cases[] = {
      {"translation", [](GRPMATRIX& m) { m.BuildTranslation(1, -2, 3.5f); },
       glm::translate(I, {1, -2, 3.5f})},
      {"translation vector", [](GRPMATRIX& m) { m.BuildTranslation(GRPVECTOR(4, 5, 6, 9)); },
       glm::translate(I, {4, 5, 6})},
      {"scale", [](GRPMATRIX& m) { m.BuildScale(2, 0.5f, -3); }, glm::scale(I, {2, 0.5f, -3})},
      {"scale vector", [](GRPMATRIX& m) { m.BuildScale(GRPVECTOR(1, 2, 3)); }, glm::scale(I, {1, 2, 3})},
      {"rotation x 90", [](GRPMATRIX& m) { m.BuildRotationX(90); },
       glm::rotate(I, glm::radians(90.0f), {1, 0, 0})},
      {"rotation y -30", [](GRPMATRIX& m) { m.BuildRotationY(-30); },
       glm::rotate(I, glm::radians(-30.0f), {0, 1, 0})},
      {"rotation z 135", [](GRPMATRIX& m) { m.BuildRotationZ(135); },
       glm::rotate(I, glm::radians(135.0f), {0, 0, 1})},
      {"rotation xyz", [](GRPMATRIX& m) { m.BuildRotation(GRPVECTOR(10, 20, 30)); }, Rotation(10, 20, 30)},
      {"rotation 90 90 0", [](GRPMATRIX& m) { m.BuildRotation(GRPVECTOR(90, 90, 0)); }, Rotation(90, 90, 0)},
      {"rotation z first", [](GRPMATRIX& m) { m.BuildRotation(GRPVECTOR(10, 20, 30), false); },
       glm::rotate(I, glm::radians(10.0f), {1, 0, 0}) * glm::rotate(I, glm::radians(20.0f), {0, 1, 0}) *
           glm::rotate(I, glm::radians(30.0f), {0, 0, 1})},
      {"axis rotation", [](GRPMATRIX& m) { m.BuildRotation(75, GRPVECTOR(1, 2, -2)); },
       glm::rotate(I, glm::radians(75.0f), {1, 2, -2})},
      {"product trs",
       [](GRPMATRIX& m)
       {
         GRPMATRIX t, r, s;
         t.BuildTranslation(3, 4, 5);
         r.BuildRotation(GRPVECTOR(15, -40, 70));
         s.BuildScale(2, 3, 4);
         // Read from the right: a point is scaled, then turned, then moved.
         m = t * r * s;
       },
       glm::translate(I, {3, 4, 5}) * Rotation(15, -40, 70) * glm::scale(I, {2, 3, 4})},
      {"product into first operand",
       [](GRPMATRIX& m)
       {
         GRPMATRIX r;
         m.BuildTranslation(1, 2, 3);
         r.BuildRotationY(60);
         // The result is also the left operand, so the product must not overwrite values that its
         // later sums still read.
         m.GetMultiplication(m, r);
       },
       glm::translate(I, {1, 2, 3}) * glm::rotate(I, glm::radians(60.0f), {0, 1, 0})},
      {"product into second operand",
       [](GRPMATRIX& m)
       {
         GRPMATRIX t;
         t.BuildTranslation(1, 2, 3);
         m.BuildRotationY(60);
         // The same overlap with the right operand, which is read in a different pattern and so
         // needs its own case.
         m.GetMultiplication(t, m);
       },
       glm::translate(I, {1, 2, 3}) * glm::rotate(I, glm::radians(60.0f), {0, 1, 0})},
      {"look-at", [](GRPMATRIX& m) { m.BuildLookAt(GRPVECTOR(3, 4, 5), GRPVECTOR(-1, 0.5f, 2)); },
       glm::lookAtRH(glm::vec3(3, 4, 5), glm::vec3(-1, 0.5f, 2), glm::vec3(0, 1, 0))},
      {"look-at down the z axis", [](GRPMATRIX& m) { m.BuildLookAt(GRPVECTOR(0, 0, 3), GRPVECTOR(0, 0, 0)); },
       glm::lookAtRH(glm::vec3(0, 0, 3), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0))},
      {"ortho", [](GRPMATRIX& m) { m.BuildOrtho(-2, 3, -1, 4, 0.5f, 50); },
       glm::ortho(-2.f, 3.f, -1.f, 4.f, 0.5f, 50.f)},
      {"frustum", [](GRPMATRIX& m) { m.BuildFrustum(-1, 1, -1, 1, 1, 3); },
       glm::frustum(-1.f, 1.f, -1.f, 1.f, 1.f, 3.f)},
      {"off-centre frustum", [](GRPMATRIX& m) { m.BuildFrustum(-0.3f, 0.1f, -0.2f, 0.25f, 0.1f, 1000); },
       glm::frustum(-0.3f, 0.1f, -0.2f, 0.25f, 0.1f, 1000.f)},
      // y turned over: the top-left corner maps to (-1, 1).
      {"ortho 2D", [](GRPMATRIX& m) { m.BuildOrtho2D(0, 640, 0, 480, -1, 1); },
       glm::ortho(0.f, 640.f, 480.f, 0.f, -1.f, 1.f)},
  };
  for (const CASE& c : cases)
  {
    GRPMATRIX m;
    c.build(m);
    ExpectMatrix(m, c.expected, 1e-5f, c.what);
  }
}

TEST(GRPMatrixTest, FrustumValuesOfTheDocumentedCase)
{
  GRPMATRIX m;
  // The near plane is 1, the far plane 3 and the window 2 wide and 2 high, so each value can be
  // worked out by hand.
  ASSERT_TRUE(m.BuildFrustum(-1, 1, -1, 1, 1, 3));
  const float* v = m.GetData();
  // 2 * near / (right - left) = 2 / 2 = 1, and the same for the height in value 5.
  EXPECT_FLOAT_EQ(v[0], 1);
  EXPECT_FLOAT_EQ(v[5], 1);
  // -(far + near) / (far - near) = -4 / 2 = -2.
  EXPECT_FLOAT_EQ(v[10], -2);
  // This -1 puts -z into w, which gives the perspective division; value 15 is 0 for the same
  // reason.
  EXPECT_FLOAT_EQ(v[11], -1);
  // -2 * far * near / (far - near) = -6 / 2 = -3.
  EXPECT_FLOAT_EQ(v[14], -3);
  EXPECT_FLOAT_EQ(v[15], 0);
}

TEST(GRPMatrixTest, ProjectionsRefuseEqualOrNonFiniteBounds)
{
  // Starting from the identity makes a partial write visible: a refused build must leave all 16
  // values equal.
  GRPMATRIX m(1);
  EXPECT_FALSE(m.BuildOrtho(1, 1, -1, 1, 0.1f, 10));
  EXPECT_FALSE(m.BuildFrustum(-1, 1, 0, 0, 0.1f, 10));
  EXPECT_FALSE(m.BuildOrtho2D(0, 10, 0, 10, 5, 5));
  // These bounds differ, so a test for equality alone would let them through, yet their sum is
  // NaN.
  EXPECT_FALSE(m.BuildFrustum(-1, 1, -INFINITY, INFINITY, 0.1f, 10));
  // NaN compares unequal to everything, so it too needs a check of its own.
  EXPECT_FALSE(m.BuildOrtho(-1, 1, -1, NAN, 0.1f, 10));
  ExpectMatrix(m, glm::mat4(1.0f), 0, "unchanged");
  for (int i = 0; i < 16; i++)
    EXPECT_TRUE(std::isfinite(m.GetData()[i]));

  // A look-at with no direction, or looking straight up, has no side vector.
  EXPECT_FALSE(m.BuildLookAt(GRPVECTOR(1, 1, 1), GRPVECTOR(1, 1, 1)));
  // The direction (0, 5, 0) is parallel to the up vector (0, 1, 0), so their cross product is zero
  // and cannot be normalised.
  EXPECT_FALSE(m.BuildLookAt(GRPVECTOR(0, 0, 0), GRPVECTOR(0, 5, 0)));
  ExpectMatrix(m, glm::mat4(1.0f), 0, "unchanged");
}

TEST(GRPMatrixTest, InverseAgreesWithGLM)
{
  const glm::mat4 I(1.0f);
  // The last matrix has 0, 1, 2, 5 as its bottom row, so an inverse that assumes an affine matrix
  // fails on it.
  const glm::mat4 cases[] = {
      glm::translate(I, {1, 2, 3}),
      glm::translate(I, {3, -4, 5}) * Rotation(30, 45, 60) * glm::scale(I, {2, 0.5f, 4}),
      glm::lookAtRH(glm::vec3(2, 3, 4), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)),
      glm::frustum(-0.5f, 0.5f, -0.3f, 0.3f, 0.1f, 100.f),
      glm::ortho(-4.f, 4.f, -3.f, 3.f, 1.f, 20.f),
      glm::mat4(2, 0, 1, 0, 1, 3, 0, 1, 0, 1, 4, 2, 1, 0, 0, 5),
  };
  for (const glm::mat4& c : cases)
  {
    GRPMATRIX m = FromGLM(c);
    ASSERT_TRUE(m.Inverse());
    ExpectMatrix(m, glm::inverse(c), 1e-4f, "inverse");
  }

  GRPMATRIX translation;
  translation.BuildTranslation(1, 2, 3);
  translation.Inverse();
  ExpectMatrix(translation, glm::translate(I, {-1, -2, -3}), 1e-6f, "translation inverse");
}

TEST(GRPMatrixTest, SingularMatrixIsLeftAlone)
{
  GRPMATRIX zero(0);
  EXPECT_FALSE(zero.Inverse());
  ExpectMatrix(zero, glm::mat4(0.0f), 0, "zero");

  GRPMATRIX flat;
  // The determinant is 1 * 0 * 1 = 0: y is lost and cannot be recovered.
  flat.BuildScale(1, 0, 1);
  EXPECT_FALSE(flat.Inverse());
  ExpectMatrix(flat, glm::scale(glm::mat4(1.0f), {1, 0, 1}), 0, "flat");

  // The sevens stand for the caller's earlier content, which a refused call must not overwrite.
  float normal[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(flat.GetNormalMatrix(normal));
  EXPECT_FLOAT_EQ(normal[0], 7);
}

TEST(GRPMatrixTest, NormalMatrixAgreesWithGLM)
{
  const glm::mat4 model = glm::translate(glm::mat4(1.0f), {1, 2, 3}) * Rotation(20, 40, 60) *
                          glm::scale(glm::mat4(1.0f), {1, 2, 5});
  // Under uneven scale, here 1, 2, 5, normals stay perpendicular to their surface only with the
  // inverse transpose. Taking the mat3 first drops the translation.
  const glm::mat3 expected = glm::transpose(glm::inverse(glm::mat3(model)));
  float normal[9];
  ASSERT_TRUE(FromGLM(model).GetNormalMatrix(normal));
  for (int i = 0; i < 9; i++)
    EXPECT_NEAR(normal[i], glm::value_ptr(expected)[i], 1e-5f);
}

// The point transform is that of affine matrices: it is compared on affine matrices only.
TEST(GRPMatrixTest, TransformsAgreeWithGLMOnAffineMatrices)
{
  const glm::mat4 I(1.0f);
  const glm::mat4 matrices[] = {
      glm::translate(I, {4, 5, 6}),
      Rotation(0, 0, 90),
      glm::translate(I, {-1, 2, 0.5f}) * Rotation(33, -12, 80) * glm::scale(I, {3, 1, 2}),
      glm::lookAtRH(glm::vec3(1, 2, 8), glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)),
  };
  const glm::vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {2.5f, -3, 7}};
  for (const glm::mat4& c : matrices)
  {
    const GRPMATRIX m = FromGLM(c);
    for (const glm::vec3& p : points)
    {
      // A w of 1 lets the translation column take part; the direction below uses 0 to leave it
      // out.
      const glm::vec4 point = c * glm::vec4(p, 1);
      const GRPVECTOR got = m.TransformPoint(p.x, p.y, p.z);
      EXPECT_NEAR(got.x, point.x, 1e-4f);
      EXPECT_NEAR(got.y, point.y, 1e-4f);
      EXPECT_NEAR(got.z, point.z, 1e-4f);
      // The engine returns w as 0 even for a point, where glm carries 1.
      EXPECT_FLOAT_EQ(got.w, 0);
      const GRPVECTOR byvector = m.TransformPoint(GRPVECTOR(p.x, p.y, p.z, 1));
      EXPECT_FLOAT_EQ(byvector.x, got.x);

      const glm::vec4 direction = c * glm::vec4(p, 0);
      const GRPVECTOR turned = m.TransformDirection(GRPVECTOR(p.x, p.y, p.z));
      EXPECT_NEAR(turned.x, direction.x, 1e-4f);
      EXPECT_NEAR(turned.y, direction.y, 1e-4f);
      EXPECT_NEAR(turned.z, direction.z, 1e-4f);
      EXPECT_FLOAT_EQ(turned.w, 0);
    }
  }
}

TEST(GRPMatrixTest, RotationsTurnAxesCounterClockwise)
{
  GRPMATRIX m;
  m.BuildRotationZ(90);
  // A positive quarter turn takes x to y about z, y to z about x, and z to x about y.
  GRPVECTOR v = m.TransformDirection(1, 0, 0);
  EXPECT_NEAR(v.x, 0, 1e-6f);
  EXPECT_NEAR(v.y, 1, 1e-6f);
  m.BuildRotationX(90);
  v = m.TransformDirection(0, 1, 0);
  EXPECT_NEAR(v.z, 1, 1e-6f);
  m.BuildRotationY(90);
  v = m.TransformDirection(0, 0, 1);
  EXPECT_NEAR(v.x, 1, 1e-6f);

  // (90, 90, 0): x first turns y into z, then y turns z into x.
  m.BuildRotation(GRPVECTOR(90, 90, 0));
  v = m.TransformDirection(0, 1, 0);
  EXPECT_NEAR(v.x, 1, 1e-6f);
  EXPECT_NEAR(v.y, 0, 1e-6f);
  EXPECT_NEAR(v.z, 0, 1e-6f);
}

TEST(GRPMatrixTest, QuaternionRoundTripAgreesWithGLM)
{
  // Near half a turn w approaches 0 (for 179 degrees it is about 0.009), so a conversion that
  // divides by w loses precision. The angles 170, 179 and -170 make x, y and z the largest
  // component in turn.
  const glm::vec3 angles[] = {{10, 20, 30}, {170, 0, 0}, {0, 179, 0}, {0, 0, -170}, {0, 0, 0}, {90, 90, 90}};
  for (const glm::vec3& a : angles)
  {
    GRPMATRIX m;
    m.BuildRotation(GRPVECTOR(a.x, a.y, a.z));
    const GRPVECTOR q = m.GetQuaternion();
    // GetLengthSquared leaves w out, so its square is added to get the full length of the
    // quaternion.
    EXPECT_NEAR(q.GetLengthSquared() + q.w * q.w, 1, 1e-5f);

    GRPMATRIX back;
    back.BuildRotationFromQuaternion(q);
    // Matrices are compared, not quaternions, because q and -q describe the same rotation.
    ExpectMatrix(back, Rotation(a.x, a.y, a.z), 1e-5f, "quaternion");
  }
}

TEST(GRPMatrixTest, Shear)
{
  GRPMATRIX m;
  m.BuildShear(2, 3, 5);
  // The values off the diagonal are products of two arguments: 2 * 3 = 6, 2 * 5 = 10 and 3 * 5 =
  // 15.
  const GRPMATRIX expected(1, 0, 0, 0, 6, 1, 0, 0, 10, 15, 1, 0, 0, 0, 0, 1);
  for (int i = 0; i < 16; i++)
    EXPECT_FLOAT_EQ(m.GetData()[i], expected.GetData()[i]);
}

TEST(GRPMatrixTest, StackProductTakesTheTopFirst)
{
  GRPMATRIXSTACK stack;
  ExpectMatrix(*stack.GetProduct(), glm::mat4(1.0f), 0, "empty");
  EXPECT_EQ(stack.Pop(), nullptr);

  GRPMATRIX s0, s1, s2;
  s0.BuildTranslation(1, 2, 3);
  s1.BuildRotation(GRPVECTOR(0, 45, 0));
  s2.BuildScale(2, 2, 2);
  // The stack holds the addresses it is given, and Pop hands the same ones back, so the matrices
  // must outlive their time on it.
  stack.Push(&s0);
  stack.Push(&s1);
  stack.Push(&s2);
  // The top stands leftmost, s2 * s1 * s0, so a point meets the bottom matrix first: the origin
  // moves to (1, 2, 3), turns to about (2.83, 2, 1.41), then doubles to about (5.66, 4, 2.83).
  const glm::mat4 expected = glm::scale(glm::mat4(1.0f), {2, 2, 2}) * Rotation(0, 45, 0) *
                             glm::translate(glm::mat4(1.0f), {1, 2, 3});
  ExpectMatrix(*stack.GetProduct(), expected, 1e-5f, "product");

  EXPECT_EQ(stack.Pop(), &s2);
  EXPECT_EQ(stack.Pop(), &s1);
  EXPECT_EQ(stack.GetSize(), 1u);
  // Neither the product nor the pop has written into the caller's matrix.
  EXPECT_FLOAT_EQ(s2.GetData()[0], 2);
}
