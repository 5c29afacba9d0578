// Hole bridging and ear clipping of large outlines with holes, beside the GLU tessellator on the same
// points, of glyph-sized outlines, and of broken outlines: a ring crossing itself at random and a
// ring passing one point many times over.
#include "GRPObjectBuilder.h"
#include "GRPObjectBuilderAlgorithmTriangulizationEar.h"
#include "XTrace.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A page fault costs tens of microseconds on the virtual machines these figures are taken on, and
// glibc hands the freed top of the heap back after one fill only to fault it in again at the next:
// both algorithms are timed with the heap kept, as a long-running program keeps it.
const bool heapkept = []
{
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  return true;
}();

// A closed wavy circle of the given number of points, clockwise for an outer contour.
GRPSPLINE* Circle(double cx, double cy, double radius, double wave, int count, bool clockwise)
{
  GRPSPLINE* contour = new GRPSPLINE();
  contour->GetAnchors().SetStep(static_cast<uint32_t>(count) + 1);
  for (int i = 0; i <= count; i++)
  {
    const double angle = 2.0 * M_PI * (i % count) / count * (clockwise ? -1.0 : 1.0);
    const double r = radius * (1.0 + wave * std::sin(12.0 * angle));
    contour->Add(0, GRPPOINT(static_cast<float>(cx + r * std::cos(angle)), static_cast<float>(cy + r * std::sin(angle)),
                             0.0f));
  }
  return contour;
}

// An outline of range(0) points, wavy so that it is not convex, with range(1) round holes on a
// square grid inside it, of half as many points together as the outline (eight at least).
std::unique_ptr<GRPSHAPE> Outline(int points, int holes)
{
  auto shape = std::make_unique<GRPSHAPE>();
  shape->contours.Add(Circle(0, 0, 100, 0.05, points, true));
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
  const int holepoints = holes ? std::max(8, points / (2 * holes)) : 0;
  for (int h = 0; h < holes; h++)
  {
    const double cx = -60.0 + 120.0 * (h % side + 0.5) / side;
    const double cy = -60.0 + 120.0 * (h / side + 0.5) / side;
    shape->contours.Add(Circle(cx, cy, 40.0 / side, 0.0, holepoints, false));
  }
  return shape;
}

// Bridges the holes and fills every resulting contour into the corner list, which is emptied
// first and keeps its room from one fill to the next, as the tessellator's list below does; returns
// the number of triangle corners.
uint32_t Fill(const GRPSHAPE& shape, XVECTOR<GRPPOINT*>& corners)
{
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  corners.DeleteContents();
  std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
  for (uint32_t c = 0; c < merged->contours.GetSize(); c++)
  {
    ear.Triangulate(*merged->contours.Get(c), corners);
  }
  return corners.GetSize();
}

// The GLU tessellator's triangles of the same contours (odd winding), as corner coordinates.
class GLUFILL
{
public:
  GLUFILL() : tessellator(gluNewTess())
  {
    gluTessCallback(tessellator, GLU_TESS_VERTEX_DATA, reinterpret_cast<void (*)()>(&Vertex));
    // With an edge flag callback the tessellator gives separate triangles only.
    gluTessCallback(tessellator, GLU_TESS_EDGE_FLAG, reinterpret_cast<void (*)()>(&EdgeFlag));
    gluTessCallback(tessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<void (*)()>(&Combine));
    gluTessProperty(tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  }
  ~GLUFILL() { gluDeleteTess(tessellator); }
  GLUFILL(const GLUFILL&) = delete;
  GLUFILL& operator=(const GLUFILL&) = delete;

  // Takes the shape's points once, as the tessellator reads them by pointer.
  void SetShape(const GRPSHAPE& shape)
  {
    rings.clear();
    for (uint32_t c = 0; c < shape.contours.GetSize(); c++)
    {
      const XVECTOR<GRPANCHORPOINT*>& anchors = shape.contours.Get(c)->GetAnchors();
      std::vector<GLdouble> ring;
      // The closing anchor repeats the first: the tessellator closes contours itself.
      for (uint32_t a = 0; a + 1 < anchors.GetSize(); a++)
      {
        ring.insert(ring.end(), {anchors.Get(a)->point.x, anchors.Get(a)->point.y, 0.0});
      }
      rings.push_back(std::move(ring));
    }
  }

  size_t Fill()
  {
    corners.clear();
    gluTessBeginPolygon(tessellator, this);
    for (std::vector<GLdouble>& ring : rings)
    {
      gluTessBeginContour(tessellator);
      for (size_t p = 0; p < ring.size(); p += 3)
      {
        gluTessVertex(tessellator, &ring[p], &ring[p]);
      }
      gluTessEndContour(tessellator);
    }
    gluTessEndPolygon(tessellator);
    added.clear();
    return corners.size() / 2;
  }

private:
  static void Vertex(void* vertex, void* self)
  {
    const GLdouble* p = static_cast<const GLdouble*>(vertex);
    static_cast<GLUFILL*>(self)->corners.insert(static_cast<GLUFILL*>(self)->corners.end(), {p[0], p[1]});
  }
  static void EdgeFlag(GLboolean) {}
  static void Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self)
  {
    auto point = std::make_unique<GLdouble[]>(3);
    point[0] = coords[0];
    point[1] = coords[1];
    point[2] = coords[2];
    *out = point.get();
    static_cast<GLUFILL*>(self)->added.push_back(std::move(point));
  }

  GLUtesselator* tessellator;
  std::vector<std::vector<GLdouble>> rings;
  std::vector<GLdouble> corners;
  std::vector<std::unique_ptr<GLdouble[]>> added;
};

void BM_Outline(benchmark::State& state, int holes)
{
  const std::unique_ptr<GRPSHAPE> shape = Outline(static_cast<int>(state.range(0)), holes);
  XVECTOR<GRPPOINT*> corners;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(Fill(*shape, corners));
  }
  corners.DeleteContents();
  state.SetComplexityN(state.range(0));
}

void BM_OutlineGLU(benchmark::State& state, int holes)
{
  const std::unique_ptr<GRPSHAPE> shape = Outline(static_cast<int>(state.range(0)), holes);
  GLUFILL glu;
  glu.SetShape(*shape);
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(glu.Fill());
  }
  state.SetComplexityN(state.range(0));
}

// Outline sizes from a thousand to thirty thousand points.
void Sizes(benchmark::internal::Benchmark* benchmark)
{
  for (int points : {1000, 2000, 5000, 10000, 20000, 30000})
  {
    benchmark->Arg(points);
  }
  benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

BENCHMARK_CAPTURE(BM_Outline, holes0, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OutlineGLU, holes0, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Outline, holes10, 10)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OutlineGLU, holes10, 10)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Outline, holes50, 50)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OutlineGLU, holes50, 50)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Outline, holes100, 100)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OutlineGLU, holes100, 100)->Apply(Sizes);

// A closed ellipse of the given number of points, clockwise for an outer contour.
GRPSPLINE* Ellipse(float cx, float cy, float rx, float ry, int count, bool clockwise)
{
  GRPSPLINE* contour = new GRPSPLINE();
  for (int i = 0; i <= count; i++)
  {
    const double angle = 2.0 * M_PI * (i % count) / count * (clockwise ? -1.0 : 1.0);
    contour->Add(0, GRPPOINT(cx + rx * static_cast<float>(std::cos(angle)), cy + ry * static_cast<float>(std::sin(angle)),
                             0.0f));
  }
  return contour;
}

// Glyph-like outlines at font scale: an "o" (one hole), an "8" (two holes), a "%" (two outer
// contours with a hole each), each curve flattened to range(0) points.
void BM_GlyphShapes(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  GRPSHAPE o, eight, percent;
  o.contours.Add(Ellipse(0.05f, 0.05f, 0.04f, 0.05f, points, true));
  o.contours.Add(Ellipse(0.05f, 0.05f, 0.025f, 0.035f, points, false));
  eight.contours.Add(Ellipse(0.05f, 0.05f, 0.045f, 0.075f, points * 2, true));
  eight.contours.Add(Ellipse(0.05f, 0.09f, 0.025f, 0.022f, points, false));
  eight.contours.Add(Ellipse(0.05f, 0.02f, 0.027f, 0.02f, points, false));
  percent.contours.Add(Ellipse(0.02f, 0.08f, 0.018f, 0.02f, points, true));
  percent.contours.Add(Ellipse(0.02f, 0.08f, 0.01f, 0.012f, points, false));
  percent.contours.Add(Ellipse(0.08f, 0.02f, 0.018f, 0.02f, points, true));
  percent.contours.Add(Ellipse(0.08f, 0.02f, 0.01f, 0.012f, points, false));
  XVECTOR<GRPPOINT*> corners;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(Fill(o, corners) + Fill(eight, corners) + Fill(percent, corners));
  }
  corners.DeleteContents();
}
BENCHMARK(BM_GlyphShapes)->Arg(8)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

// The broken rings below are filled only in part, and every fill traces its loss: not on the
// benchmark's output.
void Silence(const char*, size_t) {}

// A ring of range(0) points strewn over a square by a seeded generator, so that its edges cross each
// other everywhere: the outline of a broken or hostile glyph.
void BM_SelfCrossingRing(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  std::mt19937 generator(34);
  std::uniform_real_distribution<float> place(0.0f, 100.0f);
  std::vector<GRPPOINT> ring;
  double area = 0.0;
  for (int i = 0; i < points; i++)
  {
    const float x = place(generator);
    ring.emplace_back(x, place(generator), 0.0f);
    if (i > 0)
    {
      area += double(ring[i - 1].x) * ring[i].y - double(ring[i].x) * ring[i - 1].y;
    }
  }
  area += double(ring.back().x) * ring[0].y - double(ring[0].x) * ring.back().y;
  // Clockwise over all, as an outer contour runs: the other way it would be refused as a hole.
  if (area > 0.0)
  {
    std::reverse(ring.begin(), ring.end());
  }
  GRPSHAPE shape;
  GRPSPLINE* contour = new GRPSPLINE();
  shape.contours.Add(contour);
  for (int i = 0; i <= points; i++)
  {
    contour->Add(0, ring[static_cast<size_t>(i % points)]);
  }
  XVECTOR<GRPPOINT*> corners;
  XTRACE::SetSink(Silence);
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(Fill(shape, corners));
  }
  XTRACE::SetSink(nullptr);
  corners.DeleteContents();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelfCrossingRing)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// A ring of range(0) points winding three times round its middle, in and out, so that it crosses
// itself at a few dozen places whatever its number of points: cut into loops and filled once.
void BM_ThriceWoundRing(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  GRPSHAPE shape;
  GRPSPLINE* contour = new GRPSPLINE();
  shape.contours.Add(contour);
  contour->GetAnchors().SetStep(static_cast<uint32_t>(points) + 1);
  for (int i = 0; i <= points; i++)
  {
    // Clockwise: the angle falls.
    const double angle = -6.0 * M_PI * (i % points) / points;
    const double radius = 10.0 + 2.0 * std::sin(5.0 * angle / 3.0);
    contour->Add(0, GRPPOINT(static_cast<float>(radius * std::cos(angle)),
                             static_cast<float>(radius * std::sin(angle)), 0.0f));
  }
  XVECTOR<GRPPOINT*> corners;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(Fill(shape, corners));
  }
  corners.DeleteContents();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ThriceWoundRing)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// A square whose corner at the origin is repeated range(0) times over.
void BM_RepeatedPointRing(benchmark::State& state)
{
  GRPSHAPE shape;
  GRPSPLINE* contour = new GRPSPLINE();
  shape.contours.Add(contour);
  for (int64_t i = 0; i < state.range(0); i++)
  {
    contour->Add(0, GRPPOINT(0.0f, 0.0f, 0.0f));
  }
  for (auto [x, y] : {std::pair{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}})
  {
    contour->Add(0, GRPPOINT(x, y, 0.0f));
  }
  XVECTOR<GRPPOINT*> corners;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(Fill(shape, corners));
  }
  corners.DeleteContents();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RepeatedPointRing)
    ->Arg(96)
    ->Arg(192)
    ->Arg(384)
    ->Arg(768)
    ->Arg(1536)
    ->Unit(benchmark::kMillisecond);
} // namespace
