// Fuzz program of the font file reader: any bytes as a font file in memory, loaded, and when that succeeds
// every glyph turned into a shape and the names, metrics and kerning of a few characters read.
#include "FuzzFile.h"

#include "GRPFileTTF.h"
#include "GRPShape.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzzfile::Start("input.ttf");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  GRPFILETTF file;
  if (size > INT32_MAX || !file.Load(data, static_cast<int32_t>(size)))
    return 0;
  for (int32_t glyph = 0; glyph < file.GetGlyphCount(); glyph++)
    std::unique_ptr<GRPSHAPE> shape(file.CreateShape(static_cast<uint16_t>(glyph)));
  const XCHAR characters[] = {u'A', u'V', u'O', u' ', 0x00E9, 0xFFFF};
  for (XCHAR first : characters)
  {
    float values[5];
    file.GetMetrics(first, &values[0], &values[1], &values[2], &values[3], &values[4]);
    for (XCHAR second : characters)
      file.GetKerning(first, second);
  }
  float typo[3];
  file.GetTypoMetrics(&typo[0], &typo[1], &typo[2]);
  file.GetName(1);
  file.GetName(2);
  return 0;
}
