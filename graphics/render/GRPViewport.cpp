/*
 * Keeps a window rectangle as fractions of a pixel size, together with one projection matrix for
 * each of three types. Most setters only store values; UpdateProjection later rebuilds the matrix
 * when the viewport is marked dirty, and building one also applies the GL viewport. The conversion
 * methods map between fractions, window pixels and device coordinates in which x runs from -1 to 1
 * and y from -1/aspect to 1/aspect. They divide by the aspect ratio, so a window size with a
 * height other than 0 must be set first.
 */
#include "GRPViewport.h"

#include "GRPProperties.h"
#include "GRPXEvent.h"

#include <GL/glew.h>

#include <cmath>

namespace
{
// The values last given to glViewport: x, y, width, height (fractions), pixel width, pixel height.
float appliedviewport[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

GRPVIEWPORT::GRPVIEWPORT()
{
  Clean();
  RegisterEvent(GRPVIEWPORTEVENT_WINDOWSIZE);
}

GRPVIEWPORT::~GRPVIEWPORT()
{
  DeRegisterEvent(GRPVIEWPORTEVENT_WINDOWSIZE);
}

void GRPVIEWPORT::Clean()
{
  // Starts dirty, so the first UpdateProjection builds a matrix in place of the identity.
  dirty = true;
  positionx = 0.0f;
  positiony = 0.0f;
  width = 1.0f;
  height = 1.0f;
  pixelwidth = 0.0f;
  pixelheight = 0.0f;
  windowwidth = 0.0f;
  windowheight = 0.0f;
  type = GRPVIEWPORTTYPE_ORTHOGRAPHIC;
  nearplane = 0.1f;
  farplane = 10000.0f;
  orthographicsize = 1.0f;
  fieldofview = 54.0f;
  aspectratio = 0.0f;
  orthographic.LoadIdentity();
  perspective.LoadIdentity();
  projection2d.LoadIdentity();
  cameraindex = -1;
}

void GRPVIEWPORT::SetPosition(float x, float y)
{
  positionx = x;
  positiony = y;
}

void GRPVIEWPORT::SetSize(float widthvalue, float heightvalue)
{
  width = widthvalue;
  height = heightvalue;
}

void GRPVIEWPORT::SetType(int32_t value)
{
  type = value;
  dirty = true;
}

void GRPVIEWPORT::SetFieldOfView(float degrees)
{
  fieldofview = degrees;
  dirty = true;
}

void GRPVIEWPORT::SetNearFar(float nearvalue, float farvalue)
{
  nearplane = nearvalue;
  farplane = farvalue;
}

void GRPVIEWPORT::GetNearFar(float& nearvalue, float& farvalue) const
{
  nearvalue = nearplane;
  farvalue = farplane;
}

void GRPVIEWPORT::SetOrthographicSize(float size)
{
  orthographicsize = size;
}

void GRPVIEWPORT::SetWindowSize(float widthvalue, float heightvalue)
{
  windowwidth = widthvalue;
  windowheight = heightvalue;
  pixelwidth = widthvalue;
  pixelheight = heightvalue;
  // A height of 0 (a minimised window) has no aspect ratio: the last one stays.
  if (pixelheight != 0.0f)
    aspectratio = pixelwidth / pixelheight;
  dirty = true;

  // Posted last, so a handler already sees the new size, aspect ratio and dirty mark.
  GRPXEVENT event(this, GRPVIEWPORTEVENT_WINDOWSIZE);
  event.SetWidthHeight(static_cast<int32_t>(pixelwidth), static_cast<int32_t>(pixelheight));
  PostEvent(&event);
}

void GRPVIEWPORT::GetWindowSize(float& widthvalue, float& heightvalue) const
{
  widthvalue = windowwidth;
  heightvalue = windowheight;
}

void GRPVIEWPORT::GetPixelSize(float& widthvalue, float& heightvalue) const
{
  widthvalue = pixelwidth;
  heightvalue = pixelheight;
}

void GRPVIEWPORT::Reset()
{
  SetPosition(0.0f, 0.0f);
  SetSize(1.0f, 1.0f);
}

void GRPVIEWPORT::SetFromScreen(GRPPROPERTIES* screen)
{
  // Done before the null check: without a screen the rectangle still goes back to the full window.
  Reset();
  if (!screen)
    return;
  SetWindowSize(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
  SetPosition(0.0f, 0.0f);
}

void GRPVIEWPORT::Apply()
{
  // A 1920 by 1080 window with position (0.5, 0) and size (0.5, 1) gives glViewport(960, 0, 960,
  // 1080). The cache is shared by the viewports, so a direct glViewport call elsewhere would leave
  // it out of date.
  const float values[6] = {positionx, positiony, width, height, pixelwidth, pixelheight};
  bool same = true;
  for (int i = 0; i < 6; i++)
    same = same && values[i] == appliedviewport[i];
  if (same)
    return;
  if (width < 0.0f || height < 0.0f)
    return;

  glViewport(static_cast<GLint>(pixelwidth * positionx), static_cast<GLint>(pixelheight * positiony),
             static_cast<GLsizei>(pixelwidth * width), static_cast<GLsizei>(pixelheight * height));
  for (int i = 0; i < 6; i++)
    appliedviewport[i] = values[i];
}

bool GRPVIEWPORT::UpdateProjection()
{
  if (dirty)
  {
    if (type == GRPVIEWPORTTYPE_ORTHOGRAPHIC)
      SetOrthographic();
    else if (type == GRPVIEWPORTTYPE_PERSPECTIVE)
      SetPerspective();
    // Cleared for the 2D type too, whose matrix stays as Set2D left it.
    dirty = false;
  }
  return true;
}

void GRPVIEWPORT::SetOrthographic()
{
  if (pixelheight != 0.0f)
    aspectratio = pixelwidth / pixelheight;
  Apply();
  // A size of 10 with an aspect ratio of 2 shows -10 to 10 across and -5 to 5 upwards.
  const float s = orthographicsize;
  orthographic.BuildOrtho(-s, s, -s / aspectratio, s / aspectratio, nearplane, farplane);
  type = GRPVIEWPORTTYPE_ORTHOGRAPHIC;
}

void GRPVIEWPORT::SetPerspective()
{
  Apply();
  if (pixelheight != 0.0f)
    aspectratio = pixelwidth / pixelheight;
  // Dividing by 360 instead of 180 turns the full angle into half of it in radians. For 90 degrees
  // and a near plane of 0.1, c is 0.1; an aspect ratio of 2 then gives 0.05 vertically.
  const float c = std::tan(fieldofview * 3.1415927f / 360.0f) * nearplane;
  perspective.BuildFrustum(-c, c, -c / aspectratio, c / aspectratio, nearplane, farplane);
  type = GRPVIEWPORTTYPE_PERSPECTIVE;
}

void GRPVIEWPORT::Set2D(float scale)
{
  Apply();
  // The origin is the lower left corner: 800 by 600 pixels at scale 2 span 1600 by 1200 units.
  projection2d.BuildOrtho(0.0f, pixelwidth * scale, 0.0f, pixelheight * scale, nearplane, farplane);
  type = GRPVIEWPORTTYPE_2D;
}

GRPMATRIX* GRPVIEWPORT::GetProjectionMatrix()
{
  switch (type)
  {
  case GRPVIEWPORTTYPE_ORTHOGRAPHIC:
    return &orthographic;
  case GRPVIEWPORTTYPE_PERSPECTIVE:
    return &perspective;
  case GRPVIEWPORTTYPE_2D:
    return &projection2d;
  default:
    return nullptr;
  }
}

void GRPVIEWPORT::CopyFrom(GRPVIEWPORT* other)
{
  // Matrices and dirty mark are copied together, so a pending rebuild stays pending in the copy.
  // No size event is posted.
  if (!other || other == this)
    return;
  SetName(other->GetName()->Get());
  dirty = other->dirty;
  positionx = other->positionx;
  positiony = other->positiony;
  width = other->width;
  height = other->height;
  pixelwidth = other->pixelwidth;
  pixelheight = other->pixelheight;
  windowwidth = other->windowwidth;
  windowheight = other->windowheight;
  type = other->type;
  nearplane = other->nearplane;
  farplane = other->farplane;
  orthographicsize = other->orthographicsize;
  fieldofview = other->fieldofview;
  aspectratio = other->aspectratio;
  orthographic = other->orthographic;
  perspective = other->perspective;
  projection2d = other->projection2d;
  cameraindex = other->cameraindex;
}

GRPPOINT GRPVIEWPORT::NormalisedToDevice(float x, float y, float z) const
{
  // With an aspect ratio of 2, (1, 1) becomes (1, 0.5) and the centre (0.5, 0.5) becomes (0, 0).
  return GRPPOINT(2.0f * x - 1.0f, (2.0f * y - 1.0f) / aspectratio, z);
}

GRPPOINT GRPVIEWPORT::NormalisedToDevice(GRPPOINT point) const
{
  return NormalisedToDevice(point.x, point.y, point.z);
}

GRPPOINT GRPVIEWPORT::NormalisedToDeviceFlipped(float x, float y, float z) const
{
  return GRPPOINT(2.0f * x - 1.0f, (1.0f - 2.0f * y) / aspectratio, z);
}

GRPPOINT GRPVIEWPORT::NormalisedToDeviceFlipped(GRPPOINT point) const
{
  return NormalisedToDeviceFlipped(point.x, point.y, point.z);
}

GRPPOINT GRPVIEWPORT::DeviceToNormalised(float x, float y) const
{
  // The inverse of NormalisedToDevice: with an aspect ratio of 2, (1, 0.5) gives (1, 1) again.
  return GRPPOINT((x + 1.0f) / 2.0f, (y + 1.0f / aspectratio) / (2.0f / aspectratio), 0.0f);
}

GRPPOINT GRPVIEWPORT::DeviceToNormalisedFlipped(float x, float y) const
{
  return GRPPOINT((x + 1.0f) / 2.0f, (y - 1.0f / aspectratio) / (-2.0f / aspectratio), 0.0f);
}

GRPPOINT GRPVIEWPORT::PixelToDevice(float px, float py) const
{
  // First a fraction of the window, then of this rectangle, so pixel size, width and height must
  // not be 0. In an 800-pixel window, x 600 in the right half is 0.75, then (0.75 - 0.5) / 0.5 =
  // 0.5, which is device x 0.
  const float u = (px / pixelwidth - positionx) / width;
  const float v = (py / pixelheight - positiony) / height;
  return GRPPOINT(2.0f * u - 1.0f, 2.0f * v / aspectratio - 1.0f / aspectratio, 0.0f);
}

GRPPOINT GRPVIEWPORT::PixelToDevice(GRPPOINT point) const
{
  return PixelToDevice(point.x, point.y);
}
