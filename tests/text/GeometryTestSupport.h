// Outlines for the geometry tests, and measures of them computed independently of the builder
// (double precision shoelace areas and an even-odd fill test of their own).
#pragma once

#include "GRPShape.h"
#include "GRPSpline.h"
#include "XLinuxFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace geometrytest
{
// The platform factory the builder makes its mutex with.
class FactoryEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { XFACTORY::SetInstance(&factory); }
  void TearDown() override { XFACTORY::SetInstance(nullptr); }

private:
  XLINUXFACTORY factory;
};

using Polygon = std::vector<std::pair<double, double>>;

// Twice the signed area; positive counter-clockwise with y up. The closing repeat adds nothing.
inline double DoubleArea(const Polygon& polygon)
{
  double sum = 0.0;
  for (size_t i = 0; i < polygon.size(); i++)
  {
    const auto& a = polygon[i];
    const auto& b = polygon[(i + 1) % polygon.size()];
    sum += a.first * b.second - a.second * b.first;
  }
  return sum;
}

// The polygon turned to run clockwise (outer) or counter-clockwise (hole).
inline Polygon Oriented(Polygon polygon, bool clockwise)
{
  if ((DoubleArea(polygon) < 0.0) != clockwise)
  {
    std::reverse(polygon.begin(), polygon.end());
  }
  return polygon;
}

// A closed contour: the first point repeated at the end, anchors of type 0.
inline GRPSPLINE* MakeContour(const Polygon& polygon)
{
  GRPSPLINE* contour = new GRPSPLINE();
  for (const auto& p : polygon)
  {
    contour->Add(GRPANCHORPOINT_PLAIN,
                 GRPPOINT(static_cast<float>(p.first), static_cast<float>(p.second), 0.0f));
  }
  contour->Add(GRPANCHORPOINT_PLAIN,
               GRPPOINT(static_cast<float>(polygon[0].first), static_cast<float>(polygon[0].second), 0.0f));
  return contour;
}

// The polygon as the float contour holds it.
inline Polygon AsFloat(const Polygon& polygon)
{
  Polygon result;
  for (const auto& p : polygon)
  {
    result.push_back({static_cast<float>(p.first), static_cast<float>(p.second)});
  }
  return result;
}

// Even-odd fill of a set of polygons.
inline bool IsFilled(const std::vector<Polygon>& polygons, double x, double y)
{
  bool inside = false;
  for (const Polygon& polygon : polygons)
  {
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
      const auto& a = polygon[i];
      const auto& b = polygon[j];
      if ((a.second > y) != (b.second > y) &&
          x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
      {
        inside = !inside;
      }
    }
  }
  return inside;
}

inline Polygon Rectangle(double x0, double y0, double x1, double y1)
{
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline Polygon RegularPolygon(double cx, double cy, double radius, int count, double phase = 0.0)
{
  Polygon polygon;
  for (int i = 0; i < count; i++)
  {
    const double angle = phase + 2.0 * M_PI * i / count;
    polygon.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  return polygon;
}

// A band wound as a spiral: out along one arm, back along the other.
inline Polygon Spiral(int pointsPerArm, double turns)
{
  Polygon outer;
  Polygon inner;
  for (int i = 0; i < pointsPerArm; i++)
  {
    const double t = static_cast<double>(i) / (pointsPerArm - 1);
    const double angle = t * turns * 2.0 * M_PI;
    const double radius = 1.0 + t * turns * 2.0;
    outer.push_back({(radius + 0.8) * std::cos(angle), (radius + 0.8) * std::sin(angle)});
    inner.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  Polygon band = outer;
  band.insert(band.end(), inner.rbegin(), inner.rend());
  return band;
}
} // namespace geometrytest
