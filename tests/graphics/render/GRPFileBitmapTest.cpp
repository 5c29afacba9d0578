// Image files against independent decoders: fixtures made by ImageMagick (convert-im6.q16) and
// decoded by ImageMagick, stb_image or djpeg, compared pixel by pixel; kinds the readers refuse;
// what the writers produce, read back by ImageMagick; the front end's extension choice; and
// numbered sequences with their file-name pattern check.
#include "GRPFileBitmap.h"
#include "../../foundation/FileTestSupport.h"
#include "GRPBitmap.h"
#include "GRPBitmapFrame.h"
#include "GRPBitmapSequence.h"
#include "GRPTestGraphicsFactory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_GIF
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
#define STBI_NO_HDR
#include <stb/stb_image.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using filetest::RunCommand;

namespace
{
constexpr uint32_t WIDTH = 13; // odd: BMP rows carry padding
constexpr uint32_t HEIGHT = 7;

enum class REFERENCE
{
  IMAGEMAGICK,
  STB,
  DJPEG
};

// How the pixels the Part produces differ from the reference decoder's.
enum class CONVERSION
{
  EXACT,
  // 5-6-5 words read back with their low bits zero (the reference scales them to 0..255).
  TRUNCATE565,
  // 5-5-5 words likewise; their colour stays whatever the reference reads as their alpha.
  TRUNCATE555,
  // 32-bit BMP pixels are put with the blend, using their alpha as cover, onto the zeroed bitmap.
  BLEND,
};

struct Image
{
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

class GRPFileBitmapTest : public filetest::FilesFixture
{
protected:
  void SetUp() override
  {
    filetest::FilesFixture::SetUp();
    GRPFACTORY::SetInstance(&graphics);
    WritePAM("opaque.pam", false);
    WritePAM("translucent.pam", true);
  }

  void TearDown() override
  {
    GRPFACTORY::SetInstance(nullptr);
    filetest::FilesFixture::TearDown();
  }

  // Smooth gradients (kind to JPEG) with every alpha class: 0, 255 and values between.
  static GRPBUFFERCOLORRGBA8 Source(uint32_t x, uint32_t y, bool translucent)
  {
    uint8_t alpha = 255;
    if (translucent)
      alpha = (x + y) % 4 == 0 ? 0 : (x + y) % 4 == 1 ? 255 : uint8_t(40 + 13 * x + 5 * y);
    return GRPBUFFERCOLORRGBA8(uint8_t(20 + 17 * x), uint8_t(30 + 31 * y), uint8_t(200 - 7 * x - 9 * y),
                               alpha);
  }

  void WritePAM(const std::string& name, bool translucent)
  {
    std::ofstream out(Native(name), std::ios::binary);
    out << "P7\nWIDTH " << WIDTH << "\nHEIGHT " << HEIGHT
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (uint32_t y = 0; y < HEIGHT; y++)
      for (uint32_t x = 0; x < WIDTH; x++)
      {
        const GRPBUFFERCOLORRGBA8 c = Source(x, y, translucent);
        out.put(char(c.r)).put(char(c.g)).put(char(c.b)).put(char(c.a));
      }
  }

  // Makes a fixture with ImageMagick: convert-im6.q16 <source> <options> <target>, where options
  // ending in a format prefix such as "PNG24:" put it before the target.
  bool Convert(const std::string& source, const std::string& options, const std::string& target)
  {
    std::string settings = options;
    std::string prefix;
    if (!settings.empty() && settings.back() == ':')
    {
      const size_t space = settings.rfind(' ');
      prefix = settings.substr(space == std::string::npos ? 0 : space + 1);
      settings.erase(space == std::string::npos ? 0 : space);
    }
    return RunCommand("convert-im6.q16 '" + Native(source).string() + "' " + settings + " " + prefix + "'" +
                      Native(target).string() + "' 2>/dev/null") == 0;
  }

  Image DecodeWithImageMagick(const std::string& name)
  {
    Image image;
    const std::string raw = Native(name + ".rgba").string();
    std::ostringstream command;
    command << "convert-im6.q16 '" << Native(name).string() << "' -auto-orient -depth 8 rgba:'" << raw
            << "' 2>/dev/null";
    if (RunCommand(command.str()) != 0)
      return image;
    std::ostringstream size;
    size << "identify-im6.q16 -format '%w %h' '" << Native(name).string() << "' > '" << raw << ".size'";
    RunCommand(size.str());
    std::ifstream sizes(raw + ".size");
    sizes >> image.width >> image.height;
    image.rgba = filetest::ReadBytes(raw);
    return image;
  }

  Image DecodeWithStb(const std::string& name)
  {
    Image image;
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(Native(name).c_str(), &w, &h, &channels, 4);
    if (!pixels)
      return image;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.rgba.assign(pixels, pixels + size_t(w) * h * 4);
    stbi_image_free(pixels);
    return image;
  }

  // djpeg's PPM or PGM output, grey expanded to RGB.
  Image DecodeWithDjpeg(const std::string& name)
  {
    Image image;
    const std::string out = Native(name + ".pnm").string();
    if (RunCommand("djpeg -outfile '" + out + "' '" + Native(name).string() + "'") != 0)
      return image;
    std::ifstream in(out, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> image.width >> image.height >> maxval;
    in.get();
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<uint8_t> data(size_t(image.width) * image.height * channels);
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    for (size_t i = 0; i < size_t(image.width) * image.height; i++)
      for (int c = 0; c < 3; c++)
        image.rgba.push_back(data[i * channels + (channels == 3 ? c : 0)]);
    for (size_t i = 0; i < size_t(image.width) * image.height; i++)
      image.rgba.insert(image.rgba.begin() + long(i * 4 + 3), 255);
    return image;
  }

  GRPBITMAP* Load(const std::string& name)
  {
    GRPFILEBITMAP file;
    return file.Load(Path(name).c_str());
  }

  GRPTESTGRAPHICSFACTORY graphics;
};

struct BitmapDeleter
{
  void operator()(GRPBITMAP* bitmap) const { GRPFACTORY::GetInstance()->DeleteBitmap(bitmap); }
};
using BITMAPPTR = std::unique_ptr<GRPBITMAP, BitmapDeleter>;

GRPBUFFERCOLORRGBA8 Expected(const Image& reference, uint32_t x, uint32_t y, CONVERSION conversion)
{
  const uint8_t* p = reference.rgba.data() + (size_t(y) * reference.width + x) * 4;
  switch (conversion)
  {
  case CONVERSION::TRUNCATE565:
    return GRPBUFFERCOLORRGBA8(p[0] & 0xF8, p[1] & 0xFC, p[2] & 0xF8, 255);
  case CONVERSION::TRUNCATE555:
    return GRPBUFFERCOLORRGBA8(p[0] & 0xF8, p[1] & 0xF8, p[2] & 0xF8, 255);
  case CONVERSION::BLEND:
  {
    const int alpha = (p[3] * (p[3] + 1)) >> 8;
    if (p[3] == 0)
      return GRPBUFFERCOLORRGBA8();
    if (alpha == 255)
      return GRPBUFFERCOLORRGBA8(p[0], p[1], p[2], 255);
    return GRPBUFFERCOLORRGBA8(uint8_t((alpha * p[0]) >> 8), uint8_t((alpha * p[1]) >> 8),
                               uint8_t((alpha * p[2]) >> 8), uint8_t(alpha));
  }
  default:
    return GRPBUFFERCOLORRGBA8(p[0], p[1], p[2], p[3]);
  }
}

// Every pixel of the bitmap is the reference's after the conversion; the first three that differ are told.
void ExpectPixels(GRPBITMAP& bitmap, const Image& reference, CONVERSION conversion)
{
  int mismatches = 0;
  for (uint32_t y = 0; y < HEIGHT; y++)
    for (uint32_t x = 0; x < WIDTH; x++)
      if (!(*bitmap.GetPixel(int32_t(x), int32_t(y)) == Expected(reference, x, y, conversion)) &&
          mismatches++ < 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": "
                      << testing::PrintToString(*bitmap.GetPixel(int32_t(x), int32_t(y))) << " expected "
                      << testing::PrintToString(Expected(reference, x, y, conversion));
}
} // namespace

TEST_F(GRPFileBitmapTest, ReadersMatchAnIndependentDecoder)
{
  struct Case
  {
    const char* file;
    const char* source;
    const char* options;
    int32_t mode;
    REFERENCE reference;
    CONVERSION conversion;
  };
  const Case cases[] = {
      {"rgb24.bmp", "opaque.pam", "-alpha off BMP3:", 6, REFERENCE::STB, CONVERSION::EXACT},
      {"rgb32.bmp", "opaque.pam", "-define bmp3:alpha=true BMP3:", 8, REFERENCE::IMAGEMAGICK,
       CONVERSION::EXACT},
      // Version-5 header with BITFIELDS compression and the standard byte masks.
      {"rgb32v5.bmp", "opaque.pam", "", 8, REFERENCE::STB, CONVERSION::EXACT},
      {"rgba32.bmp", "translucent.pam", "-define bmp3:alpha=true BMP3:", 8, REFERENCE::IMAGEMAGICK,
       CONVERSION::BLEND},
      {"rgb565.bmp", "opaque.pam", "-alpha off -define bmp:subtype=RGB565", 4, REFERENCE::IMAGEMAGICK,
       CONVERSION::TRUNCATE565},
      // Version-5 header with the 5-5-5 masks and no alpha mask.
      {"rgb555.bmp", "opaque.pam", "-alpha off -define bmp:subtype=RGB555", 3, REFERENCE::IMAGEMAGICK,
       CONVERSION::TRUNCATE555},
      {"plain24.tga", "opaque.pam", "-alpha off -compress None", 6, REFERENCE::STB, CONVERSION::EXACT},
      {"plain24top.tga", "opaque.pam", "-alpha off -compress None -orient TopLeft", 6, REFERENCE::STB,
       CONVERSION::EXACT},
      {"rle24.tga", "opaque.pam", "-alpha off -compress RLE", 6, REFERENCE::STB, CONVERSION::EXACT},
      {"rle24top.tga", "opaque.pam", "-alpha off -compress RLE -orient TopLeft", 6, REFERENCE::STB,
       CONVERSION::EXACT},
      {"plain32.tga", "translucent.pam", "-compress None", 8, REFERENCE::STB, CONVERSION::EXACT},
      {"plain32top.tga", "translucent.pam", "-compress None -orient TopLeft", 8, REFERENCE::STB,
       CONVERSION::EXACT},
      {"rle32.tga", "translucent.pam", "-compress RLE", 8, REFERENCE::STB, CONVERSION::EXACT},
      {"rle32top.tga", "translucent.pam", "-compress RLE -orient TopLeft", 8, REFERENCE::STB,
       CONVERSION::EXACT},
      {"rgb.png", "opaque.pam", "-alpha off PNG24:", 6, REFERENCE::STB, CONVERSION::EXACT},
      {"rgba.png", "translucent.pam", "PNG32:", 8, REFERENCE::STB, CONVERSION::EXACT},
      {"interlaced.png", "translucent.pam", "-interlace PNG PNG32:", 8, REFERENCE::IMAGEMAGICK,
       CONVERSION::EXACT},
      {"rgba16.png", "translucent.pam", "-depth 16 PNG64:", 8, REFERENCE::IMAGEMAGICK, CONVERSION::EXACT},
      {"baseline.jpg", "opaque.pam", "-alpha off -quality 90", 6, REFERENCE::DJPEG, CONVERSION::EXACT},
      {"progressive.jpg", "opaque.pam", "-alpha off -interlace JPEG", 6, REFERENCE::DJPEG, CONVERSION::EXACT},
      {"grey.jpg", "opaque.pam", "-alpha off -colorspace Gray", 6, REFERENCE::DJPEG, CONVERSION::EXACT},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(Convert(c.source, c.options, c.file));
    const Image reference = c.reference == REFERENCE::STB     ? DecodeWithStb(c.file)
                            : c.reference == REFERENCE::DJPEG ? DecodeWithDjpeg(c.file)
                                                              : DecodeWithImageMagick(c.file);
    ASSERT_EQ(reference.width, WIDTH);
    ASSERT_EQ(reference.height, HEIGHT);
    ASSERT_EQ(reference.rgba.size(), size_t(WIDTH) * HEIGHT * 4);

    BITMAPPTR bitmap(Load(c.file));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetMode(), c.mode);
    ASSERT_EQ(bitmap->GetWidth(), WIDTH);
    ASSERT_EQ(bitmap->GetHeight(), HEIGHT);
    ExpectPixels(*bitmap, reference, c.conversion);
  }
}

namespace
{
void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
  bytes[at] = uint8_t(value);
  bytes[at + 1] = uint8_t(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
  Put16(bytes, at, value);
  Put16(bytes, at + 2, value >> 16);
}

void Append32BE(std::vector<uint8_t>& bytes, uint32_t value)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(uint8_t(value >> shift));
}

// How a 32-bit BMP fixture says what its fourth bytes are.
enum class BMP32HEADER
{
  // The 40-byte header, no compression: the fourth byte has no mask.
  PLAIN,
  // The 40-byte header with BITFIELDS compression and the three byte masks of red, green and blue.
  COLOURMASKS,
  // A version-5 header without compression: its masks do not apply.
  V5PLAIN,
  // A version-5 header with BITFIELDS compression and the four byte masks, alpha 0xFF000000.
  V5ALPHAMASK,
  // A version-4 header with BITFIELDS compression, the three byte masks and an alpha mask of 0.
  V4NOALPHA,
};

// A 32-bit BMP of the size written byte by byte: each pixel's colour, and as its fourth byte the
// alpha, of the picture given top row first as RGBA bytes.
std::vector<uint8_t> Bmp32(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba,
                           BMP32HEADER kind)
{
  const bool v5 = kind == BMP32HEADER::V5PLAIN || kind == BMP32HEADER::V5ALPHAMASK;
  const bool v4 = kind == BMP32HEADER::V4NOALPHA;
  const bool bitfields =
      kind == BMP32HEADER::COLOURMASKS || kind == BMP32HEADER::V5ALPHAMASK || kind == BMP32HEADER::V4NOALPHA;
  const uint32_t info = v5 ? 124 : v4 ? 108 : 40;
  const uint32_t offset = 14 + info + (kind == BMP32HEADER::COLOURMASKS ? 12 : 0);
  std::vector<uint8_t> bytes(offset + size_t(width) * height * 4, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, uint32_t(bytes.size()));
  Put32(bytes, 10, offset);
  Put32(bytes, 14, info);
  Put32(bytes, 18, width);
  Put32(bytes, 22, height);
  Put16(bytes, 26, 1);
  Put16(bytes, 28, 32);
  Put32(bytes, 30, bitfields ? 3 : 0);
  Put32(bytes, 34, width * height * 4);
  if (bitfields)
  {
    // After a 40-byte header, or in the larger header at the same place.
    Put32(bytes, 54, 0x00FF0000);
    Put32(bytes, 58, 0x0000FF00);
    Put32(bytes, 62, 0x000000FF);
    if (v5)
      Put32(bytes, 66, 0xFF000000);
  }
  if (v5 || v4)
    Put32(bytes, 70, 0x73524742); // sRGB
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++)
    {
      const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
      uint8_t* pixel = bytes.data() + offset + (size_t(height - 1 - y) * width + x) * 4;
      pixel[0] = p[2];
      pixel[1] = p[1];
      pixel[2] = p[0];
      pixel[3] = p[3];
    }
  return bytes;
}

void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
  Append32BE(png, uint32_t(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Append32BE(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// A PNG written with zlib alone: the header of the size, depth and colour type, a tRNS chunk with the
// samples given (as 16-bit values, one per channel of the key) unless there are none, and the rows of
// samples given top row first, each filtered with filter 0.
std::vector<uint8_t> Png(uint32_t width, uint32_t height, int depth, int colourtype,
                         const std::vector<uint16_t>& key, const std::vector<uint16_t>& samples)
{
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Append32BE(header, width);
  Append32BE(header, height);
  header.insert(header.end(), {uint8_t(depth), uint8_t(colourtype), 0, 0, 0});
  AppendChunk(png, "IHDR", header);
  if (!key.empty())
  {
    std::vector<uint8_t> trns;
    for (uint16_t value : key)
      trns.insert(trns.end(), {uint8_t(value >> 8), uint8_t(value)});
    AppendChunk(png, "tRNS", trns);
  }
  const size_t perrow = samples.size() / height;
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < height; y++)
  {
    raw.push_back(0);
    for (size_t i = 0; i < perrow; i++)
    {
      const uint16_t value = samples[y * perrow + i];
      if (depth == 16)
        raw.push_back(uint8_t(value >> 8));
      raw.push_back(uint8_t(value));
    }
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> compressed(size);
  compress2(compressed.data(), &size, raw.data(), uLong(raw.size()), 9);
  compressed.resize(size);
  AppendChunk(png, "IDAT", compressed);
  AppendChunk(png, "IEND", {});
  return png;
}
} // namespace

// A 32-bit BMP whose fourth bytes have no alpha mask and are all 0, as many writers leave them, is
// opaque, as ImageMagick reads it; without compression one fourth byte that is not 0 makes them alpha.
// A header that declares its colour masks and no alpha mask is opaque whatever its fourth bytes. With
// an alpha mask they are the alpha as written, all 0 included, as ImageMagick reads them.
TEST_F(GRPFileBitmapTest, ThirtyTwoBitBmpsWithoutAlphaAreOpaque)
{
  std::vector<uint8_t> zero;
  std::vector<uint8_t> onealpha;
  for (uint32_t y = 0; y < HEIGHT; y++)
    for (uint32_t x = 0; x < WIDTH; x++)
    {
      const GRPBUFFERCOLORRGBA8 c = Source(x, y, false);
      zero.insert(zero.end(), {c.r, c.g, c.b, 0});
      onealpha.insert(onealpha.end(), {c.r, c.g, c.b, uint8_t(x == 5 && y == 3 ? 200 : 0)});
    }
  struct Case
  {
    const char* file;
    BMP32HEADER kind;
    const std::vector<uint8_t>& rgba;
    CONVERSION conversion;
  };
  const Case cases[] = {
      {"plain.bmp", BMP32HEADER::PLAIN, zero, CONVERSION::EXACT},
      {"colourmasks.bmp", BMP32HEADER::COLOURMASKS, zero, CONVERSION::EXACT},
      {"v5plain.bmp", BMP32HEADER::V5PLAIN, zero, CONVERSION::EXACT},
      {"onealpha.bmp", BMP32HEADER::PLAIN, onealpha, CONVERSION::BLEND},
      {"colourmasksone.bmp", BMP32HEADER::COLOURMASKS, onealpha, CONVERSION::EXACT},
      {"v4noalpha.bmp", BMP32HEADER::V4NOALPHA, zero, CONVERSION::EXACT},
      {"v4noalphaone.bmp", BMP32HEADER::V4NOALPHA, onealpha, CONVERSION::EXACT},
      {"alphamask.bmp", BMP32HEADER::V5ALPHAMASK, zero, CONVERSION::EXACT},
      {"alphamaskone.bmp", BMP32HEADER::V5ALPHAMASK, onealpha, CONVERSION::EXACT},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = Bmp32(WIDTH, HEIGHT, c.rgba, c.kind);
    filetest::WriteBytes(Native(c.file), bytes);
    const Image reference = DecodeWithImageMagick(c.file);
    ASSERT_EQ(reference.rgba.size(), size_t(WIDTH) * HEIGHT * 4);
    BITMAPPTR bitmap(Load(c.file));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetMode(), GRPPROPERTYMODE_RGBA);
    ExpectPixels(*bitmap, reference, c.conversion);
  }
}

namespace
{
// How a 16-bit BMP fixture gives its colour masks.
enum class BMP16HEADER
{
  // The 40-byte header without compression: 5-5-5 by the format, no masks.
  PLAIN,
  // The 40-byte header without compression, four masks after it all the same, the pixels after them.
  PLAINWITHMASKS,
  // The 40-byte header with BITFIELDS compression and three masks after it, the pixels right after.
  THREEMASKS,
  // The 40-byte header with BITFIELDS compression and four masks after it, the pixels after them.
  FOURMASKS,
  // A version-4 header (108 bytes) with BITFIELDS compression and its four masks.
  V4,
  // A version-5 header (124 bytes) with BITFIELDS compression and its four masks.
  V5,
};

// A 16-bit BMP of the size written byte by byte, its words given top row first.
std::vector<uint8_t> Bmp16(uint32_t width, uint32_t height, const std::vector<uint16_t>& words,
                           BMP16HEADER kind, const std::array<uint32_t, 4>& masks)
{
  const uint32_t info = kind == BMP16HEADER::V4 ? 108 : kind == BMP16HEADER::V5 ? 124 : 40;
  const uint32_t after = kind == BMP16HEADER::THREEMASKS                                     ? 12
                         : kind == BMP16HEADER::FOURMASKS || kind == BMP16HEADER::PLAINWITHMASKS ? 16
                                                                                                 : 0;
  const uint32_t offset = 14 + info + after;
  const uint32_t row = (width * 2 + 3) & ~3u;
  std::vector<uint8_t> bytes(offset + size_t(row) * height, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, uint32_t(bytes.size()));
  Put32(bytes, 10, offset);
  Put32(bytes, 14, info);
  Put32(bytes, 18, width);
  Put32(bytes, 22, height);
  Put16(bytes, 26, 1);
  Put16(bytes, 28, 16);
  Put32(bytes, 30, kind == BMP16HEADER::PLAIN || kind == BMP16HEADER::PLAINWITHMASKS ? 0 : 3);
  Put32(bytes, 34, row * height);
  if (kind != BMP16HEADER::PLAIN)
    for (size_t i = 0; i < (kind == BMP16HEADER::THREEMASKS ? 3u : 4u); i++)
      Put32(bytes, 54 + 4 * i, masks[i]);
  if (info > 40)
    Put32(bytes, 70, 0x73524742); // sRGB
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++)
      Put16(bytes, offset + size_t(height - 1 - y) * row + x * 2, words[size_t(y) * width + x]);
  return bytes;
}
} // namespace

// 16-bit BMPs as the format lays them out, against ImageMagick: without compression 5-5-5; with
// BITFIELDS the masks after a 40-byte header (three, or four when the pixels start after them) or in
// a larger one, 5-5-5 with an alpha mask of 0x8000 or none, 5-6-5 without. A pixel keeps its colour
// whatever its top bit says. Other mask sets are refused.
TEST_F(GRPFileBitmapTest, SixteenBitBmpsReadTheirMasks)
{
  // The top bit is set in every other pixel: alpha in a 1-5-5-5 file, unused in the others.
  std::vector<uint16_t> words555;
  std::vector<uint16_t> words565;
  for (uint32_t y = 0; y < HEIGHT; y++)
    for (uint32_t x = 0; x < WIDTH; x++)
    {
      const GRPBUFFERCOLORRGBA8 c = Source(x, y, false);
      words555.push_back(uint16_t(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3) |
                                  ((x + y) % 2 ? 0x8000 : 0)));
      words565.push_back(uint16_t(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)));
    }
  const std::array<uint32_t, 4> alpha555 = {0x7C00, 0x03E0, 0x001F, 0x8000};
  const std::array<uint32_t, 4> plain555 = {0x7C00, 0x03E0, 0x001F, 0};
  const std::array<uint32_t, 4> plain565 = {0xF800, 0x07E0, 0x001F, 0};
  struct Case
  {
    const char* file;
    BMP16HEADER kind;
    const std::array<uint32_t, 4>& masks;
    const std::vector<uint16_t>& words;
    int32_t mode;
    CONVERSION conversion;
  };
  const Case cases[] = {
      {"rgb.bmp", BMP16HEADER::PLAIN, plain555, words555, 3, CONVERSION::TRUNCATE555},
      {"rgbmasks.bmp", BMP16HEADER::PLAINWITHMASKS, alpha555, words555, 3, CONVERSION::TRUNCATE555},
      {"three555.bmp", BMP16HEADER::THREEMASKS, plain555, words555, 3, CONVERSION::TRUNCATE555},
      {"four1555.bmp", BMP16HEADER::FOURMASKS, alpha555, words555, 3, CONVERSION::TRUNCATE555},
      {"four555.bmp", BMP16HEADER::FOURMASKS, plain555, words555, 3, CONVERSION::TRUNCATE555},
      {"three565.bmp", BMP16HEADER::THREEMASKS, plain565, words565, 4, CONVERSION::TRUNCATE565},
      {"four565.bmp", BMP16HEADER::FOURMASKS, plain565, words565, 4, CONVERSION::TRUNCATE565},
      {"v4_1555.bmp", BMP16HEADER::V4, alpha555, words555, 3, CONVERSION::TRUNCATE555},
      {"v4_555.bmp", BMP16HEADER::V4, plain555, words555, 3, CONVERSION::TRUNCATE555},
      {"v5_565.bmp", BMP16HEADER::V5, plain565, words565, 4, CONVERSION::TRUNCATE565},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    filetest::WriteBytes(Native(c.file), Bmp16(WIDTH, HEIGHT, c.words, c.kind, c.masks));
    const Image reference = DecodeWithImageMagick(c.file);
    ASSERT_EQ(reference.width, WIDTH);
    ASSERT_EQ(reference.rgba.size(), size_t(WIDTH) * HEIGHT * 4);
    BITMAPPTR bitmap(Load(c.file));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetMode(), c.mode);
    ExpectPixels(*bitmap, reference, c.conversion);
  }

  // 4-4-4, an alpha mask over a colour, and a fourth mask of no known kind.
  const std::array<uint32_t, 4> refused[] = {
      {0x0F00, 0x00F0, 0x000F, 0}, {0xF800, 0x07E0, 0x001F, 0x8000}, {0x7C00, 0x03E0, 0x001F, 0x10000}};
  for (const std::array<uint32_t, 4>& masks : refused)
    for (BMP16HEADER kind : {BMP16HEADER::FOURMASKS, BMP16HEADER::V4})
    {
      SCOPED_TRACE(testing::Message() << std::hex << masks[0] << " " << masks[3]);
      filetest::WriteBytes(Native("refused.bmp"), Bmp16(WIDTH, HEIGHT, words555, kind, masks));
      filetest::TraceLines().clear();
      EXPECT_EQ(Load("refused.bmp"), nullptr);
      EXPECT_NE(filetest::TraceLines().find("GRPFILEBITMAPBMP::CreateBitmapFromFile"), std::string::npos);
    }
}

// An RGB PNG with a tRNS colour key loads with alpha: the pixels of exactly the key colour (all 16 bits
// of each sample in a 16-bit file) are transparent, as stb_image and ImageMagick read them. A grey PNG is
// refused with its key as without it.
TEST_F(GRPFileBitmapTest, PngColourKeysBecomeTransparent)
{
  // A 5 x 3 picture of four colours in 16 bits; the key is the second. The fourth differs from the key in
  // the low byte of its blue only, and is not the key; in 8 bits it is the first colour.
  const std::vector<uint16_t> colours[] = {{10 * 257, 200 * 257, 30 * 257},
                                           {40 * 257, 50 * 257, 60 * 257},
                                           {255 * 257, 0, 128 * 257},
                                           {40 * 257, 50 * 257, 60 * 257 + 1}};
  const int layout[3][5] = {{0, 1, 2, 0, 1}, {2, 2, 1, 0, 3}, {1, 0, 3, 2, 1}};
  struct Case
  {
    const char* file;
    int depth;
    REFERENCE reference;
  };
  const Case cases[] = {
      {"key8.png", 8, REFERENCE::STB},
      {"key8im.png", 8, REFERENCE::IMAGEMAGICK},
      {"key16.png", 16, REFERENCE::STB},
      {"key16im.png", 16, REFERENCE::IMAGEMAGICK},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    const auto sample = [&c](uint16_t value) { return c.depth == 16 ? value : uint16_t(value / 257); };
    std::vector<uint16_t> samples;
    for (const auto& row : layout)
      for (int colour : row)
        for (uint16_t value : colours[c.depth == 8 && colour == 3 ? 0 : colour])
          samples.push_back(sample(value));
    std::vector<uint16_t> key;
    for (uint16_t value : colours[1])
      key.push_back(sample(value));
    filetest::WriteBytes(Native(c.file), Png(5, 3, c.depth, 2, key, samples));
    const Image reference =
        c.reference == REFERENCE::STB ? DecodeWithStb(c.file) : DecodeWithImageMagick(c.file);
    ASSERT_EQ(reference.width, 5u);
    ASSERT_EQ(reference.rgba.size(), 5u * 3 * 4);
    BITMAPPTR bitmap(Load(c.file));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetMode(), GRPPROPERTYMODE_RGBA);
    int transparent = 0;
    for (uint32_t y = 0; y < 3; y++)
      for (uint32_t x = 0; x < 5; x++)
      {
        const GRPBUFFERCOLORRGBA8 expected = Expected(reference, x, y, CONVERSION::EXACT);
        EXPECT_EQ(*bitmap->GetPixel(int32_t(x), int32_t(y)), expected) << x << "," << y;
        transparent += expected.a == 0 ? 1 : 0;
      }
    // The key's five pixels, and no other.
    EXPECT_EQ(transparent, 5);
  }

  // Grey pictures are not read, with a key or without.
  for (const std::vector<uint16_t>& key : {std::vector<uint16_t>{}, std::vector<uint16_t>{40}})
  {
    filetest::WriteBytes(Native("grey.png"), Png(2, 1, 8, 0, key, {40, 90}));
    filetest::TraceLines().clear();
    EXPECT_EQ(Load("grey.png"), nullptr);
    EXPECT_NE(filetest::TraceLines().find("GRPFILEBITMAPPNG::CreateBitmapFromFile"), std::string::npos);
  }
}

TEST_F(GRPFileBitmapTest, RefusedKindsGiveNullAndATraceLine)
{
  struct Case
  {
    const char* file;
    const char* source;
    const char* options;
  };
  const Case cases[] = {
      {"palette.bmp", "opaque.pam", "-type Palette BMP3:"},
      {"rle8.bmp", "opaque.pam", "-type Palette -compress RLE BMP3:"},
      {"palette.tga", "opaque.pam", "-type Palette"},
      {"grey.tga", "opaque.pam", "-colorspace Gray -type Grayscale"},
      {"grey.png", "opaque.pam", "-colorspace Gray -define png:color-type=0"},
      {"greyalpha.png", "translucent.pam", "-colorspace Gray -define png:color-type=4"},
      {"palette.png", "opaque.pam", "PNG8:"},
      {"cmyk.jpg", "opaque.pam", "-alpha off -colorspace CMYK"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(Convert(c.source, c.options, c.file));
    filetest::TraceLines().clear();
    EXPECT_EQ(Load(c.file), nullptr);
    EXPECT_NE(filetest::TraceLines().find("::CreateBitmapFromFile"), std::string::npos)
        << filetest::TraceLines();
  }
}

TEST_F(GRPFileBitmapTest, WrittenFilesReadBackInImageMagick)
{
  BITMAPPTR bitmap(graphics.CreateBitmap(WIDTH, HEIGHT, GRPPROPERTYMODE_RGBA));
  for (uint32_t y = 0; y < HEIGHT; y++)
    for (uint32_t x = 0; x < WIDTH; x++)
      bitmap->PutPixel(int32_t(x), int32_t(y), Source(x, y, true));

  struct Case
  {
    const char* file;
    bool alpha;
    int tolerance;
  };
  // JPEG has no alpha and is lossy.
  const Case cases[] = {
      {"out.bmp", true, 0}, {"out.tga", true, 0}, {"out.png", true, 0}, {"out.jpg", false, 24}};
  GRPFILEBITMAP file;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(file.Save(Path(c.file).c_str(), bitmap.get()));
    const Image image = DecodeWithImageMagick(c.file);
    ASSERT_EQ(image.width, WIDTH);
    ASSERT_EQ(image.height, HEIGHT);
    ASSERT_EQ(image.rgba.size(), size_t(WIDTH) * HEIGHT * 4);
    int worst = 0;
    for (uint32_t y = 0; y < HEIGHT; y++)
      for (uint32_t x = 0; x < WIDTH; x++)
      {
        const uint8_t* p = image.rgba.data() + (size_t(y) * WIDTH + x) * 4;
        const GRPBUFFERCOLORRGBA8 s = Source(x, y, true);
        worst = std::max({worst, std::abs(p[0] - s.r), std::abs(p[1] - s.g), std::abs(p[2] - s.b)});
        if (c.alpha)
        {
          EXPECT_EQ(p[3], s.a) << x << "," << y;
        }
      }
    EXPECT_LE(worst, c.tolerance);

    // And back through the engine's own readers: BMP, TGA and PNG keep every byte.
    if (c.alpha)
    {
      BITMAPPTR again(Load(c.file));
      ASSERT_TRUE(again);
      EXPECT_EQ(again->GetMode(), GRPPROPERTYMODE_RGBA);
      EXPECT_EQ(std::vector<uint8_t>(again->GetBuffer(), again->GetBuffer() + again->GetBufferSize()),
                std::vector<uint8_t>(bitmap->GetBuffer(), bitmap->GetBuffer() + bitmap->GetBufferSize()));
    }
  }

  // A mode-6 bitmap saved as BMP reads back with alpha 255 everywhere, and loads unchanged in mode 8.
  BITMAPPTR rgb(graphics.CreateBitmap(3, 2, GRPPROPERTYMODE_RGB));
  rgb->PutPixel(2, 1, GRPBUFFERCOLORRGBA8(1, 2, 3, 0));
  ASSERT_TRUE(file.Save(Path("rgb.bmp").c_str(), rgb.get()));
  const Image image = DecodeWithStb("rgb.bmp");
  ASSERT_EQ(image.rgba.size(), 24u);
  EXPECT_EQ(std::vector<uint8_t>(image.rgba.end() - 4, image.rgba.end()),
            (std::vector<uint8_t>{1, 2, 3, 255}));
  BITMAPPTR loaded(Load("rgb.bmp"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded->GetPixel(2, 1), GRPBUFFERCOLORRGBA8(1, 2, 3, 255));
}

// A BMP the engine saves says that its fourth bytes are alpha: a bitmap transparent everywhere (a
// cleared overlay), one half transparent, one opaque and one of mixed alpha come back from a save and a
// load with every pixel as it was, colours under alpha 0 included, and ImageMagick reads the same.
TEST_F(GRPFileBitmapTest, SavedBmpsKeepTheirAlpha)
{
  using ALPHA = uint8_t (*)(uint32_t x, uint32_t y);
  struct Case
  {
    const char* file;
    ALPHA alpha;
  };
  const Case cases[] = {
      {"transparent.bmp", [](uint32_t, uint32_t) { return uint8_t(0); }},
      {"half.bmp", [](uint32_t, uint32_t) { return uint8_t(128); }},
      {"opaque.bmp", [](uint32_t, uint32_t) { return uint8_t(255); }},
      {"mixed.bmp", [](uint32_t x, uint32_t y) { return Source(x, y, true).a; }},
  };
  GRPFILEBITMAP file;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    BITMAPPTR bitmap(graphics.CreateBitmap(WIDTH, HEIGHT, GRPPROPERTYMODE_RGBA));
    for (uint32_t y = 0; y < HEIGHT; y++)
      for (uint32_t x = 0; x < WIDTH; x++)
      {
        GRPBUFFERCOLORRGBA8 colour = Source(x, y, false);
        colour.a = c.alpha(x, y);
        bitmap->PutPixel(int32_t(x), int32_t(y), colour);
      }
    ASSERT_TRUE(file.Save(Path(c.file).c_str(), bitmap.get()));

    const Image image = DecodeWithImageMagick(c.file);
    ASSERT_EQ(image.width, WIDTH);
    ASSERT_EQ(image.height, HEIGHT);
    ExpectPixels(*bitmap, image, CONVERSION::EXACT);

    BITMAPPTR loaded(Load(c.file));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetMode(), GRPPROPERTYMODE_RGBA);
    EXPECT_EQ(std::vector<uint8_t>(loaded->GetBuffer(), loaded->GetBuffer() + loaded->GetBufferSize()),
              std::vector<uint8_t>(bitmap->GetBuffer(), bitmap->GetBuffer() + bitmap->GetBufferSize()));
  }
}

TEST_F(GRPFileBitmapTest, ExtensionChoosesTheFormatIgnoringCase)
{
  ASSERT_TRUE(Convert("opaque.pam", "-alpha off PNG24:", "a.PNG"));
  ASSERT_TRUE(Convert("opaque.pam", "-alpha off", "a.Jpeg"));
  ASSERT_TRUE(Convert("opaque.pam", "-alpha off", "b.JPG"));
  BITMAPPTR png(Load("a.PNG"));
  BITMAPPTR jpeg(Load("a.Jpeg"));
  BITMAPPTR jpg(Load("b.JPG"));
  EXPECT_TRUE(png && jpeg && jpg);
  // PNG bytes under a JPEG name go to the JPEG reader, which refuses them.
  std::filesystem::copy_file(Native("a.PNG"), Native("c.jpg"));
  EXPECT_EQ(Load("c.jpg"), nullptr);
  EXPECT_EQ(Load("a.gif"), nullptr);
  EXPECT_EQ(Load("noextension"), nullptr);

  GRPFILEBITMAP file;
  EXPECT_EQ(file.Load(), nullptr);
  EXPECT_FALSE(file.Save(Path("out.jpeg").c_str(), png.get()));
  EXPECT_FALSE(std::filesystem::exists(Native("out.jpeg")));
  ASSERT_TRUE(file.Save(Path("out.Jpg").c_str(), png.get()));
  const std::vector<uint8_t> bytes = filetest::ReadBytes(Native("out.Jpg"));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  EXPECT_FALSE(file.Save(Path("null.png").c_str(), nullptr));
}

TEST_F(GRPFileBitmapTest, SequenceLoadsNumberedFilesUntilTheFirstMissing)
{
  std::filesystem::create_directory(Native("frames"));
  for (const char* name : {"frames/f01.png", "frames/f02.png", "frames/f04.png"})
    ASSERT_TRUE(Convert("opaque.pam", "-alpha off PNG24:", name));
  // Installed images are often read-only: they count as present.
  chmod(Native("frames/f02.png").c_str(), 0444);

  struct Case
  {
    int32_t first;
    int32_t last;
    uint32_t frames;
  };
  for (const Case& c : {Case{1, 4, 2}, Case{1, -1, 2}, Case{2, 3, 1}, Case{3, 10, 0}, Case{4, -1, 1}})
  {
    GRPFILEBITMAP folder(Path("frames/").c_str());
    GRPBITMAPSEQUENCE* sequence = folder.LoadSequence(XT("f%02d.png"), c.first, c.last);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->GetNFrames(), c.frames) << c.first << ".." << c.last;
    delete sequence;
  }

  // An own path that names a file gives an empty sequence; no own path gives none.
  GRPFILEBITMAP named(Path("frames/f01.png").c_str());
  GRPBITMAPSEQUENCE* empty = named.LoadSequence(XT("f%02d.png"), 1, 4);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetNFrames(), 0u);
  delete empty;
  GRPFILEBITMAP none;
  EXPECT_EQ(none.LoadSequence(XT("f%02d.png"), 1, 4), nullptr);
}

TEST_F(GRPFileBitmapTest, SequencePatternMustHoldExactlyOneIntegerConversion)
{
  const XCHAR* accepted[] = {XT("f%d.png"), XT("f%02d.png"), XT("100%%_%03i.tga"), XT("%x"), XT("%-4u.bmp")};
  for (const XCHAR* pattern : accepted)
    EXPECT_TRUE(GRPFILEBITMAP::IsSequencePattern(pattern));

  const XCHAR* refused[] = {XT("f%n.png"),   XT("f%s.png"), XT("f%p.png"),   XT("f%*d.png"),
                            XT("f%d%d.png"), XT("f.png"),   XT("f%ld.png"),  XT("f%5.2f.png"),
                            XT("f%"),        XT("f%c.png"), XT("%100d.png"), XT("%%d"),
                            nullptr};
  for (const XCHAR* pattern : refused)
    EXPECT_FALSE(GRPFILEBITMAP::IsSequencePattern(pattern));

  std::filesystem::create_directory(Native("frames"));
  ASSERT_TRUE(Convert("opaque.pam", "-alpha off PNG24:", "frames/f1.png"));
  GRPFILEBITMAP folder(Path("frames/").c_str());
  for (const XCHAR* pattern : {XT("f%n.png"), XT("f%s.png"), XT("f%d%s.png")})
  {
    filetest::TraceLines().clear();
    GRPBITMAPSEQUENCE* sequence = folder.LoadSequence(pattern, 1, 2);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->GetNFrames(), 0u);
    EXPECT_NE(filetest::TraceLines().find("GRPFILEBITMAP::LoadSequence"), std::string::npos);
    delete sequence;
  }
}
