/*
 * Builds a camera's view volume as eight corners and six planes, and tests points, spheres and
 * boxes against it. Update reads the camera once and passes its lens values to SetPerspective,
 * then its placement to SetCamera, which turns the stored near and far sizes into corners and the
 * corners into planes. The tests read only the planes, so a changed camera has no effect on them
 * until the volume is rebuilt.
 */
#include "GRPFrustum.h"

#include "GRPAABB.h"
#include "GRPCamera.h"

#include <cmath>

GRPFRUSTUM::GRPFRUSTUM()
{
  Clean();
}

void GRPFRUSTUM::Update(GRPCAMERA* camera)
{
  // Without a camera the previous volume stays in force.
  if (!camera)
    return;
  // Must come before SetCamera, which places the corners with the distances and sizes stored here.
  SetPerspective(camera->GetFieldOfView(), camera->GetViewport()->GetAspectRatio(), camera->GetNear(),
                 camera->GetFar());
  SetCamera(camera->GetEye(), camera->GetTargetPoint(), camera->GetWorldUp());
}

void GRPFRUSTUM::SetPerspective(float fov, float aspect, float nearvalue, float farvalue)
{
  fieldofview = fov;
  aspectratio = aspect;
  nearplane = nearvalue;
  farplane = farvalue;
  // The field of view is the full vertical angle in degrees, halved here, so the heights and
  // widths below are half extents, measured from the centre line. With 90 degrees, aspect 2 and
  // near 1, the tangent is 1, nearheight 1 and nearwidth 2: a near rectangle 4 wide and 2 high.
  tangent = static_cast<float>(std::tan(static_cast<double>(fov) * M_PI / 180.0 * 0.5));
  nearheight = nearplane * tangent;
  nearwidth = nearheight * aspectratio;
  farheight = farplane * tangent;
  farwidth = farheight * aspectratio;
}

void GRPFRUSTUM::SetCamera(const GRPVECTOR& eye, const GRPVECTOR& target, const GRPVECTOR& up)
{
  // z points backwards, from the target to the eye. The eye must differ from the target and up
  // must not be parallel to the view, or a cross product of zero leaves no direction for x.
  GRPVECTOR z = eye - target;
  z.Normalize();
  GRPVECTOR x = up.CrossProduct(z);
  x.Normalize();
  // Needs no normalizing: z and x are already perpendicular unit vectors.
  const GRPVECTOR y = z.CrossProduct(x);

  // Both centres lie in front of the eye, along the viewing direction -z.
  const GRPVECTOR nearcentre = eye - z * nearplane;
  const GRPVECTOR farcentre = eye - z * farplane;

  // For an eye at the origin looking along -z with y up, near 1, nearheight 1 and nearwidth 2,
  // this corner is (-2, 1, -1).
  corners[GRPFRUSTUM_CORNER_NEARTOPLEFT] = nearcentre + y * nearheight - x * nearwidth;
  corners[GRPFRUSTUM_CORNER_NEARTOPRIGHT] = nearcentre + y * nearheight + x * nearwidth;
  corners[GRPFRUSTUM_CORNER_NEARBOTTOMLEFT] = nearcentre - y * nearheight - x * nearwidth;
  corners[GRPFRUSTUM_CORNER_NEARBOTTOMRIGHT] = nearcentre - y * nearheight + x * nearwidth;
  corners[GRPFRUSTUM_CORNER_FARTOPLEFT] = farcentre + y * farheight - x * farwidth;
  corners[GRPFRUSTUM_CORNER_FARTOPRIGHT] = farcentre + y * farheight + x * farwidth;
  corners[GRPFRUSTUM_CORNER_FARBOTTOMLEFT] = farcentre - y * farheight - x * farwidth;
  corners[GRPFRUSTUM_CORNER_FARBOTTOMRIGHT] = farcentre - y * farheight + x * farwidth;

  const GRPVECTOR* c = corners;
  // The tests count a negative distance as outside, so every normal has to face into the volume.
  // The order of the three points matters for that; keep it when editing.
  planes[GRPFRUSTUM_PLANE_NEAR].SetPoints(c[GRPFRUSTUM_CORNER_NEARTOPLEFT], c[GRPFRUSTUM_CORNER_NEARTOPRIGHT],
                                          c[GRPFRUSTUM_CORNER_NEARBOTTOMRIGHT]);
  planes[GRPFRUSTUM_PLANE_FAR].SetPoints(c[GRPFRUSTUM_CORNER_FARTOPRIGHT], c[GRPFRUSTUM_CORNER_FARTOPLEFT],
                                         c[GRPFRUSTUM_CORNER_FARBOTTOMLEFT]);
  planes[GRPFRUSTUM_PLANE_TOP].SetPoints(c[GRPFRUSTUM_CORNER_NEARTOPRIGHT], c[GRPFRUSTUM_CORNER_NEARTOPLEFT],
                                         c[GRPFRUSTUM_CORNER_FARTOPLEFT]);
  planes[GRPFRUSTUM_PLANE_LEFT].SetPoints(c[GRPFRUSTUM_CORNER_NEARTOPLEFT],
                                          c[GRPFRUSTUM_CORNER_NEARBOTTOMLEFT],
                                          c[GRPFRUSTUM_CORNER_FARBOTTOMLEFT]);
  planes[GRPFRUSTUM_PLANE_BOTTOM].SetPoints(c[GRPFRUSTUM_CORNER_NEARBOTTOMLEFT],
                                            c[GRPFRUSTUM_CORNER_NEARBOTTOMRIGHT],
                                            c[GRPFRUSTUM_CORNER_FARBOTTOMRIGHT]);
  planes[GRPFRUSTUM_PLANE_RIGHT].SetPoints(c[GRPFRUSTUM_CORNER_NEARBOTTOMRIGHT],
                                           c[GRPFRUSTUM_CORNER_NEARTOPRIGHT],
                                           c[GRPFRUSTUM_CORNER_FARBOTTOMRIGHT]);
}

int32_t GRPFRUSTUM::TestPoint(const GRPVECTOR& point) const
{
  // Being behind one plane is enough to be outside; a point exactly on a plane counts as inside.
  for (const GRPPLANE& plane : planes)
  {
    if (plane.Distance(point) < 0.0f)
      return GRPFRUSTUM_OUTSIDE;
  }
  return GRPFRUSTUM_INSIDE;
}

int32_t GRPFRUSTUM::TestPointCoordinates(float x, float y, float z) const
{
  return TestPoint(GRPVECTOR(x, y, z));
}

int32_t GRPFRUSTUM::TestSphere(const GRPVECTOR& centre, float radius) const
{
  int32_t result = GRPFRUSTUM_INSIDE;
  for (const GRPPLANE& plane : planes)
  {
    const float distance = plane.Distance(centre);
    if (distance < -radius)
      return GRPFRUSTUM_OUTSIDE;
    // No early return, since a later plane may still put the sphere outside. With radius 2, a
    // distance of 1 intersects, 2 is still inside and -3 is outside.
    if (distance < radius)
      result = GRPFRUSTUM_INTERSECT;
  }
  return result;
}

int32_t GRPFRUSTUM::TestBox(const GRPAABB& box) const
{
  int32_t result = GRPFRUSTUM_INSIDE;
  for (const GRPPLANE& plane : planes)
  {
    // The corner farthest along the normal and the one farthest against it decide for the whole box.
    const GRPVECTOR& n = plane.normal;
    // For a box from (0, 0, 0) to (2, 2, 2) and a normal (1, -1, 0), positive is (2, 0, 2) and
    // negative is (0, 2, 0).
    const GRPVECTOR positive(n.x >= 0.0f ? box.maxpoint.x : box.minpoint.x,
                             n.y >= 0.0f ? box.maxpoint.y : box.minpoint.y,
                             n.z >= 0.0f ? box.maxpoint.z : box.minpoint.z);
    const GRPVECTOR negative(n.x >= 0.0f ? box.minpoint.x : box.maxpoint.x,
                             n.y >= 0.0f ? box.minpoint.y : box.maxpoint.y,
                             n.z >= 0.0f ? box.minpoint.z : box.maxpoint.z);
    // If even the corner farthest inwards is behind the plane, the whole box is. A box outside
    // near an edge of the volume, yet not wholly behind any single plane, is reported as
    // intersecting.
    if (plane.Distance(positive) < 0.0f)
      return GRPFRUSTUM_OUTSIDE;
    if (plane.Distance(negative) < 0.0f)
      result = GRPFRUSTUM_INTERSECT;
  }
  return result;
}

void GRPFRUSTUM::Clean()
{
  // The volume describes no camera again until SetPerspective and SetCamera have both run.
  for (GRPPLANE& plane : planes)
    plane.Clean();
  for (GRPVECTOR& corner : corners)
    corner.Set(0.0f, 0.0f, 0.0f, 0.0f);
  nearplane = 0.0f;
  farplane = 0.0f;
  aspectratio = 0.0f;
  fieldofview = 0.0f;
  tangent = 0.0f;
  nearwidth = 0.0f;
  nearheight = 0.0f;
  farwidth = 0.0f;
  farheight = 0.0f;
}
