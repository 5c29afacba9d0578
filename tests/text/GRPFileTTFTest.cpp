// The font file reader: names, vertical metrics, advances and kerning against fontTools for real fonts
// (TrueType and CFF), the name table's record choices on a small fixture, glyph shapes and the CFF
// reversal, and hostile files: truncated at every length, name and kern tables pointing past their
// ends, empty files and files that are no font, composite glyphs that place their parts past the
// 16-bit coordinates.
#include "GRPFileTTF.h"
#include "GRPShape.h"

#include "FontTestSupport.h"
#include "../foundation/TraceCapture.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace fonttest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FontEnvironment());

std::unique_ptr<GRPFILETTF> LoadFile(const std::string& path)
{
  auto file = std::make_unique<GRPFILETTF>();
  if (!file->Load(Wide(path)))
    return nullptr;
  return file;
}

// An engine length back in font units.
long Units(float value)
{
  return std::lround(static_cast<double>(value) * GRPFILETTF_UNITS);
}

// Twice the signed area of a contour's anchors; negative when it runs clockwise (y up).
double DoubleArea(GRPSPLINE* contour)
{
  const XVECTOR<GRPANCHORPOINT*>& anchors = contour->GetAnchors();
  double sum = 0.0;
  for (uint32_t a = 0; a < anchors.GetSize(); a++)
  {
    const GRPPOINT& p = anchors.Get(a)->point;
    const GRPPOINT& q = anchors.Get((a + 1) % anchors.GetSize())->point;
    sum += static_cast<double>(p.x) * q.y - static_cast<double>(p.y) * q.x;
  }
  return sum;
}

uint16_t U16(const std::vector<uint8_t>& bytes, size_t offset)
{
  return static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset)
{
  return (static_cast<uint32_t>(U16(bytes, offset)) << 16) | U16(bytes, offset + 2);
}

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
  bytes[offset] = static_cast<uint8_t>(value >> 8);
  bytes[offset + 1] = static_cast<uint8_t>(value);
}

// Offset of a table in the font's data (0 when absent).
size_t TableOffset(const std::vector<uint8_t>& bytes, const char* tag)
{
  const uint16_t tables = U16(bytes, 4);
  for (uint16_t index = 0; index < tables; index++)
    if (std::equal(tag, tag + 4, bytes.begin() + 12 + 16 * index))
      return U32(bytes, 12 + 16 * index + 8);
  return 0;
}
// End of a table in the font's data (0 when absent).
size_t TableEnd(const std::vector<uint8_t>& bytes, const char* tag)
{
  const uint16_t tables = U16(bytes, 4);
  for (uint16_t index = 0; index < tables; index++)
    if (std::equal(tag, tag + 4, bytes.begin() + 12 + 16 * index))
      return U32(bytes, 12 + 16 * index + 8) + U32(bytes, 12 + 16 * index + 12);
  return 0;
}
} // namespace

// Each real font against fontTools: family and style names, the hhea values, advances and bearings of
// a set of characters, and the kern table's pairs, all in font units.
TEST(GRPFileTTFTest, NamesMetricsAndKerningEqualFontTools)
{
  const std::u16string characters = u"AVTo gé%@8iL W";
  const std::vector<std::u16string> pairs = {u"AV", u"To", u"LT", u"Te", u"AY", u"Yo", u"VA", u"Wa", u"ab", u"oo"};
  for (const char* font : {DEJAVUSANS, LIBERATIONSANS, FREESANS, LIBERATIONMONO})
  {
    SCOPED_TRACE(font);
    std::map<std::string, std::string> reference = FontToolsReference(font, characters, pairs);
    ASSERT_FALSE(reference.empty()) << "fontTools gave nothing";
    std::unique_ptr<GRPFILETTF> file = LoadFile(font);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Narrow(file->GetName(GRPFILETTF_NAME_FAMILY)), reference["name.1"]);
    EXPECT_EQ(Narrow(file->GetName(GRPFILETTF_NAME_STYLE)), reference["name.2"]);
    float ascent = 0, descent = 0, gap = 0;
    ASSERT_TRUE(file->GetMetrics(u'A', nullptr, nullptr, &ascent, &descent, &gap));
    EXPECT_EQ(Units(ascent), std::stol(reference["ascent"]));
    EXPECT_EQ(Units(descent), std::stol(reference["descent"]));
    EXPECT_EQ(Units(gap), std::stol(reference["linegap"]));
    for (char16_t character : characters)
    {
      const std::string code = std::to_string(static_cast<int>(character));
      float advance = 0, bearing = 0;
      file->GetMetrics(character, &advance, &bearing, nullptr, nullptr, nullptr);
      EXPECT_EQ(Units(advance), std::stol(reference["advance." + code])) << "character " << code;
      EXPECT_EQ(Units(bearing), std::stol(reference["bearing." + code])) << "character " << code;
    }
    for (const std::u16string& pair : pairs)
    {
      const std::string key =
          "kern." + std::to_string(static_cast<int>(pair[0])) + "." + std::to_string(static_cast<int>(pair[1]));
      EXPECT_EQ(Units(file->GetKerning(pair[0], pair[1])), std::stol(reference[key])) << key;
    }
  }
}

// The values every reader of these fonts agrees on, written out.
TEST(GRPFileTTFTest, KnownKerningPairs)
{
  struct CASE
  {
    const char* font;
    char16_t first;
    char16_t second;
    long units;
  };
  const CASE cases[] = {
      {DEJAVUSANS, u'A', u'V', -131}, {DEJAVUSANS, u'T', u'o', -348},     {DEJAVUSANS, u'L', u'T', -282},
      {LIBERATIONSANS, u'A', u'V', -152}, {LIBERATIONSANS, u'T', u'o', -227}, {LIBERATIONMONO, u'A', u'V', 0},
  };
  for (const CASE& c : cases)
  {
    std::unique_ptr<GRPFILETTF> file = LoadFile(c.font);
    ASSERT_NE(file, nullptr) << c.font;
    EXPECT_EQ(Units(file->GetKerning(c.first, c.second)), c.units) << c.font;
  }
}

// The fixture's name records: the first taken record of an ID wins (the Macintosh byte string sorts
// before its Windows twin), UTF-16 reads back U+00E9, an empty record does not block a later one,
// encodings 3 and 10 are not read, an absent ID is empty.
TEST(GRPFileTTFTest, NameRecordChoices)
{
  std::unique_ptr<GRPFILETTF> file = LoadFile(TINYTTF);
  ASSERT_NE(file, nullptr);
  struct CASE
  {
    uint32_t id;
    std::u16string text;
  };
  const CASE cases[] = {{1, u"Tiny Mac"}, {2, u"Bold Italic"}, {3, u"Caf\u00e9"}, {6, u"TinyPost"}, {7, u""}, {99, u""}};
  for (const CASE& c : cases)
  {
    const XSTRING name = file->GetName(c.id);
    EXPECT_EQ(std::u16string(name.Get(), static_cast<size_t>(name.GetSize())), c.text) << "name " << c.id;
  }
}

// Engine units are font units / 6853 whatever the em: the fixture's "A" advances 2048 units, the CFF
// fixture's 1000; the OS/2 typographic values come through the same way.
TEST(GRPFileTTFTest, UnitsAndTypographicMetrics)
{
  std::unique_ptr<GRPFILETTF> file = LoadFile(TINYTTF);
  ASSERT_NE(file, nullptr);
  float advance = 0;
  file->GetMetrics(u'A', &advance, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(advance, 2048.0f / 6853.0f);
  float ascent = 0, descent = 0, gap = 0;
  ASSERT_TRUE(file->GetTypoMetrics(&ascent, &descent, &gap));
  EXPECT_EQ(Units(ascent), 1491);
  EXPECT_EQ(Units(descent), -431);
  EXPECT_EQ(Units(gap), 307);
  EXPECT_EQ(Units(file->GetKerning(u'A', u'O')), -100);
  EXPECT_EQ(file->GetGlyphIndex(u'Z'), 0);

  std::unique_ptr<GRPFILETTF> cff = LoadFile(TINYOTF);
  ASSERT_NE(cff, nullptr);
  EXPECT_TRUE(cff->IsCFF());
  cff->GetMetrics(u'A', &advance, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(advance, 1000.0f / 6853.0f);
  EXPECT_EQ(cff->GetKerning(u'A', u'V'), 0.0f);
}

// Shapes: a space has no contours; straight TrueType segments stay single anchors; outer contours run
// clockwise and holes counter-clockwise in TrueType and, after the reversal, in CFF fonts too.
TEST(GRPFileTTFTest, ShapesRunClockwiseOutsideForBothOutlineKinds)
{
  struct CASE
  {
    std::string font;
    char16_t character;
  };
  const CASE cases[] = {{TINYTTF, u'O'}, {TINYOTF, u'O'}, {DEJAVUSANS, u'O'}, {DEJAVUSANS, u'B'},
                        {FREESANS, u'O'}, {FREESANS, u'B'}, {LIBERATIONSANS, u'8'}, {FREESANS, u'8'}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.font + " " + static_cast<char>(c.character));
    std::unique_ptr<GRPFILETTF> file = LoadFile(c.font);
    ASSERT_NE(file, nullptr);
    std::unique_ptr<GRPSHAPE> shape(file->CreateShape(static_cast<uint16_t>(file->GetGlyphIndex(c.character))));
    ASSERT_NE(shape, nullptr);
    ASSERT_GE(shape->contours.GetSize(), 2u);
    // The contour of greatest extent is the outer one; every other one here is a hole.
    uint32_t outer = 0;
    for (uint32_t index = 1; index < shape->contours.GetSize(); index++)
      if (std::fabs(DoubleArea(shape->contours.Get(index))) > std::fabs(DoubleArea(shape->contours.Get(outer))))
        outer = index;
    for (uint32_t index = 0; index < shape->contours.GetSize(); index++)
      EXPECT_EQ(DoubleArea(shape->contours.Get(index)) < 0.0, index == outer) << "contour " << index;
    EXPECT_EQ(shape->contours.Get(0)->tag, 5);
  }
  std::unique_ptr<GRPFILETTF> file = LoadFile(TINYTTF);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<GRPSHAPE> space(file->CreateShape(static_cast<uint16_t>(file->GetGlyphIndex(u' '))));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->contours.GetSize(), 0u);
  std::unique_ptr<GRPSHAPE> square(file->CreateShape(static_cast<uint16_t>(file->GetGlyphIndex(u'O'))));
  ASSERT_NE(square, nullptr);
  for (uint32_t a = 0; a < square->contours.Get(0)->GetAnchors().GetSize(); a++)
    EXPECT_EQ(square->contours.Get(0)->GetAnchors().Get(a)->type, GRPANCHORPOINT_PLAIN);
  EXPECT_EQ(file->CreateShape(60000), nullptr);
}

// A CFF contour's anchors are its outline's in reverse order: the fixture's hole, drawn for CFF as
// (244, 537) (635, 537) (635, 146) (244, 146) in its 1000 units, reads back in the opposite order.
TEST(GRPFileTTFTest, CffContoursAreReversed)
{
  std::unique_ptr<GRPFILETTF> file = LoadFile(TINYOTF);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<GRPSHAPE> shape(file->CreateShape(static_cast<uint16_t>(file->GetGlyphIndex(u'O'))));
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->contours.GetSize(), 2u);
  std::vector<std::pair<long, long>> points;
  const XVECTOR<GRPANCHORPOINT*>& hole = shape->contours.Get(1)->GetAnchors();
  for (uint32_t a = 0; a < hole.GetSize(); a++)
  {
    const std::pair<long, long> point(Units(hole.Get(a)->point.x), Units(hole.Get(a)->point.y));
    if (points.empty() || points.back() != point)
      points.push_back(point);
  }
  if (points.size() > 1 && points.front() == points.back())
    points.pop_back();
  ASSERT_EQ(points.size(), 4u);
  const std::vector<std::pair<long, long>> reversed = {{244, 146}, {635, 146}, {635, 537}, {244, 537}};
  const size_t start = static_cast<size_t>(std::find(points.begin(), points.end(), reversed[0]) - points.begin());
  ASSERT_LT(start, points.size());
  for (size_t k = 0; k < 4; k++)
    EXPECT_EQ(points[(start + k) % 4], reversed[k]) << "point " << k;
}

// Files that are no font, or not a whole one, are refused without reading past the data.
TEST(GRPFileTTFTest, RefusesEmptyMissingAndForeignFiles)
{
  GRPFILETTF missing;
  EXPECT_FALSE(missing.Load(XT("/nonexistent/font.ttf")));
  EXPECT_EQ(missing.GetStatus(), GRPFILETTFSTATUS_NONE);
  TEMPFILE empty(std::vector<uint8_t>{});
  GRPFILETTF zero;
  EXPECT_FALSE(zero.Load(Wide(empty.path)));
  const std::string words = "This is a text file, not a font at all; its first bytes are no font tag.";
  TEMPFILE text(std::vector<uint8_t>(words.begin(), words.end()));
  GRPFILETTF foreign;
  EXPECT_FALSE(foreign.Load(Wide(text.path)));
  EXPECT_EQ(foreign.GetStatus(), GRPFILETTFSTATUS_READ);
  EXPECT_EQ(foreign.GetName(GRPFILETTF_NAME_FAMILY).GetSize(), 0);
}

// Every prefix of the fixtures that cuts a table the reader reads is refused (the whole file loads), for
// both outline kinds; a cut past them (through the PostScript names, which nothing reads) may load.
TEST(GRPFileTTFTest, RefusesEveryTruncation)
{
  for (const std::string& font : {TINYTTF, TINYOTF})
  {
    const std::vector<uint8_t> bytes = ReadBytes(font);
    ASSERT_GT(bytes.size(), 100u);
    size_t needed = 0;
    for (const char* tag : {"cmap", "head", "hhea", "hmtx", "maxp", "loca", "glyf", "kern", "name", "CFF "})
      needed = std::max(needed, TableEnd(bytes, tag));
    for (size_t length = 0; length < bytes.size(); length++)
    {
      TEMPFILE cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(length)));
      GRPFILETTF file;
      // Padding after the last table may be cut without harm; nothing past the data is read either way.
      if (file.Load(Wide(cut.path)))
      {
        EXPECT_GE(length, needed) << font << " cut at " << length;
      }
    }
    TEMPFILE whole(bytes);
    GRPFILETTF file;
    EXPECT_TRUE(file.Load(Wide(whole.path))) << font;
  }
}

// Tables whose counts or offsets point past their ends: the name table's record count and a string
// offset, the kern table's pair count, the location of a glyph past the glyph table, the character
// map's segment count.
TEST(GRPFileTTFTest, RefusesTablesPointingPastTheirEnds)
{
  const std::vector<uint8_t> bytes = ReadBytes(TINYTTF);
  const size_t name = TableOffset(bytes, "name");
  const size_t kern = TableOffset(bytes, "kern");
  const size_t loca = TableOffset(bytes, "loca");
  const size_t cmap = TableOffset(bytes, "cmap");
  ASSERT_TRUE(name && kern && loca && cmap);
  struct CASE
  {
    const char* what;
    size_t offset;
    uint16_t value;
  };
  const CASE cases[] = {
      {"name record count", name + 2, 0xFFFF},
      {"name string storage", name + 4, 0xFF00},
      {"name string offset", name + 6 + 10, 0xFFF0},
      {"name string length", name + 6 + 8, 0x7FFF},
      {"kern pair count", kern + 10, 0xFFFF},
      {"glyph location", loca + 2 * 3, 0xFFFF},
      {"character map records", cmap + 2, 0xFFFF},
  };
  for (const CASE& c : cases)
  {
    std::vector<uint8_t> broken = bytes;
    Put16(broken, c.offset, c.value);
    TEMPFILE file(broken);
    GRPFILETTF font;
    EXPECT_FALSE(font.Load(Wide(file.path))) << c.what;
  }
}

// A composite glyph places each part with a scale (one, an x and a y scale, or a matrix) and an
// offset, and the outline library keeps the placed points in 16 bits. The fixture's records are
// rewritten (offsets, then the scale words) so that the part's farthest point lands on the edge of
// that range, where the font loads with the point there, or one unit past it (or far past it), where
// the font is refused with a trace line. Parts are placed with their own placing: "N" places "H",
// which places "A" at half size, so only a larger offset takes "N" out. An empty part moves nothing.
TEST(GRPFileTTFTest, CompositePlacementsKeepEveryPointInsideTheCoordinateRange)
{
  const std::vector<uint8_t> bytes = ReadBytes(COMPOSITETTF);
  ASSERT_GT(bytes.size(), 100u);
  const size_t head = TableOffset(bytes, "head");
  const size_t loca = TableOffset(bytes, "loca");
  const size_t glyf = TableOffset(bytes, "glyf");
  ASSERT_TRUE(head && loca && glyf);
  ASSERT_EQ(0, U16(bytes, head + 50)) << "short glyph locations";
  GRPFILETTF plain;
  ASSERT_TRUE(plain.Load(bytes.data(), static_cast<int32_t>(bytes.size())));

  // The 2.14 fixed-point words of 1, -1, 1/2 and the largest scale (just under 2).
  const uint16_t ONE = 0x4000, MINUSONE = 0xC000, HALF = 0x2000, LARGEST = 0x7FFF;
  struct CASE
  {
    const char* what;
    char16_t glyph;
    int16_t dx;
    int16_t dy;
    std::vector<uint16_t> scales;
    bool loads;
    // Where the farthest point of the placed part ends, in font units, when the font loads.
    char axis;
    bool highest;
    long edge;
  };
  // "A" is the triangle (100, 0), (1024, 1400), (1948, 0); the library also places a move's control
  // point, 0, 0. It multiplies each placed coordinate by the length of its matrix column again.
  const CASE cases[] = {
      {"offset to the right edge", u'S', 30819, 0, {ONE}, true, 'x', true, 32767},
      {"offset one past the right edge", u'S', 30820, 0, {ONE}, false, 'x', true, 0},
      {"offset to the top edge", u'S', 0, 31367, {ONE}, true, 'y', true, 32767},
      {"offset one past the top edge", u'S', 0, 31368, {ONE}, false, 'y', true, 0},
      {"mirrored to the left edge", u'S', -30820, 0, {MINUSONE}, true, 'x', false, -32768},
      {"mirrored one past the left edge", u'S', -30821, 0, {MINUSONE}, false, 'x', false, 0},
      {"the largest scale and offset", u'S', 32767, 32767, {LARGEST}, false, 'x', true, 0},
      {"the largest offset at half size", u'S', 32767, 0, {HALF}, true, 'x', true, 16870},
      {"y scaled past the top edge", u'X', 0, 14000, {ONE, LARGEST}, false, 'y', true, 0},
      {"y scaled below the top edge", u'X', 0, 13000, {ONE, LARGEST}, true, 'y', true, 31598},
      {"turned to the top edge", u'M', 1400, 30819, {0, ONE, MINUSONE, 0}, true, 'y', true, 32767},
      {"turned one past the top edge", u'M', 1400, 30820, {0, ONE, MINUSONE, 0}, false, 'y', true, 0},
      {"turned to the left edge", u'M', -31368, 0, {0, ONE, MINUSONE, 0}, true, 'x', false, -32768},
      {"turned one past the left edge", u'M', -31369, 0, {0, ONE, MINUSONE, 0}, false, 'x', false, 0},
      {"placed part to the right edge", u'N', 32130, 0, {}, true, 'x', true, 32767},
      {"placed part one past the right edge", u'N', 32131, 0, {}, false, 'x', true, 0},
      {"placed part to the top edge", u'N', 0, 32417, {}, true, 'y', true, 32767},
      {"placed part one past the top edge", u'N', 0, 32418, {}, false, 'y', true, 0},
      {"empty part with the largest scale and offset", u'W', 32767, 32767, {LARGEST}, true, 'x', true, 0},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> changed = bytes;
    const int32_t glyph = plain.GetGlyphIndex(c.glyph);
    ASSERT_NE(0, glyph);
    const size_t record = glyf + 2u * U16(bytes, loca + 2u * static_cast<size_t>(glyph)) + 10;
    // One part with 16-bit offsets and as many scale words as the case writes.
    const uint16_t flags = U16(bytes, record);
    ASSERT_EQ(0x0003, flags & 0x0023);
    ASSERT_EQ(c.scales.size(), (flags & 0x08) ? 1u : (flags & 0x40) ? 2u : (flags & 0x80) ? 4u : 0u);
    Put16(changed, record + 4, static_cast<uint16_t>(c.dx));
    Put16(changed, record + 6, static_cast<uint16_t>(c.dy));
    for (size_t word = 0; word < c.scales.size(); word++)
      Put16(changed, record + 8 + 2 * word, c.scales[word]);

    tracecapture::StartCapture();
    GRPFILETTF font;
    const bool loaded = font.Load(changed.data(), static_cast<int32_t>(changed.size()));
    XTRACE::SetSink(nullptr);
    EXPECT_EQ(c.loads, loaded);
    EXPECT_EQ(!c.loads, tracecapture::Traced("places a part past the 16-bit coordinates"));
    if (!loaded || c.glyph == u'W')
      continue;
    std::unique_ptr<GRPSHAPE> shape(font.CreateShape(static_cast<uint16_t>(glyph)));
    ASSERT_TRUE(shape);
    long edge = c.highest ? -100000 : 100000;
    for (uint32_t contour = 0; contour < shape->contours.GetSize(); contour++)
    {
      const XVECTOR<GRPANCHORPOINT*>& anchors = shape->contours.Get(contour)->GetAnchors();
      for (uint32_t a = 0; a < anchors.GetSize(); a++)
      {
        const long value = Units(c.axis == 'x' ? anchors.Get(a)->point.x : anchors.Get(a)->point.y);
        edge = c.highest ? std::max(edge, value) : std::min(edge, value);
      }
    }
    EXPECT_EQ(c.edge, edge);
  }
}
