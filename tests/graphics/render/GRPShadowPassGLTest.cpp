// The shadow, point-light shadow and environment-map passes drawn in a scene: shadow maps darkening the
// receivers against a frame without casters, the cube faces a point light and an environment fill, and
// the passes the pass manager makes by type name.
#include "GRPEnvironmentMapPass.h"
#include "GRPMaterial.h"
#include "GRPRenderTarget.h"
#include "GRPShadowPass.h"
#include "GRPShadowPointLightPass.h"
#include "GRPTexture.h"

#include "ShadowSceneTestSupport.h"

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>
#include <string>

using namespace scenetest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// The GL's current framebuffer: 0 is the window.
GLint BoundFramebuffer()
{
  GLint name = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
  return name;
}

// A direction of the cube's faces in face order (+X, -X, +Y, -Y, +Z, -Z) and the rotations that turn a
// square facing +z to face along that axis either way, so that culling leaves one of the two.
struct FACEDIRECTION
{
  float x, y, z;
  float rotations[2][3];
};

const FACEDIRECTION FACES[6] = {
    {1, 0, 0, {{0, 90, 0}, {0, -90, 0}}}, {-1, 0, 0, {{0, 90, 0}, {0, -90, 0}}},
    {0, 1, 0, {{90, 0, 0}, {-90, 0, 0}}}, {0, -1, 0, {{90, 0, 0}, {-90, 0, 0}}},
    {0, 0, 1, {{0, 0, 0}, {0, 180, 0}}},  {0, 0, -1, {{0, 0, 0}, {0, 180, 0}}},
};
} // namespace

class GRPShadowPassGLTest : public ScenePassGLTest
{
protected:
  // Both sides of a square of side 0.5 x scale at (x, y, z), turned to face along the face's axis.
  void AddDoubleSquare(int face, float x, float y, float z, float scale, const GRPCOLOR& colour)
  {
    for (const float* rotation : FACES[face].rotations)
    {
      GRPELEMENT* element = AddSquare(x, y, z, scale, colour, "SDF");
      element->GetNode()->SetRotation(rotation[0], rotation[1], rotation[2]);
      squares.push_back(element);
    }
  }
  // A square of side 2 at the distance along the face's axis from the origin.
  void AddFaceSquares(int face, float distance, const GRPCOLOR& colour)
  {
    const FACEDIRECTION& direction = FACES[face];
    AddDoubleSquare(face, direction.x * distance, direction.y * distance, direction.z * distance, 4.0f,
                    colour);
  }

  // The object handed to the scene, and a shadow pass of priority 1 made by type name for the light.
  void AddShadowPass(GRPLIGHT* light, GRPSHADOWPASS*& pass)
  {
    ASSERT_TRUE(scene->Add(object));
    pass = dynamic_cast<GRPSHADOWPASS*>(scene->CreatePass(XT("shadows"), 1, true));
    ASSERT_NE(pass, nullptr);
    pass->SetLight(light);
  }

  std::vector<GRPELEMENT*> squares;
};

TEST_F(GRPShadowPassGLTest, PassManagerMakesThePassesByTypeNameWithTheirDefaults)
{
  struct CASE
  {
    const XCHAR* type;
    const XCHAR* name;
    uint32_t word;
    int32_t iterations;
    int32_t passtype;
    const char* program;
    uint32_t clearmask;
  };
  const CASE cases[] = {
      {XT("shadows"), XT("shadowpass"), 0x66, 1, GRPPASSTYPE_SHADOW, "LSP", 0x100},
      {XT("SHADOWS"), XT("shadowpass"), 0x66, 1, GRPPASSTYPE_SHADOW, "LSP", 0x100},
      {XT("PointShadows"), XT("shadowpass"), 0x66, 6, GRPPASSTYPE_SHADOWPOINTLIGHT, "LSP", 0x100},
      {XT("environment"), XT("EnvironmentMapping"), 0x66, 6, GRPPASSTYPE_ENVIRONMENTMAP, nullptr, 0x4500},
      {XT("ENVIRONMENT"), XT("EnvironmentMapping"), 0x66, 6, GRPPASSTYPE_ENVIRONMENTMAP, nullptr, 0x4500},
      {XT("point shadows"), XT("pass"), 0x26, 1, GRPPASSTYPE_DEFAULT, nullptr, 0},
  };
  AddCamera(3.0f);
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(&c - cases);
    GRPPASS* pass = scene->CreatePass(c.type, 7, true);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetName()->Compare(c.name), 0);
    EXPECT_EQ(pass->GetPriority(), 7);
    EXPECT_EQ(pass->GetRenderState(), c.word);
    EXPECT_EQ(pass->GetIterations(), c.iterations);
    EXPECT_EQ(pass->GetPassType(), c.passtype);
    EXPECT_EQ(pass->GetClearMask(), c.clearmask);
    if (c.program)
    {
      ASSERT_NE(pass->GetProgram(), nullptr);
      EXPECT_STREQ(pass->GetProgram()->GetKey(), c.program);
    }
    else
      EXPECT_EQ(pass->GetProgram(), nullptr);
  }
  // The constructed defaults: priority 1, a 512-pixel map.
  GRPSHADOWPASS shadow;
  EXPECT_EQ(shadow.GetPriority(), 1);
  EXPECT_EQ(shadow.GetShadowMapSize(), 512.0f);
  GRPSHADOWPOINTLIGHTPASS point;
  EXPECT_EQ(point.GetPriority(), 1);
  GRPENVIRONMENTMAPPASS environmentpass;
  EXPECT_EQ(environmentpass.GetPriority(), 1);

  // Drawn without light or elements: each draws nothing, succeeds and stays listed.
  scene->Render();
  scene->Render();
  EXPECT_EQ(scene->GetPasses()->GetSize(), 1u + std::size(cases));
  EXPECT_EQ(BoundFramebuffer(), 0);
}

// A floor lit from above and a caster between the light and the floor, behind the camera: with the
// caster in the shadow pass the floor is darker right below it and unchanged elsewhere.
TEST_F(GRPShadowPassGLTest, DirectionalAndSpotShadowsDarkenWhereTheShadowFalls)
{
  struct CASE
  {
    const char* what;
    int32_t type;
    // Half the side of the shadow on the floor, in floor units: the caster's 0.25, twice that for the
    // spot light, which is twice as far from the floor as from the caster.
    float halfshadow;
  };
  const CASE cases[] = {{"directional", GRPLIGHT_TYPE_DIRECTIONAL, 0.25f},
                        {"spot", GRPLIGHT_TYPE_SPOT, 0.5f}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(NewScene());
    AddCamera(3.0f);
    GRPLIGHT* light = AddLight(c.type, 10.0f);
    GRPVIEWPORT* lightview = light->GetViewport();
    if (c.type == GRPLIGHT_TYPE_DIRECTIONAL)
    {
      lightview->SetType(GRPVIEWPORTTYPE_ORTHOGRAPHIC);
      lightview->SetOrthographicSize(3.0f);
    }
    else
    {
      lightview->SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
      lightview->SetFieldOfView(60.0f);
    }
    lightview->SetNearFar(1.0f, 20.0f);
    light->UpdateShaderMatrices();

    GRPELEMENT* floor = AddSquare(0.0f, 0.0f, 0.0f, 8.0f, GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), "SCF");
    floor->SetCastsShadows(false);
    GRPELEMENT* caster = AddSquare(0.0f, 0.0f, 5.0f, 1.0f, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF");
    caster->SetCastsShadows(false);
    GRPSHADOWPASS* pass = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddShadowPass(light, pass));

    // The first frame is lit.
    scene->Render();
    EXPECT_EQ(pass->GetElementList()->GetSize(), 0u);
    ASSERT_NE(light->GetRenderTarget(), nullptr);
    EXPECT_EQ(light->GetRenderTarget()->GetWidth(), 512);
    EXPECT_EQ(BoundFramebuffer(), 0);
    const std::array<int, 4> centreoff = Pixel(SIZE / 2, SIZE / 2);
    const std::array<int, 4> asideoff = Pixel(SIZE / 2 + 20, SIZE / 2);

    caster->SetCastsShadows(true);
    EXPECT_EQ(pass->CollectShadowCasters(), 1u);
    scene->Render();
    EXPECT_EQ(BoundFramebuffer(), 0);
    const std::array<int, 4> centreon = Pixel(SIZE / 2, SIZE / 2);
    const std::array<int, 4> asideon = Pixel(SIZE / 2 + 20, SIZE / 2);

    // Shadow factor 10/9 where the map is clear, 1.9/9 where all nine taps lie behind the caster;
    // lambert at each floor corner, (2, 2, 0) seen from the light at 10: 10 / sqrt(108).
    const double lambert = 10.0 / std::sqrt(108.0);
    const double lit = 255.0 * 0.5 * lambert * 10.0 / 9.0;
    const double shadowed = 255.0 * 0.5 * lambert * 1.9 / 9.0;
    for (int channel = 0; channel < 3; channel++)
    {
      EXPECT_NEAR(centreoff[channel], lit, 2.0) << channel;
      EXPECT_NEAR(centreon[channel], shadowed, 2.0) << channel;
      EXPECT_NEAR(asideoff[channel], lit, 2.0) << channel;
      EXPECT_NEAR(asideon[channel], lit, 2.0) << channel;
    }
    // The shadow's edge: 64 pixels span 2 x 3 tan 27 floor units.
    const double pixelsperunit = SIZE / (6.0 * std::tan(27.0 * M_PI / 180.0));
    const int inside = static_cast<int>(c.halfshadow * pixelsperunit) - 2;
    const int outside = static_cast<int>(c.halfshadow * pixelsperunit) + 3;
    EXPECT_NEAR(Pixel(SIZE / 2 + inside, SIZE / 2)[0], shadowed, 2.0);
    EXPECT_NEAR(Pixel(SIZE / 2 + outside, SIZE / 2)[0], lit, 2.0);
  }
}

// The frame that first draws with a lit program already has its light and its shadow map: the floor
// under a caster that casts from the start is shadowed there and lit beside it in that frame.
TEST_F(GRPShadowPassGLTest, FirstFrameOfALitProgramHasItsLightAndShadow)
{
  const int32_t types[] = {GRPLIGHT_TYPE_DIRECTIONAL, GRPLIGHT_TYPE_SPOT};
  for (int32_t type : types)
  {
    SCOPED_TRACE(type);
    ASSERT_NO_FATAL_FAILURE(NewScene());
    // A new library, whose programs have not been linked by the tests before.
    GRPSHADERLIBRARY::DelInstance();
    GRPSHADERPROGRAM::ResetCurrent();
    ASSERT_TRUE(GRPSHADERLIBRARY::GetInstance()->Ini());
    AddCamera(3.0f);
    GRPLIGHT* light = AddLight(type, 10.0f);
    GRPVIEWPORT* lightview = light->GetViewport();
    lightview->SetType(type == GRPLIGHT_TYPE_DIRECTIONAL ? 1 : 2);
    lightview->SetOrthographicSize(3.0f);
    lightview->SetFieldOfView(60.0f);
    lightview->SetNearFar(1.0f, 20.0f);
    light->UpdateShaderMatrices();
    GRPELEMENT* floor = AddSquare(0.0f, 0.0f, 0.0f, 8.0f, GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), "SCF");
    floor->SetCastsShadows(false);
    AddSquare(0.0f, 0.0f, 5.0f, 1.0f, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF");
    GRPSHADOWPASS* pass = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddShadowPass(light, pass));
    ASSERT_FALSE(floor->GetProgram()->IsLinked());

    scene->Render();
    EXPECT_EQ(pass->GetElementList()->GetSize(), 1u);
    // As in the test above: lambert 10 / sqrt(108) at the floor's corners, shadow factor 10/9 in the
    // clear and 1.9/9 under the caster.
    const double lambert = 10.0 / std::sqrt(108.0);
    const std::array<int, 4> centre = Pixel(SIZE / 2, SIZE / 2);
    const std::array<int, 4> aside = Pixel(SIZE / 2 + 20, SIZE / 2);
    for (int channel = 0; channel < 3; channel++)
    {
      EXPECT_NEAR(centre[channel], 255.0 * 0.5 * lambert * 1.9 / 9.0, 2.0) << channel;
      EXPECT_NEAR(aside[channel], 255.0 * 0.5 * lambert * 10.0 / 9.0, 2.0) << channel;
    }
  }
}

TEST_F(GRPShadowPassGLTest, AnotherIniListsTheCastersOnceAndScalesTheMapWithTheLight)
{
  AddCamera(3.0f);
  GRPLIGHT* light = AddLight(GRPLIGHT_TYPE_SPOT, 10.0f);
  light->GetViewport()->SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
  light->SetViewportScale(2.0f);
  light->UpdateShaderMatrices();
  AddSquare(0.0f, 0.0f, 0.0f, 8.0f, GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), "SDF");
  AddSquare(0.0f, 0.0f, 5.0f, 1.0f, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF")->SetCastsShadows(false);
  GRPSHADOWPASS* pass = nullptr;
  ASSERT_NO_FATAL_FAILURE(AddShadowPass(light, pass));

  scene->Render();
  EXPECT_EQ(pass->GetElementList()->GetSize(), 1u);
  EXPECT_EQ(pass->GetShadowMapSize(), 1024.0f);
  ASSERT_NE(light->GetRenderTarget(), nullptr);
  EXPECT_EQ(light->GetRenderTarget()->GetWidth(), 1024);
  EXPECT_EQ(light->GetDepthTexture()->GetWidth(), 1024.0f);

  // Listed again, the pass runs its Ini again before the next draw.
  scene->GetPasses()->Delete(pass);
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  EXPECT_EQ(pass->GetElementList()->GetSize(), 1u);
}

TEST_F(GRPShadowPassGLTest, ShadowPassFindsItsLightByName)
{
  AddCamera(3.0f);
  GRPLIGHT* light = AddLight(GRPLIGHT_TYPE_SPOT, 10.0f);
  light->SetName(XT("sun"));
  AddSquare(0.0f, 0.0f, 0.0f, 8.0f, GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), "SDF");
  ASSERT_TRUE(scene->Add(object));
  GRPSHADOWPASS* pass = dynamic_cast<GRPSHADOWPASS*>(scene->CreatePass(XT("shadows"), 1, true));
  ASSERT_NE(pass, nullptr);
  pass->SetLightByName(XT("moon"));
  scene->Render();
  EXPECT_EQ(pass->GetLight(), nullptr);
  EXPECT_EQ(pass->GetElementList()->GetSize(), 0u);

  pass->SetLightByName(XT("sun"));
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->GetPasses()->DeleteLast();
  scene->Render();
  EXPECT_EQ(pass->GetLight(), light);
  EXPECT_EQ(pass->GetElementList()->GetSize(), 1u);
}

// Casters in the six axis directions around a point light, each at its own distance: every face of the
// cube depth map holds the depth of the caster along its axis.
TEST_F(GRPShadowPassGLTest, PointLightPassFillsEveryFaceOfItsCubeDepthMap)
{
  AddCamera(30.0f);
  GRPLIGHT* light = AddLight(GRPLIGHT_TYPE_POINT, 0.0f);
  light->UpdateShaderMatrices();
  for (int face = 0; face < 6; face++)
    AddFaceSquares(face, 2.0f + 0.5f * static_cast<float>(face), GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  ASSERT_TRUE(scene->Add(object));
  GRPSHADOWPOINTLIGHTPASS* pass =
      dynamic_cast<GRPSHADOWPOINTLIGHTPASS*>(scene->CreatePass(XT("pointshadows"), 1, true));
  ASSERT_NE(pass, nullptr);
  pass->SetLight(light);

  scene->Render();
  // End unbinds the target Begin bound, the camera's: the light itself has none.
  EXPECT_EQ(BoundFramebuffer(), 0);
  EXPECT_EQ(light->GetRenderTarget(), nullptr);
  GRPCAMERA* camera = pass->GetCamera();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(camera->GetDepthTexture(), nullptr);
  ASSERT_TRUE(camera->GetDepthTexture()->IsCubeMap());
  EXPECT_EQ(pass->GetElementList()->GetSize(), 12u);

  const GLuint texture = camera->GetDepthTexture()->GetHandle();
  for (int face = 0; face < 6; face++)
  {
    const std::vector<float> depth = ReadCubeDepth(texture, face, 512);
    const double expected = WindowDepth(0.1, 100000.0, 2.0 + 0.5 * face);
    EXPECT_NEAR(depth[256 * 512 + 256], expected, 1e-3) << "face " << face;
    // Out at the face's corner nothing was drawn: the cleared depth.
    EXPECT_EQ(depth[0], 1.0f) << "face " << face;
  }
}

// Coloured squares in the six axis directions around the origin: the environment pass draws the
// elements it is given into the matching faces of its cube map, which its material holds on the
// reflection layer, the unit the reflective programs read.
TEST_F(GRPShadowPassGLTest, EnvironmentPassDrawsItsElementsIntoTheCubeFacesAndBindsItOnUnitTen)
{
  const GRPCOLOR colours[6] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f},
                               {1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}};
  AddCamera(30.0f);
  for (int face = 0; face < 6; face++)
    AddFaceSquares(face, 2.0f, colours[face]);
  // White markers in front of the +X square on its +y side and of the +Y square on its +x side: the
  // GL reads a +X face with t towards -y, a +Y face with s towards +x.
  const GRPCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
  AddDoubleSquare(0, 1.9f, 0.6f, 0.0f, 0.5f, white);
  AddDoubleSquare(2, 0.6f, 1.9f, 0.0f, 0.5f, white);
  GRPELEMENT* mirror = AddSquare(0.0f, 0.0f, 20.0f, 2.0f, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "RFD");
  ASSERT_TRUE(scene->Add(object));
  GRPENVIRONMENTMAPPASS* pass =
      dynamic_cast<GRPENVIRONMENTMAPPASS*>(scene->CreatePass(XT("environment"), 1, true));
  ASSERT_NE(pass, nullptr);
  for (GRPELEMENT* square : squares)
    ASSERT_TRUE(pass->Add(square));
  GRPMATERIAL* material = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(XT("EnvironmentMapping"));
  ASSERT_NE(material, nullptr);
  mirror->GetNode()->SetMaterial(material);

  scene->Render();
  EXPECT_EQ(BoundFramebuffer(), 0);
  GRPTEXTURE* texture = pass->GetTexture();
  ASSERT_NE(texture, nullptr);
  ASSERT_TRUE(texture->IsCubeMap());
  EXPECT_EQ(material->GetLayer(GRPMATERIAL_LAYER_REFLECTION), texture);

  for (int face = 0; face < 6; face++)
  {
    const std::vector<uint8_t> pixels = ReadCubeFace(texture->GetHandle(), face, 512);
    const uint8_t* centre = &pixels[(256 * 512 + 256) * 4];
    EXPECT_EQ(centre[0], colours[face].GetRed() * 255) << "face " << face;
    EXPECT_EQ(centre[1], colours[face].GetGreen() * 255) << "face " << face;
    EXPECT_EQ(centre[2], colours[face].GetBlue() * 255) << "face " << face;
    // The face was cleared to black before its squares were drawn.
    EXPECT_EQ(pixels[0], 0) << "face " << face;
  }

  // 0.6 / 1.9 of the half side off the centre: 81 texels.
  const std::vector<uint8_t> positivex = ReadCubeFace(texture->GetHandle(), 0, 512);
  EXPECT_EQ(positivex[((256 - 81) * 512 + 256) * 4 + 1], 255);
  EXPECT_EQ(positivex[((256 + 81) * 512 + 256) * 4 + 1], 0);
  const std::vector<uint8_t> positivey = ReadCubeFace(texture->GetHandle(), 2, 512);
  EXPECT_EQ(positivey[(256 * 512 + 256 + 81) * 4 + 0], 255);
  EXPECT_EQ(positivey[(256 * 512 + 256 - 81) * 4 + 0], 0);

  // The reflective element drew with the cube map on unit 10.
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE10);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
  glActiveTexture(static_cast<GLenum>(active));
  EXPECT_EQ(static_cast<GLuint>(bound), texture->GetHandle());
}

// What the receiving programs read of light 0: its light-space matrix (the projection of its viewport
// after its view), its depth map on unit 4 with the map's size, and its bias.
TEST_F(GRPShadowPassGLTest, SceneUploadsLightZerosShadowMapMatrixSizeAndBias)
{
  AddCamera(3.0f);
  GRPLIGHT* light = AddLight(GRPLIGHT_TYPE_SPOT, 10.0f);
  light->GetViewport()->SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
  light->SetShadowBias(0.25f);
  light->UpdateShaderMatrices();
  AddSquare(0.0f, 0.0f, 0.0f, 8.0f, GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), "SCF");
  GRPSHADOWPASS* pass = nullptr;
  ASSERT_NO_FATAL_FAILURE(AddShadowPass(light, pass));
  scene->Render();
  scene->Render();

  GRPSHADERPROGRAM* receiver = GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("SCF");
  const GLuint program = static_cast<GLuint>(receiver->GetHandle());
  const glm::mat4 expected = glm::make_mat4(light->GetViewport()->GetProjectionMatrix()->GetData()) *
                             glm::make_mat4(light->GetViewMatrixPointer()->GetData());
  GLfloat matrix[16] = {};
  glGetUniformfv(program, glGetUniformLocation(program, "lightSpaceMatrix"), matrix);
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(matrix[i], glm::value_ptr(expected)[i], 1e-5f) << i;
  GLfloat size[2] = {};
  glGetUniformfv(program, glGetUniformLocation(program, "textureSize5"), size);
  EXPECT_EQ(size[0], 512.0f);
  EXPECT_EQ(size[1], 512.0f);
  GLfloat bias = 0.0f;
  glGetUniformfv(program, glGetUniformLocation(program, "bias"), &bias);
  EXPECT_EQ(bias, 0.25f);

  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE4);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glActiveTexture(static_cast<GLenum>(active));
  EXPECT_EQ(static_cast<GLuint>(bound), light->GetDepthTexture()->GetHandle());
}
