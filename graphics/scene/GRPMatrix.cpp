/*
 * Fills, combines and applies 4x4 float matrices held in one array of 16 values. The builders
 * overwrite the whole matrix: they start from Clean or LoadIdentity and then write the elements
 * that differ, so nothing of the earlier content survives. Those that can fail test their input
 * first and touch the values only afterwards. Products and inverses are worked out in local
 * arrays, so the operands may be the matrix being written. The stack folds the matrices it points
 * to into its own product member each time GetProduct is called.
 */
#include "GRPMatrix.h"

#include <cmath>

namespace
{
// Pi / 180, so 90 degrees become about 1.5708 radians for std::sin and std::cos.
constexpr float DEGREESTORADIANS = 0.017453292f;

// Bounds a projection can be built from: finite, and no pair equal.
bool UsableBounds(float left, float right, float bottom, float top, float nearplane, float farplane)
{
  const float bounds[6] = {left, right, bottom, top, nearplane, farplane};
  for (float bound : bounds)
  {
    // NaN has to be caught here, because it compares unequal to everything and would pass the pair
    // test below.
    if (!std::isfinite(bound))
      return false;
  }
  // The builders divide by these differences. A reversed pair, such as left 800 and right 0,
  // passes and mirrors that axis.
  return left != right && bottom != top && nearplane != farplane;
}
} // namespace

GRPMATRIX::GRPMATRIX()
{
  Clean();
}

GRPMATRIX::GRPMATRIX(int value)
{
  Clean();
  if (value == 1)
    LoadIdentity();
}

// Arguments run down the columns: m1 is row 1 of column 0. A matrix typed row by row in the call
// comes out transposed.
GRPMATRIX::GRPMATRIX(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                     float m9, float m10, float m11, float m12, float m13, float m14, float m15)
    : values{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
{
}

void GRPMATRIX::Clean()
{
  for (float& value : values)
    value = 0.0f;
}

void GRPMATRIX::LoadIdentity()
{
  Clean();
  values[0] = values[5] = values[10] = values[15] = 1.0f;
}

void GRPMATRIX::Set(const float* source)
{
  for (int i = 0; i < 16; i++)
    values[i] = source[i];
}

void GRPMATRIX::CopyTo(float* target) const
{
  for (int i = 0; i < 16; i++)
    target[i] = values[i];
}

// The source is packed with three floats per column: c = 2, r = 1 reads source[7] and writes
// values[9]. Since values[3], [7], [11] and [15] are not written, load the identity first if the
// matrix may still be all zero.
void GRPMATRIX::Set12(const float* source)
{
  for (int c = 0; c < 4; c++)
    for (int r = 0; r < 3; r++)
      values[c * 4 + r] = source[c * 3 + r];
}

GRPVECTOR GRPMATRIX::GetTranslation() const
{
  return GRPVECTOR(values[12], values[13], values[14]);
}

// Skips each column's fourth value: c = 1, r = 2 takes values[6] to target[5].
void GRPMATRIX::CopyTo3x3(float* target) const
{
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++)
      target[c * 3 + r] = values[c * 4 + r];
}

// Works on a copy, so this matrix keeps its values. The transposed inverse keeps normals
// perpendicular to a surface under uneven scaling: a scale of (2, 1, 1) gives a factor of 0.5 for
// a normal's x. The results are not unit length in general and need normalising after use.
bool GRPMATRIX::GetNormalMatrix(float* target) const
{
  GRPMATRIX inverse(*this);
  if (!inverse.Inverse())
    return false;
  // Transposed while copied: element (r, c) of the result is element (c, r) of the inverse.
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++)
      target[c * 3 + r] = inverse.values[r * 4 + c];
  return true;
}

void GRPMATRIX::GetMultiplication(const GRPMATRIX& a, const GRPMATRIX& b)
{
  // Every input is read before the first output is written: this may be a or b.
  float result[16];
  // Column c of the result is a applied to column c of b. With a scaling by 2 and b translating by
  // (3, 0, 0), result[12] is 2 * 3 = 6; with the two swapped it is 3, so the order of the operands
  // matters.
  for (int c = 0; c < 4; c++)
    for (int r = 0; r < 4; r++)
      result[c * 4 + r] = a.values[r] * b.values[c * 4] + a.values[4 + r] * b.values[c * 4 + 1] +
                          a.values[8 + r] * b.values[c * 4 + 2] + a.values[12 + r] * b.values[c * 4 + 3];
  Set(result);
}

GRPMATRIX GRPMATRIX::operator*(const GRPMATRIX& b) const
{
  GRPMATRIX result;
  result.GetMultiplication(*this, b);
  return result;
}

GRPMATRIX GRPMATRIX::Multiply(const GRPMATRIX& b) const
{
  return *this * b;
}

// Turns y towards z: at 90 degrees column 1 becomes (0, 0, 1), so the vector (0, 1, 0) ends on the
// z axis.
void GRPMATRIX::BuildRotationX(float degrees)
{
  const float angle = degrees * DEGREESTORADIANS;
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  Clean();
  values[0] = 1.0f;
  values[5] = c;
  values[6] = s;
  values[9] = -s;
  values[10] = c;
  values[15] = 1.0f;
}

// Turns z towards x, which is why the minus sign sits at values[2] here and not in the later
// column as for x and z.
void GRPMATRIX::BuildRotationY(float degrees)
{
  const float angle = degrees * DEGREESTORADIANS;
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  Clean();
  values[0] = c;
  values[2] = -s;
  values[5] = 1.0f;
  values[8] = s;
  values[10] = c;
  values[15] = 1.0f;
}

// Turns x towards y: at 90 degrees the vector (1, 0, 0) becomes (0, 1, 0).
void GRPMATRIX::BuildRotationZ(float degrees)
{
  const float angle = degrees * DEGREESTORADIANS;
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  Clean();
  values[0] = c;
  values[1] = s;
  values[4] = -s;
  values[5] = c;
  values[10] = 1.0f;
  values[15] = 1.0f;
}

void GRPMATRIX::BuildRotation(const GRPVECTOR& angles)
{
  BuildRotation(angles, true);
}

// The order changes the result. For angles (90, 0, 90) the vector (0, 1, 0) goes to (0, 0, 1) with
// xfirst, as x lifts it onto the z axis and z then leaves it there. Without xfirst, z turns it to
// (-1, 0, 0) first and x leaves that alone.
void GRPMATRIX::BuildRotation(const GRPVECTOR& angles, bool xfirst)
{
  GRPMATRIX rx;
  GRPMATRIX ry;
  GRPMATRIX rz;
  rx.BuildRotationX(angles.x);
  ry.BuildRotationY(angles.y);
  rz.BuildRotationZ(angles.z);
  if (xfirst)
    GetMultiplication(rz * ry, rx);
  else
    GetMultiplication(rx * ry, rz);
}

void GRPMATRIX::BuildRotation(float degrees, const GRPVECTOR& axis)
{
  GRPVECTOR unit(axis);
  // Tested before Normalize, since a vector of length 0 has no direction to scale to length 1.
  if (unit.GetLength() == 0.0f)
  {
    LoadIdentity();
    return;
  }
  unit.Normalize();

  const float angle = degrees * DEGREESTORADIANS;
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  // The axis-angle formula: t weights the part along the axis, c the part across it and s the
  // turn. Axis (0, 0, 5) with 90 degrees gives unit z, t = 1, s = 1 and c = 0, so values[1] is 1
  // and values[4] is -1, the same as BuildRotationZ(90).
  const float t = 1.0f - c;
  const float x = unit.x;
  const float y = unit.y;
  const float z = unit.z;

  Clean();
  values[0] = t * x * x + c;
  values[1] = t * x * y + s * z;
  values[2] = t * x * z - s * y;
  values[4] = t * x * y - s * z;
  values[5] = t * y * y + c;
  values[6] = t * y * z + s * x;
  values[8] = t * x * z + s * y;
  values[9] = t * y * z - s * x;
  values[10] = t * z * z + c;
  values[15] = 1.0f;
}

// Relies on a unit quaternion and does not normalise it. (0, 0, 0.7071, 0.7071) gives values[0] =
// 0 and values[1] = 1, a quarter turn about z, whereas (0, 0, 1, 1) would give -1 and 2, which is
// no rotation.
void GRPMATRIX::BuildRotationFromQuaternion(const GRPVECTOR& q)
{
  Clean();
  values[0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  values[1] = 2.0f * (q.x * q.y + q.w * q.z);
  values[2] = 2.0f * (q.x * q.z - q.w * q.y);
  values[4] = 2.0f * (q.x * q.y - q.w * q.z);
  values[5] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  values[6] = 2.0f * (q.y * q.z + q.w * q.x);
  values[8] = 2.0f * (q.x * q.z + q.w * q.y);
  values[9] = 2.0f * (q.y * q.z - q.w * q.x);
  values[10] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  values[15] = 1.0f;
}

// Each branch takes one component from the diagonal and divides by four times that component to
// get the others. The choice of branch keeps this divisor well away from 0. The rotation part must
// be free of scale, or the result is not of unit length.
GRPVECTOR GRPMATRIX::GetQuaternion() const
{
  // Element (r, c) is values[c * 4 + r].
  const float m00 = values[0], m11 = values[5], m22 = values[10];
  const float m01 = values[4], m10 = values[1];
  const float m02 = values[8], m20 = values[2];
  const float m12 = values[9], m21 = values[6];

  const float trace = m00 + m11 + m22;
  GRPVECTOR q;
  if (trace > 0.0f)
  {
    // s is 4w. As the trace is above 0, the root is above 1 and s above 2. The identity has trace
    // 3, so s = 4 and w = 1.
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q.Set((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s);
  }
  else if (m00 > m11 && m00 > m22)
  {
    // s is 4x. A half turn about x has the diagonal (1, -1, -1) and trace -1, where w is 0 and
    // could not be divided by; here s = 4 and x = 1.
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q.Set(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
  }
  else if (m11 > m22)
  {
    // s is 4y. A tie between m00 and m11 also lands here: the diagonal (0, 0, -1) gives s = 2.828
    // and y = 0.707.
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q.Set((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
  }
  else
  {
    // s is 4z, for the case where m22 is at least as large as m11 and no earlier branch applied.
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q.Set((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
  }
  return q;
}

void GRPMATRIX::BuildScale(float x, float y, float z)
{
  Clean();
  values[0] = x;
  values[5] = y;
  values[10] = z;
  values[15] = 1.0f;
}

void GRPMATRIX::BuildScale(const GRPVECTOR& scale)
{
  BuildScale(scale.x, scale.y, scale.z);
}

void GRPMATRIX::BuildTranslation(float x, float y, float z)
{
  LoadIdentity();
  values[12] = x;
  values[13] = y;
  values[14] = z;
}

void GRPMATRIX::BuildTranslation(const GRPVECTOR& translation)
{
  BuildTranslation(translation.x, translation.y, translation.z);
}

// Adds multiples of later coordinates to earlier ones: x gains a·b·y + a·c·z and y gains b·c·z.
// With a = 1, b = 2, c = 3 the point (0, 1, 1) goes to (5, 7, 1).
void GRPMATRIX::BuildShear(float a, float b, float c)
{
  LoadIdentity();
  values[4] = a * b;
  values[8] = a * c;
  values[9] = b * c;
}

bool GRPMATRIX::BuildLookAt(const GRPVECTOR& eye, const GRPVECTOR& target)
{
  GRPVECTOR forward = target - eye;
  if (forward.GetLength() == 0.0f)
    return false;
  forward.Normalize();
  GRPVECTOR side = forward.CrossProduct(GRPVECTOR_UP);
  // The cross product vanishes when forward is parallel to GRPVECTOR_UP, which leaves no sideways
  // direction to normalise.
  if (side.GetLength() == 0.0f)
    return false;
  side.Normalize();
  // Already of unit length, because side and forward are unit vectors at right angles.
  const GRPVECTOR up = side.CrossProduct(forward);

  // Written only after both tests, so a refused view keeps the old matrix. The camera axes go into
  // the rows, which makes this the inverse of the camera's own rotation.
  LoadIdentity();
  values[0] = side.x;
  values[4] = side.y;
  values[8] = side.z;
  values[1] = up.x;
  values[5] = up.y;
  values[9] = up.z;
  values[2] = -forward.x;
  values[6] = -forward.y;
  values[10] = -forward.z;
  // Moves the eye to the origin, measured along the camera axes. For eye (0, 0, 5) looking at the
  // origin, forward is (0, 0, -1) and values[14] is -5, so the target lies 5 units down the
  // negative z axis. The third line has no minus because its row holds -forward.
  values[12] = -GRPVECTOR::DotProduct(side, eye);
  values[13] = -GRPVECTOR::DotProduct(up, eye);
  values[14] = GRPVECTOR::DotProduct(forward, eye);
  return true;
}

bool GRPMATRIX::BuildOrtho(float left, float right, float bottom, float top, float nearplane, float farplane)
{
  if (!UsableBounds(left, right, bottom, top, nearplane, farplane))
    return false;
  Clean();
  // Each axis is scaled and shifted to -1..1. With left 0 and right 800, values[0] is 0.0025 and
  // values[12] is -1, so x = 0 gives -1 and x = 800 gives 1.
  values[0] = 2.0f / (right - left);
  values[5] = 2.0f / (top - bottom);
  values[10] = -2.0f / (farplane - nearplane);
  values[12] = -(right + left) / (right - left);
  values[13] = -(top + bottom) / (top - bottom);
  values[14] = -(farplane + nearplane) / (farplane - nearplane);
  values[15] = 1.0f;
  return true;
}

bool GRPMATRIX::BuildFrustum(float left, float right, float bottom, float top, float nearplane,
                             float farplane)
{
  if (!UsableBounds(left, right, bottom, top, nearplane, farplane))
    return false;
  Clean();
  values[0] = 2.0f * nearplane / (right - left);
  values[5] = 2.0f * nearplane / (top - bottom);
  values[8] = (right + left) / (right - left);
  values[9] = (top + bottom) / (top - bottom);
  values[10] = -(farplane + nearplane) / (farplane - nearplane);
  // Makes the resulting w equal to -z, and values[15] must stay 0 for that. With planes 1 and 3,
  // values[10] is -2 and values[14] is -3: z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1
  // after division by w.
  values[11] = -1.0f;
  values[14] = -(2.0f * farplane * nearplane) / (farplane - nearplane);
  return true;
}

bool GRPMATRIX::BuildOrtho2D(float left, float right, float bottom, float top, float nearplane,
                             float farplane)
{
  if (!BuildOrtho(left, right, bottom, top, nearplane, farplane))
    return false;
  // Only the y row differs from BuildOrtho, with both signs turned. For bottom 0 and top 600, y =
  // 0 now lands on 1, the upper edge, and y = 600 on -1.
  values[5] = -2.0f / (top - bottom);
  values[13] = (top + bottom) / (top - bottom);
  return true;
}

// Divides the adjugate by the determinant. All reading is done from the local copy m, and values
// is written only once the determinant is known to be usable.
bool GRPMATRIX::Inverse()
{
  // The values read transposed: m[i] is row-major.
  float m[16];
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      m[r * 4 + c] = values[c * 4 + r];

  // Cofactors of the row-major array (the adjugate), as inv[i] with inv = adj(m) laid out row-major.
  float inv[16];
  // Every entry is a signed 3x3 minor with row and column exchanged: inv[4], row 1 of column 0,
  // leaves out row 0 and column 1 of m and carries a minus because 0 + 1 is odd.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

  // Expansion along the first row of m, reusing the cofactors in the first column of inv.
  const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // Compared with exactly 0 and no tolerance, because small scales are valid: a uniform scale of
  // 0.01 has a determinant of only about 0.000001.
  if (determinant == 0.0f)
    return false;

  // inv is the row-major inverse; written back transposed into the column-major layout.
  const float factor = 1.0f / determinant;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      values[c * 4 + r] = inv[r * 4 + c] * factor;
  return true;
}

GRPVECTOR GRPMATRIX::TransformPoint(float x, float y, float z) const
{
  // For an affine matrix values[3], [7] and [11] are 0 and values[15] is 1, so w and s are both 1
  // and the translation is added in full.
  const float w = values[3] * x + values[7] * y + values[11] * z + values[15];
  const float s = 1.0f / w;
  return GRPVECTOR(values[0] * x + values[4] * y + values[8] * z + values[12] * s,
                   values[1] * x + values[5] * y + values[9] * z + values[13] * s,
                   values[2] * x + values[6] * y + values[10] * z + values[14] * s, 0.0f);
}

GRPVECTOR GRPMATRIX::TransformPoint(const GRPVECTOR& point) const
{
  return TransformPoint(point.x, point.y, point.z);
}

// Scale in the matrix changes the length of the result: under a scale of 2, (1, 0, 0) becomes (2,
// 0, 0). Surface normals need GetNormalMatrix when the scaling is uneven.
GRPVECTOR GRPMATRIX::TransformDirection(float x, float y, float z) const
{
  return GRPVECTOR(values[0] * x + values[4] * y + values[8] * z,
                   values[1] * x + values[5] * y + values[9] * z,
                   values[2] * x + values[6] * y + values[10] * z, 0.0f);
}

GRPVECTOR GRPMATRIX::TransformDirection(const GRPVECTOR& direction) const
{
  return TransformDirection(direction.x, direction.y, direction.z);
}

GRPMATRIXSTACK::GRPMATRIXSTACK() : product(1) {}

// The pointer is stored as given, so the matrix has to outlive its place in the stack, and it must
// not be null because GetProduct dereferences each entry.
bool GRPMATRIXSTACK::Push(GRPMATRIX* matrix)
{
  return Add(matrix);
}

GRPMATRIX* GRPMATRIXSTACK::Pop()
{
  GRPMATRIX* top = GetLast();
  if (!top)
    return nullptr;
  Delete(top);
  return top;
}

// Recomputed on each call, so changes made to a matrix after its Push are picked up. The pointer
// leads to the stack's own member: the next call overwrites it, so copy the matrix to keep it.
GRPMATRIX* GRPMATRIXSTACK::GetProduct()
{
  product.LoadIdentity();
  // Runs from top to bottom and multiplies on the right: two entries give identity · S1 · S0.
  // Counting i down to 1 and reading i - 1 keeps the unsigned counter from wrapping on an empty
  // stack.
  for (uint32_t i = GetSize(); i > 0; i--)
    product.GetMultiplication(product, *Get(i - 1));
  return &product;
}
