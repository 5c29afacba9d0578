// Shadow and render targets of lights and cameras in a real GL context: a spot light makes its depth
// target when its matrices are rebuilt on the main thread, never on another thread, and replaced
// targets go away.
#include "GRPLight.h"

#include "../render/RenderGLTestSupport.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPRenderTarget.h"
#include "GRPTexture.h"

#include <GL/glew.h>

#include <string>
#include <thread>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

class GRPLightGLTest : public RenderGLTest
{
protected:
  static void TearDownTestSuite()
  {
    GRPMATERIALLIBRARY::DelInstance();
    RenderGLTest::TearDownTestSuite();
  }

  // The render target's framebuffer is complete with the texture at the attachment.
  static void ExpectComplete(GRPRENDERTARGET* target, uint32_t attachment, const std::string& what)
  {
    ASSERT_NE(target, nullptr) << what;
    EXPECT_EQ(target->GetAttachment(), attachment) << what;
    glBindFramebuffer(GL_FRAMEBUFFER, target->GetFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << what;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
};

std::u16string Wide(const std::string& text)
{
  return std::u16string(text.begin(), text.end());
}
} // namespace

// Targeted spot lights get a 2D depth texture, free ones a cube map; the texture is the library's,
// under the light's name, and later rebuilds keep the target.
TEST_F(GRPLightGLTest, ASpotLightMakesItsShadowTargetOnce)
{
  for (const bool targeted : {true, false})
  {
    const std::string name = targeted ? "TargetedSpot" : "FreeSpot";
    GRPNODE target;
    GRPLIGHT light;
    light.SetName(reinterpret_cast<const XCHAR*>(Wide(name).c_str()));
    light.SetType(GRPLIGHT_TYPE_SPOT);
    if (targeted)
      light.SetTarget(&target);
    light.UpdateShaderMatrices();

    GRPRENDERTARGET* shadow = light.GetRenderTarget();
    ExpectComplete(shadow, GL_DEPTH_ATTACHMENT, name);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetWidth(), GRPLIGHT_SHADOWSIZE);
    EXPECT_EQ(shadow->GetHeight(), GRPLIGHT_SHADOWSIZE);
    GRPTEXTURE* texture = light.GetDepthTexture();
    ASSERT_EQ(texture, shadow->GetTexture());
    EXPECT_EQ(texture->GetType(), GRPTEXTURE_TYPE_DEPTH);
    EXPECT_EQ(texture->IsCubeMap(), !targeted) << name;
    EXPECT_EQ(light.GetTextureHandle(), texture->GetHandle());
    EXPECT_NE(light.GetTextureHandle(), 0u);
    const std::string texturename = name + "::DepthRenderTexture";
    EXPECT_EQ(texture->GetName()->Compare(reinterpret_cast<const XCHAR*>(Wide(texturename).c_str()), false),
              0);
    GRPMATERIAL* material = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(
        reinterpret_cast<const XCHAR*>(Wide(texturename).c_str()));
    ASSERT_NE(material, nullptr) << texturename;
    EXPECT_EQ(material->GetLayer(0), texture);

    float width = 0;
    float height = 0;
    light.GetViewport()->GetWindowSize(width, height);
    EXPECT_FLOAT_EQ(width, 512);
    EXPECT_FLOAT_EQ(height, 512);

    light.UpdateShaderMatrices();
    EXPECT_EQ(light.GetRenderTarget(), shadow) << name;
  }
}

TEST_F(GRPLightGLTest, PointAndDirectionalLightsMakeNoShadowTarget)
{
  for (const int32_t type : {GRPLIGHT_TYPE_POINT, GRPLIGHT_TYPE_DIRECTIONAL})
  {
    GRPLIGHT light;
    light.SetType(type);
    light.UpdateShaderMatrices();
    EXPECT_EQ(light.GetRenderTarget(), nullptr) << "type " << type;
  }
}

// A reader fills the light on a loading thread, where no GL context is current: the matrices are
// rebuilt there, the shadow target only once the main thread rebuilds them.
TEST_F(GRPLightGLTest, TheShadowTargetIsMadeOnTheMainThreadOnly)
{
  GRPLIGHT light;
  light.SetType(GRPLIGHT_TYPE_SPOT);
  light.SetPosition(1, 2, 3);
  std::thread loader([&light] { light.UpdateShaderMatrices(); });
  loader.join();
  EXPECT_FLOAT_EQ(light.GetLightDataMatrix()->GetData()[2], 3.0f);
  EXPECT_EQ(light.GetRenderTarget(), nullptr);

  bool made = true;
  std::thread shadow([&light, &made] { made = light.CreateShadowTarget(); });
  shadow.join();
  EXPECT_FALSE(made);
  EXPECT_EQ(light.GetRenderTarget(), nullptr);

  light.UpdateShaderMatrices();
  ExpectComplete(light.GetRenderTarget(), GL_DEPTH_ATTACHMENT, "main thread");
}

TEST_F(GRPLightGLTest, AViewportWithoutProjectionOnlyDropsTheOldTarget)
{
  GRPLIGHT light;
  light.SetType(GRPLIGHT_TYPE_SPOT);
  light.UpdateShaderMatrices();
  ASSERT_NE(light.GetRenderTarget(), nullptr);
  const GLuint framebuffer = light.GetRenderTarget()->GetFramebuffer();
  light.GetViewport()->SetType(0);
  EXPECT_TRUE(light.CreateShadowTarget());
  EXPECT_EQ(light.GetRenderTarget(), nullptr);
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
}

TEST_F(GRPLightGLTest, ANewRenderTargetReplacesTheOldOne)
{
  GRPNODE target;
  GRPCAMERA camera;
  camera.SetTarget(&target);
  ASSERT_TRUE(camera.CreateDepthRenderTarget(64, 32));
  GRPRENDERTARGET* first = camera.GetRenderTarget();
  const GLuint framebuffer = first->GetFramebuffer();
  ASSERT_TRUE(camera.CreateDepthRenderTarget(128, 64));
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
  ExpectComplete(camera.GetRenderTarget(), GL_DEPTH_ATTACHMENT, "second depth target");
  EXPECT_EQ(camera.GetRenderTarget()->GetWidth(), 128);
}

// Asked again for the target it draws into, a camera keeps it, its texture included (the material
// library keeps every texture to its end); another size, the other kind of texture after its mode
// changed, or a target that draws into its other texture since, makes a new one.
TEST_F(GRPLightGLTest, ACameraAskedAgainForItsRenderTargetKeepsIt)
{
  GRPNODE target;
  GRPCAMERA camera;
  camera.SetTarget(&target);
  ASSERT_TRUE(camera.CreateDepthRenderTarget(32, 32));
  GRPTEXTURE* depth = camera.GetDepthTexture();
  const GLuint framebuffer = camera.GetRenderTarget()->GetFramebuffer();
  ASSERT_TRUE(camera.CreateDepthRenderTarget(32, 32));
  EXPECT_EQ(camera.GetDepthTexture(), depth);
  EXPECT_EQ(camera.GetRenderTarget()->GetFramebuffer(), framebuffer);
  EXPECT_TRUE(glIsFramebuffer(framebuffer));

  ASSERT_TRUE(camera.CreateDepthRenderTarget(16, 16));
  EXPECT_NE(camera.GetDepthTexture(), depth);
  depth = camera.GetDepthTexture();
  ASSERT_TRUE(camera.CreateColourRenderTarget(16, 16));
  GRPTEXTURE* colour = camera.GetColourTexture();
  ASSERT_TRUE(camera.CreateColourRenderTarget(16, 16));
  EXPECT_EQ(camera.GetColourTexture(), colour);
  ASSERT_TRUE(camera.CreateDepthRenderTarget(16, 16));
  EXPECT_NE(camera.GetDepthTexture(), depth);
  ExpectComplete(camera.GetRenderTarget(), GL_DEPTH_ATTACHMENT, "depth after colour");

  depth = camera.GetDepthTexture();
  camera.SetMode(GRPCAMERA_MODE_FREE);
  ASSERT_TRUE(camera.CreateDepthRenderTarget(16, 16));
  EXPECT_NE(camera.GetDepthTexture(), depth);
  EXPECT_TRUE(camera.GetDepthTexture()->IsCubeMap());
}

TEST_F(GRPLightGLTest, ColourRenderTargetsOfTargetedAndFreeCameras)
{
  for (const bool targeted : {true, false})
  {
    const std::string what = targeted ? "targeted" : "free";
    GRPNODE target;
    GRPCAMERA camera;
    if (targeted)
      camera.SetTarget(&target);
    ASSERT_TRUE(camera.CreateColourRenderTarget(32, 32)) << what;
    ExpectComplete(camera.GetRenderTarget(), GL_COLOR_ATTACHMENT0, what);
    GRPTEXTURE* texture = camera.GetColourTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->IsCubeMap(), !targeted) << what;
    EXPECT_EQ(texture->GetName()->Compare(XT("Default Camera Name::DiffuseRenderTexture"), false), 0);
    EXPECT_EQ(camera.GetTextureHandle(), texture->GetHandle());
  }
}

// What is drawn into a shadow target lands in its depth texture.
TEST_F(GRPLightGLTest, TheShadowTargetTakesDepth)
{
  GRPNODE target;
  GRPLIGHT light;
  light.SetType(GRPLIGHT_TYPE_SPOT);
  light.SetTarget(&target);
  light.UpdateShaderMatrices();
  GRPRENDERTARGET* shadow = light.GetRenderTarget();
  ASSERT_NE(shadow, nullptr);
  ASSERT_TRUE(shadow->Bind(0));
  glViewport(0, 0, GRPLIGHT_SHADOWSIZE, GRPLIGHT_SHADOWSIZE);
  glDepthMask(GL_TRUE);
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  float depth = 0;
  glReadPixels(7, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  shadow->Unbind();
  glClearDepth(1.0);
  EXPECT_NEAR(depth, 0.25f, 1e-3f);
}
