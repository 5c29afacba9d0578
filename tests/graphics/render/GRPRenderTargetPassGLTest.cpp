// The off-screen and HDR passes: made by type name, the main pass's elements drawn into their textures
// (read back from the GL), the half-float target and its tone mapping through the "hdr" program.
#include "GRPHighDinamicRangePass.h"
#include "GRPMaterial.h"
#include "GRPRenderTarget.h"
#include "GRPRenderTargetPass.h"
#include "GRPTexture.h"

#include "../../foundation/TraceCapture.h"
#include "PassSceneTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// The texture's level 0, bottom row first, as floats.
std::vector<float> ReadTexture(GRPTEXTURE* texture, int width, int height)
{
  std::vector<float> texels(static_cast<size_t>(width) * height * 4);
  GRPOPENGLSTATE::BindTexture(0, GL_TEXTURE_2D, texture->GetHandle());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
  return texels;
}

std::array<float, 4> Texel(const std::vector<float>& texels, int width, int x, int y)
{
  const size_t at = (static_cast<size_t>(y) * width + x) * 4;
  return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
}

bool IsListed(GRPSCENE* scene, GRPPASS* pass)
{
  for (XLISTDATA<GRPPASS*>* node = scene->GetPasses()->GetFirstNode(); node; node = node->GetNext())
    if (node->GetData() == pass)
      return true;
  return false;
}

// The tone-mapping stage on the CPU: 1 - exp(-h x exposure), to the power gamma, as a byte.
int ToneMapped(float h, float exposure, float gamma)
{
  return static_cast<int>(
      std::lround(std::pow(1.0 - std::exp(-static_cast<double>(h) * exposure), gamma) * 255.0));
}
} // namespace

class GRPRenderTargetPassGLTest : public PassSceneTest
{
protected:
  // A listed clone of the main pass drawn after it.
  template <class T> T* AddPass(const XCHAR* type)
  {
    T* pass = dynamic_cast<T*>(GRPPASSMANAGER::GetInstance()->Create(type, 200));
    EXPECT_NE(pass, nullptr);
    if (pass)
    {
      EXPECT_TRUE(scene->AddPass(pass, true));
    }
    return pass;
  }
};

TEST_F(GRPRenderTargetPassGLTest, RowsMakeTheirClassesWithDefaultsAndDraw)
{
  struct ROW
  {
    const XCHAR* type;
    bool hdr;
  };
  for (const ROW& row :
       {ROW{XT("offscreen"), false}, ROW{XT("OffScreen"), false}, ROW{XT("hdr"), true}, ROW{XT("HDR"), true}})
  {
    GRPPASS* pass = GRPPASSMANAGER::GetInstance()->Create(row.type, 42);
    ASSERT_NE(pass, nullptr);
    EXPECT_NE(dynamic_cast<GRPRENDERTARGETPASS*>(pass), nullptr);
    EXPECT_EQ(dynamic_cast<GRPHIGHDINAMICRANGEPASS*>(pass) != nullptr, row.hdr);
    EXPECT_EQ(pass->GetName()->Compare(XT("offscreen")), 0);
    EXPECT_EQ(pass->GetPriority(), 42);
    EXPECT_EQ(pass->GetRenderState(), 0x26u);
    EXPECT_EQ(pass->GetIterations(), 1);
    EXPECT_EQ(pass->GetClearMask(), 0x4500u);
    EXPECT_TRUE(pass->IsClone());
    EXPECT_EQ(pass->GetProgram(), nullptr);

    // Never given a viewport: the pass draws into a texture of the scene's current viewport.
    ASSERT_TRUE(scene->AddPass(pass, true));
    scene->Render();
    EXPECT_TRUE(IsListed(scene, pass));
    ASSERT_NE(pass->GetTexture(), nullptr);
    EXPECT_NE(pass->GetTexture()->GetHandle(), 0u);
    EXPECT_NE(pass->GetMaterial(), nullptr);
    EXPECT_EQ(pass->GetMaterial()->GetLayer(0), pass->GetTexture());
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
  }
  EXPECT_EQ(GRPPASSMANAGER::GetInstance()->Create(XT("off screen"), 1)->GetName()->Compare(XT("pass")), 0);
}

TEST_F(GRPRenderTargetPassGLTest, OffscreenPassDrawsTheMainPassIntoItsTexture)
{
  ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(1.0f, 0.5f, 0.25f, 1.0f), MakeSquare())));
  scene->GetMainPass()->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  GRPRENDERTARGETPASS* pass = AddPass<GRPRENDERTARGETPASS>(XT("offscreen"));
  ASSERT_NE(pass, nullptr);
  pass->SetViewport(scene->GetCurrentViewport());
  ASSERT_NE(pass->GetTexture(), nullptr);
  EXPECT_EQ(pass->GetTexture()->GetName()->Compare(XT("RenderTarget")), 0);
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->FindMaterial(XT("RenderTarget")), pass->GetMaterial());

  scene->Render();

  ASSERT_NE(pass->GetRenderTarget(), nullptr);
  EXPECT_EQ(pass->GetRenderTarget()->GetWidth(), SIZE);
  EXPECT_EQ(pass->GetRenderTarget()->GetHeight(), SIZE);
  const std::vector<float> texels = ReadTexture(pass->GetTexture(), SIZE, SIZE);
  const std::array<float, 4> centre = Texel(texels, SIZE, SIZE / 2, SIZE / 2);
  EXPECT_NEAR(centre[0], 1.0f, 0.01f);
  EXPECT_NEAR(centre[1], 0.5f, 0.01f);
  EXPECT_NEAR(centre[2], 0.25f, 0.01f);
  // Cleared to the pass's own clear colour, opaque black, around the square.
  const std::array<float, 4> corner = Texel(texels, SIZE, 1, 1);
  EXPECT_EQ(corner, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));

  // The window keeps what the main pass drew there.
  EXPECT_EQ(Pixel(1, 1), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_NEAR(Pixel(SIZE / 2, SIZE / 2)[1], 128, 1);
}

TEST_F(GRPRenderTargetPassGLTest, PassWithoutAnyViewportIsDroppedWithoutDrawing)
{
  delete scene;
  scene = new GRPSCENE();
  // A main pass, but no viewport the pass could size its texture by.
  ASSERT_TRUE(scene->CreateViewport(GRPSCENESETUP_MAINPASS));
  for (const XCHAR* type : {XT("offscreen"), XT("hdr")})
  {
    GRPPASS* pass = GRPPASSMANAGER::GetInstance()->Create(type, 200);
    ASSERT_TRUE(scene->AddPass(pass, true));
    tracecapture::StartCapture();
    scene->Render();
    XTRACE::SetSink(nullptr);
    EXPECT_TRUE(tracecapture::Traced("GRPRENDERTARGETPASS::Ini: no texture"));
    EXPECT_FALSE(IsListed(scene, pass));
    EXPECT_EQ(pass->GetTexture(), nullptr);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
  }
}

TEST_F(GRPRenderTargetPassGLTest, HdrPassDrawsIntoTheHalfFloatTextureItAttached)
{
  // Above 1 in red: kept by a half-float target.
  ASSERT_TRUE(scene->Add(MakeObject(GRPCOLOR(2.5f, 0.5f, 0.125f, 1.0f), MakeSquare())));
  GRPHIGHDINAMICRANGEPASS* pass = AddPass<GRPHIGHDINAMICRANGEPASS>(XT("hdr"));
  ASSERT_NE(pass, nullptr);
  pass->SetViewport(scene->GetCurrentViewport());
  GRPTEXTURE* texture = pass->GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(GRPMATERIALLIBRARY::GetInstance()->GetMaterials().GetSize(), 1u);

  scene->Render();

  ASSERT_NE(pass->GetFramebuffer(), 0u);
  ASSERT_EQ(texture->GetHandles().GetSize(), 1u);
  EXPECT_EQ(texture->GetHandle(), pass->GetColourTexture());
  glBindFramebuffer(GL_FRAMEBUFFER, pass->GetFramebuffer());
  GLint attached = 0;
  GLint kind = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &kind);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_EQ(kind, GL_TEXTURE);
  EXPECT_EQ(static_cast<uint32_t>(attached), texture->GetHandle());
  GRPOPENGLSTATE::BindTexture(0, GL_TEXTURE_2D, texture->GetHandle());
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGBA16F);

  const std::vector<float> texels = ReadTexture(texture, SIZE, SIZE);
  const std::array<float, 4> centre = Texel(texels, SIZE, SIZE / 2, SIZE / 2);
  EXPECT_FLOAT_EQ(centre[0], 2.5f);
  EXPECT_FLOAT_EQ(centre[1], 0.5f);
  EXPECT_FLOAT_EQ(centre[2], 0.125f);
  EXPECT_EQ(Texel(texels, SIZE, 1, 1), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));

  // Attached again: a new target replaces the old one, whose GL texture goes.
  const uint32_t first = texture->GetHandle();
  ASSERT_TRUE(scene->AddPass(pass, true));
  scene->Render();
  EXPECT_EQ(texture->GetHandles().GetSize(), 1u);
  EXPECT_EQ(texture->GetHandle(), pass->GetColourTexture());
  EXPECT_TRUE(first == texture->GetHandle() || !glIsTexture(first));
}

TEST_F(GRPRenderTargetPassGLTest, HdrTextureToneMapsThroughTheHdrProgram)
{
  const GRPCOLOR colour(3.0f, 0.75f, 0.2f, 1.0f);
  ASSERT_TRUE(scene->Add(MakeObject(colour, MakeSquare())));
  GRPHIGHDINAMICRANGEPASS* pass = AddPass<GRPHIGHDINAMICRANGEPASS>(XT("hdr"));
  ASSERT_NE(pass, nullptr);
  pass->SetViewport(scene->GetCurrentViewport());
  scene->Render();
  GRPTEXTURE* texture = pass->GetTexture();
  ASSERT_NE(texture, nullptr);
  const std::array<float, 4> h = Texel(ReadTexture(texture, SIZE, SIZE), SIZE, SIZE / 2, SIZE / 2);

  // A quad in the middle of the window (the screen stage takes positions as clip coordinates)
  // sampling the HDR texture at its centre.
  GRPSHADERPROGRAM* hdr = GRPSHADERLIBRARY::GetInstance()->GetProgramByName(XT("hdr"));
  ASSERT_NE(hdr, nullptr);
  GRPELEMENT quad;
  quad.SetMesh(MakeSquare());
  struct CASE
  {
    const char* set;
    float value;
    float exposure;
    float gamma;
  };
  // The program's own defaults first (exposure 1, gamma 1 / 2.2), then each set by name.
  for (const CASE& c : {CASE{nullptr, 0.0f, 1.0f, 1.0f / 2.2f}, CASE{"exposure", 0.5f, 0.5f, 1.0f / 2.2f},
                        CASE{"gamma", 1.0f, 0.5f, 1.0f}})
  {
    GRPSHADERPROGRAM::Use(hdr);
    if (c.set)
    {
      EXPECT_TRUE(hdr->SetUniformFloat(c.set, c.value));
    }
    GRPOPENGLSTATE::SetDepthTest(false);
    GRPOPENGLSTATE::SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GRPOPENGLSTATE::Clear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(texture->Bind(0));
    quad.DrawMesh(GL_TRIANGLES);
    const std::array<int, 4> pixel = Pixel(SIZE / 2, SIZE / 2);
    for (int channel = 0; channel < 3; channel++)
      EXPECT_NEAR(pixel[channel], ToneMapped(h[channel], c.exposure, c.gamma), 1)
          << (c.set ? c.set : "defaults") << " channel " << channel << " of " << h[channel];
    EXPECT_EQ(pixel[3], 255);
  }
}

TEST_F(GRPRenderTargetPassGLTest, WrappedTexturesStayWithTheLibrary)
{
  GRPRENDERTARGETPASS* offscreen = AddPass<GRPRENDERTARGETPASS>(XT("offscreen"));
  GRPHIGHDINAMICRANGEPASS* hdr = AddPass<GRPHIGHDINAMICRANGEPASS>(XT("hdr"));
  ASSERT_TRUE(offscreen && hdr);
  offscreen->SetViewport(scene->GetCurrentViewport());
  hdr->SetViewport(scene->GetCurrentViewport());
  scene->Render();
  GRPMATERIAL* material = hdr->GetMaterial();
  GRPTEXTURE* texture = hdr->GetTexture();
  const uint32_t name = texture->GetHandle();

  // The passes go first; the library's materials still hold live textures with their GL names, and
  // the library's own end (TearDown) deletes each once.
  delete scene;
  scene = nullptr;
  GRPPASSMANAGER::DelInstance();
  EXPECT_EQ(material->GetLayer(0), texture);
  EXPECT_EQ(texture->GetHandle(), name);
  EXPECT_TRUE(glIsTexture(name));
  EXPECT_NE(GRPMATERIALLIBRARY::GetInstance()->FindMaterial(XT("RenderTarget")), nullptr);
}

TEST_F(GRPRenderTargetPassGLTest, IncompleteTargetIsTracedAndDropsThePass)
{
  // One pixel wider than the GL makes textures and renderbuffers: neither gets storage.
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  GLint largestbuffer = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largestbuffer);
  const float width = static_cast<float>(std::max(largest, largestbuffer) + 1);
  ASSERT_LE(width, 65535.0f);
  scene->GetCurrentViewport()->SetWindowSize(width, 1.0f);
  struct CASE
  {
    const XCHAR* type;
    const char* traced;
  };
  for (const CASE& c :
       {CASE{XT("offscreen"), "GRPRENDERTARGET::Ini Unable to create Framebuffer"},
        CASE{XT("hdr"), "GRPHIGHDINAMICRANGEPASS::CreateRenderTarget: framebuffer incomplete"}})
  {
    GRPPASS* pass = GRPPASSMANAGER::GetInstance()->Create(c.type, 200);
    ASSERT_TRUE(scene->AddPass(pass, true));
    tracecapture::StartCapture();
    scene->Render();
    XTRACE::SetSink(nullptr);
    EXPECT_TRUE(tracecapture::Traced(c.traced)) << c.traced;
    EXPECT_FALSE(IsListed(scene, pass));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    // The GL refused the storage: its errors are expected here.
    while (glGetError() != GL_NO_ERROR)
    {
    }
  }
}
