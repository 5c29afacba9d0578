// A point of the pointer's world: x, y and a third value z. The cursor overrides the setters to map
// the position it is given.
#pragma once

// Calls out to nothing: an override stores or answers the coordinates it holds.
class INPPATHPOINT
{
public:
  INPPATHPOINT() = default;
  virtual ~INPPATHPOINT() = default;
  INPPATHPOINT(const INPPATHPOINT&) = delete;
  INPPATHPOINT& operator=(const INPPATHPOINT&) = delete;

  virtual float GetX() const { return x; }
  virtual float GetY() const { return y; }
  virtual float GetZ() const { return z; }
  virtual void Set(float newX, float newY, float newZ);
  virtual void SetX(float value) { x = value; }
  virtual void SetY(float value) { y = value; }
  virtual void SetZ(float value) { z = value; }

protected:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
