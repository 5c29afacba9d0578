// The pixel layer: row buffer mapping, the six pixel formats' read, copy and blend arithmetic
// (worked values included) and the clipping renderer.
#include "GRPBufferBitmapPixelFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using RENBUF = GRPBUFFERMINMEM<unsigned char>;
using FORMATRGB =
    GRPBUFFERPIXELFORMATALPHABLENDRGB<BLENDERRGB<GRPBUFFERCOLORRGBA8, GRPBUFFERCOLORORDER_RGB>, RENBUF>;
using FORMATBGR =
    GRPBUFFERPIXELFORMATALPHABLENDRGB<BLENDERRGB<GRPBUFFERCOLORRGBA8, GRPBUFFERCOLORORDER_BGR>, RENBUF>;
using FORMATRGBA =
    GRPBUFFERPIXELFORMATALPHABLENDRGBA<BLENDERRGBA<GRPBUFFERCOLORRGBA8, GRPBUFFERCOLORORDER_RGBA>, RENBUF>;
using FORMATBGRA =
    GRPBUFFERPIXELFORMATALPHABLENDRGBA<BLENDERRGBA<GRPBUFFERCOLORRGBA8, GRPBUFFERCOLORORDER_BGRA>, RENBUF>;
using FORMAT555 = GRPBUFFERPIXELFORMATALPHABLENDRGBPACKED<BLENDERRGB555, RENBUF>;
using FORMAT565 = GRPBUFFERPIXELFORMATALPHABLENDRGBPACKED<BLENDERRGB565, RENBUF>;

// Copies two bytes into a 16-bit value in the machine's own byte order. Going through memcpy
// avoids reading the byte array through a uint16_t pointer, which would break aliasing and
// possibly alignment. The vector must hold at least two bytes.
uint16_t Word(const std::vector<uint8_t>& bytes)
{
  uint16_t v;
  std::memcpy(&v, bytes.data(), 2);
  return v;
}

void SetWord(std::vector<uint8_t>& bytes, uint16_t v)
{
  std::memcpy(bytes.data(), &v, 2);
}
} // namespace

// With three rows of stride -4, row y starts at array + (2 - y) * 4, so row 0 is at offset 8 and
// row 2 at offset 0. The caller still passes the lowest address of the array, not the address of
// row 0.
TEST(GRPBufferMinMemTest, NegativeStrideMakesRowZeroTheLastRowOfTheArray)
{
  uint8_t array[12] = {};
  RENBUF rows;
  EXPECT_FALSE(rows.Attach(nullptr, 2, 3, 4));
  ASSERT_TRUE(rows.Attach(array, 1, 3, -4));
  EXPECT_EQ(rows.row(0), array + 8);
  EXPECT_EQ(rows.row(1), array + 4);
  EXPECT_EQ(rows.row(2), array);
  // In the three-argument form only the middle value picks the row: 2 gives the array start, and
  // neither 7 nor 99 moves the pointer.
  EXPECT_EQ(rows.row(7, 2, 99), array);
  ASSERT_TRUE(rows.Attach(array, 1, 3, 4));
  EXPECT_EQ(rows.row(0), array);
  EXPECT_EQ(rows.row(2), array + 8);
  EXPECT_EQ(rows.GetWidth(), 1u);
  EXPECT_EQ(rows.GetHeight(), 3u);
}

TEST(GRPBufferPixelFormatTest, ByteLayoutsOfTheByteFormats)
{
  const GRPBUFFERCOLORRGBA8 colour(10, 20, 30, 40);
  std::vector<uint8_t> memory(4);
  RENBUF rows;
  rows.Attach(memory.data(), 1, 1, 4);

  FORMATRGB rgb(rows);
  rgb.Copy(0, 0, colour);
  EXPECT_EQ(std::vector<uint8_t>(memory.begin(), memory.begin() + 3), (std::vector<uint8_t>{10, 20, 30}));
  EXPECT_EQ(rgb.Read(0, 0), GRPBUFFERCOLORRGBA8(10, 20, 30, 255));

  // The RGB write left 10, 20, 30 here; clearing makes sure the bytes compared next come from the
  // BGR write.
  std::fill(memory.begin(), memory.end(), 0);
  FORMATBGR bgr(rows);
  bgr.Copy(0, 0, colour);
  EXPECT_EQ(std::vector<uint8_t>(memory.begin(), memory.begin() + 3), (std::vector<uint8_t>{30, 20, 10}));
  EXPECT_EQ(bgr.Read(0, 0), GRPBUFFERCOLORRGBA8(10, 20, 30, 255));

  FORMATRGBA rgba(rows);
  rgba.Copy(0, 0, colour);
  EXPECT_EQ(memory, (std::vector<uint8_t>{10, 20, 30, 40}));
  EXPECT_EQ(rgba.Read(0, 0), colour);

  FORMATBGRA bgra(rows);
  bgra.Copy(0, 0, colour);
  EXPECT_EQ(memory, (std::vector<uint8_t>{30, 20, 10, 40}));
  EXPECT_EQ(bgra.Read(0, 0), colour);
}

// In 555 the channels shift down to 31, 16 and 8, and 0x8000 + (31 << 10) + (16 << 5) + 8 is
// 0xFE08. In 565 green keeps six bits, so (31 << 11) + (32 << 5) + 8 is 0xFC08. Reading shifts
// back without filling the low bits, hence 255 returns as 248. The source alpha of 0 does not stop
// Copy.
TEST(GRPBufferPixelFormatTest, PackedWordsOfTheWorkedExample)
{
  std::vector<uint8_t> memory(2);
  RENBUF rows;
  rows.Attach(memory.data(), 1, 1, 2);

  FORMAT555 f555(rows);
  f555.Copy(0, 0, GRPBUFFERCOLORRGBA8(255, 128, 64, 0));
  EXPECT_EQ(Word(memory), 0xFE08);
  EXPECT_EQ(f555.Read(0, 0), GRPBUFFERCOLORRGBA8(248, 128, 64, 255));

  FORMAT565 f565(rows);
  f565.Copy(0, 0, GRPBUFFERCOLORRGBA8(255, 128, 64, 0));
  EXPECT_EQ(Word(memory), 0xFC08);
  EXPECT_EQ(f565.Read(0, 0), GRPBUFFERCOLORRGBA8(248, 128, 64, 255));
}

// Blend results for the byte formats. Values computed outside the code with Python from
// d + floor(alpha * (s - d) / 256) and A + alpha - floor((alpha * A + 255) / 256).
TEST(GRPBufferPixelFormatTest, ByteBlendsFollowTheIntegerBlenders)
{
  // One stored value fills all three colour channels. The last two fields are the expected channel
  // and alpha after blending with the colour at the given cover.
  struct Case
  {
    uint8_t stored;
    uint8_t storedAlpha;
    GRPBUFFERCOLORRGBA8 colour;
    uint8_t cover;
    uint8_t channel;
    uint8_t alpha;
  };
  const Case cases[] = {
      {200, 0, {100, 100, 100, 128}, 255, 150, 128},   // worked example: 200 toward 100 at 128
      {200, 100, {100, 100, 100, 128}, 255, 150, 178}, // worked example: A = 100 at 128
      {0, 0, {200, 200, 200, 128}, 255, 100, 128},     // s x 128 >> 8 onto an empty pixel
      {10, 50, {250, 250, 250, 255}, 255, 250, 255},   // alpha 255 and cover 255 copy
      {10, 50, {250, 250, 250, 255}, 0, 10, 50},       // cover 0: alpha 0, nothing changes
      {10, 50, {250, 250, 250, 0}, 255, 10, 50},       // colour alpha 0: nothing written
      {255, 255, {0, 0, 0, 1}, 255, 254, 255},         // a negative product floors: 255 - 1
      {77, 30, {3, 3, 3, 200}, 128, 48, 118},          {3, 0, {77, 77, 77, 64}, 200, 17, 50},
  };
  for (const Case& c : cases)
  {
    std::vector<uint8_t> memory = {c.stored, c.stored, c.stored, c.storedAlpha};
    RENBUF rows;
    rows.Attach(memory.data(), 1, 1, 4);
    FORMATRGBA rgba(rows);
    rgba.CopyOrBlend(0, 0, c.colour, c.cover);
    EXPECT_EQ(memory, (std::vector<uint8_t>{c.channel, c.channel, c.channel, c.alpha}))
        << int(c.stored) << " " << int(c.colour.r) << " a " << int(c.colour.a) << " cover " << int(c.cover);

    // The three-byte format must reach the same channels with no alpha byte to update. Equal
    // channels keep the BGR order out of the comparison.
    std::vector<uint8_t> three = {c.stored, c.stored, c.stored};
    rows.Attach(three.data(), 1, 1, 3);
    FORMATBGR bgr(rows);
    bgr.CopyOrBlend(0, 0, c.colour, c.cover);
    EXPECT_EQ(three, (std::vector<uint8_t>{c.channel, c.channel, c.channel}));
  }
}

// Black at alpha 128 halves white: five-bit channels go from 31 to 15 and the six-bit green from
// 63 to 31. The 555 result keeps its top bit set, which makes it 0xBDEF rather than 0x3DEF.
TEST(GRPBufferPixelFormatTest, PackedBlendsOfTheWorkedExample)
{
  std::vector<uint8_t> memory(2);
  RENBUF rows;
  rows.Attach(memory.data(), 1, 1, 2);
  const GRPBUFFERCOLORRGBA8 black(0, 0, 0, 128);

  FORMAT555 f555(rows);
  SetWord(memory, 0xFFFF);
  f555.CopyOrBlend(0, 0, black, 255);
  EXPECT_EQ(Word(memory), 0xBDEF);

  FORMAT565 f565(rows);
  SetWord(memory, 0xFFFF);
  f565.CopyOrBlend(0, 0, black, 255);
  EXPECT_EQ(Word(memory), 0x7BEF);

  // Alpha 0 after the cover leaves the word as it is; alpha 255 copies.
  SetWord(memory, 0x1234);
  f565.CopyOrBlend(0, 0, GRPBUFFERCOLORRGBA8(255, 255, 255, 255), 0);
  EXPECT_EQ(Word(memory), 0x1234);
  f565.CopyOrBlend(0, 0, GRPBUFFERCOLORRGBA8(255, 255, 255, 255), 255);
  EXPECT_EQ(Word(memory), 0xFFFF);
  // 3-byte and 16-bit formats read alpha 255 whatever was written.
  EXPECT_EQ(f565.Read(0, 0).a, 255);
}

// The clip box holds inclusive pixel limits, so a 2 by 3 buffer ends at (1, 2). The points lie one
// step beyond each edge, plus the integer extremes. With the negative stride, row -1 would fall
// past the end of the array and row 3 before its start.
TEST(GRPBufferRendererBaseTest, OutsideTheClipBoxReadsEmptyAndWritesNothing)
{
  std::vector<uint8_t> memory(2 * 3 * 4, 7);
  RENBUF rows;
  rows.Attach(memory.data(), 2, 3, -8);
  FORMATRGBA format(rows);
  GRPBUFFERRENDERERBASE<FORMATRGBA> renderer(format);
  EXPECT_EQ(renderer.GetClipBox().x2, 1);
  EXPECT_EQ(renderer.GetClipBox().y2, 2);

  const int32_t outside[][2] = {{-1, 0}, {2, 0}, {0, -1}, {0, 3}, {INT32_MIN, INT32_MAX}};
  for (const auto& p : outside)
  {
    EXPECT_EQ(renderer.GetPixel(p[0], p[1]), GRPBUFFERCOLORRGBA8());
    renderer.CopyPixel(p[0], p[1], GRPBUFFERCOLORRGBA8(1, 2, 3, 4));
    renderer.BlendPixel(p[0], p[1], GRPBUFFERCOLORRGBA8(1, 2, 3, 255), 255);
  }
  EXPECT_EQ(memory, std::vector<uint8_t>(24, 7));
  // The far corner is still inside, which shows that the limits themselves are not clipped.
  EXPECT_EQ(renderer.GetPixel(1, 2), GRPBUFFERCOLORRGBA8(7, 7, 7, 7));
}
