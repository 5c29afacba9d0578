// Four-float vector for positions, directions, rotations in degrees and scales. Binary operators
// leave their operands alone; arithmetic is in single precision and works on x, y and z.
#pragma once

#include "GRPPoint.h"

class GRPVECTOR
{
public:
  // (0, 0, 0, 0).
  GRPVECTOR();
  // w is 0.
  GRPVECTOR(float x, float y, float z);
  GRPVECTOR(float x, float y, float z, float w);
  GRPVECTOR(const GRPVECTOR& other) = default;
  GRPVECTOR& operator=(const GRPVECTOR& other) = default;

  // These Set forms change x, y and z; w stays.
  void Set(float x, float y, float z);
  void Set(const GRPVECTOR& other);
  void Set(const GRPPOINT& point);
  // All four values.
  void Set(float x, float y, float z, float w);

  // (point.x, point.y, point.z, 1).
  static GRPVECTOR FromPoint(const GRPPOINT& point);
  // x, y, z with tag 0.
  GRPPOINT ToPoint() const;

  float GetLength() const;
  float GetLengthSquared() const;
  // Divides x, y, z by the length; a vector of length exactly 0 stays as it is.
  void Normalize();
  // This divided by its length, written into out (w copied); a zero vector is copied unchanged.
  void GetNormalized(GRPVECTOR& out) const;

  // this = a x b; w stays.
  void CrossProduct(const GRPVECTOR& a, const GRPVECTOR& b);
  // this x other as a new vector, with this vector's w.
  GRPVECTOR CrossProduct(const GRPVECTOR& other) const;
  static float DotProduct(const GRPVECTOR& a, const GRPVECTOR& b);

  // Turns x, y, z about the axis by the angle in degrees (right-handed); w stays.
  void Rotate(float degrees, const GRPVECTOR& axis);

  // The results keep the left operand's w.
  GRPVECTOR operator+(const GRPVECTOR& other) const;
  GRPVECTOR operator-(const GRPVECTOR& other) const;
  GRPVECTOR operator*(float value) const;
  GRPVECTOR operator/(float value) const;
  GRPVECTOR operator+(float value) const;
  GRPVECTOR operator-(float value) const;
  GRPVECTOR& operator+=(const GRPVECTOR& other);
  GRPVECTOR& operator-=(const GRPVECTOR& other);

  float x;
  float y;
  float z;
  float w;
};

// Program-wide constant vectors (w 0).
extern const GRPVECTOR GRPVECTOR_ORIGIN;   // (0, 0, 0): a node's world position
extern const GRPVECTOR GRPVECTOR_FORWARD;  // (0, 0, -1)
extern const GRPVECTOR GRPVECTOR_UP;       // (0, 1, 0)
extern const GRPVECTOR GRPVECTOR_DOWN;     // (0, -1, 0)
extern const GRPVECTOR GRPVECTOR_BACKWARD; // (0, 0, 1)
extern const GRPVECTOR GRPVECTOR_LEFT;     // (-1, 0, 0)
extern const GRPVECTOR GRPVECTOR_RIGHT;    // (1, 0, 0)
