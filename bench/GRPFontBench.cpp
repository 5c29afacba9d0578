// Opening DejaVu Sans (6,253 glyphs, every outline copied and turned into a shape at load) and building
// the glyph meshes of the printable ASCII characters, beside FreeType opening the same file and loading
// the same characters' outlines lazily.
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPObjectBuilder.h"
#include "XLinuxFactory.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace
{
const char* const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char16_t* const WIDEFONT = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The member is built before the constructor body runs, so the pointer registered is to a finished
// object. The namespace-scope instance below does this during static initialization, before any
// benchmark runs.
struct FACTORY
{
  FACTORY() { XFACTORY::SetInstance(&factory); }
  XLINUXFACTORY factory;
};
FACTORY platform;

void EngineLoad(benchmark::State& state)
{
  for (auto _ : state)
  {
    // Made and destroyed inside the loop, so the figure covers releasing the font as well as
    // opening it.
    GRPFONT font;
    benchmark::DoNotOptimize(font.Load(WIDEFONT));
  }
}
BENCHMARK(EngineLoad)->Unit(benchmark::kMillisecond);

void EngineAsciiMeshes(benchmark::State& state)
{
  GRPFONT font;
  font.Load(WIDEFONT);
  for (auto _ : state)
  {
    // 0x20 to 0x7E, 95 characters: the bound 0x7F is itself left out.
    for (char16_t character = 0x20; character < 0x7F; character++)
    {
      // The pointer owns the element, so each glyph is deleted within the timed loop before the
      // next is made.
      std::unique_ptr<GRPELEMENT> glyph(font.CreateGlyphElement(character));
      benchmark::DoNotOptimize(glyph.get());
    }
  }
  GRPOBJECTBUILDER::DelInstance();
}
BENCHMARK(EngineAsciiMeshes)->Unit(benchmark::kMillisecond);

void EngineLoadAndAsciiMeshes(benchmark::State& state)
{
  for (auto _ : state)
  {
    // A new font each time, so that no glyph element fetched in one iteration is still there in
    // the next.
    GRPFONT font;
    font.Load(WIDEFONT);
    for (char16_t character = 0x20; character < 0x7F; character++)
      benchmark::DoNotOptimize(font.GetGlyphElement(character));
  }
  GRPOBJECTBUILDER::DelInstance();
}
BENCHMARK(EngineLoadAndAsciiMeshes)->Unit(benchmark::kMillisecond);

void FreeTypeLoadAsciiOutlines(benchmark::State& state)
{
  for (auto _ : state)
  {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, FONT, 0, &face);
    long points = 0;
    // FT_Load_Char returns 0 on success, so only loaded characters add their points. Each load
    // overwrites the face's one glyph slot, which is why the count is read at once. Unscaled
    // loading needs no size set on the face.
    for (FT_ULong character = 0x20; character < 0x7F; character++)
      if (!FT_Load_Char(face, character, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING))
        points += face->glyph->outline.n_points;
    benchmark::DoNotOptimize(points);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
}
BENCHMARK(FreeTypeLoadAsciiOutlines)->Unit(benchmark::kMillisecond);
} // namespace
