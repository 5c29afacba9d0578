// The viewing volume of a camera: six planes whose normals point inwards and the eight corners,
// recomputed from the camera at every camera update, with the containment tests that culling asks.
#pragma once

#include "GRPPlane.h"
#include "GRPVector.h"

#include <cstdint>

class GRPAABB;
class GRPCAMERA;

// Plane order.
enum GRPFRUSTUM_PLANE : int32_t
{
  GRPFRUSTUM_PLANE_NEAR = 0,
  GRPFRUSTUM_PLANE_FAR,
  GRPFRUSTUM_PLANE_TOP,
  GRPFRUSTUM_PLANE_LEFT,
  GRPFRUSTUM_PLANE_BOTTOM,
  GRPFRUSTUM_PLANE_RIGHT,
  GRPFRUSTUM_PLANES
};

// Corner order.
enum GRPFRUSTUM_CORNER : int32_t
{
  GRPFRUSTUM_CORNER_NEARTOPLEFT = 0,
  GRPFRUSTUM_CORNER_NEARTOPRIGHT,
  GRPFRUSTUM_CORNER_NEARBOTTOMLEFT,
  GRPFRUSTUM_CORNER_NEARBOTTOMRIGHT,
  GRPFRUSTUM_CORNER_FARTOPLEFT,
  GRPFRUSTUM_CORNER_FARTOPRIGHT,
  GRPFRUSTUM_CORNER_FARBOTTOMLEFT,
  GRPFRUSTUM_CORNER_FARBOTTOMRIGHT,
  GRPFRUSTUM_CORNERS
};

// What the tests answer.
enum GRPFRUSTUM_RESULT : int32_t
{
  GRPFRUSTUM_OUTSIDE = 0,
  GRPFRUSTUM_INTERSECT = 1,
  GRPFRUSTUM_INSIDE = 2,
};

class GRPFRUSTUM
{
public:
  GRPFRUSTUM();

  // SetPerspective with the camera's field of view, its viewport's aspect ratio, near and far, then
  // SetCamera with its eye, target point and world up.
  void Update(GRPCAMERA* camera);
  // Vertical field of view in degrees; keeps the sizes of the near and far rectangles.
  void SetPerspective(float fieldofview, float aspect, float nearplane, float farplane);
  // Corners and planes of the volume seen from the eye towards the target point.
  void SetCamera(const GRPVECTOR& eye, const GRPVECTOR& target, const GRPVECTOR& up);

  // GRPFRUSTUM_OUTSIDE when the point lies behind any plane, else GRPFRUSTUM_INSIDE.
  int32_t TestPoint(const GRPVECTOR& point) const;
  int32_t TestPointCoordinates(float x, float y, float z) const;
  // GRPFRUSTUM_OUTSIDE, GRPFRUSTUM_INTERSECT when the sphere or box crosses a plane, or
  // GRPFRUSTUM_INSIDE.
  int32_t TestSphere(const GRPVECTOR& centre, float radius) const;
  int32_t TestBox(const GRPAABB& box) const;

  const GRPPLANE& GetPlane(int32_t index) const { return planes[index]; }
  const GRPVECTOR& GetCorner(int32_t index) const { return corners[index]; }
  float GetNear() const { return nearplane; }
  float GetFar() const { return farplane; }
  float GetAspectRatio() const { return aspectratio; }
  float GetFieldOfView() const { return fieldofview; }
  float GetTangent() const { return tangent; }
  float GetNearWidth() const { return nearwidth; }
  float GetNearHeight() const { return nearheight; }
  float GetFarWidth() const { return farwidth; }
  float GetFarHeight() const { return farheight; }

  void Clean();

private:
  GRPPLANE planes[GRPFRUSTUM_PLANES];
  GRPVECTOR corners[GRPFRUSTUM_CORNERS];
  float nearplane;
  float farplane;
  float aspectratio;
  float fieldofview;
  float tangent;
  float nearwidth;
  float nearheight;
  float farwidth;
  float farheight;
};
