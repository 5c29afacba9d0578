// Render targets in a real GL context: every attachment kind is checked against its own framebuffer,
// broken targets are reported, and what is drawn reads back and saves top row first.
#include "GRPRenderTarget.h"

#include "../../foundation/TraceCapture.h"
#include "GLQueryTestSupport.h"
#include "GRPBitmap.h"
#include "GRPBitmapSequence.h"
#include "GRPOpenGLState.h"
#include "GRPTestGraphicsFactory.h"
#include "GRPTexture.h"
#include "RenderGLTestSupport.h"

#include <GL/glew.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The variable exists for its initialiser, which registers the environment before the tests run.
// GoogleTest takes ownership of the object, so it is not deleted here.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// Makes a texture of the given size without supplying texels. Depth textures use 2 bytes a texel
// and the other types 4, so a 33 x 17 depth texture is declared as 33 x 17 x 2 = 1122 bytes.
std::unique_ptr<GRPTEXTURE> FlatTexture(uint32_t width, uint32_t height, int32_t type)
{
  auto texture = std::make_unique<GRPTEXTURE>();
  const uint8_t bytes = type == GRPTEXTURE_TYPE_DEPTH ? 2 : 4;
  // Widening the width first makes the whole product 64-bit, so a large size cannot wrap at 32
  // bits.
  texture->CreateFromData(nullptr, uint64_t{width} * height * bytes, width, height, bytes, bytes * 8, type);
  return texture;
}

// Builds a cube map from six square frames of equal size, one for each face. The frames are RGBA
// even when the type asks for depth.
std::unique_ptr<GRPTEXTURE> CubeTexture(uint32_t side, int32_t type)
{
  GRPTESTGRAPHICSFACTORY factory;
  GRPBITMAPSEQUENCE* sequence = new GRPBITMAPSEQUENCE();
  for (int face = 0; face < 6; face++)
    sequence->AddFrame(factory.CreateBitmap(side, side, GRPPROPERTYMODE_RGBA));
  auto texture = std::make_unique<GRPTEXTURE>();
  texture->CreateCubeMapFromSequence(sequence, type);
  return texture;
}

// Returns the name of the framebuffer bound for drawing; 0 is the window's own.
GLint BoundFramebuffer()
{
  return gltest::GetInteger(GL_FRAMEBUFFER_BINDING);
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector, so a
// comparison fails instead of the read.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies char by char without decoding UTF-8, which is enough for the ASCII paths built in these
// tests.
std::u16string Wide(const std::string& text)
{
  return std::u16string(text.begin(), text.end());
}

// Clears the bound target to one colour, then its top row to another.
void ClearWithTopRow(int32_t width, int32_t height, const float below[4], const float top[4])
{
  glViewport(0, 0, width, height);
  GRPOPENGLSTATE::SetClearColor(below[0], below[1], below[2], below[3]);
  GRPOPENGLSTATE::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // GL counts rows from the bottom, so height - 1 is the top row: row 2 of 3. A clear obeys the
  // scissor but not the viewport, hence the scissor here.
  GRPOPENGLSTATE::SetScissor(true, 0, height - 1, width, height);
  GRPOPENGLSTATE::SetClearColor(top[0], top[1], top[2], top[3]);
  GRPOPENGLSTATE::Clear(GL_COLOR_BUFFER_BIT);
  // Left on, the scissor would also clip later clears and drawing to that row.
  GRPOPENGLSTATE::SetScissor(false, 0, 0, 0, 0);
}
} // namespace

class GRPRenderTargetGLTest : public RenderGLTest
{
protected:
  void SetUp() override
  {
    // The base fixture comes first, and a fatal failure in it ends this SetUp before the capture
    // and the folder are made.
    ASSERT_NO_FATAL_FAILURE(RenderGLTest::SetUp());
    tracecapture::StartCapture();
    char pattern[] = "/tmp/ostrel-rendertarget-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable array
    // and is copied to folder only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    std::filesystem::remove_all(folder);
    // A GL error left pending by a test body fails that test here, including the tests that build
    // broken targets on purpose.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  std::filesystem::path folder;
};

TEST_F(GRPRenderTargetGLTest, EveryAttachmentKindIsComplete)
{
  struct CASE
  {
    const char* what;
    // A function instead of a finished texture, so each case makes its own inside the loop and
    // releases it before the next.
    std::function<std::unique_ptr<GRPTEXTURE>()> make;
    GLenum attachment;
  };
  // 33 x 17 is odd and not square, so a swapped width and height would show in the renderbuffer
  // check; cube faces have to be square.
  const CASE cases[] = {
      {"colour", [] { return FlatTexture(33, 17, 0); }, GL_COLOR_ATTACHMENT0},
      {"depth", [] { return FlatTexture(33, 17, GRPTEXTURE_TYPE_DEPTH); }, GL_DEPTH_ATTACHMENT},
      {"colour cube face", [] { return CubeTexture(16, 0); }, GL_COLOR_ATTACHMENT0},
      {"depth cube face", [] { return CubeTexture(16, GRPTEXTURE_TYPE_DEPTH); }, GL_DEPTH_ATTACHMENT},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::unique_ptr<GRPTEXTURE> texture = c.make();
    const int32_t width = static_cast<int32_t>(texture->GetWidth());
    const int32_t height = static_cast<int32_t>(texture->GetHeight());
    GRPRENDERTARGET target(width, height);
    ASSERT_TRUE(target.Create(texture.get(), c.attachment));
    // Create has to put the window's framebuffer back, or later drawing would land in the target.
    EXPECT_EQ(BoundFramebuffer(), 0);

    const GLuint framebuffer = target.GetFramebuffer();
    ASSERT_NE(framebuffer, 0u);
    // The status is asked for by name, so the answer concerns this framebuffer whatever is bound.
    EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint attached = 0;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, c.attachment,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), texture->GetHandle());
    // A colour target brings its own 24-bit depth renderbuffer of the same width; a depth target
    // has none, since its texture already holds the depth.
    if (c.attachment == GL_COLOR_ATTACHMENT0)
    {
      const GLuint renderbuffer = target.GetRenderbuffer();
      ASSERT_NE(renderbuffer, 0u);
      GLint value = 0;
      glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_DEPTH_SIZE, &value);
      EXPECT_EQ(value, 24);
      glGetNamedRenderbufferParameteriv(renderbuffer, GL_RENDERBUFFER_WIDTH, &value);
      EXPECT_EQ(value, width);
    }
    else
      EXPECT_EQ(target.GetRenderbuffer(), 0u);
  }
}

// A broken depth target is checked as its own framebuffer, not as the window's.
TEST_F(GRPRenderTargetGLTest, IncompleteTargetsAreReportedAsFailures)
{
  struct CASE
  {
    const char* what;
    std::function<std::unique_ptr<GRPTEXTURE>()> make;
    GLenum attachment;
    const char* reason;
  };
  // The first two textures have a format that does not suit the attachment point. The third has no
  // GL name, and as a depth target gets no renderbuffer, so nothing at all is attached and the
  // reason differs.
  const CASE cases[] = {
      {"colour texture as depth", [] { return FlatTexture(8, 8, 0); }, GL_DEPTH_ATTACHMENT,
       "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
      {"depth texture as colour", [] { return FlatTexture(8, 8, GRPTEXTURE_TYPE_DEPTH); },
       GL_COLOR_ATTACHMENT0, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
      {"texture without a GL name", [] { return FlatTexture(8, 8, GRPTEXTURE_TYPE_REFLEXION); },
       GL_DEPTH_ATTACHMENT, "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Restarted for each case: the first two expect the same message, so an old trace could
    // otherwise pass for a new one.
    tracecapture::StartCapture();
    std::unique_ptr<GRPTEXTURE> texture = c.make();
    GRPRENDERTARGET target(8, 8);
    EXPECT_FALSE(target.Create(texture.get(), c.attachment));
    EXPECT_TRUE(tracecapture::Traced(
        (std::string("GRPRENDERTARGET::Ini Unable to create Framebuffer : ") + c.reason).c_str()));
    EXPECT_EQ(BoundFramebuffer(), 0);
  }
}

TEST_F(GRPRenderTargetGLTest, CreateRefusesAMissingTextureOrSize)
{
  GRPRENDERTARGET target(8, 8);
  EXPECT_FALSE(target.Create(nullptr, GL_COLOR_ATTACHMENT0));
  EXPECT_TRUE(tracecapture::Traced("GRPRENDERTARGET::Create"));
  EXPECT_EQ(target.GetFramebuffer(), 0u);
  // After the refused Create there is no texture or framebuffer to work with, so both calls report
  // failure.
  EXPECT_FALSE(target.Ini());
  EXPECT_FALSE(target.Bind(0));

  std::unique_ptr<GRPTEXTURE> texture = FlatTexture(8, 8, 0);
  // The texture is valid here, so the zero width alone causes the refusal.
  GRPRENDERTARGET empty(0, 8);
  EXPECT_FALSE(empty.Create(texture.get(), GL_COLOR_ATTACHMENT0));
  EXPECT_FALSE(empty.ReadPixels());
}

TEST_F(GRPRenderTargetGLTest, BindAttachesTheRequestedCubeFace)
{
  std::unique_ptr<GRPTEXTURE> texture = CubeTexture(8, 0);
  GRPRENDERTARGET target(8, 8);
  ASSERT_TRUE(target.Create(texture.get(), GL_COLOR_ATTACHMENT0));
  // Listed in GL's face order, so the index passed to Bind selects the entry: face 3 is negative
  // Y.
  const GLenum faces[] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                          GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
  for (int32_t face = 0; face < 6; face++)
  {
    ASSERT_TRUE(target.Bind(face));
    EXPECT_EQ(BoundFramebuffer(), static_cast<GLint>(target.GetFramebuffer()));
    GLint attached = 0;
    // This query reads the currently bound framebuffer, so it depends on the Bind above having
    // left the target bound.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &attached);
    EXPECT_EQ(static_cast<GLenum>(attached), faces[face]) << "face " << face;
  }
  // Valid faces are 0 to 5; these are the nearest values on either side.
  EXPECT_FALSE(target.Bind(6));
  EXPECT_FALSE(target.Bind(-1));
  target.Unbind();
  EXPECT_EQ(BoundFramebuffer(), 0);
}

TEST_F(GRPRenderTargetGLTest, ClearedTargetReadsBackAndSavesTopRowFirst)
{
  const int32_t width = 5;
  const int32_t height = 3;
  std::unique_ptr<GRPTEXTURE> texture = FlatTexture(width, height, 0);
  GRPRENDERTARGET target(width, height);
  ASSERT_TRUE(target.Create(texture.get(), GL_COLOR_ATTACHMENT0));
  // There is no pixel buffer until ReadPixels has run.
  EXPECT_EQ(target.GetPixels(), nullptr);

  const float below[4] = {0.2f, 0.6f, 1.0f, 1.0f};
  // Its alpha of 0.2 becomes 51, which shows that alpha is read back and saved as well.
  const float top[4] = {1.0f, 0.0f, 0.4f, 0.2f};
  // The colours as 8-bit channels: round(c x 255).
  const std::vector<uint8_t> belowbytes = {51, 153, 255, 255};
  const std::vector<uint8_t> topbytes = {255, 0, 102, 51};

  ASSERT_TRUE(target.Bind(0));
  ClearWithTopRow(width, height, below, top);
  // Read while the target is still bound, before Unbind returns to the window.
  ASSERT_TRUE(target.ReadPixels());
  target.Unbind();
  // ClearWithTopRow left the viewport at 5 x 3.
  glViewport(0, 0, 64, 64);

  // GL order: bottom row first; the file: top row first.
  std::vector<uint8_t> bottomup;
  std::vector<uint8_t> topdown;
  for (int32_t row = 0; row < height; row++)
    for (int32_t x = 0; x < width; x++)
    {
      // For height 3 the top colour belongs at row 2 counted from the bottom and at row 0 counted
      // from the top.
      const std::vector<uint8_t>& up = row == height - 1 ? topbytes : belowbytes;
      const std::vector<uint8_t>& down = row == 0 ? topbytes : belowbytes;
      bottomup.insert(bottomup.end(), up.begin(), up.end());
      topdown.insert(topdown.end(), down.begin(), down.end());
    }
  // 5 x 3 x 4 = 60 bytes. This has to stop the test on a mismatch, because the next line reads
  // that many bytes through the raw pointer.
  ASSERT_EQ(target.GetPixelBufferSize(), bottomup.size());
  EXPECT_EQ(std::vector<uint8_t>(target.GetPixels(), target.GetPixels() + bottomup.size()), bottomup);

  // What was drawn is in the texture.
  EXPECT_EQ(gltest::ReadTexture(texture->GetHandle(), GL_RGBA, width, height), bottomup);

  const std::filesystem::path file = folder / "frame.rgba";
  // A longer file of the same name loses its old bytes.
  std::ofstream(file, std::ios::binary) << std::string(1000, 'x');
  // The frame is 60 bytes, so a file opened without truncation would keep 940 of the old ones.
  ASSERT_TRUE(target.SaveFrame(Wide(file.string()).c_str()));
  EXPECT_EQ(ReadFile(file), topdown);
}

TEST_F(GRPRenderTargetGLTest, SaveFrameFailsCleanly)
{
  std::unique_ptr<GRPTEXTURE> texture = FlatTexture(2, 2, 0);
  GRPRENDERTARGET target(2, 2);
  ASSERT_TRUE(target.Create(texture.get(), GL_COLOR_ATTACHMENT0));

  // Nothing read back yet: no file is made.
  const std::filesystem::path file = folder / "frame.rgba";
  EXPECT_FALSE(target.SaveFrame(Wide(file.string()).c_str()));
  EXPECT_TRUE(tracecapture::Traced("GRPRENDERTARGET::SaveFrame"));
  EXPECT_FALSE(std::filesystem::exists(file));

  ASSERT_TRUE(target.Bind(0));
  ASSERT_TRUE(target.ReadPixels());
  target.Unbind();
  // Drops the trace of the first refused save, so the message below must come from the next one.
  tracecapture::StartCapture();
  // The path names an existing directory, which cannot be opened as a file for writing.
  EXPECT_FALSE(target.SaveFrame(Wide(folder.string()).c_str()));
  EXPECT_TRUE(tracecapture::Traced("Unable to save Frame"));
  EXPECT_FALSE(target.SaveFrame(nullptr));

  // The failed saves leave the pixels usable: 2 x 2 x 4 = 16 bytes are written without another
  // ReadPixels.
  ASSERT_TRUE(target.SaveFrame(Wide(file.string()).c_str()));
  EXPECT_EQ(std::filesystem::file_size(file), 16u);
}

TEST_F(GRPRenderTargetGLTest, ScreenSizedColourTarget)
{
  std::unique_ptr<GRPTEXTURE> texture = FlatTexture(1280, 720, 0);
  GRPRENDERTARGET target(1280, 720);
  ASSERT_TRUE(target.Create(texture.get(), GL_COLOR_ATTACHMENT0));
  GLint height = 0;
  glGetNamedRenderbufferParameteriv(target.GetRenderbuffer(), GL_RENDERBUFFER_HEIGHT, &height);
  EXPECT_EQ(height, 720);
  ASSERT_TRUE(target.Bind(0));
  ASSERT_TRUE(target.ReadPixels());
  target.Unbind();
  // 1280 x 720 x 4 bytes = 3686400.
  EXPECT_EQ(target.GetPixelBufferSize(), 3686400u);
}

// The target never deletes its texture: the texture's owner (the material library) does.
TEST_F(GRPRenderTargetGLTest, DeletingTheTargetLeavesTheTexture)
{
  std::unique_ptr<GRPTEXTURE> texture = FlatTexture(4, 4, 0);
  GRPRENDERTARGET* target = new GRPRENDERTARGET(4, 4);
  ASSERT_TRUE(target->Create(texture.get(), GL_COLOR_ATTACHMENT0));
  // The names are kept in locals because the target cannot be asked for them once it is deleted.
  const GLuint framebuffer = target->GetFramebuffer();
  const GLuint renderbuffer = target->GetRenderbuffer();
  delete target;
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
  EXPECT_FALSE(glIsRenderbuffer(renderbuffer));
  EXPECT_TRUE(glIsTexture(texture->GetHandle()));
  EXPECT_EQ(BoundFramebuffer(), 0);
}
