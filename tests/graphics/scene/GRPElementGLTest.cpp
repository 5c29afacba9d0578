// Elements drawn into the window with built-in programs and read back with glReadPixels, and the GL
// buffers and attribute arrays their upload leaves behind.
#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPOpenGLState.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPTexture.h"

#include "../render/RenderGLTestSupport.h"
#include "MeshLetGoTestSupport.h"
#include "MeshTestSupport.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

constexpr int SIZE = 64;

// MakeSquare moved 0.5 along x: pixels 40 to 55 across, 24 to 39 up.
GRPMESH* MakeShiftedSquare()
{
  GRPMESH* mesh = MakeSquare();
  for (int32_t vertex = 0; vertex < mesh->GetNumVertex(); vertex++)
    mesh->GetVertexData()[vertex].position[0] += 0.5f;
  return mesh;
}

bool AttributeEnabled(GLuint location)
{
  GLint enabled = GL_FALSE;
  glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  return enabled == GL_TRUE;
}
} // namespace

class GRPElementGLTest : public RenderGLProgramsTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLProgramsTest::SetUp());
    GRPOPENGLSTATE::SetDepthTest(false);
    GRPOPENGLSTATE::SetCulling(false, GRPOPENGLSTATE_CULL_BACK);
    glViewport(0, 0, SIZE, SIZE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    identity.LoadIdentity();
    GRPFRAMESTATISTICS::StartFrame();
  }
  void TearDown() override
  {
    GRPSHADERPROGRAM::ResetCurrent();
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  static GRPSHADERPROGRAM* Program(const XCHAR* name)
  {
    return GRPSHADERLIBRARY::GetInstance()->GetProgramByName(name);
  }

  // What a pass does for an element: matrices, its program current, the drawable's draw.
  void DrawElement(GRPELEMENT& element)
  {
    element.GetNode()->Update();
    element.UpdateMatrices(identity, identity, identity);
    GRPSHADERPROGRAM::Use(element.GetProgram());
    element.Draw(&identity, &identity, &identity);
  }

  // Orange elements on the node, drawn with "Diffuse": the first owns a square (pixels 24 to 39 both
  // ways), the second shares it and the third shares it through the second.
  static void MakeSharedSquare(GRPNODE& node, std::span<std::unique_ptr<GRPELEMENT>> elements)
  {
    for (std::unique_ptr<GRPELEMENT>& element : elements)
    {
      element = std::make_unique<GRPELEMENT>();
      element->SetNode(&node);
      element->SetColor(GRPCOLOR(1.0f, 0.5f, 0.25f, 1.0f));
      element->SetProgram(Program(XT("Diffuse")));
    }
    elements[0]->SetMesh(MakeSquare());
    elements[1]->ShareMesh(elements[0].get());
    elements[2]->ShareMesh(elements[1].get());
  }

  static std::array<int, 4> Pixel(int x, int y)
  {
    uint8_t rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  }

  static void ExpectPixel(int x, int y, std::array<int, 4> expected)
  {
    const std::array<int, 4> pixel = Pixel(x, y);
    for (int channel = 0; channel < 3; channel++)
      EXPECT_NEAR(pixel[static_cast<size_t>(channel)], expected[static_cast<size_t>(channel)], 1)
          << "pixel " << x << ", " << y << " channel " << channel;
  }

  GRPMATRIX identity;
};

TEST_F(GRPElementGLTest, DiffuseElementLandsWhereItsNodePutsIt)
{
  GRPNODE node;
  node.SetPosition(0.5f, 0.5f, 0.0f);
  GRPELEMENT element;
  element.SetMesh(MakeSquare());
  element.SetNode(&node);
  element.SetColor(GRPCOLOR(1.0f, 0.5f, 0.25f, 1.0f));
  element.SetProgram(element.SelectProgram());
  ASSERT_NE(element.GetProgram(), nullptr);
  ASSERT_STREQ(element.GetProgram()->GetKey(), "SDF");
  EXPECT_EQ(element.GetMesh()->GetVertexBuffer(), 0u);

  DrawElement(element);
  EXPECT_TRUE(element.IsUploaded());
  EXPECT_NE(element.GetMesh()->GetVertexBuffer(), 0u);
  EXPECT_NE(element.GetMesh()->GetIndexBuffer(), 0u);

  // The square spans x and y 0.25 to 0.75 on the screen: pixels 40 to 55 (centres 0.266 to 0.734).
  const std::array<int, 4> colour = {255, 128, 64, 255};
  const std::array<int, 4> black = {0, 0, 0, 255};
  for (auto [x, y, expected] : {std::tuple{48, 48, colour},
                                {40, 40, colour},
                                {55, 55, colour},
                                {39, 48, black},
                                {56, 48, black},
                                {48, 39, black},
                                {48, 56, black},
                                {20, 20, black}})
    ExpectPixel(x, y, expected);

  const GRPFRAMECOUNTERS& statistics = GRPFRAMESTATISTICS::GetCounters();
  EXPECT_EQ(statistics.drawcalls, 1);
  EXPECT_EQ(statistics.faces, 2);
  EXPECT_EQ(statistics.bufferbinds, 1);

  // Drawn again from the same buffer: no bind; alpha 0.5 or a suppressed draw draw nothing.
  DrawElement(element);
  EXPECT_EQ(statistics.bufferbinds, 1);
  EXPECT_EQ(statistics.drawcalls, 2);
  glClear(GL_COLOR_BUFFER_BIT);
  element.SetAlpha(0.5f);
  DrawElement(element);
  element.SetAlpha(1.0f);
  element.SetDrawSuppressed(true);
  DrawElement(element);
  ExpectPixel(48, 48, black);
  EXPECT_EQ(statistics.drawcalls, 2);
}

TEST_F(GRPElementGLTest, TexturedElementModulatesItsBaseTexture)
{
  const uint8_t texels[16] = {10, 200, 60, 255, 10, 200, 60, 255, 10, 200, 60, 255, 10, 200, 60, 255};
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromData(texels, sizeof(texels), 2, 2, 4, 32, 0));
  GRPMATERIAL material;
  ASSERT_TRUE(material.AddLayer(GRPMATERIAL_LAYER_BASE, &texture));
  material.GetAttributes().SetDiffuseFactor(0.5f);
  GRPNODE node;
  node.SetMaterial(&material);
  node.GetMaterialAttributes()->SetDiffuseFactor(0.8f);
  node.SetPosition(-0.5f, 0.0f, 0.0f);
  GRPELEMENT element;
  element.SetMesh(MakeSquare());
  element.SetNode(&node);
  element.SetLit(false);
  element.SetProgram(element.SelectProgram());
  ASSERT_NE(element.GetProgram(), nullptr);
  ASSERT_STREQ(element.GetProgram()->GetKey(), "STX");

  DrawElement(element);
  // x -0.75 to -0.25 (pixels 8 to 23), y -0.25 to 0.25 (pixels 24 to 39); the texel times the diffuse
  // factor of the material (0.5) and that of the node (0.8).
  for (auto [x, y] : {std::pair{8, 24}, {16, 32}, {23, 39}})
    ExpectPixel(x, y, {4, 80, 24, 255});
  ExpectPixel(24, 32, {0, 0, 0, 255});
  ExpectPixel(16, 40, {0, 0, 0, 255});
  EXPECT_TRUE(texture.IsUploaded());
  node.SetMaterial(nullptr);
}

TEST_F(GRPElementGLTest, UploadEnablesTheAttributesTheElementUses)
{
  GRPNODE node;
  GRPELEMENT plain;
  plain.SetMesh(MakeSquare());
  plain.SetNode(&node);
  ASSERT_TRUE(plain.UploadBuffers());
  for (GLuint location = 0; location < 4; location++)
    EXPECT_TRUE(AttributeEnabled(location)) << location;
  EXPECT_FALSE(AttributeEnabled(GRPVERTEX_CHANNEL_TEXCOORD));
  EXPECT_FALSE(AttributeEnabled(GRPVERTEX_CHANNEL_MORPH1));
  EXPECT_EQ(GRPOPENGLSTATE::GetArrayBuffer(), -1);

  // The buffer names are kept across uploads.
  const uint32_t vertexbuffer = plain.GetMesh()->GetVertexBuffer();
  const uint32_t indexbuffer = plain.GetMesh()->GetIndexBuffer();
  ASSERT_TRUE(plain.UploadBuffers());
  EXPECT_EQ(plain.GetMesh()->GetVertexBuffer(), vertexbuffer);
  EXPECT_EQ(plain.GetMesh()->GetIndexBuffer(), indexbuffer);

  GRPMATERIAL material;
  node.SetMaterial(&material);
  ASSERT_TRUE(plain.UploadBuffers());
  EXPECT_TRUE(AttributeEnabled(GRPVERTEX_CHANNEL_TEXCOORD));
  node.SetMaterial(nullptr);

  // With a deformer the morph positions follow, as far as the GL has locations: llvmpipe's 16 hold
  // morph targets 1 to 9, and locations 16 to 18 are skipped without a GL error.
  GRPOPENGLSTATE::ResetState();
  const GLint maximum = GRPOPENGLSTATE::GetMaxVertexAttribs();
  ASSERT_GT(maximum, GRPVERTEX_CHANNEL_MORPH1);
  GRPELEMENT morphing;
  morphing.SetSharedMesh(plain.GetMesh());
  morphing.SetNode(&node);
  GRPDEFORMER deformer;
  deformer.SetElement(&morphing);
  morphing.AddDeformer(&deformer);
  plain.GetMesh()->SetUploaded(false);
  ASSERT_TRUE(morphing.UploadBuffers());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (GLint location = GRPVERTEX_CHANNEL_MORPH1; location < maximum && location <= GRPVERTEX_CHANNEL_MORPH12;
       location++)
    EXPECT_TRUE(AttributeEnabled(static_cast<GLuint>(location))) << location;
  GLint stride = 0;
  glGetVertexAttribiv(GRPVERTEX_CHANNEL_MORPH1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
  EXPECT_EQ(stride, 232);
  void* offset = nullptr;
  glGetVertexAttribPointerv(GRPVERTEX_CHANNEL_MORPH1 + 1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), 100u);
  GRPOPENGLSTATE::ResetState();
}

TEST_F(GRPElementGLTest, DeletedMeshesReleaseTheirBuffersAndTheCacheForgetsThem)
{
  GRPNODE node;
  GRPELEMENT element;
  element.SetMesh(MakeSquare());
  element.SetNode(&node);
  element.SetProgram(Program(XT("Diffuse")));
  DrawElement(element);
  const GLuint vertexbuffer = element.GetMesh()->GetVertexBuffer();
  ASSERT_EQ(GRPOPENGLSTATE::GetArrayBuffer(), static_cast<int64_t>(vertexbuffer));
  ASSERT_TRUE(glIsBuffer(vertexbuffer));
  element.SetMesh(nullptr);
  EXPECT_FALSE(glIsBuffer(vertexbuffer));
  EXPECT_EQ(GRPOPENGLSTATE::GetArrayBuffer(), -1);
}

// An element that shares its square through another sharer draws the owner's two triangles, whichever
// of the three elements goes first and which goes next.
TEST_F(GRPElementGLTest, ASharerOfASharerDrawsTheOwnersMeshInEveryDeletionOrder)
{
  const std::array<int, 4> colour = {255, 128, 64, 255};
  std::array<size_t, 3> order = {0, 1, 2};
  do
  {
    SCOPED_TRACE(testing::Message() << "deleted " << order[0] << ", " << order[1]);
    GRPNODE node;
    std::array<std::unique_ptr<GRPELEMENT>, 3> elements;
    MakeSharedSquare(node, elements);
    for (size_t step = 0; step < 2; step++)
    {
      elements[order[step]].reset();
      for (const std::unique_ptr<GRPELEMENT>& element : elements)
      {
        if (!element)
          continue;
        glClear(GL_COLOR_BUFFER_BIT);
        GRPFRAMESTATISTICS::StartFrame();
        DrawElement(*element);
        EXPECT_EQ(GRPFRAMESTATISTICS::GetCounters().faces, 2);
        ExpectPixel(32, 32, colour);
        ExpectPixel(20, 32, {0, 0, 0, 255});
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// An owner lets go of the square it has drawn, in each way, while one element shares it and another
// shares it through that one: each sharer draws the square's two triangles from the very buffers the
// owner drew, which go with the last sharer, the owner draws what it was given, and so on whichever
// element goes first, the other owner among them.
TEST_F(GRPElementGLTest, SharersDrawTheirSquareAfterItsOwnerLetsGoOfItInEveryWay)
{
  const std::array<int, 4> colour = {255, 128, 64, 255};
  const std::array<int, 4> black = {0, 0, 0, 255};
  const std::unique_ptr<GRPMESH> library(MakeShiftedSquare());
  for (const MESHLETGO& way : MESHLETGOWAYS)
  {
    // The owner, its sharer, a sharer of that sharer and the other owner.
    std::array<size_t, 4> order = {0, 1, 2, 3};
    do
    {
      SCOPED_TRACE(testing::Message()
                   << way.what << ", deleted " << order[0] << order[1] << order[2] << order[3]);
      GRPNODE node;
      std::array<std::unique_ptr<GRPELEMENT>, 4> elements;
      MakeSharedSquare(node, elements);
      elements[3]->SetMesh(MakeShiftedSquare());
      DrawElement(*elements[0]);
      const GLuint buffer = elements[0]->GetMesh()->GetVertexBuffer();
      ASSERT_TRUE(glIsBuffer(buffer));
      way.letgo(*elements[0], MakeShiftedSquare, *elements[3], library.get());
      for (size_t step = 0; step <= order.size(); step++)
      {
        const bool shown = elements[1] || elements[2];
        EXPECT_EQ(glIsBuffer(buffer), shown ? GL_TRUE : GL_FALSE);
        for (size_t index = 0; index < elements.size(); index++)
        {
          if (!elements[index])
            continue;
          const bool square = index == 1 || index == 2;
          const bool shifted = index == 3 || (index == 0 && way.shows);
          glClear(GL_COLOR_BUFFER_BIT);
          GRPFRAMESTATISTICS::StartFrame();
          DrawElement(*elements[index]);
          EXPECT_EQ(GRPFRAMESTATISTICS::GetCounters().faces, square || shifted ? 2 : 0)
              << "element " << index;
          ExpectPixel(32, 32, square ? colour : black);
          ExpectPixel(48, 32, shifted ? colour : black);
          if (square)
          {
            EXPECT_EQ(elements[index]->GetMesh()->GetVertexBuffer(), buffer) << "element " << index;
          }
        }
        if (step < order.size())
          elements[order[step]].reset();
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}
