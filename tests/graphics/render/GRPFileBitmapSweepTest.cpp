// Failure sweeps of the image readers: a tiny BMP, TGA, PNG and two JPEGs (baseline and progressive),
// each read with every failable allocation failing in turn and cut at every length, through the front
// end from a file and through the format's decoder from memory (see tests/sweep/ReaderSweep.h). Every
// byte of an image counts, so a cut that loads must give the whole image.
#include "../../foundation/FileTestSupport.h"
#include "GRPTestGraphicsFactory.h"
#include "ReaderSweep.h"

#include "GRPBitmap.h"
#include "GRPFileBitmap.h"
#include "GRPFileBitmapBMP.h"
#include "GRPFileBitmapJPG.h"
#include "GRPFileBitmapPNG.h"
#include "GRPFileBitmapTGA.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using sweep::BYTES;
using sweep::LOADED;

using DECODER = GRPBITMAP* (*)(const uint8_t*, uint64_t);

struct IMAGE
{
  const char* name;
  // Under tests/data/images.
  const char* file;
  DECODER decode;
};

const IMAGE IMAGES[] = {
    {"BMP", "rgba32.bmp", GRPFILEBITMAPBMP::Decode},
    {"TGA", "rle32top.tga", GRPFILEBITMAPTGA::Decode},
    {"PNG", "rgba.png", GRPFILEBITMAPPNG::Decode},
    {"JPEGBaseline", "baseline.jpg", GRPFILEBITMAPJPG::Decode},
    {"JPEGProgressive", "progressive.jpg", GRPFILEBITMAPJPG::Decode},
};

// The size and every pixel, then the bitmap handed back.
LOADED Finish(GRPBITMAP* bitmap)
{
  if (!bitmap)
    return std::nullopt;
  std::string out = std::to_string(bitmap->GetWidth()) + "x" + std::to_string(bitmap->GetHeight()) + ":";
  for (uint32_t y = 0; y < bitmap->GetHeight(); y++)
    for (uint32_t x = 0; x < bitmap->GetWidth(); x++)
    {
      const GRPBUFFERCOLORRGBA8 pixel = *bitmap->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
      out += " " + std::to_string(pixel.r) + "," + std::to_string(pixel.g) + "," + std::to_string(pixel.b) +
             "," + std::to_string(pixel.a);
    }
  GRPFACTORY::GetInstance()->DeleteBitmap(bitmap);
  return out;
}

class GRPFileBitmapSweepTest : public filetest::FilesFixture, public ::testing::WithParamInterface<IMAGE>
{
protected:
  sweep::READER Reader()
  {
    const IMAGE image = GetParam();
    const std::string target = Native(image.file).string();
    return {image.name, target, sweep::ReadBytes(std::string(OSTREL_TEST_DATA) + "/images/" + image.file),
            [this, image](const BYTES& bytes, const std::string* file)
            {
              GRPBITMAP* bitmap = nullptr;
              {
                sweep::FAILURES failures;
                if (file)
                  bitmap = GRPFILEBITMAP().Load(Path(image.file).c_str());
                else
                  bitmap = image.decode(bytes.data(), bytes.size());
              }
              return Finish(bitmap);
            }};
  }

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
};

TEST_P(GRPFileBitmapSweepTest, EveryFailedAllocationEndsInARefusalOrTheSameImage)
{
  const sweep::READER reader = Reader();
  sweep::SweepAllocations(reader, true);
  sweep::SweepAllocations(reader, false);
}

TEST_P(GRPFileBitmapSweepTest, EveryCutIsRefusedOrGivesTheWholeImage)
{
  sweep::SweepTruncations(Reader(), sweep::TRUNCATION_WHOLE);
}

INSTANTIATE_TEST_SUITE_P(Formats, GRPFileBitmapSweepTest, ::testing::ValuesIn(IMAGES),
                         [](const ::testing::TestParamInfo<IMAGE>& image) { return std::string(image.param.name); });
} // namespace
