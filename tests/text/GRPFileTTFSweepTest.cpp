// Failure sweeps of the font reader: the tiny TrueType and CFF fonts, each read with every failable
// allocation failing in turn and cut at every length, from a file and from memory (see
// tests/sweep/ReaderSweep.h). A load is described by what a font gives its users: names, metrics,
// kerning and every glyph's outline. Every byte of a font counts, so a cut that loads must give the
// whole font.
#include "FontTestSupport.h"
#include "ReaderSweep.h"

#include "GRPFileTTF.h"
#include "GRPShape.h"
#include "GRPSpline.h"

#include <cstdio>
#include <memory>

using namespace fonttest;

namespace
{
// Runs the allocation and truncation sweeps once for each font in FONTS. Reader packs the
// fixture's bytes, a path in the test's own folder and a load function; the sweep calls that
// function again and again and compares the texts Describe makes. The environment is registered
// during static initialisation, so the platform factory is set before a test loads a font.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FontEnvironment());

using sweep::BYTES;
using sweep::LOADED;

std::string Number(float value)
{
  char text[32];
  snprintf(text, sizeof(text), " %.6g", static_cast<double>(value));
  return text;
}

std::string Describe(GRPFILETTF& font)
{
  std::string out = "glyphs " + std::to_string(font.GetGlyphCount()) + " status " +
                    std::to_string(font.GetStatus()) + " names";
  for (uint32_t id : {GRPFILETTF_NAME_FAMILY, GRPFILETTF_NAME_STYLE})
  {
    XSTRING name = font.GetName(id);
    // Decimal codes keep characters outside ASCII distinct: "Ab" becomes "65.98.".
    for (const XCHAR* character = name.Get(); character && *character; character++)
      out += std::to_string(*character) + ".";
    out += " ";
  }
  const XCHAR characters[] = {u'A', u'V', u'O', u' ', 0x00E9};
  for (XCHAR first : characters)
  {
    // Zeroed because the result of GetMetrics is not checked: a value it leaves unset prints as 0
    // instead of garbage.
    float values[5] = {};
    font.GetMetrics(first, &values[0], &values[1], &values[2], &values[3], &values[4]);
    out += "\nglyph " + std::to_string(font.GetGlyphIndex(first));
    for (float value : values)
      out += Number(value);
    for (XCHAR second : characters)
      out += Number(font.GetKerning(first, second));
  }
  for (int32_t glyph = 0; glyph < font.GetGlyphCount(); glyph++)
  {
    // The shape is owned here and freed before the next glyph. A null shape prints like one
    // without contours.
    std::unique_ptr<GRPSHAPE> shape(font.CreateShape(static_cast<uint16_t>(glyph)));
    out += "\nshape";
    for (uint32_t contour = 0; shape && contour < shape->contours.GetSize(); contour++)
    {
      const XVECTOR<GRPANCHORPOINT*>& anchors = shape->contours.Get(contour)->GetAnchors();
      for (uint32_t index = 0; index < anchors.GetSize(); index++)
        out += " " + std::to_string(anchors.Get(index)->type) + Number(anchors.Get(index)->point.x) +
               Number(anchors.Get(index)->point.y);
    }
  }
  return out;
}

struct FONT
{
  const char* name;
  const std::string* path;
};

const FONT FONTS[] = {{"TrueType", &TINYTTF}, {"CFF", &TINYOTF}};

class GRPFileTTFSweepTest : public ::testing::TestWithParam<FONT>
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/ostrel-fontsweep-XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable array. A folder for each test keeps
    // tests that run in parallel from overwriting each other's font.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }

  void TearDown() override
  {
    // The file goes first, since rmdir removes only an empty folder.
    unlink(Target().c_str());
    rmdir(folder.c_str());
  }

  std::string Target() const { return folder + "/font.ttf"; }

  sweep::READER Reader()
  {
    return {GetParam().name, Target(), ReadBytes(*GetParam().path),
            [](const BYTES& bytes, const std::string* file) -> LOADED
            {
              std::unique_ptr<GRPFILETTF> font;
              bool loaded = false;
              {
                // This block ends the failures before Describe runs, so the description's own
                // allocations neither fail nor count. The font is declared outside it to live on
                // until described.
                sweep::FAILURES failures;
                // The nothrow form lets the allocation of the font object itself fail; a null font
                // then ends as a refusal.
                font.reset(new (std::nothrow) GRPFILETTF());
                if (font)
                  loaded = file ? font->Load(Wide(*file))
                                : font->Load(bytes.data(), static_cast<int32_t>(bytes.size()));
              }
              if (!loaded)
                return std::nullopt;
              return Describe(*font);
            }};
  }

  std::string folder;
};

TEST_P(GRPFileTTFSweepTest, EveryFailedAllocationEndsInARefusalOrTheSameFont)
{
  const sweep::READER reader = Reader();
  // After a failure in the first sweep the second tries at most one failing allocation, because
  // its HasFailure check covers the whole test.
  sweep::SweepAllocations(reader, true);
  sweep::SweepAllocations(reader, false);
}

TEST_P(GRPFileTTFSweepTest, EveryCutIsRefusedOrGivesTheWholeFont)
{
  sweep::SweepTruncations(Reader(), sweep::TRUNCATION_WHOLE);
}

// The font's name becomes the end of the test's name, so names in FONTS must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fonts, GRPFileTTFSweepTest, ::testing::ValuesIn(FONTS),
                         [](const ::testing::TestParamInfo<FONT>& font) { return std::string(font.param.name); });
} // namespace
