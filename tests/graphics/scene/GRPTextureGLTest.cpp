// Textures uploaded in a real GL context: the pixels read back from the GL must be the source pixels,
// sizes that do not hold the image are refused, and textures made on another thread upload on first
// use on this one.
#include "GRPFrameStatistics.h"
#include "GRPTexture.h"

#include "../../foundation/TraceCapture.h"
#include "../render/GLQueryTestSupport.h"
#include "../render/GRPTestGraphicsFactory.h"
#include "../render/RenderGLTestSupport.h"
#include "GRPBitmap.h"
#include "GRPBitmapFrame.h"
#include "GRPBitmapSequence.h"
#include "GRPOpenGLState.h"

#include <GL/glew.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Registered while statics are initialised, so it is in place before the tests run. googletest
// takes ownership of the environment; the pointer is kept only to give the call a place to happen.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// Deterministic, distinct bytes for every position and seed.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
  // The cast wraps modulo 256: seed 11 gives 11, 18, 25 and reaches 0 at index 35. As 7 shares no
  // factor with 256, values repeat only after 256 bytes, more than the largest image here (7 x 7 x
  // 3 = 147), so a shifted row or a swapped frame shows up as a mismatch.
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; i++)
    bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

using gltest::ReadTexture;

GLint TextureLevelValue(GLuint name, GLenum parameter)
{
  // Stays -1 if the GL rejects the query, which no expectation here accepts. The query goes by
  // name, so it leaves the bindings alone.
  GLint value = -1;
  glGetTextureLevelParameteriv(name, 0, parameter, &value);
  return value;
}

// The name the next glGenTextures hands out, as a driver that reuses freed names would; 0 for none.
GLuint recycledname = 0;
} // namespace

// Stands in front of the GL function of the same name, so textures created by the code under test
// pass through here. This works because GLEW declares GL 1.1 functions as plain functions, not as
// macros over pointers; the C linkage must match that declaration.
extern "C" void GLAPIENTRY glGenTextures(GLsizei count, GLuint* names)
{
  // Looked up on the first call and kept for later ones.
  static auto next = gltest::Next<void(GLAPIENTRY*)(GLsizei, GLuint*)>("glGenTextures");
  // A request for several names goes to the driver and leaves the recycled name waiting for the
  // next single request.
  if (recycledname && count == 1)
  {
    names[0] = recycledname;
    // Cleared so that the name is handed out once; two live textures would otherwise share it.
    recycledname = 0;
    return;
  }
  next(count, names);
}

namespace
{
// Builds a bitmap whose whole buffer holds the pattern. The caller gets a raw pointer and must
// pass it on to a texture or a sequence, which then deletes it. The factory is local, so the
// bitmap has to outlive it, and the loader thread can call this without touching the fixture's
// factory.
GRPBITMAP* MakeBitmap(uint32_t width, uint32_t height, int32_t mode, uint8_t seed)
{
  GRPTESTGRAPHICSFACTORY factory;
  GRPBITMAP* bitmap = factory.CreateBitmap(width, height, mode);
  // The length comes from the buffer itself, so the pattern fits modes of 2, 3 or 4 bytes a pixel
  // alike.
  const std::vector<uint8_t> bytes = Pattern(bitmap->GetBufferSize(), seed);
  std::memcpy(bitmap->GetBuffer(), bytes.data(), bytes.size());
  return bitmap;
}
} // namespace

// Gives every test a GL context, a registered factory and a running trace capture. Textures are
// locals of the test bodies, so they are destroyed before TearDown, while the context and the
// factory still exist.
class GRPTextureGLTest : public RenderGLTest
{
protected:
  void SetUp() override
  {
    // Leaves SetUp if the base class failed fatally; a plain call would carry on without a usable
    // context.
    ASSERT_NO_FATAL_FAILURE(RenderGLTest::SetUp());
    GRPFACTORY::SetInstance(&factory);
    tracecapture::StartCapture();
  }
  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    // The instance points at a member of this fixture and must not outlast it.
    GRPFACTORY::SetInstance(nullptr);
    // Runs after the test's textures are gone, so GL errors raised while deleting them are caught
    // too.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  GRPTESTGRAPHICSFACTORY factory;
};

TEST_F(GRPTextureGLTest, NothingIsUploadedBeforeTheFirstHandleRequest)
{
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromBitmap(MakeBitmap(4, 4, GRPPROPERTYMODE_RGBA, 1), 0));
  EXPECT_FALSE(texture.IsUploaded());
  const GLuint name = texture.GetHandle();
  EXPECT_NE(name, 0u);
  EXPECT_TRUE(texture.IsUploaded());
  // The GL answers true only once a generated name has become a texture object, so this shows more
  // than that a name was reserved.
  EXPECT_TRUE(glIsTexture(name));
  EXPECT_EQ(texture.GetHandles().GetSize(), 1u);
  // A second request must return the stored name; uploading again would add another one to the
  // list.
  EXPECT_EQ(texture.GetHandle(), name);
  EXPECT_EQ(texture.GetHandles().GetSize(), 1u);
}

// Rows of 3-byte pixels whose width x 3 is no multiple of 4 carry no padding in a bitmap.
TEST_F(GRPTextureGLTest, OddWidthRgbRowsReadBackUnskewed)
{
  // With the GL's default alignment of 4, rows of 9, 3, 15 and 21 bytes would be read as 12, 4, 16
  // and 24. Every row after the first would then start too late, and the last would run past the
  // buffer.
  const uint32_t sizes[][2] = {{3, 5}, {1, 7}, {5, 2}, {7, 7}};
  for (const auto& size : sizes)
  {
    GRPBITMAP* bitmap = MakeBitmap(size[0], size[1], GRPPROPERTYMODE_RGB, 11);
    // Copied before the texture takes the bitmap over, so the comparison does not depend on how
    // long the texture keeps it.
    const std::vector<uint8_t> expected(bitmap->GetBuffer(), bitmap->GetBuffer() + bitmap->GetBufferSize());
    GRPTEXTURE texture;
    ASSERT_TRUE(texture.CreateFromBitmap(bitmap, 0));
    const GLuint name = texture.GetHandle();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(ReadTexture(name, GL_RGB, size[0], size[1]), expected) << size[0] << " x " << size[1];
  }
  // Whoever uploads next finds the alignment as it was.
  GLint alignment = 0;
  // 4 is the GL's initial value. An upload that lowers the alignment and leaves it so would skew
  // later uploads that rely on padded rows.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);
}

TEST_F(GRPTextureGLTest, CopiedDataReadsBackAndNullDataIsZero)
{
  std::vector<uint8_t> source = Pattern(3 * 2 * 4, 40);
  const std::vector<uint8_t> expected = source;
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromData(source.data(), source.size(), 3, 2, 4, 32, 0));
  // The texture holds its own copy.
  std::fill(source.begin(), source.end(), 0);
  // The upload happens in this GetHandle, after the source was overwritten; a texture that kept
  // the caller's pointer would read back zeros.
  EXPECT_EQ(ReadTexture(texture.GetHandle(), GL_RGBA, 3, 2), expected);

  GRPTEXTURE zeroed;
  ASSERT_TRUE(zeroed.CreateFromData(nullptr, 3 * 3 * 3, 3, 3, 3, 24, 0));
  EXPECT_EQ(ReadTexture(zeroed.GetHandle(), GL_RGB, 3, 3), std::vector<uint8_t>(27, 0));
}

TEST_F(GRPTextureGLTest, DepthChoosesRgbOrRgba)
{
  struct CASE
  {
    int32_t mode;
    GLint alphabits;
  };
  // 24 bits upload as RGB; 32 bits, and any other depth that holds 4 bytes a pixel, as RGBA.
  const CASE cases[] = {{GRPPROPERTYMODE_RGB, 0},
                        {GRPPROPERTYMODE_BGR, 0},
                        {GRPPROPERTYMODE_RGBA, 8},
                        {GRPPROPERTYMODE_BGRA, 8}};
  for (const CASE& c : cases)
  {
    GRPTEXTURE texture;
    ASSERT_TRUE(texture.CreateFromBitmap(MakeBitmap(3, 3, c.mode, 2), 0));
    const GLuint name = texture.GetHandle();
    ASSERT_NE(name, 0u) << "mode " << c.mode;
    // Checks that a channel keeps a full byte, so the read-back elsewhere loses no bits. An alpha
    // size of 0 means that the format stores no alpha.
    EXPECT_EQ(TextureLevelValue(name, GL_TEXTURE_RED_SIZE), 8);
    EXPECT_EQ(TextureLevelValue(name, GL_TEXTURE_ALPHA_SIZE), c.alphabits) << "mode " << c.mode;
  }
  // Declared as 16 bits and 2 bytes a pixel, but the 16 bytes given cover 2 x 2 x 4, so the RGBA
  // upload has enough to read.
  std::vector<uint8_t> sixteen = Pattern(2 * 2 * 4, 3);
  GRPTEXTURE other;
  ASSERT_TRUE(other.CreateFromData(sixteen.data(), sixteen.size(), 2, 2, 2, 16, 0));
  EXPECT_EQ(TextureLevelValue(other.GetHandle(), GL_TEXTURE_ALPHA_SIZE), 8);
}

TEST_F(GRPTextureGLTest, PixelsShorterThanTheImageAreRefused)
{
  struct CASE
  {
    const char* what;
    uint64_t size;
    uint32_t width, height;
    uint8_t bits;
  };
  // The GL would read width x height x 3 (24 bits) or 4 (other depths) bytes.
  const CASE cases[] = {
      {"one byte short of RGB", 3 * 3 * 3 - 1, 3, 3, 24},
      {"RGB size for RGBA", 4 * 4 * 3, 4, 4, 32},
      {"16-bit rows read as RGBA", 4 * 4 * 2, 4, 4, 16},
      {"empty", 0, 1, 1, 32},
  };
  for (const CASE& c : cases)
  {
    // Restarted so that a trace from the previous case cannot satisfy this one.
    tracecapture::StartCapture();
    GRPTEXTURE texture;
    // Creation succeeds even with too few bytes; the refusal comes at the first handle request,
    // where it leaves the texture without names and not uploaded.
    ASSERT_TRUE(texture.CreateFromData(nullptr, c.size, c.width, c.height, c.bits / 8, c.bits, 0)) << c.what;
    EXPECT_EQ(texture.GetHandle(), 0u) << c.what;
    EXPECT_FALSE(texture.IsUploaded()) << c.what;
    EXPECT_EQ(texture.GetHandles().GetSize(), 0u) << c.what;
    EXPECT_TRUE(tracecapture::Traced("GRPTEXTURE::Upload")) << c.what;
  }

  // A bitmap of 2 bytes a pixel is no RGBA image either.
  GRPTEXTURE sixteen;
  // 4 x 4 x 2 = 32 bytes, while any depth other than 24 needs 4 x 4 x 4 = 64.
  ASSERT_TRUE(sixteen.CreateFromBitmap(MakeBitmap(4, 4, GRPPROPERTYMODE_RGB565, 5), 0));
  EXPECT_EQ(sixteen.GetHandle(), 0u);

  // A released bitmap leaves nothing to read.
  GRPTEXTURE released;
  ASSERT_TRUE(released.CreateFromBitmap(MakeBitmap(4, 4, GRPPROPERTYMODE_RGBA, 5), 0));
  // Released before the first handle request, so the upload has not happened yet and can no longer
  // happen.
  released.ReleaseBitmap();
  EXPECT_EQ(released.GetHandle(), 0u);
}

TEST_F(GRPTextureGLTest, ReflexionTypeNeverUploads)
{
  GRPTEXTURE texture;
  // Type 3 is accepted at creation and rejected at upload.
  ASSERT_TRUE(texture.CreateFromBitmap(MakeBitmap(2, 2, GRPPROPERTYMODE_RGBA, 1), 3));
  // Asked twice because a failed upload must not count as done: the second request fails and
  // traces again.
  for (int request = 0; request < 2; request++)
  {
    tracecapture::StartCapture();
    EXPECT_EQ(texture.GetHandle(), 0u);
    EXPECT_TRUE(tracecapture::Traced("GRPTEXTURE: Unsupported texture type: reflexion"));
  }
  EXPECT_FALSE(texture.IsUploaded());
  EXPECT_EQ(texture.GetHandles().GetSize(), 0u);
}

TEST_F(GRPTextureGLTest, DepthTypeMakesAnEmptyDepthTexture)
{
  GRPTEXTURE texture;
  // Type 4 with null data: 16 x 8 x 2 = 256 bytes are declared but no pixels are supplied.
  ASSERT_TRUE(texture.CreateFromData(nullptr, 16 * 8 * 2, 16, 8, 2, 16, 4));
  const GLuint name = texture.GetHandle();
  ASSERT_NE(name, 0u);
  // Any positive size will do, since the driver may choose the depth precision.
  EXPECT_GT(TextureLevelValue(name, GL_TEXTURE_DEPTH_SIZE), 0);
  EXPECT_EQ(TextureLevelValue(name, GL_TEXTURE_WIDTH), 16);
  EXPECT_EQ(TextureLevelValue(name, GL_TEXTURE_HEIGHT), 8);
  GLint wrap = 0;
  glGetTextureParameteriv(name, GL_TEXTURE_WRAP_S, &wrap);
  // With this wrap mode and a border of 1.0, lookups outside the texture return the far end of the
  // depth range instead of repeating the edge.
  EXPECT_EQ(wrap, GL_CLAMP_TO_BORDER);
  GLfloat border[4] = {};
  glGetTextureParameterfv(name, GL_TEXTURE_BORDER_COLOR, border);
  EXPECT_EQ(border[0], 1.0f);
  EXPECT_EQ(border[3], 1.0f);
}

// A loader thread has no GL context: it only makes the texture, and the main thread uploads it.
TEST_F(GRPTextureGLTest, TextureMadeOnALoaderThreadUploadsOnFirstBind)
{
  GRPTEXTURE texture;
  std::vector<uint8_t> expected;
  bool made = false;
  // The lambda writes to locals by reference, so they may be read only after join. The result goes
  // into a flag because an ASSERT inside the lambda would leave just the lambda, not the test.
  std::thread loader(
      [&]()
      {
        GRPBITMAP* bitmap = MakeBitmap(5, 3, GRPPROPERTYMODE_RGB, 77);
        expected.assign(bitmap->GetBuffer(), bitmap->GetBuffer() + bitmap->GetBufferSize());
        made = texture.CreateFromBitmap(bitmap, 0);
      });
  loader.join();
  ASSERT_TRUE(made);
  EXPECT_FALSE(texture.IsUploaded());

  // No handle was requested before, so Bind itself must trigger the upload.
  EXPECT_TRUE(texture.Bind(2));
  EXPECT_TRUE(texture.IsUploaded());
  GLint bound = 0;
  // Raw GL call that the state cache does not see. The unit recorded by the cache is made active
  // again after the query, or later cached binds would land on unit 2.
  glActiveTexture(GL_TEXTURE2);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glActiveTexture(GL_TEXTURE0 + GRPOPENGLSTATE::GetActiveTexture());
  EXPECT_EQ(static_cast<GLuint>(bound), texture.GetHandle());
  EXPECT_EQ(ReadTexture(texture.GetHandle(), GL_RGB, 5, 3), expected);
}

TEST_F(GRPTextureGLTest, BindGoesThroughTheStateCache)
{
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromBitmap(MakeBitmap(2, 2, GRPPROPERTYMODE_RGBA, 1), 0));
  // Uploads now, so that binds made by the upload fall before StartFrame and stay out of the
  // count.
  texture.GetHandle();
  GRPFRAMESTATISTICS::StartFrame();
  EXPECT_TRUE(texture.Bind(1));
  EXPECT_TRUE(texture.Bind(1));
  // The second bind to the same unit changes nothing and is not counted.
  EXPECT_EQ(GRPFRAMESTATISTICS::GetCounters().texturebinds, 1);
  // Units run from 0 to the maximum minus one, so this is the first index refused.
  EXPECT_FALSE(texture.Bind(GRPOPENGLSTATE_MAXTEXTUREUNITS));
}

// A deleted name is handed out again by the GL while the state cache may still record it as bound.
TEST_F(GRPTextureGLTest, ReusedNameReceivesItsOwnPixels)
{
  GLuint first = 0;
  {
    GRPTEXTURE texture;
    ASSERT_TRUE(texture.CreateFromBitmap(MakeBitmap(2, 2, GRPPROPERTYMODE_RGBA, 1), 0));
    first = texture.GetHandle();
    // Leaves the name recorded for unit 0 when the destructor deletes it at the end of the block.
    // If the record survived, binding the reused name there would be skipped as redundant, and the
    // new pixels would miss their texture.
    ASSERT_TRUE(texture.Bind(0));
  }
  EXPECT_FALSE(glIsTexture(first));
  // Mesa makes a fresh name where other drivers hand out the freed one: make it do the same.
  recycledname = first;
  GRPBITMAP* bitmap = MakeBitmap(2, 2, GRPPROPERTYMODE_RGBA, 90);
  const std::vector<uint8_t> expected(bitmap->GetBuffer(), bitmap->GetBuffer() + bitmap->GetBufferSize());
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromBitmap(bitmap, 0));
  const GLuint name = texture.GetHandle();
  // Proves that the name really was reused; with a fresh one the pixel check would pass without
  // testing the cache.
  EXPECT_EQ(name, first);
  EXPECT_EQ(ReadTexture(name, GL_RGBA, 2, 2), expected);
}

TEST_F(GRPTextureGLTest, DeleteHandlesForgetsTheNames)
{
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromBitmap(MakeBitmap(2, 2, GRPPROPERTYMODE_RGBA, 1), 0));
  const GLuint name = texture.GetHandle();
  texture.DeleteHandles();
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(texture.GetHandles().GetSize(), 0u);
  // A later request gives 0 instead of uploading again, although the bitmap was not released.
  EXPECT_EQ(texture.GetHandle(), 0u);
}

TEST_F(GRPTextureGLTest, AnimatedTextureUploadsEveryFrameOnFirstUse)
{
  GRPBITMAPSEQUENCE* sequence = new GRPBITMAPSEQUENCE();
  std::vector<std::vector<uint8_t>> frames;
  for (uint8_t i = 0; i < 5; i++)
  {
    // Seeds 0, 31, 62, 93 and 124 give every frame its own content, so frames stored in the wrong
    // order are noticed.
    GRPBITMAP* bitmap = MakeBitmap(3, 3, GRPPROPERTYMODE_RGB, static_cast<uint8_t>(i * 31));
    frames.emplace_back(bitmap->GetBuffer(), bitmap->GetBuffer() + bitmap->GetBufferSize());
    sequence->AddFrame(bitmap);
  }
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromSequence(sequence, 0));
  EXPECT_FALSE(texture.IsUploaded());
  // GetHandles uploads as well: the texture is not uploaded on the line before and holds all five
  // names here.
  ASSERT_EQ(texture.GetHandles().GetSize(), 5u);
  EXPECT_TRUE(texture.IsUploaded());
  for (uint32_t i = 0; i < 5; i++)
    EXPECT_EQ(ReadTexture(texture.GetHandles().Get(i), GL_RGB, 3, 3), frames[i]) << "frame " << i;

  // Frame 6 modulo 5 names is 1. Changing the time picks another stored name and uploads nothing
  // new.
  texture.SetTime(6.0f);
  EXPECT_EQ(texture.GetHandle(), texture.GetHandles().Get(1));
  EXPECT_EQ(texture.GetHandles().GetSize(), 5u);
}

TEST_F(GRPTextureGLTest, AnimatedTextureWithABadFrameMakesNoNames)
{
  GRPBITMAPSEQUENCE* sequence = new GRPBITMAPSEQUENCE();
  sequence->AddFrame(MakeBitmap(3, 3, GRPPROPERTYMODE_RGB, 1));
  // The first frame alone could be uploaded, but one missing bitmap refuses the whole animation,
  // so no frame index points at a missing texture.
  sequence->AddFrame(nullptr);
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromSequence(sequence, 0));
  EXPECT_EQ(texture.GetHandle(), 0u);
  EXPECT_EQ(texture.GetHandles().GetSize(), 0u);
  EXPECT_TRUE(tracecapture::Traced("GRPTEXTURE::Upload"));
}

TEST_F(GRPTextureGLTest, CubeMapFillsOneFacePerFrame)
{
  struct CASE
  {
    uint32_t frames;
    uint32_t filled;
  };
  // Four frames leave the last two faces without an image; of eight frames, the last two are
  // ignored.
  const CASE cases[] = {{4, 4}, {6, 6}, {8, 6}};
  for (const CASE& c : cases)
  {
    GRPBITMAPSEQUENCE* sequence = new GRPBITMAPSEQUENCE();
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t i = 0; i < c.frames; i++)
    {
      GRPBITMAP* bitmap = MakeBitmap(3, 3, GRPPROPERTYMODE_RGB, static_cast<uint8_t>(i * 13));
      frames.emplace_back(bitmap->GetBuffer(), bitmap->GetBuffer() + bitmap->GetBufferSize());
      sequence->AddFrame(bitmap);
    }
    GRPTEXTURE texture;
    ASSERT_TRUE(texture.CreateCubeMapFromSequence(sequence, 0));
    // Uploads the cube map and leaves it bound, which the queries by face target below depend on.
    ASSERT_TRUE(texture.Bind(0));
    ASSERT_EQ(texture.GetHandles().GetSize(), 1u);
    for (uint32_t face = 0; face < 6; face++)
    {
      // The six face targets are consecutive values, so frame i belongs to face i in the order +X,
      // -X, +Y, -Y, +Z, -Z.
      const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
      GLint width = -1;
      glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
      if (face >= c.filled)
      {
        // A face that was never given an image reports width 0; -1 would mean that the query
        // failed.
        EXPECT_EQ(width, 0) << c.frames << " frames, face " << face;
        continue;
      }
      EXPECT_EQ(width, 3);
      std::vector<uint8_t> bytes(27);
      // Rows are 3 x 3 = 9 bytes. The default alignment of 4 would space them 12 apart and write
      // 33 bytes into a buffer of 27.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(target, 0, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      EXPECT_EQ(bytes, frames[face]) << c.frames << " frames, face " << face;
    }
  }
}

TEST_F(GRPTextureGLTest, CubeFacesWithoutEnoughPixelsAreSkipped)
{
  GRPBITMAPSEQUENCE* sequence = new GRPBITMAPSEQUENCE();
  sequence->AddFrame(MakeBitmap(4, 4, GRPPROPERTYMODE_RGBA, 1));
  sequence->AddFrame(nullptr);
  // 2 x 2 x 4 = 16 bytes, short of the 64 that a face of the first frame's size, 4 x 4, needs.
  sequence->AddFrame(MakeBitmap(2, 2, GRPPROPERTYMODE_RGBA, 1));
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateCubeMapFromSequence(sequence, 0));
  ASSERT_TRUE(texture.Bind(0));
  // Unlike in an animated texture, a bad frame costs just its own face: face 0 keeps its image
  // while the other two stay empty and the failure is traced.
  const GLint expected[] = {4, 0, 0};
  for (uint32_t face = 0; face < 3; face++)
  {
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, expected[face]) << "face " << face;
  }
  EXPECT_TRUE(tracecapture::Traced("GRPTEXTURE::Upload"));
}
