// The material library with a real GL context on the main thread: images and sequences loaded on a
// loading thread without GL, uploaded when the main thread selects their material.
#include "GRPMaterialLibrary.h"

#include "../../foundation/FileTestSupport.h"
#include "BmpFixture.h"
#include "GLQueryTestSupport.h"
#include "GRPMaterial.h"
#include "GRPOpenGLState.h"
#include "GRPTestGraphicsFactory.h"
#include "GRPTexture.h"
#include "RenderGLTestSupport.h"

#include <GL/glew.h>

#include <thread>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// A temporary folder per test; the platform factory is the environment's.
class GRPMaterialLibraryGLTest : public RenderGLTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLTest::SetUp());
    char pattern[] = "/tmp/ostrel-materials-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override
  {
    GRPMATERIALLIBRARY::DelInstance();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path Native(const std::string& name) const { return root / name; }
  std::u16string Path(const std::string& name) const { return filetest::Wide((root / name).string()); }

  std::filesystem::path root;

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
};
} // namespace

TEST_F(GRPMaterialLibraryGLTest, LoadedOffTheMainThreadUploadedWhenSelected)
{
  filetest::WriteBytes(Native("title.bmp"), Bmp(5, 3, 90));
  std::filesystem::create_directory(Native("flame"));
  for (int i = 1; i <= 3; i++)
    filetest::WriteBytes(Native("flame/f" + std::to_string(i) + ".bmp"), Bmp(2, 2, uint8_t(i)));
  const std::u16string title = Path("title.bmp");
  const std::u16string flame = Path("flame/f%d.bmp");

  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  ASSERT_NE(library, nullptr);
  int32_t results[2] = {0, 0};
  // No GL context is current on this thread: any GL call there would fail or crash.
  std::thread loader(
      [&]
      {
        results[0] = library->Load(title.c_str(), XT("title"), 1, -1);
        results[1] = library->Load(flame.c_str(), XT("flame"), 1, -1);
      });
  loader.join();
  ASSERT_EQ(results[0], GRPMATERIALLIBRARY_LOAD_LOADED);
  ASSERT_EQ(results[1], GRPMATERIALLIBRARY_LOAD_LOADED);

  GRPTEXTURE* image = library->FindTexture(XT("title"));
  GRPMATERIAL* sequence = library->FindMaterial(flame.c_str());
  ASSERT_NE(image, nullptr);
  ASSERT_NE(sequence, nullptr);
  GRPTEXTURE* frames = sequence->GetLayer(0);
  ASSERT_NE(frames, nullptr);
  EXPECT_FALSE(image->IsUploaded());
  EXPECT_FALSE(frames->IsUploaded());

  ASSERT_NE(library->GetMaterial(XT("title")), nullptr);
  EXPECT_TRUE(image->IsUploaded());
  glActiveTexture(GL_TEXTURE0);
  const GLuint bound = GLuint(gltest::GetInteger(GL_TEXTURE_BINDING_2D));
  EXPECT_EQ(bound, image->GetHandle());
  EXPECT_EQ(gltest::ReadTexture(bound, GL_RGB, 5, 3), BmpTexturePixels(5, 3, 90));

  ASSERT_EQ(library->GetMaterial(flame.c_str()), sequence);
  EXPECT_TRUE(frames->IsUploaded());
  EXPECT_EQ(frames->GetHandles().GetSize(), 3u);
  glActiveTexture(GL_TEXTURE0 + GRPOPENGLSTATE::GetActiveTexture());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
