// The title images as the title draws them: one material with the backdrop on unit 0 and the title, noise and
// message images on units 1 to 3, shown by a background pass. The frame is read back with glReadPixels and
// compared with the backdrop sampled on the CPU; a program of the test reads the uploaded noise texture the
// way the title's flame does.
#include "GRPBackgroundPass.h"
#include "GRPBitmap.h"
#include "GRPCamera.h"
#include "GRPFileBitmap.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPOpenGLState.h"
#include "GRPPass.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderLibraryTable.h"
#include "GRPShaderProgram.h"
#include "GRPTestGraphicsFactory.h"
#include "GRPTexture.h"
#include "GRPViewport.h"
#include "PassSceneTestSupport.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

const std::string GRAPHICS = std::string(OSTREL_RESOURCES) + "/graphics/";

// An eighth of the 1024 x 768 backdrop: every window pixel centre falls between two texels in each direction,
// so linear filtering gives the mean of a 2 x 2 block.
constexpr int WIDTH = 128;
constexpr int HEIGHT = 96;

struct LAYER
{
  const char* file;
  const XCHAR* name;
};
// Unit order of the title's material.
const LAYER LAYERS[] = {{"city.jpg", XT("city")},
                        {"fistgale.png", XT("fistgale")},
                        {"noise.png", XT("noise")},
                        {"fistgale2.png", XT("fistgale2")}};

// The screen vertex stage the title's background pass draws with, that of "PostProcessing".
const char* ScreenVertexSource()
{
  for (const GRPSHADERLIBRARYROW* row = GRPSHADERLIBRARY_TABLE; row->key; row++)
  {
    if (std::string(row->key) == "PST")
      return row->vertexsource;
  }
  return nullptr;
}

// Reads the noise as the title's flame does, at whole-texel layers p spread over the screen with fractions f:
// red of layer z (the top of the layer, z fraction 1) against green of layer z + 1 (its foot, z fraction 0).
// Red holds their difference times 4, green and blue the two values.
const char* const FRAGMENTLAYERS = R"(
uniform sampler2D textureChannel3;
varying vec2 v_texCoord;

vec2 Read(vec3 p, vec2 f)
{
  vec2 uv = p.xy + vec2(37.0, 17.0) * p.z + f;
  return texture2D(textureChannel3, (uv + 0.5) / 256.0).yx;
}

void main()
{
  vec2 position = v_texCoord * vec2(331.0, 217.0) - vec2(150.0, 90.0);
  vec3 p = vec3(floor(position), floor(v_texCoord.x * 9.0 + v_texCoord.y * 5.0) - 6.0);
  vec2 f = fract(position);
  float top = Read(p, f).y;
  float foot = Read(p + vec3(0.0, 0.0, 1.0), f).x;
  gl_FragColor = vec4(abs(top - foot) * 4.0, top, foot, 1.0);
}
)";

std::vector<uint8_t> ReadFrame()
{
  std::vector<uint8_t> rgba(size_t(WIDTH) * HEIGHT * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

class TitleImagesGLTest : public RenderGLTest
{
protected:
  static void SetUpTestSuite()
  {
    window = new RenderGLWindow();
    opened = window->Open(WIDTH, HEIGHT);
    if (opened)
      GRPSHADERLIBRARY::GetInstance()->Ini();
  }
  static void TearDownTestSuite()
  {
    GRPSHADERLIBRARY::DelInstance();
    RenderGLTest::TearDownTestSuite();
  }

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLTest::SetUp());
    GRPFRAMESTATISTICS::StartFrame();
    GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
    ASSERT_NE(library, nullptr);
    for (const LAYER& layer : LAYERS)
    {
      const XSTRING path((GRAPHICS + layer.file).c_str());
      ASSERT_EQ(library->Load(path.Get(), layer.name, 1, -1), GRPMATERIALLIBRARY_LOAD_LOADED) << layer.file;
    }
    material = library->FindMaterial(XT("city"));
    ASSERT_NE(material, nullptr);
    for (uint32_t unit = 1; unit < 4; unit++)
      ASSERT_TRUE(material->AddLayer(unit, library->FindTexture(LAYERS[unit].name)));

    ASSERT_NO_FATAL_FAILURE(CreateScene(scene, WIDTH, HEIGHT));
    GRPCAMERA* camera = CreateCamera(scene, 0.0f, 0.0f, 5.0f);
    ASSERT_NE(camera, nullptr);
    SelectCamera(scene, camera);

    background = dynamic_cast<GRPBACKGROUNDPASS*>(scene->CreatePass(XT("background"), 999, false));
    ASSERT_NE(background, nullptr);
    background->SetMaterial(material);

    // The frame starts as the renderer leaves it: a colour the backdrop does not hold, the depth at the far
    // plane the background fills.
    GRPOPENGLSTATE::SetColorMask(true, true, true, true, true);
    GRPOPENGLSTATE::SetDepthWrite(true);
    GRPOPENGLSTATE::SetClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    GRPOPENGLSTATE::SetClearDepth(1.0f);
    GRPOPENGLSTATE::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  void TearDown() override
  {
    DeleteScene(scene);
    GRPMATERIALLIBRARY::DelInstance();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
  GRPMATERIAL* material = nullptr;
  GRPSCENE* scene = nullptr;
  GRPBACKGROUNDPASS* background = nullptr;
};
} // namespace

TEST_F(TitleImagesGLTest, BackgroundPassShowsTheBackdropWithTheTitleLayersBound)
{
  // The pass's default program shows the material's unit 0.
  ASSERT_TRUE(scene->AddPass(background, false));
  scene->Render();
  const std::vector<uint8_t> frame = ReadFrame();

  // The backdrop as the GL holds it: its array rows bottom first, like the frame's rows.
  GRPFILEBITMAP file;
  const XSTRING path((GRAPHICS + "city.jpg").c_str());
  GRPBITMAP* city = file.Load(path.Get());
  ASSERT_NE(city, nullptr);
  ASSERT_EQ(city->GetWidth(), uint32_t(WIDTH * 8));
  ASSERT_EQ(city->GetHeight(), uint32_t(HEIGHT * 8));
  const uint8_t* texels = city->GetBuffer();
  const auto texel = [&](int x, int y, int c) { return int(texels[(size_t(y) * WIDTH * 8 + x) * 3 + c]); };
  int worst = 0;
  int skyBlue = 0;
  int litPixels = 0;
  for (int y = 0; y < HEIGHT; y++)
    for (int x = 0; x < WIDTH; x++)
    {
      const uint8_t* pixel = &frame[(size_t(y) * WIDTH + x) * 4];
      for (int c = 0; c < 3; c++)
      {
        const int expected = (texel(x * 8 + 3, y * 8 + 3, c) + texel(x * 8 + 4, y * 8 + 3, c) +
                              texel(x * 8 + 3, y * 8 + 4, c) + texel(x * 8 + 4, y * 8 + 4, c) + 2) /
                             4;
        worst = std::max(worst, std::abs(int(pixel[c]) - expected));
      }
      // The top quarter is night sky; lit windows and the moon are bright.
      if (y >= HEIGHT * 3 / 4)
        skyBlue += pixel[2] > pixel[0] && pixel[2] > pixel[1] && pixel[2] < 90;
      litPixels += pixel[0] > 150 && pixel[1] > 120;
    }
  GRPFACTORY::GetInstance()->DeleteBitmap(city);
  EXPECT_LE(worst, 2);
  EXPECT_GT(skyBlue, WIDTH * HEIGHT / 4 * 9 / 10);
  EXPECT_GT(litPixels, 20);

  // Every layer of the material went to its unit.
  for (uint32_t unit = 0; unit < 4; unit++)
  {
    GRPTEXTURE* texture = material->GetLayer(unit);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->IsUploaded()) << unit;
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture->GetHandle()) << unit;
  }
  glActiveTexture(GL_TEXTURE0);
}

// Through the real upload: the flame's noise has no seam between z layers, and the values vary.
TEST_F(TitleImagesGLTest, UploadedNoiseJoinsItsLayers)
{
  GRPSHADERLIBRARY* programs = GRPSHADERLIBRARY::GetInstance();
  ASSERT_TRUE(
      programs->AddProgram(101, "NZL", "NoiseLayers", ScreenVertexSource(), FRAGMENTLAYERS, "noise layers"));
  GRPSHADERPROGRAM* program = programs->GetProgramByName(XT("NoiseLayers"));
  ASSERT_NE(program, nullptr);
  background->SetProgram(program);
  ASSERT_TRUE(scene->AddPass(background, false));
  scene->Render();
  const std::vector<uint8_t> frame = ReadFrame();

  int worst = 0;
  int lowest = 255;
  int highest = 0;
  for (size_t i = 0; i < frame.size(); i += 4)
  {
    worst = std::max(worst, int(frame[i]));
    lowest = std::min(lowest, int(frame[i + 1]));
    highest = std::max(highest, int(frame[i + 1]));
  }
  // At most 1 / 255 from rounding; a layer seam differs by a third of the range on average.
  EXPECT_LE(worst, 4);
  EXPECT_LT(lowest, 40);
  EXPECT_GT(highest, 215);
}
