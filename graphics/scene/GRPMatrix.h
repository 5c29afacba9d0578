// The engine's 4x4 single-precision matrix, column-major as OpenGL takes it: value c*4 + r is row r
// of column c, 12-14 the translation. Vectors are columns, so in a product A·B the matrix B acts first.
// Every angle is in degrees.
#pragma once

#include "GRPVector.h"
#include "XStack.h"

class GRPMATRIX
{
public:
  // All values 0 until a builder, Set or an assignment gives them.
  GRPMATRIX();
  // 1 gives the identity, any other value the zero matrix.
  explicit GRPMATRIX(int value);
  GRPMATRIX(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
            float m9, float m10, float m11, float m12, float m13, float m14, float m15);
  GRPMATRIX(const GRPMATRIX& other) = default;
  GRPMATRIX& operator=(const GRPMATRIX& other) = default;
  virtual ~GRPMATRIX() = default;

  void LoadIdentity();
  // The 16 values, for the caller to read or write.
  float* GetData() { return values; }
  const float* GetData() const { return values; }
  void Set(const float* source);
  void CopyTo(float* target) const;
  // The upper three rows of the four columns, column by column (m0-m2, m4-m6, m8-m10, m12-m14); the
  // bottom row stays.
  void Set12(const float* source);
  // (m12, m13, m14) with w 0.
  GRPVECTOR GetTranslation() const;
  // The upper-left 3x3 part, column-major, into nine floats.
  void CopyTo3x3(float* target) const;
  // The normal matrix into nine floats: the transposed inverse's upper-left 3x3 part. False, with
  // nothing written, when the matrix cannot be inverted.
  bool GetNormalMatrix(float* target) const;

  // this = a·b; this may be a or b.
  void GetMultiplication(const GRPMATRIX& a, const GRPMATRIX& b);
  // this·b; this is unchanged.
  GRPMATRIX operator*(const GRPMATRIX& b) const;
  GRPMATRIX Multiply(const GRPMATRIX& b) const;

  void BuildRotationX(float degrees);
  void BuildRotationY(float degrees);
  void BuildRotationZ(float degrees);
  // Rz·Ry·Rx of the vector's three angles: x acts first.
  void BuildRotation(const GRPVECTOR& angles);
  // With xfirst Rz·Ry·Rx (as above), otherwise Rx·Ry·Rz (z acts first).
  void BuildRotation(const GRPVECTOR& angles, bool xfirst);
  // Rotation by the angle about the axis (normalised here), right-handed; an axis of length 0 gives
  // the identity.
  void BuildRotation(float degrees, const GRPVECTOR& axis);
  // Rotation of a unit quaternion (x, y, z, w).
  void BuildRotationFromQuaternion(const GRPVECTOR& quaternion);
  // The unit quaternion (x, y, z, w) of the rotation part.
  GRPVECTOR GetQuaternion() const;
  void BuildScale(float x, float y, float z);
  void BuildScale(const GRPVECTOR& scale);
  void BuildTranslation(float x, float y, float z);
  void BuildTranslation(const GRPVECTOR& translation);
  // The identity with m4 = a·b, m8 = a·c and m9 = b·c.
  void BuildShear(float a, float b, float c);
  // View matrix from the eye towards the target with up (0, 1, 0). False, matrix unchanged, when eye
  // and target coincide or the view runs along the up direction.
  bool BuildLookAt(const GRPVECTOR& eye, const GRPVECTOR& target);

  // Projections of the classic GL calls of these names; BuildOrtho2D turns the y axis over for views
  // whose y runs down from the top-left corner. Each answers false and leaves the matrix as it was
  // when a pair of bounds is equal or a bound is not finite (the values would not be finite).
  bool BuildOrtho(float left, float right, float bottom, float top, float nearplane, float farplane);
  bool BuildFrustum(float left, float right, float bottom, float top, float nearplane, float farplane);
  bool BuildOrtho2D(float left, float right, float bottom, float top, float nearplane, float farplane);

  // Replaces the matrix by its inverse; false, values unchanged, when the determinant is exactly 0.
  bool Inverse();

  // The point transform of affine matrices: with s = 1/(m3·x + m7·y + m11·z + m15) only the
  // translation is scaled by s, and w is 0.
  GRPVECTOR TransformPoint(float x, float y, float z) const;
  GRPVECTOR TransformPoint(const GRPVECTOR& point) const;
  // The upper-left 3x3 part applied, no translation; w is 0.
  GRPVECTOR TransformDirection(float x, float y, float z) const;
  GRPVECTOR TransformDirection(const GRPVECTOR& direction) const;

private:
  void Clean();

  float values[16];
};

// Stack of matrix pointers with the cached product of its entries; it never deletes the matrices.
class GRPMATRIXSTACK : public XSTACK<GRPMATRIX*>
{
public:
  GRPMATRIXSTACK();
  ~GRPMATRIXSTACK() override = default;

  bool Push(GRPMATRIX* matrix);
  // Takes the top pointer off; null on an empty stack.
  GRPMATRIX* Pop();
  // Sn·...·S1·S0 for entries S0 (bottom) to Sn (top), kept in the stack; the identity when empty.
  GRPMATRIX* GetProduct();

private:
  GRPMATRIX product;
};
