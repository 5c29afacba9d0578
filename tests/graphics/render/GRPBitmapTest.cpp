// CPU bitmaps: the factory's bitmap operations, the bottom-up array, pixel access, the size limits,
// and the transforms (copy, crop, mirror, rotate, scale) with their worked values.
#include "GRPBufferBitmapPixelFormat.h"
#include "GRPTestGraphicsFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Plain delete is enough to release a bitmap, so it may outlive the factory that made it, which is
// a local of Make.
struct BitmapDeleter
{
  void operator()(GRPBITMAP* bitmap) const { delete bitmap; }
};
using BITMAPPTR = std::unique_ptr<GRPBITMAP, BitmapDeleter>;

// The result is null when the factory does not support the mode; a size over the limits still
// gives an object, but an invalid one.
BITMAPPTR Make(uint32_t width, uint32_t height, int32_t mode)
{
  GRPTESTGRAPHICSFACTORY factory;
  return BITMAPPTR(factory.CreateBitmap(width, height, mode));
}

// A bitmap whose pixel (x, y) is (x, y, x + y, alpha), opaque unless told otherwise.
BITMAPPTR Numbered(uint32_t width, uint32_t height, int32_t mode = GRPPROPERTYMODE_RGBA, uint8_t alpha = 255)
{
  BITMAPPTR bitmap = Make(width, height, mode);
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++)
      bitmap->PutPixel(x, y, GRPBUFFERCOLORRGBA8(uint8_t(x * 10), uint8_t(y * 10), uint8_t(x + y), alpha));
  return bitmap;
}

// Returns a copy because GetPixel points at storage that the bitmap's next GetPixel call
// overwrites. With copies, two reads can be compared in one expression.
GRPBUFFERCOLORRGBA8 At(GRPBITMAP* bitmap, int32_t x, int32_t y)
{
  return *bitmap->GetPixel(x, y);
}

// The value Numbered stores at (x, y) with its default alpha. Red is ten times x and green ten
// times y, so (3, 1) gives (30, 10, 4, 255) and a misplaced pixel shows where it came from.
GRPBUFFERCOLORRGBA8 NumberedAt(int32_t x, int32_t y)
{
  return GRPBUFFERCOLORRGBA8(uint8_t(x * 10), uint8_t(y * 10), uint8_t(x + y), 255);
}
} // namespace

TEST(GRPBitmapTest, FactoryMakesOneClassPerSupportedMode)
{
  GRPTESTGRAPHICSFACTORY factory;
  for (int32_t mode : {-1, 0, 1, 2, 5, 10})
    EXPECT_EQ(factory.CreateBitmap(4, 2, mode), nullptr) << mode;

  struct Case
  {
    int32_t mode;
    uint64_t size;
    int32_t bits;
  };
  // The 4 x 2 bitmap has 8 pixels, so 2, 3 and 4 bytes per pixel give 16, 24 and 32 bytes.
  for (const Case& c :
       {Case{3, 16, 16}, Case{4, 16, 16}, Case{6, 24, 24}, Case{7, 24, 24}, Case{8, 32, 32}, Case{9, 32, 32}})
  {
    GRPBITMAP* bitmap = factory.CreateBitmap(4, 2, c.mode);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->IsValid());
    EXPECT_EQ(bitmap->GetMode(), c.mode);
    EXPECT_EQ(bitmap->GetBufferSize(), c.size);
    EXPECT_EQ(bitmap->GetBitsPerPixel(), c.bits);
    EXPECT_EQ(bitmap->GetBytesPerPixel(), c.bits / 8);
    // A new bitmap starts with its whole array at zero.
    EXPECT_EQ(std::vector<uint8_t>(bitmap->GetBuffer(), bitmap->GetBuffer() + c.size),
              std::vector<uint8_t>(c.size, 0));
    EXPECT_TRUE(factory.DeleteBitmap(bitmap));
  }
  EXPECT_FALSE(factory.DeleteBitmap(nullptr));
}

TEST(GRPBitmapTest, DeleteBitmapLeavesABitmapOfAnotherModeAlone)
{
  GRPTESTGRAPHICSFACTORY factory;
  GRPBITMAP* bitmap = factory.CreateBitmap(2, 2, GRPPROPERTYMODE_RGBA);
  // The factory supports no mode 5, so DeleteBitmap refuses and the object stays alive. The real
  // mode has to be put back before the bitmap can be released through the factory.
  bitmap->SetMode(5);
  EXPECT_FALSE(factory.DeleteBitmap(bitmap));
  EXPECT_EQ(bitmap->GetWidth(), 2u);
  bitmap->SetMode(GRPPROPERTYMODE_RGBA);
  EXPECT_TRUE(factory.DeleteBitmap(bitmap));
}

TEST(GRPBitmapTest, RowZeroIsTheLastRowOfTheArray)
{
  // Rows are packed without padding, 6 bytes each here. Pixel (x, y) starts at ((height - 1 - y) *
  // width + x) * 3, so (1, 1) lands at byte 3 and (0, 0) at byte 6. The alpha passed in is not
  // stored.
  BITMAPPTR bitmap = Make(2, 2, GRPPROPERTYMODE_RGB);
  bitmap->PutPixel(0, 0, GRPBUFFERCOLORRGBA8(1, 2, 3, 255));
  bitmap->PutPixel(1, 1, GRPBUFFERCOLORRGBA8(4, 5, 6, 0));
  const uint8_t* array = bitmap->GetBuffer();
  EXPECT_EQ(std::vector<uint8_t>(array, array + 12),
            (std::vector<uint8_t>{0, 0, 0, 4, 5, 6, 1, 2, 3, 0, 0, 0}));

  // Both calls return the same address. Reading (2, 0), which is outside the bitmap, puts the
  // default colour there and so changes what the first pointer shows.
  GRPBUFFERCOLORRGBA8* first = bitmap->GetPixel(0, 0);
  EXPECT_EQ(*first, GRPBUFFERCOLORRGBA8(1, 2, 3, 255));
  EXPECT_EQ(bitmap->GetPixel(2, 0), first);
  EXPECT_EQ(*first, GRPBUFFERCOLORRGBA8());
}

TEST(GRPBitmapTest, EmptyAndOversizedBitmaps)
{
  // A side of zero is not an error: the bitmap is valid with an array of 0 bytes, while reads give
  // the default colour and CopyBuffer fails.
  BITMAPPTR empty = Make(0, 5, GRPPROPERTYMODE_RGBA);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->IsValid());
  EXPECT_EQ(empty->GetBufferSize(), 0u);
  EXPECT_EQ(At(empty.get(), 0, 0), GRPBUFFERCOLORRGBA8());
  EXPECT_FALSE(static_cast<GRPBITMAPRGBA*>(empty.get())->CopyBuffer(empty->GetBuffer()));

  // Sizes whose 32-bit product would wrap (0x40000001 x 4 x 4 = 16 bytes) are refused: the object
  // exists without an array and every pixel operation is a no-op.
  const uint32_t sizes[][2] = {
      {0x40000001u, 4}, {65536, 1}, {1, 65536}, {65535, 65535}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  // A side of 65536 is already too long. 65535 x 65535 has sides that fit 16 bits, but would need
  // 17,179,344,900 bytes. Since the object is not null, a caller has to ask IsValid.
  for (const auto& s : sizes)
  {
    BITMAPPTR big = Make(s[0], s[1], GRPPROPERTYMODE_RGBA);
    ASSERT_TRUE(big);
    EXPECT_FALSE(big->IsValid());
    EXPECT_EQ(big->GetBuffer(), nullptr);
    big->PutPixel(0, 0, GRPBUFFERCOLORRGBA8(1, 1, 1, 1));
    big->PutBlendPixel(3, 3, GRPBUFFERCOLORRGBA8(1, 1, 1, 1), 255);
    EXPECT_EQ(At(big.get(), 0, 0), GRPBUFFERCOLORRGBA8());
    EXPECT_EQ(big->Clone(), nullptr);
    EXPECT_FALSE(big->FlipVertical());
  }
}

TEST(GRPBitmapTest, TransformsCopyTranslucentPixelsThroughTheBlend)
{
  // (200, 100, 50, 128) becomes (50, 25, 12, 64) through every pixel-wise transform; Clone keeps it.
  const GRPBUFFERCOLORRGBA8 translucent(200, 100, 50, 128);
  // The factor 128 / 255 is about 0.502. Alpha shrinks by it once, 128 to 64, and the colours by
  // its square, 200 to 50, 100 to 25 and 50 to 12, with fractions cut. At alpha 255 the factor is
  // 1, which is why the other transform tests can expect exact values from opaque pixels.
  const GRPBUFFERCOLORRGBA8 blended(50, 25, 12, 64);
  struct Case
  {
    const char* name;
    bool (*apply)(GRPBITMAP*);
  };
  const Case cases[] = {
      {"FlipHorizontal", [](GRPBITMAP* b) { return b->FlipHorizontal(); }},
      {"FlipVertical", [](GRPBITMAP* b) { return b->FlipVertical(); }},
      {"Rotate", [](GRPBITMAP* b) { return b->Rotate(0); }},
      {"Scale", [](GRPBITMAP* b) { return b->Scale(4, 4); }},
      {"Crop", [](GRPBITMAP* b) { return b->Crop(GRPRECTBASE<int32_t>(0, 0, 1, 2)); }},
  };
  for (const Case& c : cases)
  {
    BITMAPPTR bitmap = Make(2, 2, GRPPROPERTYMODE_RGBA);
    // All four pixels are alike, so (0, 0) has the same expected value whichever source pixel a
    // transform moves there.
    for (int32_t y = 0; y < 2; y++)
      for (int32_t x = 0; x < 2; x++)
        bitmap->PutPixel(x, y, translucent);
    ASSERT_TRUE(c.apply(bitmap.get())) << c.name;
    EXPECT_EQ(At(bitmap.get(), 0, 0), blended) << c.name;
  }
  for (int32_t mode : {GRPPROPERTYMODE_RGBA, GRPPROPERTYMODE_BGRA})
  {
    BITMAPPTR bitmap = Make(1, 1, mode);
    bitmap->PutPixel(0, 0, translucent);
    BITMAPPTR clone(bitmap->Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetMode(), mode);
    EXPECT_EQ(At(clone.get(), 0, 0), translucent);
  }
}

TEST(GRPBitmapTest, SubBitmapAndCrop)
{
  BITMAPPTR bitmap = Numbered(4, 4);
  // In turn: no width, a bottom above the top, and a width of 2^32 - 1 that overflows a signed
  // 32-bit subtraction.
  for (const GRPRECTBASE<int32_t>& bad : {GRPRECTBASE<int32_t>(1, 1, 1, 3), GRPRECTBASE<int32_t>(0, 2, 4, 1),
                                          GRPRECTBASE<int32_t>(INT32_MIN, 0, INT32_MAX, 1)})
    EXPECT_EQ(bitmap->GetSubBitmap(bad), nullptr);

  // Right and bottom are exclusive, so this is a 2 x 2 cut of which only (3, 3) lies inside the
  // source. The rest keeps the default colour instead of making the call fail.
  BITMAPPTR outside(bitmap->GetSubBitmap(GRPRECTBASE<int32_t>(3, 3, 5, 5)));
  ASSERT_TRUE(outside);
  EXPECT_EQ(At(outside.get(), 0, 0), NumberedAt(3, 3));
  EXPECT_EQ(At(outside.get(), 1, 0), GRPBUFFERCOLORRGBA8());
  EXPECT_EQ(At(outside.get(), 1, 1), GRPBUFFERCOLORRGBA8());

  // Pixel (x, y) of the result is (x + 1, y + 1) of the source, and the array shrinks to 2 * 2 * 4
  // = 16 bytes.
  ASSERT_TRUE(bitmap->Crop(GRPRECTBASE<int32_t>(1, 1, 3, 3)));
  EXPECT_EQ(bitmap->GetWidth(), 2u);
  EXPECT_EQ(bitmap->GetHeight(), 2u);
  EXPECT_EQ(bitmap->GetBufferSize(), 16u);
  EXPECT_EQ(At(bitmap.get(), 0, 0), NumberedAt(1, 1));
  EXPECT_EQ(At(bitmap.get(), 1, 0), NumberedAt(2, 1));
  EXPECT_EQ(At(bitmap.get(), 0, 1), NumberedAt(1, 2));
  EXPECT_EQ(At(bitmap.get(), 1, 1), NumberedAt(2, 2));
  EXPECT_FALSE(bitmap->Crop(GRPRECTBASE<int32_t>(0, 0, 0, 0)));
}

TEST(GRPBitmapTest, FlipsMirrorAndTwiceGiveBackTheBitmap)
{
  for (int32_t mode : {3, 4, 6, 7, 8, 9})
  {
    BITMAPPTR row = Numbered(3, 1, mode);
    // Flips work in place, so the clone keeps the state to compare with. Expected values are read
    // from it and not from NumberedAt, because the 16-bit modes cannot hold every 8-bit colour
    // exactly.
    BITMAPPTR original(row->Clone());
    ASSERT_TRUE(row->FlipHorizontal());
    for (int32_t x = 0; x < 3; x++)
      EXPECT_EQ(At(row.get(), x, 0), At(original.get(), 2 - x, 0)) << mode;
    ASSERT_TRUE(row->FlipHorizontal());
    EXPECT_EQ(std::vector<uint8_t>(row->GetBuffer(), row->GetBuffer() + row->GetBufferSize()),
              std::vector<uint8_t>(original->GetBuffer(), original->GetBuffer() + original->GetBufferSize()));

    BITMAPPTR column = Numbered(1, 3, mode);
    BITMAPPTR first(column->Clone());
    ASSERT_TRUE(column->FlipVertical());
    for (int32_t y = 0; y < 3; y++)
      EXPECT_EQ(At(column.get(), 0, y), At(first.get(), 0, 2 - y)) << mode;
  }
}

TEST(GRPBitmapTest, RotationSizesAndPixels)
{
  struct Case
  {
    uint32_t width;
    uint32_t height;
    float angle;
    uint32_t newWidth;
    uint32_t newHeight;
  };
  // The new sides fit the box around the turned bitmap, fractions cut. For 4 x 2 at 30 degrees the
  // width is 4 * 0.866 + 2 * 0.5 = 4.46, so 4, and the height 4 * 0.5 + 2 * 0.866 = 3.73, so 3.
  const Case cases[] = {
      {4, 2, 0, 4, 2}, {4, 2, 90, 2, 4}, {10, 10, 45, 14, 14}, {4, 2, 30, 4, 3}, {4, 2, 180, 4, 2}};
  for (const Case& c : cases)
  {
    BITMAPPTR bitmap = Numbered(c.width, c.height);
    ASSERT_TRUE(bitmap->Rotate(c.angle)) << c.angle;
    EXPECT_EQ(bitmap->GetWidth(), c.newWidth) << c.angle;
    EXPECT_EQ(bitmap->GetHeight(), c.newHeight) << c.angle;
  }

  BITMAPPTR same = Numbered(4, 2);
  ASSERT_TRUE(same->Rotate(0));
  for (int32_t y = 0; y < 2; y++)
    for (int32_t x = 0; x < 4; x++)
      EXPECT_EQ(At(same.get(), x, y), NumberedAt(x, y));

  // 90 degrees of 4 x 2 into 2 x 4: which source pixel each result pixel takes, computed outside the
  // code with Python, rounding every step to single precision (sine 1, cosine -4.371139e-08). The
  // source row 0 is reached only through the truncation of the tiny cosine terms.
  BITMAPPTR turned = Numbered(4, 2);
  ASSERT_TRUE(turned->Rotate(90));
  // Each entry holds the result x and y, the source x and y, and whether that source pixel exists.
  // {0, 0, 0, 2, 0} points at row 2 of a bitmap two rows high, so the result keeps the default
  // colour; {0, 3, 3, 1, 1} takes (3, 1).
  const int32_t expected[][5] = {{0, 0, 0, 2, 0}, {1, 0, 0, 1, 1}, {0, 1, 2, 2, 0}, {1, 1, 1, 1, 1},
                                 {0, 2, 2, 2, 0}, {1, 2, 2, 1, 1}, {0, 3, 3, 1, 1}, {1, 3, 3, 1, 1}};
  for (const auto& e : expected)
    EXPECT_EQ(At(turned.get(), e[0], e[1]), e[4] ? NumberedAt(e[2], e[3]) : GRPBUFFERCOLORRGBA8())
        << e[0] << "," << e[1];

  BITMAPPTR nan = Numbered(2, 2);
  // An angle that is not a number is refused before the bitmap changes size.
  EXPECT_FALSE(nan->Rotate(std::nanf("")));
  EXPECT_EQ(nan->GetWidth(), 2u);
}

TEST(GRPBitmapTest, ScaleRepeatsOrSkipsColumns)
{
  BITMAPPTR wide = Numbered(3, 2);
  // Result column x takes source column x / 2, giving 0, 0, 1, 1, 2, 2.
  ASSERT_TRUE(wide->Scale(6, 2));
  for (int32_t x = 0; x < 6; x++)
    EXPECT_EQ(At(wide.get(), x, 1), NumberedAt(x / 2, 1)) << x;

  BITMAPPTR narrow = Numbered(4, 2);
  ASSERT_TRUE(narrow->Scale(2, 2));
  // Halving takes columns 0 and 2 as they are; neighbours are not averaged.
  EXPECT_EQ(At(narrow.get(), 0, 0), NumberedAt(0, 0));
  EXPECT_EQ(At(narrow.get(), 1, 0), NumberedAt(2, 0));

  BITMAPPTR empty = Numbered(4, 2);
  // False does not mean untouched here: a zero width fails, yet leaves the bitmap empty.
  EXPECT_FALSE(empty->Scale(0, 2));
  EXPECT_EQ(empty->GetWidth(), 0u);
  EXPECT_EQ(empty->GetBufferSize(), 0u);

  // Sizes the 16-bit counters cannot reach are refused and leave the bitmap as it was.
  for (const auto& size : {std::pair{-1, 2}, std::pair{2, -1}, std::pair{65536, 1}, std::pair{1, 70000}})
  {
    BITMAPPTR bitmap = Numbered(4, 2);
    EXPECT_FALSE(bitmap->Scale(size.first, size.second));
    EXPECT_EQ(bitmap->GetWidth(), 4u);
    EXPECT_EQ(At(bitmap.get(), 3, 1), NumberedAt(3, 1));
  }
}

TEST(GRPBitmapTest, CopyFromTakesOnlyItsOwnClass)
{
  GRPBITMAPRGBA target(1, 1, GRPPROPERTYMODE_RGBA);
  GRPBITMAPRGB other(2, 2, GRPPROPERTYMODE_RGB);
  // RGB into RGBA is refused, not converted, and the target keeps its size. Copying a bitmap onto
  // itself counts as success.
  EXPECT_FALSE(target.CopyFrom(&other));
  EXPECT_FALSE(target.CopyFrom(nullptr));
  EXPECT_EQ(target.GetWidth(), 1u);
  EXPECT_TRUE(target.CopyFrom(&target));

  GRPBITMAPRGBA source(3, 2, GRPPROPERTYMODE_RGBA);
  source.PutPixel(2, 1, GRPBUFFERCOLORRGBA8(1, 2, 3, 4));
  // The target takes over the size of the source, and the pixel with alpha 4 arrives unchanged,
  // without the blend of the transforms.
  ASSERT_TRUE(target.CopyFrom(&source));
  EXPECT_EQ(target.GetWidth(), 3u);
  EXPECT_EQ(At(&target, 2, 1), GRPBUFFERCOLORRGBA8(1, 2, 3, 4));
}
