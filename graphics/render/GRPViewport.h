// A rectangle of the window given as fractions of a pixel size, with the projection a pass draws
// through it: orthographic (1), perspective (2) or pixel-exact 2D (3). Applying it sets the GL
// viewport through a one-entry process-wide cache. Main thread only. A handler of the window-size event
// may delete it: a caller that goes on after SetWindowSize watches it.
#pragma once

#include "GRPMatrix.h"
#include "GRPNamed.h"
#include "GRPPoint.h"
#include "GRPWatchable.h"
#include "XSubject.h"

// Posted when the window size is set, with the pixel size.
constexpr uint32_t GRPVIEWPORTEVENT_WINDOWSIZE = 0x2011;

// Projection types; a viewport of any other type has no projection.
enum GRPVIEWPORTTYPE : int32_t
{
  GRPVIEWPORTTYPE_ORTHOGRAPHIC = 1,
  GRPVIEWPORTTYPE_PERSPECTIVE = 2,
  GRPVIEWPORTTYPE_2D = 3,
};

class GRPPROPERTIES;
class GRPSCENE;

class GRPVIEWPORT : public XSUBJECT, public GRPNAMED, public GRPWATCHABLE
{
public:
  GRPVIEWPORT();
  ~GRPVIEWPORT() override;

  // Fractions of the pixel size; the projection is not marked for rebuilding.
  void SetPosition(float x, float y);
  void SetSize(float width, float height);
  void SetType(int32_t type);
  int32_t GetType() const { return type; }
  // Across the width, in degrees.
  void SetFieldOfView(float degrees);
  void SetNearFar(float nearplane, float farplane);
  void GetNearFar(float& nearplane, float& farplane) const;
  // Half the visible width in world units.
  void SetOrthographicSize(float size);
  // Window size and pixel size, aspect ratio (kept while the height is 0); marks the projection for
  // rebuilding and posts GRPVIEWPORTEVENT_WINDOWSIZE with the pixel size.
  void SetWindowSize(float width, float height);
  void GetWindowSize(float& width, float& height) const;
  void GetPixelSize(float& width, float& height) const;
  float GetAspectRatio() const { return aspectratio; }
  bool IsDirty() const { return dirty; }
  // Position (0, 0), size (1, 1).
  void Reset();
  // Reset, with the screen's size as window size (a screen is a GRPPROPERTIES).
  void SetFromScreen(GRPPROPERTIES* screen);
  // glViewport of the rectangle in pixels, unless the cache holds the same values or a size is
  // negative.
  void Apply();
  // Rebuilds the orthographic or perspective projection when marked; a 2D one only Set2D builds.
  bool UpdateProjection();
  void SetOrthographic();
  void SetPerspective();
  void Set2D(float scale);
  // The matrix of the current type; null for another type.
  GRPMATRIX* GetProjectionMatrix();
  void CopyFrom(GRPVIEWPORT* other);
  // The scene's index of the camera it chose for this viewport; -1 for none.
  int32_t GetCameraIndex() const { return cameraindex; }
  void SetCameraIndex(int32_t index) { cameraindex = index; }
  // The scene that made the viewport and deletes it at its End; null for one that no scene made. Not
  // copied by CopyFrom.
  void SetMaker(GRPSCENE* scene) { maker = scene; }
  GRPSCENE* GetMaker() const { return maker; }

  // Fractions (y up) to device coordinates; z is kept.
  GRPPOINT NormalisedToDevice(float x, float y, float z) const;
  GRPPOINT NormalisedToDevice(GRPPOINT point) const;
  // Fractions (y down) to device coordinates; z is kept.
  GRPPOINT NormalisedToDeviceFlipped(float x, float y, float z) const;
  GRPPOINT NormalisedToDeviceFlipped(GRPPOINT point) const;
  // Device coordinates to fractions (y up or down); z is 0.
  GRPPOINT DeviceToNormalised(float x, float y) const;
  GRPPOINT DeviceToNormalisedFlipped(float x, float y) const;
  // Window pixels to device coordinates of this viewport; z is 0.
  GRPPOINT PixelToDevice(float px, float py) const;
  GRPPOINT PixelToDevice(GRPPOINT point) const;

private:
  void Clean();

  bool dirty;
  float positionx;
  float positiony;
  float width;
  float height;
  float pixelwidth;
  float pixelheight;
  float windowwidth;
  float windowheight;
  int32_t type;
  float nearplane;
  float farplane;
  float orthographicsize;
  float fieldofview;
  float aspectratio;
  GRPMATRIX orthographic;
  GRPMATRIX perspective;
  GRPMATRIX projection2d;
  int32_t cameraindex;
  GRPSCENE* maker = nullptr;
};
