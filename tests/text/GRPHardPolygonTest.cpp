// Hard polygons of our own (tests/data/triangulation/hard-polygons.txt, written by
// scripts/make-hard-polygons) bridged and ear-clipped as glyph faces are: the triangles must tile the
// fill exactly, and cover what the GLU tessellator covers on the same points.
#include "../foundation/TraceCapture.h"
#include "GRPObjectBuilder.h"
#include "GRPObjectBuilderAlgorithmTriangulizationEar.h"
#include "GeometryTestSupport.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace geometrytest;

namespace
{
// Google Test takes ownership of the environment and sets it up before the first test runs. The
// constant is there only so that its initialiser does the registering before main.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FactoryEnvironment());

// One closed outline of a case with its points as read from the data file. The hole flag later
// decides both the winding given to the contour and whether its area is added or subtracted.
struct RING
{
  bool hole;
  Polygon points;
};

// One named polygon with holes. Rings keep the order of the file.
struct HARDCASE
{
  std::string name;
  // Relative, not absolute: the test multiplies it by the expected area.
  double tolerance;
  std::vector<RING> rings;
};

using Triangle = std::array<std::pair<double, double>, 3>;

// Reads line by line: a "case" line opens a new case, and each "outer" or "hole" line after it
// adds a ring to the latest one. Lines starting with any other word are skipped, and so is a ring
// that comes before the first case.
std::vector<HARDCASE> ReadCases()
{
  std::ifstream file(OSTREL_TEST_DATA "/triangulation/hard-polygons.txt");
  // ASSERT_TRUE cannot be used in a function that returns a value. With an unreadable file the
  // loop finds no line, and the empty list stops the test at its own assertion.
  EXPECT_TRUE(file.good());
  std::vector<HARDCASE> cases;
  std::string line;
  while (std::getline(file, line))
  {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "case")
    {
      HARDCASE hardcase;
      words >> hardcase.name >> hardcase.tolerance;
      cases.push_back(hardcase);
    }
    else if ((kind == "outer" || kind == "hole") && !cases.empty())
    {
      RING ring{kind == "hole", {}};
      double x = 0.0, y = 0.0;
      // Coordinates are taken in pairs until the line ends, so a single left-over number adds no
      // point.
      while (words >> x >> y)
      {
        ring.points.push_back({x, y});
      }
      cases.back().rings.push_back(ring);
    }
  }
  return cases;
}

// Twice the signed area, positive when the corners run counter-clockwise with y up. The corners
// (0,0), (4,0), (0,3) give 4 * 3 - 0 * 0 = 12, for an area of 6.
double DoubleArea(const Triangle& t)
{
  return (t[1].first - t[0].first) * (t[2].second - t[0].second) -
         (t[1].second - t[0].second) * (t[2].first - t[0].first);
}

// The builder's triangles of the case: holes bridged, then every contour ear-clipped.
std::vector<Triangle> BuilderTriangles(const GRPSHAPE& shape, bool* filled)
{
  GRPOBJECTBUILDER* builder = GRPOBJECTBUILDER::GetInstance();
  std::unique_ptr<GRPSHAPE> merged(builder->MergeHoles(shape));
  std::vector<Triangle> triangles;
  *filled = merged != nullptr;
  // Without a merged shape there is nothing to clip; filled is already false and the caller gets
  // an empty list.
  if (!merged)
  {
    return triangles;
  }
  GRPOBJECTBUILDERALGORITHMTRIANGULIZATIONEAR ear(builder);
  for (uint32_t c = 0; c < merged->contours.GetSize(); c++)
  {
    // A flat list in which three corners in a row form one triangle. Triangulate stands before the
    // && below so that it still runs for the later contours after one has failed, while filled
    // stays false.
    XVECTOR<GRPPOINT*> corners;
    *filled = ear.Triangulate(*merged->contours.Get(c), corners) && *filled;
    // Comparing i + 2 with the size, instead of i with the size minus 2, keeps the unsigned
    // arithmetic from wrapping on an empty list.
    for (uint32_t i = 0; i + 2 < corners.GetSize(); i += 3)
    {
      Triangle t;
      for (int k = 0; k < 3; k++)
      {
        t[k] = {corners.Get(i + k)->x, corners.Get(i + k)->y};
      }
      triangles.push_back(t);
    }
    // The coordinates were copied into the triangles above, so the corner points can go before the
    // next contour.
    corners.DeleteContents();
  }
  return triangles;
}

// The GLU tessellator's triangles of the same contours, by the odd winding rule.
class GLUTRIANGLES
{
public:
  // Meant for one call per object: corners is not cleared, so a second call would return the first
  // call's triangles as well.
  std::vector<Triangle> Tessellate(const GRPSHAPE& shape)
  {
    GLUtesselator* tessellator = gluNewTess();
    // The _DATA callbacks also receive the pointer given to gluTessBeginPolygon, which is how
    // these static functions reach the object.
    gluTessCallback(tessellator, GLU_TESS_VERTEX_DATA, reinterpret_cast<void (*)()>(&Vertex));
    // With an edge flag callback the tessellator gives separate triangles only.
    gluTessCallback(tessellator, GLU_TESS_EDGE_FLAG, reinterpret_cast<void (*)()>(&EdgeFlag));
    // The tessellator needs this callback wherever contours cross or touch and a new vertex has to
    // be made; without it such input ends in an error.
    gluTessCallback(tessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<void (*)()>(&Combine));
    // A region inside the outer ring alone has winding number 1 or -1 and is filled. Inside a hole
    // the number is 0 or 2, both even, so holes stay open whichever way they are wound.
    gluTessProperty(tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // The tessellator keeps pointers to the coordinates until the polygon ends, so all rings are
    // stored here before the first vertex is handed over.
    std::vector<std::vector<GLdouble>> rings;
    for (uint32_t c = 0; c < shape.contours.GetSize(); c++)
    {
      const XVECTOR<GRPANCHORPOINT*>& anchors = shape.contours.Get(c)->GetAnchors();
      std::vector<GLdouble> ring;
      // The last anchor is left out because GLU closes each contour itself.
      for (uint32_t a = 0; a + 1 < anchors.GetSize(); a++)
      {
        ring.insert(ring.end(), {anchors.Get(a)->point.x, anchors.Get(a)->point.y, 0.0});
      }
      rings.push_back(std::move(ring));
    }
    gluTessBeginPolygon(tessellator, this);
    for (std::vector<GLdouble>& ring : rings)
    {
      gluTessBeginContour(tessellator);
      for (size_t p = 0; p < ring.size(); p += 3)
      {
        // The first pointer is the location to tessellate, the second the data that comes back in
        // Vertex. Both are the same three numbers.
        gluTessVertex(tessellator, &ring[p], &ring[p]);
      }
      gluTessEndContour(tessellator);
    }
    // The triangles are only complete after this call, so corners must not be read earlier.
    gluTessEndPolygon(tessellator);
    gluDeleteTess(tessellator);
    std::vector<Triangle> triangles;
    for (size_t c = 0; c + 2 < corners.size(); c += 3)
    {
      triangles.push_back({corners[c], corners[c + 1], corners[c + 2]});
    }
    return triangles;
  }

private:
  // The vertex is either a ring entry from Tessellate or a point made by Combine. Both hold x, y,
  // z, and z is dropped.
  static void Vertex(void* vertex, void* self)
  {
    const GLdouble* p = static_cast<const GLdouble*>(vertex);
    static_cast<GLUTRIANGLES*>(self)->corners.push_back({p[0], p[1]});
  }
  static void EdgeFlag(GLboolean) {}
  // Makes the new vertex the tessellator asks for. GLU keeps only the raw pointer and hands it to
  // Vertex later, so the array is owned by added; moving the unique_ptr does not move the array.
  static void Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self)
  {
    auto point = std::make_unique<GLdouble[]>(3);
    for (int k = 0; k < 3; k++)
    {
      point[k] = coords[k];
    }
    *out = point.get();
    static_cast<GLUTRIANGLES*>(self)->added.push_back(std::move(point));
  }

  std::vector<std::pair<double, double>> corners;
  std::vector<std::unique_ptr<GLdouble[]>> added;
};

// How many triangles hold each point of a grid of samples over the box: well inside (farther than
// the margin from every edge) and at all (not farther than the margin outside).
struct COVERAGE
{
  // Both lists hold SAMPLES * SAMPLES counts, with the sample in column i and row j at i * SAMPLES
  // + j.
  std::vector<int> inside;
  std::vector<int> touching;
};

constexpr int SAMPLES = 160;

// Visits each triangle's own part of the grid and measures every sample there against the three
// edges. Two covers can be compared entry by entry only if they were made with the same box and
// margin.
COVERAGE Cover(const std::vector<Triangle>& triangles, double minx, double miny, double width, double height,
               double margin)
{
  COVERAGE coverage{std::vector<int>(SAMPLES * SAMPLES), std::vector<int>(SAMPLES * SAMPLES)};
  // Samples off any round fraction of the box, so that they seldom fall on an edge.
  auto sx = [&](int i) { return minx + (i + 0.4142) * width / SAMPLES; };
  auto sy = [&](int j) { return miny + (j + 0.2718) * height / SAMPLES; };
  for (const Triangle& t : triangles)
  {
    const double area = DoubleArea(t);
    // A triangle without area has no interior and no winding sign to measure with.
    if (area == 0.0)
    {
      continue;
    }
    // Turns the distances of clockwise triangles round, so that inside is positive for both
    // windings.
    const double side = area > 0.0 ? 1.0 : -1.0;
    double tx0 = t[0].first, tx1 = t[0].first, ty0 = t[0].second, ty1 = t[0].second;
    for (const auto& [x, y] : t)
    {
      tx0 = std::min(tx0, x);
      tx1 = std::max(tx1, x);
      ty0 = std::min(ty0, y);
      ty1 = std::max(ty1, y);
    }
    // The range of samples near the triangle, widened by one each way for the truncation and the
    // sample offset, then clamped to the grid.
    const int i0 = std::max(0, int((tx0 - margin - minx) / width * SAMPLES) - 1);
    const int i1 = std::min(SAMPLES - 1, int((tx1 + margin - minx) / width * SAMPLES) + 1);
    const int j0 = std::max(0, int((ty0 - margin - miny) / height * SAMPLES) - 1);
    const int j1 = std::min(SAMPLES - 1, int((ty1 + margin - miny) / height * SAMPLES) + 1);
    for (int i = i0; i <= i1; i++)
    {
      for (int j = j0; j <= j1; j++)
      {
        // The least signed distance of the sample from the triangle's three edge lines.
        double least = 1e300;
        for (int k = 0; k < 3; k++)
        {
          const auto& a = t[k];
          const auto& b = t[(k + 1) % 3];
          // Cross product over edge length is the distance from the edge line. For the edge (0,0)
          // to (4,0) and the sample (1,2) the cross product is 8, and 8 / 4 gives 2.
          const double length = std::hypot(b.first - a.first, b.second - a.second);
          const double cross = (b.first - a.first) * (sy(j) - a.second) - (b.second - a.second) * (sx(i) - a.first);
          least = std::min(least, length > 0.0 ? side * cross / length : 0.0);
        }
        // A sample on an edge shared by two triangles has distance 0: it counts as inside neither
        // and as touching both, so shared edges show up neither as overlaps nor as gaps.
        coverage.inside[i * SAMPLES + j] += least > margin ? 1 : 0;
        coverage.touching[i * SAMPLES + j] += least > -margin ? 1 : 0;
      }
    }
  }
  return coverage;
}
} // namespace

TEST(GRPHardPolygonTest, EveryCaseFillsExactlyWhatTheGLUTessellatorFills)
{
  const std::vector<HARDCASE> cases = ReadCases();
  // Without this, a missing or empty data file would let the test pass with nothing checked.
  ASSERT_FALSE(cases.empty());
  for (const HARDCASE& hardcase : cases)
  {
    SCOPED_TRACE(hardcase.name);
    GRPSHAPE shape;
    double expected = 0.0;
    double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
    for (const RING& ring : hardcase.rings)
    {
      shape.contours.Add(MakeContour(Oriented(ring.points, !ring.hole)));
      const Polygon asfloat = AsFloat(ring.points);
      // A 4 by 4 outer ring with a 2 by 2 hole gives 16 - 4 = 12. The absolute value makes the
      // ring's winding in the file irrelevant.
      expected += (ring.hole ? -0.5 : 0.5) * std::fabs(DoubleArea(asfloat));
      for (const auto& [x, y] : asfloat)
      {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
      }
    }

    // Capture has to start before the builder runs, since the check for "unfilled" looks at what
    // was traced meanwhile. The sink is taken away again right after.
    tracecapture::StartCapture();
    bool filled = false;
    const std::vector<Triangle> ours = BuilderTriangles(shape, &filled);
    XTRACE::SetSink(nullptr);
    EXPECT_TRUE(filled);
    EXPECT_FALSE(tracecapture::Traced("unfilled"));
    const std::vector<Triangle> reference = GLUTRIANGLES().Tessellate(shape);

    double total = 0.0;
    for (size_t t = 0; t < ours.size(); t++)
    {
      // Kept signed, so an inverted triangle fails by itself and also lowers the total. The
      // reference below is summed by absolute value, as its winding is not under test.
      const double area = 0.5 * DoubleArea(ours[t]);
      EXPECT_GT(area, 0.0) << "triangle " << t << " is inverted or has no area";
      total += area;
    }
    double glutotal = 0.0;
    for (const Triangle& t : reference)
    {
      glutotal += 0.5 * std::fabs(DoubleArea(t));
    }
    // With an expected area of 12 and a tolerance of 0.001 the sum may be off by 0.012.
    EXPECT_NEAR(total, expected, hardcase.tolerance * expected);
    EXPECT_NEAR(glutotal, expected, hardcase.tolerance * expected) << "the reference itself";

    // No point lies well inside two of the triangles, and every point well inside either fill lies
    // in or at the other.
    const double width = maxx - minx, height = maxy - miny;
    // Scaled by the larger side of the box, so tiny and huge polygons are judged alike.
    const double margin = 1e-6 * std::max(width, height);
    const COVERAGE our = Cover(ours, minx, miny, width, height, margin);
    const COVERAGE their = Cover(reference, minx, miny, width, height, margin);
    int overlaps = 0, missing = 0, extra = 0;
    // Equal areas alone could hide an overlap that makes up for a gap; the sample counts tell the
    // two apart.
    for (int s = 0; s < SAMPLES * SAMPLES; s++)
    {
      overlaps += our.inside[s] > 1 ? 1 : 0;
      missing += their.inside[s] > 0 && our.touching[s] == 0 ? 1 : 0;
      extra += our.inside[s] > 0 && their.touching[s] == 0 ? 1 : 0;
    }
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(extra, 0);
  }
  // The builder is shared by all cases and deleted once, after the last.
  GRPOBJECTBUILDER::DelInstance();
}
