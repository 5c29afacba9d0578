// An ordered list of pointer points (owned): the recorded motion of a cursor, or a generated line,
// circle or ellipse of points for scripted pointer movement, with its angle, length and bounds tests.
#pragma once

#include "INPPathPoint.h"
#include "XBase.h"
#include "XVector.h"

class INPPATH
{
public:
  INPPATH() = default;
  virtual ~INPPATH();
  INPPATH(const INPPATH&) = delete;
  INPPATH& operator=(const INPPATH&) = delete;

  XVECTOR<INPPATHPOINT*>* GetPoints() { return &points; }
  uint32_t GetNumberPoints() const { return points.GetSize(); }
  // Null when the path is empty.
  INPPATHPOINT* GetFirstPoint() const;
  INPPATHPOINT* GetLastPoint() const;

  // Appends a point; false when the allocation fails. The flag is carried for callers and not used.
  bool AddPoint(float x, float y, float z, bool flag);
  // False when the path is already empty.
  bool DeleteAllPoints();

  // Degrees in [0, 360) from the first point to the last, counter-clockwise from +x with y up;
  // 0 with fewer than two points.
  float GetAngle() const;
  // Squared distance from the first point to the last, with each difference truncated to an integer
  // (held at the 32-bit limits); 0 with fewer than two points.
  int32_t GetLength() const;
  // Whether every point lies in the rectangle, edges included; false for an empty path.
  bool IsInRect(int32_t x, int32_t y, int32_t width, int32_t height) const;

  // Thinning step of the generators for count positions: mode 1 the value itself, mode 2 count / value
  // (a value of 0 is refused and gives 0), mode 3 value percent of count, any other mode 0.
  static int32_t GetStep(int32_t mode, int32_t value, int32_t count);
  // The nearest integer, halves rounded up (held at the 32-bit limits).
  static int32_t RoundValue(double value);

  // Bresenham's line from (x1, y1) to (x2, y2), thinned by the step rule (mode, value); z 0.
  bool GenerateLine(int32_t mode, int32_t value, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // A little more than one turn of 1280 points from angle 0, thinned by the step rule; z 1.
  bool GenerateCircle(int32_t mode, int32_t value, int32_t centerX, int32_t centerY, int32_t radius);
  // The outline of an ellipse in integer steps, mirrored into the four quadrants; z 1. Every point of
  // the outline is kept: the first two values are carried only so the generators share one signature.
  bool GenerateEllipse(int32_t mode, int32_t value, int32_t centerX, int32_t centerY, int32_t radiusX,
                       int32_t radiusY);

private:
  // Appends (centerX + u, centerY + v) and its mirror images across the centre's axes.
  bool PlotEllipseGroup(int64_t centerX, int64_t centerY, int64_t u, int64_t v);

  XVECTOR<INPPATHPOINT*> points;
};
