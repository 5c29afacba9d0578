// The full-screen plane passes drawn through a scene into the window and read back with glReadPixels:
// the background fills only what the scene left at the farthest depth, the sky box turns with the
// scene's camera, the overlay leaves a stencil mask that limits the passes after it. Also the pass
// manager's rows for these classes.
#include "GRPBackgroundPass.h"
#include "GRPBitmap.h"
#include "GRPBitmapSequence.h"
#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPOpenGLState.h"
#include "GRPOverlayPass.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPSkyBoxPass.h"
#include "GRPTexture.h"
#include "GRPViewport.h"

#include "../../foundation/TraceCapture.h"
#include "../scene/ObserverTestSupport.h"
#include "GRPTestGraphicsFactory.h"
#include "PassSceneTestSupport.h"

#include <GL/glew.h>

#include <array>
#include <memory>
#include <typeinfo>
#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

using RGB = std::array<int, 3>;

void ExpectNear(const RGB& actual, const RGB& expected, const char* where)
{
  for (int c = 0; c < 3; c++)
    EXPECT_NEAR(actual[c], expected[c], 1) << where << ", channel " << c;
}

// A texture of one RGBA colour, 4 x 4.
std::unique_ptr<GRPTEXTURE> SolidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16; i++)
    pixels.insert(pixels.end(), {r, g, b, a});
  auto texture = std::make_unique<GRPTEXTURE>();
  EXPECT_TRUE(texture->CreateFromData(pixels.data(), pixels.size(), 4, 4, 4, 32, 0));
  return texture;
}

const XCHAR* ProgramName(GRPSHADERPROGRAM* program)
{
  return program ? program->GetName()->Get() : XT("");
}
} // namespace

class GRPBackgroundPassGLTest : public SceneGLTest
{
protected:
  void TearDown() override
  {
    GRPOPENGLSTATE::SetStencilTest(false);
    SceneGLTest::TearDown();
  }
};

// Each row: how the type is spelled, the class and name it gives, and the defaults of the class made
// directly (the manager replaces only the priority).
TEST_F(GRPBackgroundPassGLTest, ManagerMakesEachClassByTypeNameWithItsDefaults)
{
  struct ROW
  {
    const XCHAR* type;
    const XCHAR* name;
    GRPPASS* (*make)();
    int32_t priority;
    uint32_t word;
    int32_t iterations;
    int32_t passtype;
    const XCHAR* program;
  };
  const ROW rows[] = {
      {XT("SkyBox"), XT("skybox"), []() -> GRPPASS* { return new GRPSKYBOXPASS(); },
       GRPPASSPRIORITY_BACKGROUND, 0x26, 1, GRPPASSTYPE_BACKGROUND, XT("PostProcessing")},
      {XT("BACKGROUND"), XT("background"),
       []() -> GRPPASS* { return new GRPBACKGROUNDPASS(XT("background")); }, GRPPASSPRIORITY_BACKGROUND, 0x26,
       1, GRPPASSTYPE_BACKGROUND, XT("PostProcessing")},
      {XT("Overlay"), XT("overlay"), []() -> GRPPASS* { return new GRPOVERLAYPASS(XT("overlay")); },
       GRPPASSPRIORITY_FIRST, 0x26, 2, GRPPASSTYPE_OVERLAY, XT("Overlay")},
  };
  GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance();
  for (const ROW& row : rows)
  {
    SCOPED_TRACE(static_cast<int>(&row - rows));
    GRPPASS* made = manager->Create(row.type, 7);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(dynamic_cast<GRPBACKGROUNDPASS*>(made), nullptr);
    EXPECT_EQ(made->GetName()->Compare(row.name), 0);
    EXPECT_EQ(made->GetPriority(), 7);

    std::unique_ptr<GRPPASS> direct(row.make());
    EXPECT_EQ(typeid(*made), typeid(*direct));
    GRPBACKGROUNDPASS* plain = static_cast<GRPBACKGROUNDPASS*>(direct.get());
    EXPECT_EQ(plain->GetPriority(), row.priority);
    EXPECT_EQ(plain->GetRenderState(), row.word);
    EXPECT_EQ(plain->GetIterations(), row.iterations);
    EXPECT_EQ(plain->GetPassType(), row.passtype);
    EXPECT_EQ(plain->GetClearMask(), 0u);
    EXPECT_EQ(plain->GetProgram(), nullptr);
    EXPECT_EQ(XSTRING(ProgramName(plain->GetPlaneProgram())).Compare(row.program), 0);
    EXPECT_EQ(plain->GetMaterial(), nullptr);
    ASSERT_NE(plain->GetPlane(), nullptr);
  }
  EXPECT_EQ(dynamic_cast<GRPSKYBOXPASS*>(manager->Create(XT("SKYBOX"), 1)) != nullptr, true);
  EXPECT_EQ(dynamic_cast<GRPOVERLAYPASS*>(manager->Create(XT("overLAY"), 1)) != nullptr, true);
  // A blank inside the letters matches no row.
  GRPPASS* plain = manager->Create(XT("sky box"), 3);
  EXPECT_EQ(dynamic_cast<GRPBACKGROUNDPASS*>(plain), nullptr);
  EXPECT_EQ(plain->GetName()->Compare(XT("pass")), 0);
}

TEST_F(GRPBackgroundPassGLTest, BackgroundFillsOnlyPixelsLeftAtTheFarthestDepth)
{
  AddCamera(0.0f, 0.0f, 5.0f);
  GRPELEMENT* square = AddSquare(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), 4.0f);
  std::unique_ptr<GRPTEXTURE> texture = SolidTexture(40, 200, 120);
  GRPMATERIAL material(XT("Backdrop"));
  ASSERT_TRUE(material.AddLayer(0, texture.get()));

  GRPPASS* made = scene->CreatePass(XT("background"), 999, true);
  GRPBACKGROUNDPASS* pass = dynamic_cast<GRPBACKGROUNDPASS*>(made);
  ASSERT_NE(pass, nullptr);
  pass->SetMaterial(&material);

  // Nothing drawn yet: the backdrop covers the screen, texture x diffuse factor 1.
  square->SetVisible(false);
  ClearFrame(0.0f, 0.0f, 1.0f);
  scene->Render();
  const RGB backdrop = {40, 200, 120};
  for (auto [x, y] : {std::pair{1, 1}, {SIZE / 2, SIZE / 2}, {SIZE - 2, SIZE - 2}})
    ExpectNear(PixelRGB(x, y), backdrop, "empty scene");
  EXPECT_TRUE(pass->IsInitialised());
  EXPECT_EQ(pass->GetRenderState(), 0x26u | 0x8Au | 0x200u);
  ASSERT_NE(pass->GetPlane()->GetParent(), nullptr);
  EXPECT_EQ(pass->GetPlane()->GetParent()->GetMaterial(), &material);
  EXPECT_EQ(pass->GetPlane()->GetName()->Compare(XT("LoaderScreenPlane")), 0);
  EXPECT_EQ(pass->GetPlane()->GetParent()->GetName()->Compare(XT("LoaderScreenPlaneNode")), 0);
  // Its own camera, not the scene's current one.
  EXPECT_NE(pass->GetCamera(), nullptr);
  EXPECT_NE(pass->GetCamera(), scene->GetCurrentCamera());

  // After geometry: the square keeps its pixels, the rest is backdrop.
  square->SetVisible(true);
  ClearFrame(0.0f, 0.0f, 1.0f);
  scene->Render();
  ExpectNear(PixelRGB(SIZE / 2, SIZE / 2), {255, 0, 0}, "square");
  ExpectNear(PixelRGB(1, 1), backdrop, "corner");
  ExpectNear(PixelRGB(SIZE - 2, SIZE - 2), backdrop, "corner");

  // The passes after it find depth writes and GL_LESS again.
  GLboolean depthmask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthmask);
  EXPECT_TRUE(depthmask);
  GLint function = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &function);
  EXPECT_EQ(function, GL_LESS);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// The game draws its backdrop with a program of its own over a material of four layers.
TEST_F(GRPBackgroundPassGLTest, OwnProgramSeesEveryLayerOfTheMaterial)
{
  const char* vertex = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main()
{
  gl_Position = vec4(a_position.xy, 1.0, 1.0);
  v_texCoord = a_texCoord;
}
)";
  const char* fragment = R"(
uniform sampler2D textureChannel1;
uniform sampler2D textureChannel2;
uniform sampler2D textureChannel3;
uniform sampler2D textureChannel4;
varying vec2 v_texCoord;
void main()
{
  gl_FragColor = vec4(texture2D(textureChannel1, v_texCoord).r + texture2D(textureChannel4, v_texCoord).r,
                      texture2D(textureChannel2, v_texCoord).g, texture2D(textureChannel3, v_texCoord).b, 1.0);
}
)";
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  ASSERT_TRUE(library->AddProgram(200, "LYR", "Layers", vertex, fragment, "four layers"));
  GRPSHADERPROGRAM* program = library->GetProgramByName(XT("Layers"));
  ASSERT_NE(program, nullptr);

  std::unique_ptr<GRPTEXTURE> layers[4] = {SolidTexture(150, 0, 0), SolidTexture(0, 90, 0),
                                           SolidTexture(0, 0, 210), SolidTexture(60, 0, 0)};
  GRPMATERIAL material(XT("Title"));
  for (uint32_t unit = 0; unit < 4; unit++)
    ASSERT_TRUE(material.AddLayer(unit, layers[unit].get()));

  AddCamera(0.0f, 0.0f, 5.0f);
  GRPBACKGROUNDPASS* pass = dynamic_cast<GRPBACKGROUNDPASS*>(scene->CreatePass(XT("background"), 999, true));
  ASSERT_NE(pass, nullptr);
  pass->SetProgram(program);
  pass->SetMaterial(&material);
  ClearFrame(0.0f, 0.0f, 0.0f);
  scene->Render();
  EXPECT_TRUE(program->IsLinked());
  EXPECT_EQ(pass->GetPlane()->GetProgram(), program);
  ExpectNear(PixelRGB(SIZE / 2, SIZE / 2), {210, 90, 210}, "centre");
  ExpectNear(PixelRGB(3, SIZE - 4), {210, 90, 210}, "corner");

  // A material set after the set-up reaches the plane's node too; a null program is ignored.
  GRPMATERIAL other(XT("Other"));
  std::unique_ptr<GRPTEXTURE> grey = SolidTexture(100, 100, 100);
  ASSERT_TRUE(other.AddLayer(0, grey.get()));
  pass->SetProgram(nullptr);
  pass->SetProgram(library->GetProgramByName(XT("PostProcessing")));
  pass->SetMaterial(&other);
  EXPECT_EQ(pass->GetPlane()->GetParent()->GetMaterial(), &other);
  ClearFrame(0.0f, 0.0f, 0.0f);
  scene->Render();
  ExpectNear(PixelRGB(SIZE / 2, SIZE / 2), {100, 100, 100}, "second material");
}

TEST_F(GRPBackgroundPassGLTest, PassAttachedAgainListsItsPlaneOnce)
{
  AddCamera(0.0f, 0.0f, 5.0f);
  std::unique_ptr<GRPTEXTURE> texture = SolidTexture(0, 255, 0);
  GRPMATERIAL material(XT("Green"));
  ASSERT_TRUE(material.AddLayer(0, texture.get()));
  GRPBACKGROUNDPASS* pass = dynamic_cast<GRPBACKGROUNDPASS*>(scene->CreatePass(XT("background"), 999, true));
  ASSERT_NE(pass, nullptr);
  pass->SetMaterial(&material);
  scene->Render();
  ASSERT_EQ(pass->GetElementList()->GetSize(), 1u);

  // Listed again: the set-up runs again on a new node, and the plane is not listed twice.
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  EXPECT_EQ(pass->GetElementList()->GetSize(), 1u);

  // The scene ends and deletes the plane's node: the pass lets go of it and works in the scene built
  // again.
  scene->End();
  pass->SetMaterial(&material);
  ASSERT_TRUE(scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
  scene->GetCurrentViewport()->SetWindowSize(SIZE, SIZE);
  AddCamera(0.0f, 0.0f, 5.0f);
  ASSERT_TRUE(scene->AddPass(pass, false));
  ClearFrame(1.0f, 0.0f, 0.0f);
  scene->Render();
  EXPECT_EQ(pass->GetElementList()->GetSize(), 1u);
  ExpectNear(PixelRGB(SIZE / 2, SIZE / 2), {0, 255, 0}, "after the scene was built again");
}

TEST_F(GRPBackgroundPassGLTest, SkyBoxTurnsWithTheScenesCamera)
{
  // One solid colour per face, in face order +x, -x, +y, -y, +z, -z.
  const RGB faces[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
  GRPTESTGRAPHICSFACTORY factory;
  GRPBITMAPSEQUENCE* sequence = new GRPBITMAPSEQUENCE();
  for (const RGB& face : faces)
  {
    GRPBITMAP* bitmap = factory.CreateBitmap(2, 2, GRPPROPERTYMODE_RGB);
    ASSERT_NE(bitmap, nullptr);
    for (uint32_t i = 0; i < 4; i++)
      for (int c = 0; c < 3; c++)
        bitmap->GetBuffer()[i * 3 + c] = static_cast<uint8_t>(face[c]);
    ASSERT_TRUE(sequence->AddFrame(bitmap));
  }
  GRPTEXTURE cube;
  ASSERT_TRUE(cube.CreateCubeMapFromSequence(sequence, 0));
  GRPMATERIAL material(XT("Sky"));
  ASSERT_TRUE(material.AddLayer(0, &cube));

  const uint32_t cameras = scene->GetCameras()->GetSize();
  GRPCAMERA* front = AddCamera(0.0f, 0.0f, 5.0f);
  GRPSKYBOXPASS* pass = dynamic_cast<GRPSKYBOXPASS*>(scene->CreatePass(XT("skybox"), 999, true));
  ASSERT_NE(pass, nullptr);
  pass->SetMaterial(&material);
  ClearFrame(0.0f, 0.0f, 0.0f);
  scene->Render();
  EXPECT_EQ(XSTRING(ProgramName(pass->GetPlane()->GetProgram())).Compare(XT("Skybox")), 0);
  EXPECT_EQ(pass->GetCamera(), nullptr);
  EXPECT_EQ(scene->GetCameras()->GetSize(), cameras + 1);
  // cubeCoords = -(view direction): looking down -z samples the +z face.
  ExpectNear(PixelRGB(SIZE / 2, SIZE / 2), faces[4], "looking down -z");

  // Looking down -x from +x samples the +x face.
  GRPCAMERA* side = AddCamera(5.0f, 0.0f, 0.0f);
  ASSERT_NE(side, front);
  ClearFrame(0.0f, 0.0f, 0.0f);
  scene->Render();
  ExpectNear(PixelRGB(SIZE / 2, SIZE / 2), faces[0], "looking down -x");
}

TEST_F(GRPBackgroundPassGLTest, OverlayLeavesItsMaskInTheStencilForLaterPasses)
{
  AddCamera(0.0f, 0.0f, 5.0f);
  // A green square over the whole window, drawn by the main pass after the overlay.
  AddSquare(GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f), 40.0f);

  // Mask: red in the left half of the plane, black in the right half.
  std::vector<uint8_t> maskpixels;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      maskpixels.insert(maskpixels.end(), {static_cast<uint8_t>(x < 4 ? 255 : 0), 0, 0, 255});
  GRPTEXTURE mask;
  ASSERT_TRUE(mask.CreateFromData(maskpixels.data(), maskpixels.size(), 8, 8, 4, 32, 0));
  std::unique_ptr<GRPTEXTURE> picture = SolidTexture(200, 100, 50);
  GRPMATERIAL material(XT("Badge"));
  ASSERT_TRUE(material.AddLayer(0, picture.get()));
  ASSERT_TRUE(material.AddLayer(5, &mask));

  GRPOVERLAYPASS* pass = dynamic_cast<GRPOVERLAYPASS*>(scene->CreatePass(XT("overlay"), 0, true));
  ASSERT_NE(pass, nullptr);
  // The top-right quarter of the window: pixels 32 to 63 on both axes.
  pass->SetRect(0.5f, 0.5f, 1.0f, 1.0f);
  pass->SetMaterial(&material);
  RECORDER recorder;
  pass->AddObserver(&recorder);

  for (int frame = 0; frame < 2; frame++)
  {
    ClearFrame(0.0f, 0.0f, 1.0f);
    recorder.codes.clear();
    scene->Render();
    // Drawn twice: Begin publishes 27 each time, End once more after the second.
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{17, 27, 17, 27, 27})) << "frame " << frame;

    // Left half of the plane: the stencil holds 1 and the main pass drew there.
    EXPECT_EQ(Stencil(40, 48), 1) << "frame " << frame;
    ExpectNear(PixelRGB(40, 48), {0, 255, 0}, "inside the mask");
    // Right half: "Mask" drew the picture, blended at full alpha; the main pass did not draw.
    EXPECT_EQ(Stencil(56, 48), 0);
    ExpectNear(PixelRGB(56, 48), {200, 100, 50}, "picture");
    // Outside the rectangle: nothing but the clear colour.
    EXPECT_EQ(Stencil(10, 10), 0);
    ExpectNear(PixelRGB(10, 10), {0, 0, 255}, "outside");
    ExpectNear(PixelRGB(40, 20), {0, 0, 255}, "below the rectangle");
  }
  // The stencil test stays on for the passes after it.
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  GLint function = 0;
  glGetIntegerv(GL_STENCIL_FUNC, &function);
  EXPECT_EQ(function, GL_EQUAL);
  EXPECT_EQ(XSTRING(ProgramName(pass->GetPlane()->GetProgram())).Compare(XT("Overlay")), 0);
  ASSERT_NE(pass->GetViewport(), nullptr);
  EXPECT_EQ(pass->GetViewport()->GetType(), GRPVIEWPORTTYPE_ORTHOGRAPHIC);
  pass->RemoveObserver(&recorder);
}

TEST_F(GRPBackgroundPassGLTest, OverlayTakesTheLibraryMaterialOfItsMaterialName)
{
  AddCamera(0.0f, 0.0f, 5.0f);
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  GRPMATERIAL* named = library->CreateMaterial(XT("OverlayBadge"));
  ASSERT_NE(named, nullptr);
  GRPOVERLAYPASS* pass = dynamic_cast<GRPOVERLAYPASS*>(scene->CreatePass(XT("overlay"), 0, true));
  ASSERT_NE(pass, nullptr);
  pass->SetMaterialName(XT("OverlayBadge"));
  scene->Render();
  ASSERT_NE(pass->GetPlane()->GetParent(), nullptr);
  EXPECT_EQ(pass->GetPlane()->GetParent()->GetMaterial(), named);
  EXPECT_EQ(pass->GetMaterial(), nullptr);
  GRPMATERIALLIBRARY::DelInstance();
}

TEST_F(GRPBackgroundPassGLTest, PassWithoutASceneFailsItsSetUpOnce)
{
  tracecapture::StartCapture();
  GRPBACKGROUNDPASS pass(XT("loose"));
  EXPECT_FALSE(pass.Draw());
  EXPECT_TRUE(tracecapture::Traced("GRPBACKGROUNDPASS::Ini"));
  XTRACE::SetSink(nullptr);
  // Not tried again: the pass counts as set up and draws nothing.
  EXPECT_TRUE(pass.Draw());
  EXPECT_EQ(pass.GetElementList()->GetSize(), 0u);
  EXPECT_EQ(pass.GetPlane()->GetParent(), nullptr);
}
