// Fonts and their glyph meshes: closed solids (front, back and walls) over a table of glyphs, the front's
// area against the flattened outline's, the front rasterised against FreeType's rendering of the same
// glyph, the metrics in the glyph's box, the cache, text fitting and style names.
#include "GRPElement.h"
#include "GRPFileTTF.h"
#include "GRPFont.h"
#include "GRPMesh.h"
#include "GRPShape.h"

#include "FontTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

using namespace fonttest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FontEnvironment());

std::unique_ptr<GRPFONT> LoadFont(const std::string& path, const GRPFONTATTRIBUTES& attributes)
{
  auto font = std::make_unique<GRPFONT>();
  if (!font->Load(Wide(path).Get()))
    return nullptr;
  font->SetAttributes(attributes);
  return font;
}

GRPFONTATTRIBUTES Solid()
{
  GRPFONTATTRIBUTES attributes;
  attributes.front = true;
  attributes.back = true;
  attributes.extrude = -0.5f;
  return attributes;
}

struct TRIANGLE
{
  float p[3][3];
};

std::vector<TRIANGLE> Triangles(const GRPMESH* mesh)
{
  std::vector<TRIANGLE> triangles;
  for (int32_t i = 0; i + 2 < mesh->GetNumIndex(); i += 3)
  {
    TRIANGLE t;
    for (int k = 0; k < 3; k++)
      for (int a = 0; a < 3; a++)
        t.p[k][a] = mesh->GetVertexData()[mesh->GetIndexData()[i + k]].position[a];
    triangles.push_back(t);
  }
  return triangles;
}

// Twice the signed area in x and y.
double DoubleArea(const TRIANGLE& t)
{
  return (static_cast<double>(t.p[1][0]) - t.p[0][0]) * (static_cast<double>(t.p[2][1]) - t.p[0][1]) -
         (static_cast<double>(t.p[2][0]) - t.p[0][0]) * (static_cast<double>(t.p[1][1]) - t.p[0][1]);
}

// The front: the triangles at z 0 (the walls reach down to the back's depth).
std::vector<TRIANGLE> Front(const std::vector<TRIANGLE>& all)
{
  std::vector<TRIANGLE> front;
  for (const TRIANGLE& t : all)
    if (t.p[0][2] == 0.0f && t.p[1][2] == 0.0f && t.p[2][2] == 0.0f)
      front.push_back(t);
  return front;
}

// Vertices welded by exact position, in units fine enough to keep distinct points apart.
using KEY = std::tuple<long, long, long>;
KEY Key(const float* p)
{
  return {std::lround(p[0] * 1e6), std::lround(p[1] * 1e6), std::lround(p[2] * 1e6)};
}

// The polylines the glyph's faces were made from: the shape flattened as the font flattens it.
std::vector<std::vector<std::pair<double, double>>> Outline(GRPFONT& font, XCHAR character)
{
  std::unique_ptr<GRPSHAPE> flat(
      GRPOBJECTBUILDER::GetInstance()->FlattenShape(*font.GetGlyphShape(character), font.GetAttributes()->quality));
  std::vector<std::vector<std::pair<double, double>>> contours;
  for (uint32_t c = 0; c < flat->contours.GetSize(); c++)
  {
    std::vector<std::pair<double, double>> points;
    const XVECTOR<GRPANCHORPOINT*>& anchors = flat->contours.Get(c)->GetAnchors();
    for (uint32_t a = 0; a < anchors.GetSize(); a++)
      points.push_back({anchors.Get(a)->point.x, anchors.Get(a)->point.y});
    contours.push_back(points);
  }
  return contours;
}

// Twice the signed area of the contours, each by the shoelace formula: outer contours clockwise
// (negative), holes counter-clockwise, so the negated sum is the filled area.
double OutlineDoubleArea(const std::vector<std::vector<std::pair<double, double>>>& contours)
{
  double sum = 0.0;
  for (const auto& points : contours)
    for (size_t i = 0; i < points.size(); i++)
    {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      sum += a.first * b.second - a.second * b.first;
    }
  return -sum;
}

constexpr int RASTER = 256;
// Pixels per em, and the origin's place in the raster.
constexpr double EM = 192.0;
constexpr double ORIGINX = 32.0;
constexpr double ORIGINY = 64.0;

// FreeType's coverage of the glyph, unhinted, at EM pixels per em, as a 0/1 raster (covered at half
// coverage or more); row 0 at the bottom. Writes the pixels per font unit.
std::vector<uint8_t> FreeTypeRaster(const char* path, XCHAR character, double& pixelsperunit)
{
  std::vector<uint8_t> raster(RASTER * RASTER, 0);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, path, 0, &face))
    return raster;
  pixelsperunit = EM / face->units_per_EM;
  const double SCALE = pixelsperunit;
  if (!FT_Load_Char(face, character, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) && face->glyph->outline.n_points)
  {
    FT_Outline* outline = &face->glyph->outline;
    // Font units to 26.6 pixels.
    const FT_Matrix matrix = {static_cast<FT_Fixed>(SCALE * 64 * 65536), 0, 0, static_cast<FT_Fixed>(SCALE * 64 * 65536)};
    FT_Outline_Transform(outline, &matrix);
    FT_Outline_Translate(outline, static_cast<FT_Pos>(ORIGINX * 64), static_cast<FT_Pos>(ORIGINY * 64));
    std::vector<uint8_t> gray(RASTER * RASTER, 0);
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.rows = RASTER;
    bitmap.width = RASTER;
    bitmap.pitch = RASTER;
    bitmap.buffer = gray.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    FT_Outline_Get_Bitmap(library, outline, &bitmap);
    // FreeType's rows run top down.
    for (int y = 0; y < RASTER; y++)
      for (int x = 0; x < RASTER; x++)
        raster[y * RASTER + x] = gray[(RASTER - 1 - y) * RASTER + x] >= 128;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return raster;
}

// The front triangles rasterised at pixel centres, in the same frame.
std::vector<uint8_t> TriangleRaster(const std::vector<TRIANGLE>& front, double pixelsperunit)
{
  std::vector<uint8_t> raster(RASTER * RASTER, 0);
  const double scale = pixelsperunit * GRPFILETTF_UNITS;
  for (const TRIANGLE& t : front)
  {
    double x[3], y[3];
    for (int k = 0; k < 3; k++)
    {
      x[k] = t.p[k][0] * scale + ORIGINX;
      y[k] = t.p[k][1] * scale + ORIGINY;
    }
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))));
    const int x1 = std::min(RASTER - 1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))));
    const int y1 = std::min(RASTER - 1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))));
    for (int py = y0; py <= y1; py++)
      for (int px = x0; px <= x1; px++)
      {
        const double cx = px + 0.5, cy = py + 0.5;
        double w[3];
        for (int k = 0; k < 3; k++)
        {
          const int a = (k + 1) % 3, b = (k + 2) % 3;
          w[k] = ((x[b] - x[a]) * (cy - y[a]) - (y[b] - y[a]) * (cx - x[a])) / area;
        }
        if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0)
          raster[py * RASTER + px] = 1;
      }
  }
  return raster;
}

const XCHAR GLYPHS[] = {u'O', u'B', u'8', u'%', u'@', u'g', u'i', u'\u00e9', u'\u00a9', u'&'};
} // namespace

// With front and back on and an extrusion of -0.5, every glyph is a closed solid: after welding by
// position, every edge of front, back and walls is used exactly twice, in opposite directions.
TEST(GRPFontTest, GlyphMeshesAreClosedSolids)
{
  for (const char* path : {DEJAVUSANS, LIBERATIONSANS, FREESANS})
  {
    std::unique_ptr<GRPFONT> font = LoadFont(path, Solid());
    ASSERT_NE(font, nullptr) << path;
    for (XCHAR character : GLYPHS)
    {
      SCOPED_TRACE(std::string(path) + " U+" + std::to_string(static_cast<int>(character)));
      std::unique_ptr<GRPELEMENT> glyph(font->CreateGlyphElement(character));
      ASSERT_NE(glyph, nullptr);
      std::map<std::pair<KEY, KEY>, int> edges;
      for (const TRIANGLE& t : Triangles(glyph->GetMesh()))
      {
        const KEY corners[3] = {Key(t.p[0]), Key(t.p[1]), Key(t.p[2])};
        if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2])
          continue;
        for (int k = 0; k < 3; k++)
          edges[{corners[k], corners[(k + 1) % 3]}]++;
      }
      int open = 0;
      for (const auto& [edge, count] : edges)
      {
        const auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1)
          open++;
      }
      EXPECT_EQ(open, 0) << "edges not used exactly once each way, of " << edges.size();
    }
  }
}

// A glyph's mesh holds each vertex record once, its triangles naming the corners they share: solid and
// flat glyphs, of TrueType and CFF fonts.
TEST(GRPFontTest, GlyphMeshesHoldEachVertexOnce)
{
  GRPFONTATTRIBUTES flat;
  flat.extrude = 0.0f;
  for (const char* path : {DEJAVUSANS, LIBERATIONSANS, FREESANS})
    for (const GRPFONTATTRIBUTES& attributes : {Solid(), flat})
    {
      std::unique_ptr<GRPFONT> font = LoadFont(path, attributes);
      ASSERT_NE(font, nullptr) << path;
      for (XCHAR character : GLYPHS)
      {
        SCOPED_TRACE(std::string(path) + " U+" + std::to_string(static_cast<int>(character)) +
                     (attributes.extrude != 0.0f ? " solid" : " flat"));
        std::unique_ptr<GRPELEMENT> glyph(font->CreateGlyphElement(character));
        ASSERT_NE(glyph, nullptr);
        const GRPMESH* mesh = glyph->GetMesh();
        std::set<std::string> records;
        for (int32_t v = 0; v < mesh->GetNumVertex(); v++)
          records.insert(std::string(reinterpret_cast<const char*>(&mesh->GetVertexData()[v]), sizeof(GRPVERTEX)));
        EXPECT_EQ(records.size(), static_cast<size_t>(mesh->GetNumVertex()));
        EXPECT_LT(mesh->GetNumVertex(), mesh->GetNumIndex());
        for (int32_t index = 0; index < mesh->GetNumIndex(); index++)
          ASSERT_LT(mesh->GetIndexData()[index], mesh->GetNumVertex());
      }
    }
}

// The front's area is the flattened outline's with the holes taken out, and no front triangle is
// flipped or of no area; rasterised, the front covers what FreeType's rendering of the glyph covers.
// TrueType fonts at the default quality; the CFF font finer, because the builder samples a cubic run
// with one segment less than its steps (3 at the default 4, too coarse for the quarter circles of CFF
// outlines).
TEST(GRPFontTest, FrontMatchesOutlineAndFreeTypeRendering)
{
  const std::pair<const char*, int> fonts[] = {{DEJAVUSANS, 4}, {LIBERATIONSANS, 4}, {FREESANS, 12}};
  for (const auto& [path, quality] : fonts)
  {
    GRPFONTATTRIBUTES attributes = Solid();
    attributes.quality = quality;
    std::unique_ptr<GRPFONT> font = LoadFont(path, attributes);
    ASSERT_NE(font, nullptr) << path;
    for (XCHAR character : GLYPHS)
    {
      SCOPED_TRACE(std::string(path) + " U+" + std::to_string(static_cast<int>(character)));
      std::unique_ptr<GRPELEMENT> glyph(font->CreateGlyphElement(character));
      ASSERT_NE(glyph, nullptr);
      const std::vector<TRIANGLE> front = Front(Triangles(glyph->GetMesh()));
      double area = 0.0, absolute = 0.0;
      int noarea = 0;
      for (const TRIANGLE& t : front)
      {
        area += DoubleArea(t);
        absolute += std::fabs(DoubleArea(t));
        noarea += DoubleArea(t) == 0.0;
      }
      EXPECT_EQ(noarea, 0) << "front triangles of no area, of " << front.size();
      const double expected = OutlineDoubleArea(Outline(*font, character));
      EXPECT_NEAR(area, expected, 1e-3 * expected);
      EXPECT_NEAR(absolute, area, 1e-6 * absolute) << "flipped front triangles";

      double pixelsperunit = 0.0;
      const std::vector<uint8_t> reference = FreeTypeRaster(path, character, pixelsperunit);
      const std::vector<uint8_t> ours = TriangleRaster(front, pixelsperunit);
      int both = 0, either = 0;
      for (size_t i = 0; i < reference.size(); i++)
      {
        both += reference[i] && ours[i];
        either += reference[i] || ours[i];
      }
      ASSERT_GT(either, 100);
      EXPECT_GE(static_cast<double>(both) / either, 0.97);
    }
  }
}

// The glyph's box carries its metrics; a space is an empty mesh with only its advance; a character the
// font lacks gets the missing-glyph element; with extrusion 0 and the back on, the back face lies at z
// 0 facing -z and there are no walls; quality 0 flattens with the contours' own 5 steps.
TEST(GRPFontTest, GlyphElementsCarryMetricsAndFollowTheAttributes)
{
  std::unique_ptr<GRPFONT> font = LoadFont(DEJAVUSANS, GRPFONTATTRIBUTES());
  ASSERT_NE(font, nullptr);
  std::unique_ptr<GRPELEMENT> a(font->CreateGlyphElement(u'A'));
  ASSERT_NE(a, nullptr);
  float advance = 0, bearing = 0, ascent = 0, descent = 0;
  font->GetFile()->GetMetrics(u'A', &advance, &bearing, &ascent, &descent, nullptr);
  const GRPBB* box = a->GetBoundingBox();
  EXPECT_EQ(box->GetAdvance(), advance);
  EXPECT_EQ(box->GetBearing(), bearing);
  EXPECT_EQ(box->GetAscent(), ascent);
  EXPECT_EQ(box->GetDescent(), descent);
  EXPECT_EQ(box->GetLineHeight(), font->GetLineHeight());
  EXPECT_EQ(box->GetKerning(), 0.0f);
  EXPECT_NEAR(box->GetDepth(), 0.5f, 1e-6f);
  EXPECT_EQ(Narrow(*a->GetName()), "Glyph [A]");
  EXPECT_NEAR(font->GetLineHeight() * 6853.0f, 1901 + 483, 0.5f);

  std::unique_ptr<GRPELEMENT> space(font->CreateGlyphElement(u' '));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->GetMesh()->GetNumVertex(), 0);
  EXPECT_EQ(space->GetName()->GetSize(), 0);
  EXPECT_EQ(space->GetBoundingBox()->GetAdvance(), font->GetSpaceAdvance());

  std::unique_ptr<GRPELEMENT> missing(font->CreateGlyphElement(0xE000));
  std::unique_ptr<GRPELEMENT> notdef(font->CreateGlyphElement(0xE001));
  ASSERT_NE(missing, nullptr);
  ASSERT_NE(notdef, nullptr);
  EXPECT_GT(missing->GetMesh()->GetNumVertex(), 0);
  EXPECT_EQ(missing->GetMesh()->GetNumVertex(), notdef->GetMesh()->GetNumVertex());

  GRPFONTATTRIBUTES flat;
  flat.extrude = 0.0f;
  flat.back = true;
  font->SetAttributes(flat);
  std::unique_ptr<GRPELEMENT> o(font->CreateGlyphElement(u'O'));
  ASSERT_NE(o, nullptr);
  int backfacing = 0;
  const GRPMESH* mesh = o->GetMesh();
  for (int32_t v = 0; v < mesh->GetNumVertex(); v++)
  {
    EXPECT_EQ(mesh->GetVertexData()[v].position[2], 0.0f);
    backfacing += mesh->GetVertexData()[v].normal[2] < 0.0f;
  }
  EXPECT_EQ(backfacing * 2, mesh->GetNumVertex());

  GRPFONTATTRIBUTES coarse;
  coarse.quality = 0;
  coarse.extrude = 0.0f;
  font->SetAttributes(coarse);
  std::unique_ptr<GRPSHAPE> five(GRPOBJECTBUILDER::GetInstance()->FlattenShape(*font->GetGlyphShape(u'o'), 0));
  std::unique_ptr<GRPSHAPE> explicitfive(GRPOBJECTBUILDER::GetInstance()->FlattenShape(*font->GetGlyphShape(u'o'), 5));
  ASSERT_EQ(five->contours.GetSize(), explicitfive->contours.GetSize());
  for (uint32_t c = 0; c < five->contours.GetSize(); c++)
    EXPECT_EQ(five->contours.Get(c)->GetAnchors().GetSize(), explicitfive->contours.Get(c)->GetAnchors().GetSize());
}

// The cache builds a character's element once and hands the same one out after.
TEST(GRPFontTest, GlyphCacheBuildsOnce)
{
  std::unique_ptr<GRPFONT> font = LoadFont(LIBERATIONSANS, GRPFONTATTRIBUTES());
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(font->IsGlyphElementCached(u'Q'));
  GRPELEMENT* first = font->GetGlyphElement(u'Q');
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(font->IsGlyphElementCached(u'Q'));
  EXPECT_EQ(font->GetGlyphElement(u'Q'), first);
}

// Splitting at a width: by advances and kerning, the crossing character kept, line feeds ending the
// fitted part, backspaces passed over.
TEST(GRPFontTest, FitTextSplitsAtTheWidth)
{
  std::unique_ptr<GRPFONT> font = LoadFont(DEJAVUSANS, GRPFONTATTRIBUTES());
  ASSERT_NE(font, nullptr);
  float a = 0;
  font->GetFile()->GetMetrics(u'a', &a, nullptr, nullptr, nullptr, nullptr);
  struct CASE
  {
    float width;
    std::u16string source;
    std::u16string fitted;
    std::u16string rest;
  };
  const CASE cases[] = {
      {0.0f, u"abc", u"a", u"bc"},
      {100.0f, u"abc", u"abc", u""},
      {100.0f, u"ab\ncd", u"ab", u"\ncd"},
      {100.0f, u"\nab", u"", u"\nab"},
      {1.5f * a, u"aaaa", u"aa", u"aa"},
      {100.0f, u"a\bb", u"ab", u""},
  };
  for (const CASE& c : cases)
  {
    XSTRING source(c.source.c_str(), static_cast<int>(c.source.size()));
    XSTRING fitted, rest;
    EXPECT_TRUE(font->FitText(c.width, &source, &fitted, &rest));
    EXPECT_EQ(std::u16string(fitted.Get(), static_cast<size_t>(fitted.GetSize())), c.fitted);
    EXPECT_EQ(std::u16string(rest.Get(), static_cast<size_t>(rest.GetSize())), c.rest);
  }
}

TEST(GRPFontTest, StyleFromName)
{
  GRPFONT font;
  EXPECT_EQ(font.SetStyleFromName(XT("Bold")), GRPFONTSTYLE_BOLD);
  EXPECT_EQ(font.SetStyleFromName(XT("ITALIC bOLd")), GRPFONTSTYLE_BOLD | GRPFONTSTYLE_ITALIC);
  EXPECT_EQ(font.SetStyleFromName(XT("Oblique")), 0u);
  EXPECT_EQ(font.SetStyleFromName(XT("Book")), 0u);
  EXPECT_EQ(font.GetStyle(), 0u);
}

// A file that does not load leaves status 2 and no shapes.
TEST(GRPFontTest, LoadFailureStatus)
{
  GRPFONT font;
  EXPECT_FALSE(font.Load(XT("/nonexistent/font.ttf")));
  EXPECT_EQ(font.GetStatus(), GRPFONTSTATUS_LOADFAILED);
  EXPECT_EQ(font.GetGlyphShape(u'A'), nullptr);
  EXPECT_EQ(font.GetStatus(), GRPFONTSTATUS_GLYPHMISSING);
}
