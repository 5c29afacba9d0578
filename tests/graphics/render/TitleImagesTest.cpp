// The game's title images in resources/graphics, read by the engine's own image readers and the
// material library: their file formats (checked in the files' headers too), the transparency of the
// lettering, and the noise texture's channel layout that the title's flame depends on.
#include "../../foundation/FileTestSupport.h"
#include "GRPBitmap.h"
#include "GRPFileBitmap.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPTestGraphicsFactory.h"
#include "GRPTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string GRAPHICS = std::string(OSTREL_RESOURCES) + "/graphics/";

// The title program reads the noise at (x, y) + (37, 17) * z.
constexpr int32_t NOISESIZE = 256;
constexpr int32_t SHIFTX = 37;
constexpr int32_t SHIFTY = 17;

struct BITMAPDELETER
{
  void operator()(GRPBITMAP* bitmap) const { GRPFACTORY::GetInstance()->DeleteBitmap(bitmap); }
};
using BITMAPPTR = std::unique_ptr<GRPBITMAP, BITMAPDELETER>;

struct JPEGFRAME
{
  uint8_t marker = 0; // the first start-of-frame marker's second byte: 0xC0 baseline, 0xC2 progressive
  uint8_t components = 0;
  bool progressive = false; // any progressive frame header before the first scan
};

// Walks the marker segments up to the first scan.
JPEGFRAME ReadJpegFrame(const std::vector<uint8_t>& data)
{
  JPEGFRAME frame;
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8)
    return frame;
  size_t at = 2;
  while (at + 4 <= data.size() && data[at] == 0xFF)
  {
    const uint8_t marker = data[at + 1];
    const size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
    if (marker == 0xDA)
      break;
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame && at + 10 <= data.size())
    {
      if (!frame.marker)
      {
        frame.marker = marker;
        frame.components = data[at + 9];
      }
      frame.progressive =
          frame.progressive || marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    }
    at += 2 + length;
  }
  return frame;
}

struct PNGHEADER
{
  uint32_t width = 0;
  uint32_t height = 0;
  int depth = -1;
  int colourtype = -1;
};

PNGHEADER ReadPngHeader(const std::vector<uint8_t>& data)
{
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PNGHEADER header;
  if (data.size() < 29 || !std::equal(signature, signature + 8, data.begin()) ||
      std::string(data.begin() + 12, data.begin() + 16) != "IHDR")
    return header;
  const auto big = [&](size_t at)
  {
    return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) |
           data[at + 3];
  };
  header.width = big(16);
  header.height = big(20);
  header.depth = data[24];
  header.colourtype = data[25];
  return header;
}

class TitleImagesTest : public filetest::FilesFixture
{
protected:
  BITMAPPTR Load(const std::string& name)
  {
    const XSTRING path((GRAPHICS + name).c_str());
    GRPFILEBITMAP file;
    return BITMAPPTR(file.Load(path.Get()));
  }

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
};

// Channel c of texel (i, j) in the bitmap's array, whose rows are in the order the GL takes them
// (bottom row first), with wrap-around as the texture repeats.
int Texel(const GRPBITMAP& bitmap, int32_t i, int32_t j, int c)
{
  const int32_t w = int32_t(bitmap.GetWidth());
  const int32_t h = int32_t(bitmap.GetHeight());
  const int32_t x = ((i % w) + w) % w;
  const int32_t y = ((j % h) + h) % h;
  return bitmap.GetBuffer()[(size_t(y) * w + x) * bitmap.GetBytesPerPixel() + c];
}
} // namespace

TEST_F(TitleImagesTest, FilesHaveTheFormatsTheTitleLoads)
{
  const JPEGFRAME city = ReadJpegFrame(filetest::ReadBytes(GRAPHICS + "city.jpg"));
  EXPECT_EQ(city.marker, 0xC0) << "baseline frame";
  EXPECT_FALSE(city.progressive);
  EXPECT_EQ(city.components, 3);

  struct CASE
  {
    const char* name;
    int colourtype;
  };
  for (const CASE& c : {CASE{"fistgale.png", 6}, CASE{"fistgale2.png", 6}})
  {
    const PNGHEADER header = ReadPngHeader(filetest::ReadBytes(GRAPHICS + c.name));
    EXPECT_EQ(header.depth, 8) << c.name;
    EXPECT_EQ(header.colourtype, c.colourtype) << c.name;
  }
  const PNGHEADER noise = ReadPngHeader(filetest::ReadBytes(GRAPHICS + "noise.png"));
  EXPECT_EQ(noise.depth, 8);
  EXPECT_TRUE(noise.colourtype == 2 || noise.colourtype == 6) << noise.colourtype;
  EXPECT_EQ(noise.width, uint32_t(NOISESIZE));
  EXPECT_EQ(noise.height, uint32_t(NOISESIZE));
}

TEST_F(TitleImagesTest, ReadersGiveTheImagesInTheExpectedModes)
{
  struct CASE
  {
    const char* name;
    int32_t mode;
  };
  for (const CASE& c : {CASE{"city.jpg", GRPPROPERTYMODE_RGB}, CASE{"fistgale.png", GRPPROPERTYMODE_RGBA},
                        CASE{"fistgale2.png", GRPPROPERTYMODE_RGBA}})
  {
    BITMAPPTR bitmap = Load(c.name);
    ASSERT_NE(bitmap, nullptr) << c.name;
    EXPECT_EQ(bitmap->GetMode(), c.mode) << c.name;
    // The title lays every image over the whole screen: they share the backdrop's 4:3 shape.
    EXPECT_EQ(bitmap->GetWidth() * 3, bitmap->GetHeight() * 4) << c.name;
  }
  BITMAPPTR noise = Load("noise.png");
  ASSERT_NE(noise, nullptr);
  EXPECT_TRUE(noise->GetMode() == GRPPROPERTYMODE_RGB || noise->GetMode() == GRPPROPERTYMODE_RGBA);
  EXPECT_EQ(noise->GetWidth(), uint32_t(NOISESIZE));
  EXPECT_EQ(noise->GetHeight(), uint32_t(NOISESIZE));
}

TEST_F(TitleImagesTest, CityIsADarkSkyOverLitWindows)
{
  BITMAPPTR city = Load("city.jpg");
  ASSERT_NE(city, nullptr);
  const int32_t w = int32_t(city->GetWidth());
  const int32_t h = int32_t(city->GetHeight());
  double skyLight = 0;
  int32_t skyPixels = 0;
  int32_t brightPixels = 0;
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
    {
      const GRPBUFFERCOLORRGBA8 c = *city->GetPixel(x, y);
      const int light = (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
      if (y < h / 4)
      {
        skyLight += light;
        skyPixels++;
        // A night sky is blue, not grey or brown.
        ASSERT_GE(c.b + 4, c.r) << x << ", " << y;
      }
      if (light > 170)
        brightPixels++;
    }
  EXPECT_LT(skyLight / skyPixels, 30.0);
  // Lit windows and the moon: a few per cent of the picture, not a bright picture.
  EXPECT_GT(brightPixels, w * h / 200);
  EXPECT_LT(brightPixels, w * h / 10);
}

TEST_F(TitleImagesTest, LetteringStandsOnTransparencyAndTheMessageKeepsClearOfTheTitle)
{
  BITMAPPTR title = Load("fistgale.png");
  BITMAPPTR message = Load("fistgale2.png");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(message, nullptr);
  ASSERT_EQ(title->GetWidth(), message->GetWidth());
  ASSERT_EQ(title->GetHeight(), message->GetHeight());
  const int32_t w = int32_t(title->GetWidth());
  const int32_t h = int32_t(title->GetHeight());
  for (GRPBITMAP* bitmap : {title.get(), message.get()})
  {
    int32_t clear = 0;
    int32_t solid = 0;
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++)
      {
        const uint8_t a = bitmap->GetPixel(x, y)->a;
        clear += a == 0;
        solid += a == 255;
      }
    EXPECT_GT(clear, w * h / 2);
    EXPECT_GT(solid, w * h / 100);
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
      EXPECT_EQ(bitmap->GetPixel(x, y)->a, 0) << x << ", " << y;
  }
  int32_t overlap = 0;
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      overlap += title->GetPixel(x, y)->a != 0 && message->GetPixel(x, y)->a != 0;
  EXPECT_EQ(overlap, 0);
}

// Texel (i, j) as the GL holds it: green is red of texel (i - 37, j - 17), so the green value the title
// reads for layer z + 1 at (x, y) + (37, 17) * (z + 1) is the red value it reads for that layer at
// (x, y) + (37, 17) * z. Every texel counts, the wrapped ones at the borders too.
TEST_F(TitleImagesTest, NoiseGreenIsRedShiftedByTheLayerStep)
{
  BITMAPPTR noise = Load("noise.png");
  ASSERT_NE(noise, nullptr);
  ASSERT_EQ(noise->GetWidth(), uint32_t(NOISESIZE));
  ASSERT_EQ(noise->GetHeight(), uint32_t(NOISESIZE));
  int32_t mismatches = 0;
  int32_t histogram[256] = {};
  for (int32_t j = 0; j < NOISESIZE; j++)
    for (int32_t i = 0; i < NOISESIZE; i++)
    {
      const int green = Texel(*noise, i, j, 1);
      if (green != Texel(*noise, i - SHIFTX, j - SHIFTY, 0))
        mismatches++;
      histogram[Texel(*noise, i, j, 0)]++;
    }
  EXPECT_EQ(mismatches, 0);
  // Red spreads over the whole range: every value occurs, none far more often than the rest.
  for (int v = 0; v < 256; v++)
  {
    EXPECT_GT(histogram[v], 0) << v;
    EXPECT_LT(histogram[v], 3 * NOISESIZE * NOISESIZE / 256) << v;
  }
}

// The title's value noise read on the CPU as the GL reads it (bilinear, repeating, texel centres at
// + 0.5): its value at the top of one z layer must be the value at the foot of the next, or the flame
// jumps once per layer.
TEST_F(TitleImagesTest, NoiseLookupIsContinuousAcrossLayers)
{
  BITMAPPTR noise = Load("noise.png");
  ASSERT_NE(noise, nullptr);
  const GRPBITMAP& texture = *noise;
  const auto sample = [&](double u, double v, int c)
  {
    // u, v in texels, as the program's coordinate times 256.
    const double x = u - 0.5;
    const double y = v - 0.5;
    const int32_t i = int32_t(std::floor(x));
    const int32_t j = int32_t(std::floor(y));
    const double fx = x - i;
    const double fy = y - j;
    return (Texel(texture, i, j, c) * (1 - fx) + Texel(texture, i + 1, j, c) * fx) * (1 - fy) +
           (Texel(texture, i, j + 1, c) * (1 - fx) + Texel(texture, i + 1, j + 1, c) * fx) * fy;
  };
  // Layer pz at fraction fz, for fractions fx, fy already smoothed.
  const auto value = [&](double px, double py, double pz, double fx, double fy, double fz)
  {
    const double u = px + SHIFTX * pz + fx + 0.5;
    const double v = py + SHIFTY * pz + fy + 0.5;
    return sample(u, v, 1) * (1 - fz) + sample(u, v, 0) * fz;
  };
  uint32_t seed = 12345;
  const auto next = [&]
  {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int n = 0; n < 2000; n++)
  {
    const double px = double(int32_t(next() % 1000) - 500);
    const double py = double(int32_t(next() % 1000) - 500);
    const double pz = double(int32_t(next() % 60) - 30);
    const double fx = (next() % 1000) / 1000.0;
    const double fy = (next() % 1000) / 1000.0;
    ASSERT_NEAR(value(px, py, pz, fx, fy, 1.0), value(px, py, pz + 1, fx, fy, 0.0), 1e-9)
        << px << ", " << py << ", " << pz << " + " << fx << ", " << fy;
  }
}

TEST_F(TitleImagesTest, MaterialLibraryLoadsTheImagesUnderTheTitlesNames)
{
  struct CASE
  {
    const char* file;
    const XCHAR* name;
    uint8_t bits;
  };
  const CASE cases[] = {{"city.jpg", XT("city"), 24},
                        {"fistgale.png", XT("fistgale"), 32},
                        {"noise.png", XT("noise"), 0},
                        {"fistgale2.png", XT("fistgale2"), 32}};
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  ASSERT_NE(library, nullptr);
  for (const CASE& c : cases)
  {
    const XSTRING path((GRAPHICS + c.file).c_str());
    EXPECT_EQ(library->Load(path.Get(), c.name, 1, -1), GRPMATERIALLIBRARY_LOAD_LOADED) << c.file;
    GRPMATERIAL* material = library->FindMaterial(c.name);
    ASSERT_NE(material, nullptr) << c.file;
    GRPTEXTURE* texture = material->GetLayer(GRPMATERIAL_LAYER_BASE);
    ASSERT_NE(texture, nullptr) << c.file;
    EXPECT_EQ(library->FindTexture(c.name), texture) << c.file;
    if (c.bits)
      EXPECT_EQ(texture->GetBitsPerPixel(), c.bits) << c.file;
    else
      EXPECT_TRUE(texture->GetBitsPerPixel() == 24 || texture->GetBitsPerPixel() == 32);
  }
  GRPMATERIALLIBRARY::DelInstance();
}
