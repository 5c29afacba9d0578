// The title program drawn by a background pass, as the game sets it up, and read back with
// glReadPixels: the flame moves with the title time, the title covers by its alpha, the message shows
// only once "start" is 1 and pulses with the time, and the game's uniforms reach the program whichever
// program is bound.
#include "Fistgale.h"
#include "GRPBackgroundPass.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"
#include "GRPOpenGLState.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPTexture.h"
#include "GRPViewport.h"

#include "../graphics/render/PassSceneTestSupport.h"

#include <GL/glew.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

constexpr int SIZE = 64;
// The time at which |sin(t x 0.01)| is 1: the message at its strongest.
constexpr float PULSEPEAK = 157.0796f;

using RGBA = std::array<uint8_t, 4>;

// A texture of one colour, 4 x 4.
std::unique_ptr<GRPTEXTURE> SolidTexture(const RGBA& colour)
{
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16; i++)
    pixels.insert(pixels.end(), colour.begin(), colour.end());
  auto texture = std::make_unique<GRPTEXTURE>();
  EXPECT_TRUE(texture->CreateFromData(pixels.data(), pixels.size(), 4, 4, 4, 32, 0));
  return texture;
}

// A 256 x 256 texture of random values, as the flame's noise reads it.
std::unique_ptr<GRPTEXTURE> NoiseTexture()
{
  std::mt19937 random(7);
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 256 * 256; i++)
    pixels.insert(pixels.end(), {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                 static_cast<uint8_t>(random()), 255});
  auto texture = std::make_unique<GRPTEXTURE>();
  EXPECT_TRUE(texture->CreateFromData(pixels.data(), pixels.size(), 256, 256, 4, 32, 0));
  return texture;
}

std::vector<RGBA> ReadFrame()
{
  std::vector<RGBA> pixels(SIZE * SIZE);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

bool Near(const RGBA& a, const RGBA& b)
{
  for (int c = 0; c < 3; c++)
  {
    if (std::abs(a[c] - b[c]) > 1)
      return false;
  }
  return true;
}

// How many pixels of the frame differ from the colour, or from the other frame.
int CountUnlike(const std::vector<RGBA>& frame, const RGBA& colour)
{
  int count = 0;
  for (const RGBA& pixel : frame)
    count += Near(pixel, colour) ? 0 : 1;
  return count;
}
int CountUnlike(const std::vector<RGBA>& frame, const std::vector<RGBA>& other)
{
  int count = 0;
  for (size_t index = 0; index < frame.size(); index++)
    count += Near(frame[index], other[index]) ? 0 : 1;
  return count;
}
} // namespace

class FistgaleTitleGLTest : public RenderGLProgramsTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLProgramsTest::SetUp());
    ASSERT_TRUE(FISTGALE::AddTitleProgram());
    program = GRPSHADERLIBRARY::GetInstance()->GetProgramByName(XT("FISTGALE"));
    ASSERT_NE(nullptr, program);

    GRPFRAMESTATISTICS::StartFrame();
    ASSERT_NO_FATAL_FAILURE(CreateScene(scene, SIZE, SIZE));

    city = SolidTexture({30, 40, 90, 255});
    noise = NoiseTexture();
    SetTitle({0, 0, 0, 0});
    SetMessage({0, 0, 0, 0});

    pass = new GRPBACKGROUNDPASS(XT("background"));
    pass->SetMaterial(material.get());
    pass->SetProgram(program);
    ASSERT_TRUE(scene->AddPass(pass, false));
  }
  void TearDown() override
  {
    // The pass leaves the scene and its plane leaves the scene's node before the scene goes.
    scene->GetPasses()->Delete(pass);
    delete pass;
    DeleteScene(scene);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // The material as the game makes it: backdrop, title, noise and message on units 0 to 3.
  void Layers()
  {
    auto made = std::make_unique<GRPMATERIAL>(XT("city"));
    made->AddLayer(0, city.get());
    made->AddLayer(1, title.get());
    made->AddLayer(2, noise.get());
    made->AddLayer(3, message.get());
    if (pass)
      pass->SetMaterial(made.get());
    material = std::move(made);
  }
  void SetTitle(const RGBA& colour)
  {
    title = SolidTexture(colour);
    Layers();
  }
  void SetMessage(const RGBA& colour)
  {
    message = SolidTexture(colour);
    Layers();
  }

  // One frame at the title time with "start" at the value, as the renderer clears it.
  std::vector<RGBA> Draw(float time, float start)
  {
    EXPECT_TRUE(program->SetUniformFloat("iGlobalTime", time));
    EXPECT_TRUE(program->SetUniformFloat("start", start));
    GRPOPENGLSTATE::SetColorMask(true, true, true, true, true);
    GRPOPENGLSTATE::SetDepthWrite(true);
    GRPOPENGLSTATE::SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GRPOPENGLSTATE::SetClearDepth(1.0f);
    GRPOPENGLSTATE::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    scene->Render();
    return ReadFrame();
  }

  GRPSHADERPROGRAM* program = nullptr;
  GRPSCENE* scene = nullptr;
  GRPBACKGROUNDPASS* pass = nullptr;
  std::unique_ptr<GRPMATERIAL> material;
  std::unique_ptr<GRPTEXTURE> city;
  std::unique_ptr<GRPTEXTURE> title;
  std::unique_ptr<GRPTEXTURE> noise;
  std::unique_ptr<GRPTEXTURE> message;
};

TEST_F(FistgaleTitleGLTest, FlameMovesWithTheTitleTimeOverTheBackdrop)
{
  const RGBA backdrop = {30, 40, 90, 255};
  const std::vector<RGBA> first = Draw(0.0f, 0.0f);
  const std::vector<RGBA> again = Draw(0.0f, 0.0f);
  const std::vector<RGBA> later = Draw(37.0f, 0.0f);
  // The same time draws the same frame; another time moves the flame.
  EXPECT_EQ(0, CountUnlike(first, again));
  EXPECT_GT(CountUnlike(first, later), SIZE * SIZE / 50);
  for (const std::vector<RGBA>* frame : {&first, &later})
  {
    // The flame only adds to the backdrop, and it burns somewhere in each frame.
    int burning = 0;
    for (const RGBA& pixel : *frame)
    {
      EXPECT_GE(pixel[0], backdrop[0] - 1);
      EXPECT_GE(pixel[1], backdrop[1] - 1);
      EXPECT_GE(pixel[2], backdrop[2] - 1);
      burning += Near(pixel, backdrop) ? 0 : 1;
    }
    EXPECT_GT(burning, 0);
    EXPECT_LT(burning, SIZE * SIZE);
  }
}

TEST_F(FistgaleTitleGLTest, OpaqueTitleCoversBackdropAndFlame)
{
  SetTitle({200, 60, 10, 255});
  for (float time : {0.0f, 37.0f})
    EXPECT_EQ(0, CountUnlike(Draw(time, 0.0f), RGBA{200, 60, 10, 255})) << time;
}

TEST_F(FistgaleTitleGLTest, MessageShowsOnlyAfterStartAndPulsesWithTheTime)
{
  const std::vector<RGBA> plain = Draw(PULSEPEAK, 0.0f);
  const std::vector<RGBA> plainstart = Draw(0.0f, 0.0f);
  SetMessage({20, 230, 40, 255});
  // Before the start the message stays hidden.
  EXPECT_EQ(0, CountUnlike(Draw(PULSEPEAK, 0.0f), plain));
  // After it, the message covers all at the pulse's peak and nothing where the pulse is 0.
  EXPECT_EQ(0, CountUnlike(Draw(PULSEPEAK, 1.0f), RGBA{20, 230, 40, 255}));
  EXPECT_EQ(0, CountUnlike(Draw(0.0f, 1.0f), plainstart));
}

TEST_F(FistgaleTitleGLTest, UniformsReachTheTitleProgramWhileAnotherIsBound)
{
  GRPSHADERPROGRAM* other = GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("SDF");
  ASSERT_NE(nullptr, other);
  ASSERT_GT(GRPSHADERPROGRAM::Use(other), 0);
  ASSERT_TRUE(program->SetUniformFloat("iGlobalTime", 12.5f));
  ASSERT_TRUE(program->SetUniformFloat("start", 1.0f));
  // The bound program stays bound, and the values are the title program's.
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(other->GetHandle(), current);
  const GLuint handle = static_cast<GLuint>(program->GetHandle());
  GLfloat value = 0.0f;
  glGetUniformfv(handle, glGetUniformLocation(handle, "iGlobalTime"), &value);
  EXPECT_EQ(12.5f, value);
  glGetUniformfv(handle, glGetUniformLocation(handle, "start"), &value);
  EXPECT_EQ(1.0f, value);
}

TEST_F(FistgaleTitleGLTest, TitleProgramIsAddedOnceUnderItsNumber)
{
  const uint32_t size = GRPSHADERLIBRARY::GetInstance()->GetSize();
  EXPECT_TRUE(FISTGALE::AddTitleProgram());
  EXPECT_EQ(size, GRPSHADERLIBRARY::GetInstance()->GetSize());
  EXPECT_EQ(FISTGALE_TITLEPROGRAM, program->GetIndex());
  EXPECT_GT(program->GetHandle(), 0);
}
