// The stencil writer, the picture-in-picture viewport pass and the depth pre-pass drawn through a scene
// into the window and read back with glReadPixels, and the pass manager's rows for them.
#include "GRPBackgroundPass.h"
#include "GRPCamera.h"
#include "GRPDepthPass.h"
#include "GRPElement.h"
#include "GRPMaterial.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPOpenGLState.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPStencilPass.h"
#include "GRPTexture.h"
#include "GRPViewport.h"
#include "GRPViewportPass.h"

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

const RGB RED = {255, 0, 0};
const RGB GREEN = {0, 255, 0};
const RGB BLUE = {0, 0, 255};

GLint GetInteger(GLenum name)
{
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}
} // namespace

class GRPStencilViewportDepthPassGLTest : public SceneGLTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(SceneGLTest::SetUp());
    camera = AddCamera(XT("Main"), 0.0f, 0.0f, 5.0f);
    SelectCamera(scene, camera);
  }
  void TearDown() override
  {
    GRPOPENGLSTATE::SetStencilTest(false);
    GRPOPENGLSTATE::SetScissor(false, 0, 0, 0, 0);
    SceneGLTest::TearDown();
  }

  // A named camera at the position looking at the origin; the current camera stays.
  GRPCAMERA* AddCamera(const XCHAR* name, float x, float y, float z)
  {
    GRPCAMERA* made = CreateCamera(scene, x, y, z);
    if (made)
      made->SetName(name);
    return made;
  }

  GRPCAMERA* camera = nullptr;
};

TEST_F(GRPStencilViewportDepthPassGLTest, ManagerMakesEachClassByTypeNameWithItsDefaults)
{
  struct ROW
  {
    const XCHAR* type;
    const XCHAR* name;
    GRPPASS* (*make)();
    int32_t priority;
    uint32_t word;
    uint32_t clearmask;
    const char* programkey;
    bool clone;
  };
  const ROW rows[] = {
      {XT("STENCIL"), XT("stencil"), []() -> GRPPASS* { return new GRPSTENCILPASS(); }, 0, 0x1E26, 0, "BAS",
       false},
      {XT("ViewPort"), XT("background"), []() -> GRPPASS* { return new GRPVIEWPORTPASS(XT("background")); },
       100, 0x26, 0x100, nullptr, true},
      {XT("depth"), XT("depth"), []() -> GRPPASS* { return new GRPDEPTHPASS(XT("depth")); }, 100, 0x2E, 0x100,
       "BAS", true},
  };
  GRPPASSMANAGER* manager = GRPPASSMANAGER::GetInstance();
  for (const ROW& row : rows)
  {
    SCOPED_TRACE(static_cast<int>(&row - rows));
    GRPPASS* made = manager->Create(row.type, 42);
    ASSERT_NE(made, nullptr);
    std::unique_ptr<GRPPASS> direct(row.make());
    EXPECT_EQ(typeid(*made), typeid(*direct));
    EXPECT_EQ(made->GetName()->Compare(row.name), 0);
    EXPECT_EQ(made->GetPriority(), 42);

    EXPECT_EQ(direct->GetPriority(), row.priority);
    EXPECT_EQ(direct->GetRenderState(), row.word);
    EXPECT_EQ(direct->GetIterations(), 1);
    EXPECT_EQ(direct->GetPassType(), GRPPASSTYPE_DEFAULT);
    EXPECT_EQ(direct->GetClearMask(), row.clearmask);
    EXPECT_EQ(direct->IsClone(), row.clone);
    if (row.programkey)
    {
      ASSERT_NE(direct->GetProgram(), nullptr);
      EXPECT_STREQ(direct->GetProgram()->GetKey(), row.programkey);
    }
    else
      EXPECT_EQ(direct->GetProgram(), nullptr);
  }
  // The depth pass's program is the one named "Basic".
  EXPECT_EQ(GRPDEPTHPASS(XT("depth")).GetProgram(),
            GRPSHADERLIBRARY::GetInstance()->GetProgramByName(XT("Basic")));
}

// The stencil pass marks its elements' pixels with its reference; the main pass after it draws only
// there.
TEST_F(GRPStencilViewportDepthPassGLTest, StencilPassWritesItsReferenceAndLimitsTheLaterPasses)
{
  struct CASE
  {
    uint64_t guid;
    int reference;
  };
  // No identifier writes 1; an identifier writes its low bits, and the later test looks for the same.
  const CASE cases[] = {{0, 1}, {5, 5}, {0x700000003ull, 3}};
  AddSquare(GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f), 40.0f, 0.0f);
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.reference);
    GRPSTENCILPASS* pass = dynamic_cast<GRPSTENCILPASS*>(scene->CreatePass(XT("stencil"), 0, true));
    ASSERT_NE(pass, nullptr);
    pass->SetGUID(c.guid);
    EXPECT_EQ(pass->GetReference(), c.reference);
    // A small square in the middle, in the stencil pass only.
    GRPNODE* node = scene->CreateNode();
    node->SetScale(2.0f);
    auto mark = std::make_unique<GRPELEMENT>();
    mark->SetMesh(MakeSquare());
    mark->SetNode(node);
    ASSERT_TRUE(pass->Add(mark.get()));

    ClearFrame(0.0f, 0.0f, 1.0f);
    scene->Render();
    EXPECT_EQ(Stencil(SIZE / 2, SIZE / 2), c.reference);
    EXPECT_EQ(Stencil(2, 2), 0);
    // No colour from the stencil pass; the green square only inside the mark.
    EXPECT_EQ(PixelRGB(SIZE / 2, SIZE / 2), GREEN);
    EXPECT_EQ(PixelRGB(2, 2), BLUE);
    EXPECT_EQ(PixelRGB(SIZE - 3, SIZE / 2), BLUE);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(GetInteger(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(GetInteger(GL_STENCIL_REF), c.reference);
    EXPECT_EQ(GetInteger(GL_STENCIL_WRITEMASK), 0);

    pass->Remove(mark.get());
    scene->GetPasses()->Delete(pass);
  }
}

// The inset draws the main pass's elements through its own camera into its rectangle, and clears only
// the depth there: a backdrop after it still finds the frame's depth outside the inset.
TEST_F(GRPStencilViewportDepthPassGLTest, ViewportPassDrawsIntoItsRectangleOnly)
{
  AddSquare(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), 4.0f, 0.0f);
  GRPVIEWPORTPASS* pass = dynamic_cast<GRPVIEWPORTPASS*>(scene->CreatePass(XT("viewport"), 150, true));
  ASSERT_NE(pass, nullptr);
  pass->SetRect(0.7f, 0.7f, 1.0f, 1.0f);
  // Named before the camera exists: the set-up finds it.
  pass->SetCameraByName(XT("Inset"));
  EXPECT_EQ(pass->GetCamera(), nullptr);
  GRPCAMERA* inset = AddCamera(XT("Inset"), 0.0f, 0.0f, 1.2f);

  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16; i++)
    pixels.insert(pixels.end(), {0, 255, 0, 255});
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromData(pixels.data(), pixels.size(), 4, 4, 4, 32, 0));
  GRPMATERIAL material(XT("Backdrop"));
  ASSERT_TRUE(material.AddLayer(0, &texture));
  GRPBACKGROUNDPASS* backdrop =
      dynamic_cast<GRPBACKGROUNDPASS*>(scene->CreatePass(XT("background"), 999, true));
  ASSERT_NE(backdrop, nullptr);
  backdrop->SetMaterial(&material);

  ClearFrame(0.0f, 0.0f, 1.0f);
  scene->Render();
  EXPECT_EQ(pass->GetCamera(), inset);
  EXPECT_EQ(pass->GetElementList(), scene->GetMainPass()->GetElementList());
  ASSERT_NE(pass->GetViewport(), nullptr);
  EXPECT_EQ(pass->GetViewport()->GetType(), GRPVIEWPORTTYPE_PERSPECTIVE);
  // 0.7 x 64 = 44.8: the inset covers pixels 44 to 63 on both axes; its close camera fills it red.
  EXPECT_EQ(PixelRGB(SIZE - 2, SIZE - 2), RED);
  EXPECT_EQ(PixelRGB(46, 46), RED);
  // The main frame: the square in the middle, the backdrop around it and beside the inset.
  EXPECT_EQ(PixelRGB(SIZE / 2, SIZE / 2), RED);
  EXPECT_EQ(PixelRGB(SIZE - 2, SIZE / 2), GREEN);
  EXPECT_EQ(PixelRGB(50, 38), GREEN);
  EXPECT_EQ(PixelRGB(2, 2), GREEN);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// With a depth pass before it, the main pass shades with GL_EQUAL and no depth writes, so only the
// nearest fragment of each pixel is drawn, whatever the order of the elements.
TEST_F(GRPStencilViewportDepthPassGLTest, DepthPrePassTurnsTheMainPassIntoAnEqualDepthPass)
{
  // The near square is listed first, the far one after it.
  AddSquare(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), 2.0f, 1.0f);
  AddSquare(GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f), 4.0f, 0.0f);
  GRPPASS* main = scene->GetMainPass();
  main->SetDepthTest(true);
  main->SetDepthWrite(true);
  // Without the pre-pass, and with depth writes off, the far square drawn last covers the near one.
  main->SetDepthWrite(false);
  ClearFrame(0.0f, 0.0f, 1.0f);
  scene->Render();
  EXPECT_EQ(PixelRGB(SIZE / 2, SIZE / 2), GREEN);
  main->SetDepthWrite(true);

  GRPDEPTHPASS* pass = dynamic_cast<GRPDEPTHPASS*>(scene->CreatePass(XT("depth"), 50, true));
  ASSERT_NE(pass, nullptr);
  for (int frame = 0; frame < 2; frame++)
  {
    ClearFrame(0.0f, 0.0f, 1.0f);
    scene->Render();
    EXPECT_EQ(pass->GetElementList(), main->GetElementList());
    EXPECT_EQ(main->GetRenderState(), 0x2Eu);
    // The far square's hidden fragments fail GL_EQUAL; each pixel keeps its nearest square's colour,
    // not the pre-pass's white.
    EXPECT_EQ(PixelRGB(SIZE / 2, SIZE / 2), RED);
    EXPECT_EQ(PixelRGB(SIZE / 2 + 8, SIZE / 2), GREEN);
    EXPECT_EQ(PixelRGB(2, 2), BLUE);
    EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_EQUAL);
    GLboolean depthmask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthmask);
    EXPECT_FALSE(depthmask);
  }
}

// A pass's own viewport takes the size of the scene's screen.
TEST_F(GRPStencilViewportDepthPassGLTest, OwnViewportTakesTheScreensSize)
{
  GRPSCREEN* screen = window->GetScreen();
  ASSERT_NE(screen, nullptr);
  GRPSCENE withscreen(screen);
  ASSERT_TRUE(withscreen.CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA |
                                        GRPSCENESETUP_VIEWPORT));
  // The scene's own viewport sized otherwise: the pass must not copy it.
  withscreen.GetCurrentViewport()->SetWindowSize(10.0f, 20.0f);
  GRPPASS* pass = withscreen.CreatePass(XT("viewport"), 150, true);
  ASSERT_NE(pass, nullptr);
  withscreen.Render();
  ASSERT_NE(pass->GetViewport(), nullptr);
  float width = 0.0f;
  float height = 0.0f;
  pass->GetViewport()->GetWindowSize(width, height);
  EXPECT_EQ(width, static_cast<float>(screen->GetWidth()));
  EXPECT_EQ(height, static_cast<float>(screen->GetHeight()));
  EXPECT_EQ(width, static_cast<float>(SIZE));
}
