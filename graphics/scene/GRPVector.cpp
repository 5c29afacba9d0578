/*
 * Implements vector arithmetic on x, y and z, with w carried along rather than computed. Mutating
 * methods write through the three-float Set, which leaves w alone, while operators that return a
 * new vector pass on the left operand's w. Rotate hands the trigonometry to GRPMATRIX.
 */
#include "GRPVector.h"

#include "GRPMatrix.h"

#include <cmath>

// The axes are right-handed: RIGHT x UP gives (0, 0, 1), which is BACKWARD. Constructors of
// globals in other source files may run before these are set.
const GRPVECTOR GRPVECTOR_ORIGIN(0.0f, 0.0f, 0.0f);
const GRPVECTOR GRPVECTOR_FORWARD(0.0f, 0.0f, -1.0f);
const GRPVECTOR GRPVECTOR_UP(0.0f, 1.0f, 0.0f);
const GRPVECTOR GRPVECTOR_DOWN(0.0f, -1.0f, 0.0f);
const GRPVECTOR GRPVECTOR_BACKWARD(0.0f, 0.0f, 1.0f);
const GRPVECTOR GRPVECTOR_LEFT(-1.0f, 0.0f, 0.0f);
const GRPVECTOR GRPVECTOR_RIGHT(1.0f, 0.0f, 0.0f);

GRPVECTOR::GRPVECTOR() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}

GRPVECTOR::GRPVECTOR(float xvalue, float yvalue, float zvalue) : x(xvalue), y(yvalue), z(zvalue), w(0.0f) {}

GRPVECTOR::GRPVECTOR(float xvalue, float yvalue, float zvalue, float wvalue)
    : x(xvalue), y(yvalue), z(zvalue), w(wvalue)
{
}

void GRPVECTOR::Set(float xvalue, float yvalue, float zvalue)
{
  x = xvalue;
  y = yvalue;
  z = zvalue;
}

void GRPVECTOR::Set(const GRPVECTOR& other)
{
  // other.w is not copied, unlike with operator=.
  Set(other.x, other.y, other.z);
}

void GRPVECTOR::Set(const GRPPOINT& point)
{
  Set(point.x, point.y, point.z);
}

void GRPVECTOR::Set(float xvalue, float yvalue, float zvalue, float wvalue)
{
  Set(xvalue, yvalue, zvalue);
  w = wvalue;
}

GRPVECTOR GRPVECTOR::FromPoint(const GRPPOINT& point)
{
  return GRPVECTOR(point.x, point.y, point.z, 1.0f);
}

GRPPOINT GRPVECTOR::ToPoint() const
{
  return GRPPOINT(x, y, z, 0);
}

float GRPVECTOR::GetLength() const
{
  return std::sqrt(GetLengthSquared());
}

float GRPVECTOR::GetLengthSquared() const
{
  // Without the square root this is the cheaper form for comparing lengths.
  return x * x + y * y + z * z;
}

void GRPVECTOR::Normalize()
{
  const float length = GetLength();
  // Avoids dividing by zero. Otherwise (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
  if (length == 0.0f)
    return;
  x /= length;
  y /= length;
  z /= length;
}

void GRPVECTOR::GetNormalized(GRPVECTOR& out) const
{
  // Working on the copy keeps this vector unchanged, unless out is this vector itself.
  out = *this;
  out.Normalize();
}

void GRPVECTOR::CrossProduct(const GRPVECTOR& a, const GRPVECTOR& b)
{
  // Read before writing: this may be a or b.
  const float cx = a.y * b.z - a.z * b.y;
  const float cy = a.z * b.x - a.x * b.z;
  const float cz = a.x * b.y - a.y * b.x;
  Set(cx, cy, cz);
}

GRPVECTOR GRPVECTOR::CrossProduct(const GRPVECTOR& other) const
{
  // The copy is made for its w; x, y and z are overwritten by the product.
  GRPVECTOR result(*this);
  result.CrossProduct(*this, other);
  return result;
}

float GRPVECTOR::DotProduct(const GRPVECTOR& a, const GRPVECTOR& b)
{
  // w takes no part, so points and directions give the same result: FORWARD with BACKWARD is -1.
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

void GRPVECTOR::Rotate(float degrees, const GRPVECTOR& axis)
{
  GRPMATRIX rotation;
  rotation.BuildRotation(degrees, axis);
  const GRPVECTOR turned = rotation.TransformDirection(x, y, z);
  // Only x, y and z are taken from the result, so its w is dropped.
  Set(turned);
}

GRPVECTOR GRPVECTOR::operator+(const GRPVECTOR& other) const
{
  return GRPVECTOR(x + other.x, y + other.y, z + other.z, w);
}

GRPVECTOR GRPVECTOR::operator-(const GRPVECTOR& other) const
{
  return GRPVECTOR(x - other.x, y - other.y, z - other.z, w);
}

GRPVECTOR GRPVECTOR::operator*(float value) const
{
  return GRPVECTOR(x * value, y * value, z * value, w);
}

GRPVECTOR GRPVECTOR::operator/(float value) const
{
  return GRPVECTOR(x / value, y / value, z / value, w);
}

GRPVECTOR GRPVECTOR::operator+(float value) const
{
  // Shifts each component rather than the length: (1, 2, 3) + 1 is (2, 3, 4).
  return GRPVECTOR(x + value, y + value, z + value, w);
}

GRPVECTOR GRPVECTOR::operator-(float value) const
{
  return GRPVECTOR(x - value, y - value, z - value, w);
}

GRPVECTOR& GRPVECTOR::operator+=(const GRPVECTOR& other)
{
  Set(x + other.x, y + other.y, z + other.z);
  return *this;
}

GRPVECTOR& GRPVECTOR::operator-=(const GRPVECTOR& other)
{
  // The differences are computed before Set writes, so subtracting a vector from itself works.
  Set(x - other.x, y - other.y, z - other.z);
  return *this;
}
