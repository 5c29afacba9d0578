// Textures without a GL context: what the create operations take and own, and the frame choice.
#include "GRPTexture.h"

#include "../render/GRPTestGraphicsFactory.h"
#include "GRPBitmap.h"
#include "GRPBitmapFrame.h"
#include "GRPBitmapSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Names appended by hand stand for a creator's GL textures; they are taken back before the texture is
// destroyed, since no GL context exists here.
void AppendNames(GRPTEXTURE& texture, uint32_t count)
{
  // Names start at 100, so a handle minus 100 is the index of the frame it belongs to.
  for (uint32_t i = 0; i < count; i++)
    texture.GetHandles().Add(100 + i);
}

// Frames are square RGBA bitmaps. The caller receives the sequence and hands it to a texture,
// which deletes it together with its bitmaps.
GRPBITMAPSEQUENCE* MakeSequence(GRPFACTORY& factory, uint32_t frames, uint32_t side)
{
  GRPBITMAPSEQUENCE* sequence = new GRPBITMAPSEQUENCE();
  for (uint32_t i = 0; i < frames; i++)
    sequence->AddFrame(factory.CreateBitmap(side, side, GRPPROPERTYMODE_RGBA));
  return sequence;
}
} // namespace

TEST(GRPTextureTest, NewTextureIsEmptyAndNotUploaded)
{
  GRPTEXTURE texture;
  EXPECT_FALSE(texture.IsUploaded());
  EXPECT_FALSE(texture.IsCubeMap());
  EXPECT_EQ(texture.GetType(), 0);
  EXPECT_EQ(texture.GetWidth(), 0.0f);
  EXPECT_EQ(texture.GetBitmap(), nullptr);
  EXPECT_EQ(texture.GetClassTag(), GRPNAMEDCLASSTAG_NONE);
  EXPECT_TRUE(texture.GetName()->IsEmpty());
}

TEST(GRPTextureTest, CreateEmptyIsAnUploadedCubeMapWithoutNames)
{
  GRPTEXTURE texture;
  // The last argument is the type. The texture counts as uploaded at once, so GetHandle attempts
  // no upload and gives 0 while the list is empty; that is why this runs without a GL context.
  ASSERT_TRUE(texture.CreateEmpty(512, 256, 4, 8, 4));
  EXPECT_TRUE(texture.IsUploaded());
  EXPECT_TRUE(texture.IsCubeMap());
  EXPECT_EQ(texture.GetBitsPerPixel(), 32);
  EXPECT_EQ(texture.GetBytesPerPixel(), 4);
  EXPECT_EQ(texture.GetWidth(), 512.0f);
  EXPECT_EQ(texture.GetHeight(), 256.0f);
  EXPECT_EQ(texture.GetType(), 4);
  EXPECT_EQ(texture.GetHandle(), 0u);
  EXPECT_EQ(texture.GetHandles().GetSize(), 0u);

  // The creator's own GL name becomes the handle.
  texture.GetHandles().Add(77);
  EXPECT_EQ(texture.GetHandle(), 77u);
  texture.GetHandles().DeleteAll();
}

TEST(GRPTextureTest, SetTimeChoosesTheFrameModuloTheNames)
{
  struct CASE
  {
    uint32_t names;
    float time;
    int32_t frame;
  };
  // The time is rounded down and then wrapped: 7.9 becomes 7, and 7 modulo 3 is 1. Rounding toward
  // zero would turn -0.5 into frame 0 instead of 2. Negative multiples land on 0 (-4 of 4), and -5
  // of 4 gives 3. With one name, even a huge time stays on frame 0.
  const CASE cases[] = {
      {3, 7.9f, 1},  {5, 6.0f, 1},  {5, 4.99f, 4},
      {3, 0.0f, 0},  {3, -0.5f, 2}, // a negative time counts back from the last frame
      {4, -4.0f, 0}, {4, -5.0f, 3}, {1, 1.0e9f, 0},
  };
  for (const CASE& c : cases)
  {
    GRPTEXTURE texture;
    // Marks the texture as uploaded, so the names added next are used as they are.
    texture.CreateEmpty(4, 4, 4, 1, 0);
    AppendNames(texture, c.names);
    texture.SetTime(c.time);
    EXPECT_EQ(texture.GetCurrentFrame(), c.frame) << c.names << " names, time " << c.time;
    EXPECT_EQ(texture.GetHandle(), 100u + static_cast<uint32_t>(c.frame));
    // The time is stored as given; wrapping applies to the frame alone.
    EXPECT_EQ(texture.GetTime(), c.time);
    texture.GetHandles().DeleteAll();
  }
}

TEST(GRPTextureTest, SetTimeWithoutNamesOrFiniteTimeChangesNothing)
{
  GRPTEXTURE texture;
  texture.CreateEmpty(4, 4, 4, 1, 0);
  // With no names there is nothing to take the modulo by, so the call is ignored and the time is
  // not stored either.
  texture.SetTime(7.9f);
  EXPECT_EQ(texture.GetCurrentFrame(), 0);
  EXPECT_EQ(texture.GetTime(), 0.0f);

  AppendNames(texture, 3);
  // Sets a frame and a time other than 0, so that a call which is ignored can be told from one
  // that resets both.
  texture.SetTime(2.0f);
  // Converting NaN or an infinity to an integer is undefined in C++, so such a time has to be
  // rejected before the frame is computed.
  for (float time : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity()})
  {
    texture.SetTime(time);
    EXPECT_EQ(texture.GetCurrentFrame(), 2);
    EXPECT_EQ(texture.GetTime(), 2.0f);
  }
  texture.GetHandles().DeleteAll();
}

TEST(GRPTextureTest, CreateFromDataTakesSizeDepthAndType)
{
  const uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  GRPTEXTURE texture;
  // 2 x 2 x 3 = 12 bytes. Raw data leaves no bitmap behind, and the type is recorded without being
  // judged, since nothing is uploaded here.
  ASSERT_TRUE(texture.CreateFromData(pixels, sizeof(pixels), 2, 2, 3, 24, 5));
  EXPECT_EQ(texture.GetWidth(), 2.0f);
  EXPECT_EQ(texture.GetHeight(), 2.0f);
  EXPECT_EQ(texture.GetDataSize(), sizeof(pixels));
  EXPECT_EQ(texture.GetBitsPerPixel(), 24);
  EXPECT_EQ(texture.GetType(), 5);
  EXPECT_EQ(texture.GetBitmap(), nullptr);
  EXPECT_FALSE(texture.IsUploaded());

  GRPTEXTURE zeroed;
  // Null data is accepted with its size, 4 x 4 x 4 = 64.
  EXPECT_TRUE(zeroed.CreateFromData(nullptr, 64, 4, 4, 4, 32, 0));
  EXPECT_EQ(zeroed.GetDataSize(), 64u);
}

TEST(GRPTextureTest, SizesBeyondTheBitmapLimitsAreRefused)
{
  struct CASE
  {
    uint32_t width, height;
    uint64_t size;
  };
  // Each case breaks one limit while its other values stay small: width by one, height by the
  // largest 32-bit value, and buffer size by one byte.
  const CASE cases[] = {
      {GRPBITMAP_MAXSIDE + 1, 1, 4},
      {1, 0xFFFFFFFFu, 4},
      {1, 1, GRPBITMAP_MAXBUFFERSIZE + 1},
  };
  for (const CASE& c : cases)
  {
    GRPTEXTURE texture;
    EXPECT_FALSE(texture.CreateFromData(nullptr, c.size, c.width, c.height, 4, 32, 0));
    // A refused creation leaves the texture as empty as a new one, with no size recorded for
    // pixels that do not exist.
    EXPECT_EQ(texture.GetDataSize(), 0u);
    EXPECT_EQ(texture.GetWidth(), 0.0f);
  }
  GRPTEXTURE empty;
  EXPECT_FALSE(empty.CreateEmpty(0xFFFFFFFFu, 16, 4, 1, 0));
  EXPECT_FALSE(empty.IsUploaded());
  // The limit itself is allowed, and a texture that was refused once can still be created.
  EXPECT_TRUE(empty.CreateEmpty(GRPBITMAP_MAXSIDE, GRPBITMAP_MAXSIDE, 4, 1, 0));
}

TEST(GRPTextureTest, CreateFromBitmapKeepsTheBitmap)
{
  // Declared before the texture, so it is destroyed after it and the factory is still there when
  // the bitmap is deleted.
  GRPTESTGRAPHICSFACTORYSCOPE factory;
  GRPTEXTURE texture;
  EXPECT_FALSE(texture.CreateFromBitmap(nullptr, 0));

  GRPBITMAP* bitmap = factory.Get().CreateBitmap(5, 3, GRPPROPERTYMODE_RGB);
  ASSERT_TRUE(texture.CreateFromBitmap(bitmap, 2));
  // The same pointer, not a copy: the bitmap now belongs to the texture and must not be deleted
  // here.
  EXPECT_EQ(texture.GetBitmap(), bitmap);
  EXPECT_EQ(texture.GetWidth(), 5.0f);
  EXPECT_EQ(texture.GetHeight(), 3.0f);
  EXPECT_EQ(texture.GetBitsPerPixel(), 24);
  EXPECT_EQ(texture.GetBytesPerPixel(), 3);
  // 5 x 3 x 3 = 45 bytes with no row padding.
  EXPECT_EQ(texture.GetDataSize(), bitmap->GetBufferSize());
  EXPECT_EQ(texture.GetType(), 2);
  // The texture deletes the bitmap with itself (the leak checker would see it otherwise).
}

TEST(GRPTextureTest, SequencesAreRefusedWhenEmptyOrWithoutAFirstBitmap)
{
  GRPTESTGRAPHICSFACTORYSCOPE factory;
  // These sequences live on the stack, so a refused creation must not take ownership; the texture
  // would otherwise delete an object that was never allocated with new.
  GRPBITMAPSEQUENCE empty;
  GRPBITMAPSEQUENCE nofirstbitmap;
  nofirstbitmap.AddFrame(nullptr);

  GRPTEXTURE texture;
  EXPECT_FALSE(texture.CreateFromSequence(nullptr, 0));
  EXPECT_FALSE(texture.CreateFromSequence(&empty, 0));
  // Set to a value other than 0 first, to show that the failed cube map call resets the type and
  // does not store the 9 passed to it.
  texture.SetType(9);
  EXPECT_FALSE(texture.CreateCubeMapFromSequence(nullptr, 9));
  EXPECT_EQ(texture.GetType(), 0);
  EXPECT_FALSE(texture.CreateCubeMapFromSequence(&empty, 9));
  // This sequence has a frame, so it is not empty, but without a first bitmap there is nothing to
  // take the size and depth from.
  EXPECT_FALSE(texture.CreateCubeMapFromSequence(&nofirstbitmap, 9));
  EXPECT_FALSE(texture.IsCubeMap());
  EXPECT_EQ(texture.GetSequence(), nullptr);
}

TEST(GRPTextureTest, CubeMapUsesTheSequenceBitmapsWithoutOwningThemTwice)
{
  GRPTESTGRAPHICSFACTORYSCOPE factory;
  GRPBITMAPSEQUENCE* sequence = MakeSequence(factory.Get(), 6, 8);
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateCubeMapFromSequence(sequence, 0));
  EXPECT_TRUE(texture.IsCubeMap());
  EXPECT_FALSE(texture.IsUploaded());
  // The texture's bitmap is an alias of frame 0, so both ways of reaching it lead to one object
  // with one owner.
  EXPECT_EQ(texture.GetBitmap(), sequence->GetFrame(0)->GetBitmap());
  EXPECT_EQ(texture.GetWidth(), 8.0f);

  // The bitmap belongs to the sequence: releasing deletes it once, through the sequence.
  texture.ReleaseBitmap();
  EXPECT_EQ(texture.GetBitmap(), nullptr);
  // The sequence goes with the alias; keeping either would leave a pointer to deleted memory.
  EXPECT_EQ(texture.GetSequence(), nullptr);
}

TEST(GRPTextureTest, ReleaseBitmapLeavesNoPixelsBehind)
{
  GRPTESTGRAPHICSFACTORYSCOPE factory;
  GRPTEXTURE texture;
  texture.CreateFromBitmap(factory.Get().CreateBitmap(4, 4, GRPPROPERTYMODE_RGBA), 0);
  texture.ReleaseBitmap();
  EXPECT_EQ(texture.GetBitmap(), nullptr);
  // The size must drop to 0 together with the pixels, or an upload would take the released memory
  // for a complete image.
  EXPECT_EQ(texture.GetDataSize(), 0u);

  GRPTEXTURE animated;
  ASSERT_TRUE(animated.CreateFromSequence(MakeSequence(factory.Get(), 3, 4), 0));
  EXPECT_FALSE(animated.IsUploaded());
  // An animated texture holds its pixels through the sequence, so releasing must drop that even
  // when no frame was ever uploaded.
  animated.ReleaseBitmap();
  EXPECT_EQ(animated.GetSequence(), nullptr);
}
