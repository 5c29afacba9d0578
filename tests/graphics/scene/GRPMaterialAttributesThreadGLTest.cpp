// A library material drawn on the main thread while a load on another thread gives the same material
// to the nodes it builds, as when a scene whose material is already on screen is loaded again. Drawing
// must write nothing the load reads (the program runs under ThreadSanitizer as well, whose report fails
// it), and both sides must see the material's values.
#include "GRPElement.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPShaderProgram.h"

#include "../render/RenderGLTestSupport.h"
#include "MeshTestSupport.h"

#include <GL/glew.h>

#include <thread>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

constexpr int SIZE = 64;
// Enough of both that the draws and the copies overlap; the verdict does not depend on how they do.
constexpr int FRAMES = 100;
constexpr int COPIES = 100;

class GRPMaterialAttributesThreadGLTest : public RenderGLProgramsTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLProgramsTest::SetUp());
    GRPOPENGLSTATE::SetDepthTest(false);
    GRPOPENGLSTATE::SetCulling(false, GRPOPENGLSTATE_CULL_BACK);
    glViewport(0, 0, SIZE, SIZE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    identity.LoadIdentity();
  }
  void TearDown() override
  {
    GRPSHADERPROGRAM::ResetCurrent();
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GRPMATERIALLIBRARY::DelInstance();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // What a pass does for an element: matrices, its program current, the drawable's draw.
  void DrawElement(GRPELEMENT& element)
  {
    element.GetNode()->Update();
    element.UpdateMatrices(identity, identity, identity);
    GRPSHADERPROGRAM::Use(element.GetProgram());
    element.Draw(&identity, &identity, &identity);
  }

  GRPMATRIX identity;
};
} // namespace

TEST_F(GRPMaterialAttributesThreadGLTest, DrawingALibraryMaterialWhileALoadGivesItToNewNodes)
{
  GRPMATERIAL* material = GRPMATERIALLIBRARY::GetInstance()->CreateMaterial(XT("shared"));
  ASSERT_NE(material, nullptr);
  GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
  // Changed since it was last packed: the first draw rebuilds the packed matrix while the load runs.
  attributes.SetDiffuse(GRPCOLOR(1.0f, 0.5f, 0.25f, 1.0f));
  attributes.SetOpacity(0.75f);
  ASSERT_TRUE(attributes.IsDirty());

  GRPNODE node;
  node.SetMaterial(material);
  GRPELEMENT element;
  element.SetMesh(MakeSquare());
  element.SetNode(&node);
  element.SetProgram(element.SelectProgram());
  ASSERT_NE(element.GetProgram(), nullptr);

  int copied = 0;
  std::thread load(
      [material, &copied]
      {
        for (int copy = 0; copy < COPIES; copy++)
        {
          GRPNODE built;
          built.SetMaterial(material);
          GRPMATERIALATTRIBUTES* taken = built.GetMaterialAttributes();
          if (taken->GetDiffuse().GetGreen() == 0.5f && taken->GetOpacity() == 0.75f && taken->IsDirty())
            copied++;
        }
      });
  for (int frame = 0; frame < FRAMES; frame++)
  {
    glClear(GL_COLOR_BUFFER_BIT);
    DrawElement(element);
  }
  load.join();

  EXPECT_EQ(copied, COPIES);
  // The square covers the middle of the window in the material's diffuse colour.
  const std::array<int, 3> colour = PixelRGB(SIZE / 2, SIZE / 2);
  EXPECT_NEAR(colour[0], 255, 1);
  EXPECT_NEAR(colour[1], 128, 1);
  EXPECT_NEAR(colour[2], 64, 1);
  // Drawing left the material's own values as they were.
  EXPECT_FLOAT_EQ(attributes.GetOpacity(), 0.75f);
  EXPECT_FLOAT_EQ(attributes.GetDiffuseFactor(), 1.0f);
}
