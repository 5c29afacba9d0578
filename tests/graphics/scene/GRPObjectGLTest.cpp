// The loaded object's drawing of the elements of the bound program, read back with glReadPixels, and
// the passes it lists for a scene description.
#include "GRPElement.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPOpenGLState.h"
#include "GRPPass.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPViewport.h"

#include "../render/PassSceneTestSupport.h"

#include <GL/glew.h>

#include <array>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

constexpr int SIZE = 64;
const std::array<int, 4> BLACK = {0, 0, 0, 255};
const std::array<int, 4> RED = {255, 0, 0, 255};
const std::array<int, 4> GREEN = {0, 255, 0, 255};
const std::array<int, 4> WHITE = {255, 255, 255, 255};
} // namespace

class GRPObjectGLTest : public RenderGLProgramsTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLProgramsTest::SetUp());
    // A scene whose main pass has its matrices, as after a frame.
    scene = new GRPSCENE();
    ASSERT_TRUE(
        scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA | GRPSCENESETUP_VIEWPORT));
    GRPVIEWPORT* viewport = scene->GetCurrentViewport();
    ASSERT_NE(nullptr, viewport);
    viewport->SetWindowSize(SIZE, SIZE);
    viewport->SetSize(1.0f, 1.0f);
    ASSERT_TRUE(scene->GetMainPass()->ComputeMatrices());
    ASSERT_NE(nullptr, scene->GetMainPass()->GetProjectionMatrix());

    GRPOPENGLSTATE::SetDepthTest(false);
    GRPOPENGLSTATE::SetCulling(false, GRPOPENGLSTATE_CULL_BACK);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    identity.LoadIdentity();
  }
  void TearDown() override
  {
    // The scene's main pass belongs to the pass manager: the scene goes first.
    DeleteScene(scene);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  static GRPSHADERPROGRAM* Program(const char* key)
  {
    return GRPSHADERLIBRARY::GetInstance()->GetProgramByKey(key);
  }

  // A square of the object at x (device coordinates) in the colour, drawn by the program, its matrices
  // made with identity view and projection as a pass would make them.
  GRPELEMENT* AddSquare(GRPOBJECT& object, float x, const GRPCOLOR& colour, const char* key)
  {
    GRPNODE* node = object.CreateNode();
    node->SetPosition(x, 0.0f, 0.0f);
    node->Update();
    GRPELEMENT* element = MakeElement(MakeSquare(), node, colour, key);
    EXPECT_TRUE(object.AddElement(element));
    element->UpdateMatrices(identity, identity, identity);
    return element;
  }

  // The three squares' centres: left, middle, right.
  static std::array<std::array<int, 4>, 3> Squares()
  {
    return {Pixel(16, SIZE / 2), Pixel(32, SIZE / 2), Pixel(48, SIZE / 2)};
  }

  GRPSCENE* scene = nullptr;
  GRPMATRIX identity;
};

TEST_F(GRPObjectGLTest, DrawElementsDrawsOnlyTheElementsOfTheBoundProgram)
{
  GRPOBJECT object;
  AddSquare(object, -0.5f, GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), "SDF");
  AddSquare(object, 0.0f, GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f), "BAS");
  AddSquare(object, 0.5f, GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f), "SDF");

  // Nothing bound: nothing drawn.
  GRPSHADERPROGRAM::UseHandle(0);
  EXPECT_TRUE(object.DrawElements(&identity, scene));
  EXPECT_EQ((std::array<std::array<int, 4>, 3>{BLACK, BLACK, BLACK}), Squares());

  // The diffuse program: its two squares in their colours, the white program's square left out.
  GRPSHADERPROGRAM::Use(Program("SDF"));
  EXPECT_TRUE(object.DrawElements(&identity, scene));
  EXPECT_EQ((std::array<std::array<int, 4>, 3>{RED, BLACK, GREEN}), Squares());

  GRPSHADERPROGRAM::Use(Program("BAS"));
  EXPECT_TRUE(object.DrawElements(&identity, scene));
  EXPECT_EQ((std::array<std::array<int, 4>, 3>{RED, WHITE, GREEN}), Squares());
}

TEST_F(GRPObjectGLTest, DrawElementsNeedsTheScenesMainPass)
{
  GRPOBJECT object;
  AddSquare(object, 0.0f, GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), "SDF");
  GRPSHADERPROGRAM::Use(Program("SDF"));
  GRPSCENE bare;
  EXPECT_FALSE(object.DrawElements(&identity, nullptr));
  EXPECT_FALSE(object.DrawElements(&identity, &bare));
  EXPECT_EQ(BLACK, Pixel(32, SIZE / 2));
}

TEST_F(GRPObjectGLTest, PassesAreListedAndOutliveTheObject)
{
  GRPPASS first(XT("first"));
  GRPPASS* made = scene->CreatePass(XT("pass"), 50, false);
  ASSERT_NE(nullptr, made);
  {
    GRPOBJECT object;
    EXPECT_TRUE(object.AddPass(&first));
    EXPECT_TRUE(object.AddPass(made));
    EXPECT_TRUE(object.AddPass(&first));
    ASSERT_EQ(3u, object.GetPasses()->GetSize());
    EXPECT_EQ(&first, object.GetPasses()->Get(0));
    EXPECT_EQ(made, object.GetPasses()->Get(1));
  }
  // Neither the pass built here nor the pass manager's was deleted with the object.
  EXPECT_NE(-1, GRPPASSMANAGER::GetInstance()->GetPasses()->Find(made));
  EXPECT_EQ(50, made->GetPriority());
  EXPECT_EQ(0, first.GetName()->Compare(XT("first")));
}
