// Hole bridging and ear clipping of large outlines with holes and of glyph-sized outlines.
#include "GRPObjectBuilder.h"
#include "GRPObjectBuilderAlgorithmTriangulizationEar.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
// A closed circle of the given number of points, clockwise for an outer contour.
GRPSPLINE* Circle(float cx, float cy, float rx, float ry, int count, bool clockwise)
{
  GRPSPLINE* contour = new GRPSPLINE();
  for (int i = 0; i <= count; i++)
  {
    const double angle = 2.0 * M_PI * (i % count) / count * (clockwise ? -1.0 : 1.0);
    contour->Add(0, GRPPOINT(cx + rx * static_cast<float>(std::cos(angle)),
                             cy + ry * static_cast<float>(std::sin(angle)), 0.0f));
  }
  return contour;
}

// Bridges the holes and fills every resulting contour; returns the number of triangle corners.
uint32_t Fill(const GRPSHAPE& shape)
{
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
  uint32_t corners = 0;
  for (uint32_t c = 0; c < merged->contours.GetSize(); c++)
  {
    XVECTOR<GRPPOINT*> triangles;
    ear.Triangulate(*merged->contours.Get(c), triangles);
    corners += triangles.GetSize();
    triangles.DeleteContents();
  }
  return corners;
}

// A disc of range(0) points with four holes of a tenth of that each.
void BM_LargeOutlineWithHoles(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  GRPSHAPE shape;
  shape.contours.Add(Circle(0, 0, 100, 100, points, true));
  for (int h = 0; h < 4; h++)
  {
    shape.contours.Add(Circle(50 * static_cast<float>(std::cos(h * M_PI / 2)),
                              50 * static_cast<float>(std::sin(h * M_PI / 2)), 20, 20, points / 10, false));
  }
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(Fill(shape));
  }
  state.SetComplexityN(points);
}
BENCHMARK(BM_LargeOutlineWithHoles)
    ->RangeMultiplier(2)
    ->Range(500, 8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Glyph-like outlines at font scale: an "o" (one hole), an "8" (two holes), a "%" (two outer
// contours with a hole each and a bar), each curve flattened to range(0) points.
void BM_GlyphShapes(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  GRPSHAPE o, eight, percent;
  o.contours.Add(Circle(0.05f, 0.05f, 0.04f, 0.05f, points, true));
  o.contours.Add(Circle(0.05f, 0.05f, 0.025f, 0.035f, points, false));
  eight.contours.Add(Circle(0.05f, 0.05f, 0.045f, 0.075f, points * 2, true));
  eight.contours.Add(Circle(0.05f, 0.09f, 0.025f, 0.022f, points, false));
  eight.contours.Add(Circle(0.05f, 0.02f, 0.027f, 0.02f, points, false));
  percent.contours.Add(Circle(0.02f, 0.08f, 0.018f, 0.02f, points, true));
  percent.contours.Add(Circle(0.02f, 0.08f, 0.01f, 0.012f, points, false));
  percent.contours.Add(Circle(0.08f, 0.02f, 0.018f, 0.02f, points, true));
  percent.contours.Add(Circle(0.08f, 0.02f, 0.01f, 0.012f, points, false));
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(Fill(o) + Fill(eight) + Fill(percent));
  }
}
BENCHMARK(BM_GlyphShapes)->Arg(8)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);
} // namespace
