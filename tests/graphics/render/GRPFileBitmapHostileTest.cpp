// Truncated and malformed image files: hand-built headers for the size and count fields that a
// reader must not trust, and cut or damaged copies of good files. Every one gives null (or, where
// noted, a bitmap bounded by the image) without a sanitizer report.
#include "GRPBitmap.h"
#include "GRPFileBitmapBMP.h"
#include "GRPFileBitmapBMPColorPalete.h"
#include "GRPFileBitmapBMPHeader.h"
#include "GRPFileBitmapJPG.h"
#include "GRPFileBitmapPNG.h"
#include "GRPFileBitmapTGA.h"
#include "GRPTestGraphicsFactory.h"
#include "XTrace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "../../foundation/FileTestSupport.h"

namespace
{
using BYTES = std::vector<uint8_t>;

void Put16(BYTES& b, size_t at, uint32_t v)
{
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

void Put32(BYTES& b, size_t at, uint32_t v)
{
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// A 54-byte header and rows of a bottom-up BI_RGB file, each row padded to 4 bytes.
BYTES Bmp(int32_t width, int32_t height, uint32_t bits, uint32_t pixelBytes)
{
  BYTES b(54 + pixelBytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(height));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  return b;
}

BYTES Tga(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t descriptor,
          const BYTES& body)
{
  BYTES b(18 + body.size(), 0);
  b[2] = uint8_t(type);
  Put16(b, 12, width);
  Put16(b, 14, height);
  b[16] = uint8_t(depth);
  b[17] = uint8_t(descriptor);
  std::copy(body.begin(), body.end(), b.begin() + 18);
  return b;
}

// The largest single allocation made while recording, seen through AddressSanitizer's allocation
// hooks, which also see what libpng allocates.
#ifdef __SANITIZE_ADDRESS__
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));

std::atomic<bool> recording{false};
std::atomic<size_t> largest{0};

void RecordAllocation(const volatile void*, size_t size)
{
  if (!recording.load())
    return;
  size_t seen = largest.load();
  while (size > seen && !largest.compare_exchange_weak(seen, size))
  {
  }
}

void IgnoreFree(const volatile void*) {}

bool StartRecording()
{
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(RecordAllocation, IgnoreFree) != 0;
  largest = 0;
  recording = installed;
  return installed;
}

size_t StopRecording()
{
  recording = false;
  return largest.load();
}
#endif

struct BitmapDeleter
{
  void operator()(GRPBITMAP* bitmap) const { delete bitmap; }
};
using BITMAPPTR = std::unique_ptr<GRPBITMAP, BitmapDeleter>;

class GRPFileBitmapHostileTest : public filetest::FilesFixture
{
protected:
  void SetUp() override
  {
    filetest::FilesFixture::SetUp();
    GRPFACTORY::SetInstance(&graphics);
  }

  void TearDown() override
  {
    GRPFACTORY::SetInstance(nullptr);
    filetest::FilesFixture::TearDown();
  }

  // A small picture written by the engine's own writer, as file bytes.
  template <class WRITER> BYTES Written(const std::string& name)
  {
    BITMAPPTR bitmap(graphics.CreateBitmap(9, 5, GRPPROPERTYMODE_RGBA));
    for (int32_t y = 0; y < 5; y++)
      for (int32_t x = 0; x < 9; x++)
        bitmap->PutPixel(x, y, GRPBUFFERCOLORRGBA8(uint8_t(x * 25), uint8_t(y * 50), 90, 255));
    WRITER writer;
    EXPECT_TRUE(writer.CreateFileFromBitmap(Path(name).c_str(), bitmap.get()));
    return filetest::ReadBytes(Native(name));
  }

  GRPTESTGRAPHICSFACTORY graphics;
};

template <class READER> void ExpectRefused(const BYTES& bytes, const char* what)
{
  filetest::TraceLines().clear();
  GRPBITMAP* bitmap = READER::Decode(bytes.data(), bytes.size());
  EXPECT_EQ(bitmap, nullptr) << what;
  delete bitmap;
  EXPECT_FALSE(filetest::TraceLines().empty()) << what;
}
} // namespace

TEST_F(GRPFileBitmapHostileTest, BmpHeadersThatLie)
{
  struct Case
  {
    const char* what;
    BYTES bytes;
  };
  std::vector<Case> cases;
  // 0x40000001 x 4 x 4 bytes wraps to 16 in 32 bits.
  cases.push_back({"wrapping width", Bmp(0x40000001, 4, 32, 64)});
  cases.push_back({"negative height", Bmp(2, -1, 24, 8)});
  cases.push_back({"negative width", Bmp(-3, 2, 24, 16)});
  cases.push_back({"zero width", Bmp(0, 2, 24, 16)});
  cases.push_back({"rows past the end", Bmp(4, 4, 24, 47)});
  cases.push_back({"16-bit rows past the end", Bmp(4, 4, 16, 31)});
  cases.push_back({"very big in a short file", Bmp(65535, 65535, 24, 16)});
  BYTES offset = Bmp(1, 1, 24, 4);
  Put32(offset, 10, 0xFFFFFFF0u);
  cases.push_back({"pixel offset past the end", offset});
  BYTES rle = Bmp(2, 2, 8, 16);
  Put32(rle, 30, 1);
  cases.push_back({"8-bit RLE", rle});
  BYTES rle24 = Bmp(2, 2, 24, 16);
  Put32(rle24, 30, 2);
  cases.push_back({"24 bits marked compressed", rle24});
  BYTES oddmasks = Bmp(2, 2, 32, 16);
  Put32(oddmasks, 30, 3);
  cases.push_back({"32-bit masks cut short", oddmasks});
  cases.push_back({"1 bit", Bmp(8, 1, 1, 4)});
  cases.push_back({"0 bits", Bmp(8, 1, 0, 4)});
  BYTES shortmasks = Bmp(2, 2, 16, 8);
  Put32(shortmasks, 30, 3);
  cases.push_back({"16-bit masks cut short", shortmasks});
  BYTES badtype = Bmp(1, 1, 24, 4);
  badtype[0] = 'X';
  cases.push_back({"wrong type", badtype});
  BYTES good = Bmp(3, 2, 24, 24);
  for (size_t cut : {size_t(0), size_t(2), size_t(13), size_t(53), size_t(54), good.size() - 1})
    cases.push_back({"cut short", BYTES(good.begin(), good.begin() + long(cut))});

  for (const Case& c : cases)
    ExpectRefused<GRPFILEBITMAPBMP>(c.bytes, c.what);

  // The colours-used count is not trusted: a 24-bit file that claims 2^32 - 1 palette entries reads
  // its pixels from the data offset like any other.
  BYTES palette = Bmp(3, 2, 24, 24);
  Put32(palette, 46, 0xFFFFFFFFu);
  palette[54 + 12 + 2] = 200; // file row 1 is image row 0: its first red byte
  BITMAPPTR bitmap(GRPFILEBITMAPBMP::Decode(palette.data(), palette.size()));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(*bitmap->GetPixel(0, 0), GRPBUFFERCOLORRGBA8(200, 0, 0, 255));
}

// A 2 x 1 file with a version-4 header and BITFIELDS compression, its masks in the header: the pixels
// (10, 20, 30) with alpha 0 and (40, 50, 60) with alpha 128.
BYTES BmpV4(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
  BYTES b(122 + 8, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, 122);
  Put32(b, 14, 108);
  Put32(b, 18, 2);
  Put32(b, 22, 1);
  Put16(b, 26, 1);
  Put16(b, 28, 32);
  Put32(b, 30, 3);
  Put32(b, 34, 8);
  Put32(b, 54, red);
  Put32(b, 58, green);
  Put32(b, 62, blue);
  Put32(b, 66, alpha);
  Put32(b, 70, 0x73524742); // sRGB
  const uint8_t pixels[] = {30, 20, 10, 0, 60, 50, 40, 128};
  std::copy(std::begin(pixels), std::end(pixels), b.begin() + 122);
  return b;
}

// The palette entries a header keeps: those after the headers (and the colour masks that follow a
// 40-byte header) and before the pixels, as many as the colours-used field says but never more than
// the file holds there, nor more than one per byte index.
TEST_F(GRPFileBitmapHostileTest, BmpPaletteHoldsTheEntriesTheFileHasBeforeItsPixels)
{
  struct Case
  {
    const char* what;
    uint32_t bits;
    uint32_t compression;
    uint32_t colours;
    uint32_t entries; // written between the headers (and masks) and the pixels
    uint32_t kept;
  };
  const Case cases[] = {
      {"two colours", 24, 0, 2, 2, 2},
      {"more claimed than written", 24, 0, 3, 1, 1},
      {"2^32 - 1 claimed, none written", 24, 0, 0xFFFFFFFFu, 0, 0},
      {"300 written, one per byte index", 32, 0, 300, 300, 256},
      {"after the 5-6-5 masks", 16, 3, 1, 1, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const uint32_t masks = c.compression == 3 ? 12 : 0;
    const uint32_t start = 54 + masks;
    const uint32_t offset = start + c.entries * 4;
    BYTES file = Bmp(1, 1, c.bits, 4);
    Put32(file, 10, offset);
    Put32(file, 30, c.compression);
    Put32(file, 46, c.colours);
    file.insert(file.begin() + 54, offset - 54, 0);
    if (masks)
    {
      Put32(file, 54, 0xF800);
      Put32(file, 58, 0x07E0);
      Put32(file, 62, 0x001F);
    }
    for (uint32_t entry = 0; entry < c.entries; entry++)
    {
      // Blue, green, red, reserved.
      file[start + entry * 4] = uint8_t(entry);
      file[start + entry * 4 + 1] = uint8_t(entry * 3);
      file[start + entry * 4 + 2] = uint8_t(entry * 7);
      file[start + entry * 4 + 3] = 9;
    }

    GRPFILEBITMAPBMPHEADER header;
    const XCHAR* refusal = nullptr;
    ASSERT_TRUE(header.Read(file.data(), file.size(), refusal));
    XMAP<unsigned char, GRPFILEBITMAPBMPCOLORPALETE*>& palette = header.GetPalette();
    ASSERT_EQ(palette.GetSize(), c.kept);
    for (uint32_t entry = 0; entry < c.kept; entry++)
    {
      const GRPFILEBITMAPBMPCOLORPALETE* colour = palette.Get(static_cast<unsigned char>(entry));
      ASSERT_NE(colour, nullptr) << entry;
      EXPECT_EQ(colour->r, uint8_t(entry * 7)) << entry;
      EXPECT_EQ(colour->g, uint8_t(entry * 3)) << entry;
      EXPECT_EQ(colour->b, uint8_t(entry)) << entry;
      EXPECT_EQ(colour->a, 9) << entry;
    }
    // The pixels are read from the data offset past the palette.
    BITMAPPTR bitmap(GRPFILEBITMAPBMP::Decode(file.data(), file.size()));
    EXPECT_TRUE(bitmap);
  }
}

// Masks that overlap, that are zero or that the reader does not read, and a header larger than the file,
// are refused; an alpha mask of 0 says the fourth bytes are no alpha, and the byte mask 0xFF000000 that
// they are alpha as written.
TEST_F(GRPFileBitmapHostileTest, BmpMasksAndHeaderSizesThatLie)
{
  const uint32_t R = 0x00FF0000;
  const uint32_t G = 0x0000FF00;
  const uint32_t B = 0x000000FF;
  const uint32_t A = 0xFF000000;
  struct Case
  {
    const char* what;
    BYTES bytes;
  };
  std::vector<Case> cases = {
      {"alpha over blue", BmpV4(R, G, B, B)},
      {"alpha over red and green", BmpV4(R, G, B, 0x00FFFF00)},
      {"red over green", BmpV4(0x00FFFF00, G, B, A)},
      {"zero colour masks", BmpV4(0, 0, 0, A)},
      {"zero masks", BmpV4(0, 0, 0, 0)},
      {"half a byte of alpha", BmpV4(R, G, B, 0xF0000000)},
  };
  for (uint32_t size : {123u, 200u, 0xFFFFFFFFu})
  {
    BYTES large = BmpV4(R, G, B, A);
    Put32(large, 14, size);
    cases.push_back({"header larger than the file", large});
  }
  const BYTES good = BmpV4(R, G, B, A);
  for (size_t cut : {size_t(60), size_t(68), size_t(121)})
    cases.push_back({"cut inside the header", BYTES(good.begin(), good.begin() + long(cut))});
  for (const Case& c : cases)
    ExpectRefused<GRPFILEBITMAPBMP>(c.bytes, c.what);

  BITMAPPTR bitmap(GRPFILEBITMAPBMP::Decode(good.data(), good.size()));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(*bitmap->GetPixel(0, 0), GRPBUFFERCOLORRGBA8(10, 20, 30, 0));
  EXPECT_EQ(*bitmap->GetPixel(1, 0), GRPBUFFERCOLORRGBA8(40, 50, 60, 128));
  BYTES opaque = BmpV4(R, G, B, 0);
  opaque[122 + 7] = 0;
  bitmap.reset(GRPFILEBITMAPBMP::Decode(opaque.data(), opaque.size()));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(*bitmap->GetPixel(0, 0), GRPBUFFERCOLORRGBA8(10, 20, 30, 255));
  EXPECT_EQ(*bitmap->GetPixel(1, 0), GRPBUFFERCOLORRGBA8(40, 50, 60, 255));
}

TEST_F(GRPFileBitmapHostileTest, TgaRunsAndSizesAreBounded)
{
  struct Case
  {
    const char* what;
    BYTES bytes;
  };
  const Case cases[] = {
      {"raw packet past the data", Tga(10, 2, 2, 24, 0, {0x7F, 1, 2, 3})},
      {"run packet without its pixel", Tga(10, 2, 2, 24, 0, {0x81, 1, 2})},
      {"packets end early", Tga(10, 4, 4, 32, 8, {0x80, 1, 2, 3, 4})},
      {"plain pixels past the end", Tga(2, 3, 3, 24, 0, BYTES(26, 7))},
      {"huge image in a short file", Tga(2, 65535, 65535, 32, 8, BYTES(64, 0))},
      {"huge run-length image", Tga(10, 65535, 65535, 32, 8, BYTES(64, 0xFF))},
      {"8-bit grey", Tga(3, 2, 2, 8, 0, BYTES(4, 9))},
      {"16-bit colour", Tga(2, 2, 2, 16, 0, BYTES(8, 9))},
      {"15-bit depth", Tga(2, 2, 2, 15, 0, BYTES(8, 9))},
      {"colour-mapped", Tga(1, 2, 2, 8, 0, BYTES(4, 9))},
      {"image type 9", Tga(9, 2, 2, 8, 0, BYTES(4, 9))},
      {"attribute bits 1", Tga(2, 1, 1, 24, 1, BYTES(3, 9))},
      {"header cut short", BYTES(17, 0)},
  };
  for (const Case& c : cases)
    ExpectRefused<GRPFILEBITMAPTGA>(c.bytes, c.what);

  BYTES colourmap = Tga(2, 1, 1, 24, 0, BYTES(3, 9));
  colourmap[1] = 1;
  ExpectRefused<GRPFILEBITMAPTGA>(colourmap, "colour map type 1");
  BYTES id = Tga(2, 1, 1, 24, 0, BYTES(3, 9));
  id[0] = 200;
  ExpectRefused<GRPFILEBITMAPTGA>(id, "image ID past the end");

  // A run longer than the image is cut at its last pixel.
  BYTES overrun = Tga(10, 2, 2, 24, 0, {0xFF, 10, 20, 30});
  BITMAPPTR bitmap(GRPFILEBITMAPTGA::Decode(overrun.data(), overrun.size()));
  ASSERT_TRUE(bitmap);
  for (int32_t y = 0; y < 2; y++)
    for (int32_t x = 0; x < 2; x++)
      EXPECT_EQ(*bitmap->GetPixel(x, y), GRPBUFFERCOLORRGBA8(30, 20, 10, 255));

  // A last packet of one raw pixel is loaded.
  BYTES last = Tga(10, 3, 1, 24, 0, {0x81, 1, 2, 3, 0x00, 4, 5, 6});
  bitmap.reset(GRPFILEBITMAPTGA::Decode(last.data(), last.size()));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(*bitmap->GetPixel(2, 0), GRPBUFFERCOLORRGBA8(6, 5, 4, 255));
}

TEST_F(GRPFileBitmapHostileTest, TgaOriginsGiveTheSamePicture)
{
  // 2 x 2, pixels stored in the order of each origin; every one must load as
  // top row (A, B), bottom row (C, D). Origins 1 and 3 store their rows right to left: read as plain
  // rows they would load mirrored.
  const BYTES A = {1, 1, 1}, B = {2, 2, 2}, C = {3, 3, 3}, D = {4, 4, 4};
  auto join = [](std::initializer_list<BYTES> parts)
  {
    BYTES all;
    for (const BYTES& p : parts)
      all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const BYTES orders[] = {join({C, D, A, B}), join({D, C, B, A}), join({A, B, C, D}), join({B, A, D, C})};
  for (uint32_t origin = 0; origin < 4; origin++)
  {
    BYTES file = Tga(2, 2, 2, 24, origin << 4, orders[origin]);
    BITMAPPTR bitmap(GRPFILEBITMAPTGA::Decode(file.data(), file.size()));
    ASSERT_TRUE(bitmap) << origin;
    EXPECT_EQ(bitmap->GetPixel(0, 0)->r, 1) << origin;
    EXPECT_EQ(bitmap->GetPixel(1, 0)->r, 2) << origin;
    EXPECT_EQ(bitmap->GetPixel(0, 1)->r, 3) << origin;
    EXPECT_EQ(bitmap->GetPixel(1, 1)->r, 4) << origin;
  }
}

TEST_F(GRPFileBitmapHostileTest, PngCutDamagedOrTooLarge)
{
  const BYTES good = Written<GRPFILEBITMAPPNG>("good.png");
  ASSERT_GT(good.size(), 60u);
  BITMAPPTR bitmap(GRPFILEBITMAPPNG::Decode(good.data(), good.size()));
  ASSERT_TRUE(bitmap);

  for (size_t cut : {size_t(0), size_t(7), size_t(8), size_t(20), size_t(33), size_t(50), good.size() - 13})
    ExpectRefused<GRPFILEBITMAPPNG>(BYTES(good.begin(), good.begin() + long(cut)), "cut short");

  BYTES crc = good;
  crc[30] ^= 0x55; // inside IHDR: its CRC no longer matches
  ExpectRefused<GRPFILEBITMAPPNG>(crc, "IHDR damaged");

  // IHDR claiming 65535 x 65535 (checksum made right): the rows would far exceed what the file holds.
  BYTES huge = good;
  Put32(huge, 16, 0);
  Put32(huge, 20, 0);
  huge[18] = 0xFF; // width and height are big-endian
  huge[19] = 0xFF;
  huge[22] = 0xFF;
  huge[23] = 0xFF;
  uint32_t crcValue = 0xFFFFFFFFu;
  for (size_t i = 12; i < 29; i++)
  {
    crcValue ^= huge[i];
    for (int k = 0; k < 8; k++)
      crcValue = (crcValue >> 1) ^ (0xEDB88320u & (0u - (crcValue & 1)));
  }
  crcValue ^= 0xFFFFFFFFu;
  huge[29] = uint8_t(crcValue >> 24);
  huge[30] = uint8_t(crcValue >> 16);
  huge[31] = uint8_t(crcValue >> 8);
  huge[32] = uint8_t(crcValue);
  ExpectRefused<GRPFILEBITMAPPNG>(huge, "65535 x 65535 in a small file");
}

TEST_F(GRPFileBitmapHostileTest, JpegCutDamagedOrTooLarge)
{
  const BYTES good = Written<GRPFILEBITMAPJPG>("good.jpg");
  ASSERT_GT(good.size(), 200u);
  BITMAPPTR bitmap(GRPFILEBITMAPJPG::Decode(good.data(), good.size()));
  ASSERT_TRUE(bitmap);

  for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(100), good.size() / 2, good.size() - 2})
    ExpectRefused<GRPFILEBITMAPJPG>(BYTES(good.begin(), good.begin() + long(cut)), "cut short");

  BYTES noise(300);
  for (size_t i = 0; i < noise.size(); i++)
    noise[i] = uint8_t(i * 131 + 7);
  noise[0] = 0xFF;
  noise[1] = 0xD8;
  ExpectRefused<GRPFILEBITMAPJPG>(noise, "noise after the start marker");

  // The frame header's height and width (bytes 5-8 after the SOF0 marker) set to 65500 x 65500.
  BYTES huge = good;
  size_t sof = 0;
  for (size_t i = 2; i + 9 < huge.size(); i++)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0)
    {
      sof = i;
      break;
    }
  ASSERT_NE(sof, 0u);
  huge[sof + 5] = 0xFF;
  huge[sof + 6] = 0xDC;
  huge[sof + 7] = 0xFF;
  huge[sof + 8] = 0xDC;
  ExpectRefused<GRPFILEBITMAPJPG>(huge, "65500 x 65500 in a small file");
}

// 44 bytes: the signature, a 1 x 1 RGB header and a text chunk that claims 2^31 - 1 bytes. libpng only
// warns about the length and would then allocate 2 GiB for the chunk before finding the file ends.
TEST_F(GRPFileBitmapHostileTest, PngChunkClaimingTwoGigabytesIsRefusedBeforeItsAllocation)
{
#ifdef __SANITIZE_ADDRESS__
  const BYTES file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,                   // signature
                      0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,                   // IHDR, 13 bytes
                      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, // 1 x 1, RGB
                      0x00, 0x00, 0x90, 0x77, 0x53, 0xDE,                               // ... and its CRC
                      0x7F, 0xFF, 0xFF, 0xFF, 0x74, 0x45, 0x58, 0x74,                   // tEXt, 2^31 - 1
                      0x61, 0x00, 0x62};                                                // "a", 0, "b"
  ASSERT_EQ(file.size(), 44u);
  ASSERT_TRUE(StartRecording());
  ExpectRefused<GRPFILEBITMAPPNG>(file, "text chunk of 2^31 - 1 bytes");
  EXPECT_LT(StopRecording(), size_t(4) << 20);
  EXPECT_NE(filetest::TraceLines().find("chunk data is too large"), std::string::npos) << filetest::TraceLines();
#else
  GTEST_SKIP() << "the largest allocation is seen through AddressSanitizer's hooks";
#endif
}

// A warning about anything but size or memory is traced and the picture loads: here a text chunk
// whose checksum is wrong, which libpng drops.
TEST_F(GRPFileBitmapHostileTest, PngWarningsThatAreNotAboutSizeAreTracedAndTheFileLoads)
{
  const BYTES good = Written<GRPFILEBITMAPPNG>("good.png");
  // After the signature and the 25 bytes of the header chunk.
  const BYTES text = {0x00, 0x00, 0x00, 0x03, 0x74, 0x45, 0x58, 0x74, 0x61, 0x00, 0x62, 0xDE, 0xAD, 0xBE, 0xEF};
  BYTES damaged = good;
  damaged.insert(damaged.begin() + 33, text.begin(), text.end());
  filetest::TraceLines().clear();
  BITMAPPTR bitmap(GRPFILEBITMAPPNG::Decode(damaged.data(), damaged.size()));
  ASSERT_TRUE(bitmap);
  EXPECT_NE(filetest::TraceLines().find("CRC error"), std::string::npos) << filetest::TraceLines();
  BITMAPPTR reference(GRPFILEBITMAPPNG::Decode(good.data(), good.size()));
  ASSERT_TRUE(reference);
  ASSERT_EQ(bitmap->GetBufferSize(), reference->GetBufferSize());
  EXPECT_EQ(0, std::memcmp(bitmap->GetBuffer(), reference->GetBuffer(), bitmap->GetBufferSize()));
}
