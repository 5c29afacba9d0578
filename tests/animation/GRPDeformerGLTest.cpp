// Skins and morph targets drawn into the window: the uniforms they upload, read back from the
// program, and the pixels of skinned and morphed meshes against the same deformation done on the CPU,
// drawn by the element itself and by a scene's passes.
#include "DeformerTestSupport.h"
#include "GRPDeformer.h"
#include "GRPOpenGLState.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinLimb.h"
#include "GRPSkinPose.h"
#include "GRPSubDeformer.h"
#include "GRPSubDeformerShape.h"

#include "../graphics/render/PassSceneTestSupport.h"
#include "../graphics/render/RenderGLTestSupport.h"

#include <GL/glew.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace deformertest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

constexpr int SIZE = 64;
const glm::vec4 COLOUR = {1.0f, 0.5f, 0.25f, 1.0f};

void SetFromGlm(GRPMATRIX& matrix, const glm::mat4& value)
{
  std::copy(glm::value_ptr(value), glm::value_ptr(value) + 16, matrix.GetData());
}

void ExpectMatrix(const float* actual, const glm::mat4& expected, const std::string& what)
{
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(actual[i], glm::value_ptr(expected)[i], 1e-5f) << what << " value " << i;
}

glm::mat4 Rz(float degrees)
{
  return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f));
}

glm::mat4 T(float x, float y, float z = 0.0f)
{
  return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}

// Window coordinates of a point in normalised device coordinates.
glm::vec2 ToPixels(glm::vec2 p)
{
  return (p + 1.0f) * (static_cast<float>(SIZE) / 2.0f);
}

// Signed distances, in pixels, of the point from the triangle's edges, the inside positive.
float InsideBy(const std::array<glm::vec2, 3>& t, glm::vec2 p)
{
  const float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
  float least = 1e9f;
  for (int edge = 0; edge < 3; edge++)
  {
    const glm::vec2 a = t[static_cast<size_t>(edge)];
    const glm::vec2 b = t[static_cast<size_t>((edge + 1) % 3)];
    const float cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    least = std::min(least, (area > 0 ? cross : -cross) / glm::length(b - a));
  }
  return least;
}
} // namespace

class GRPDeformerGLTest : public RenderGLProgramsTest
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
    element.SetNode(&node);
    element.SetColor(GRPCOLOR(COLOUR.r, COLOUR.g, COLOUR.b, COLOUR.a));
  }
  void TearDown() override
  {
    GRPSHADERPROGRAM::ResetCurrent();
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // What a pass does: node matrices, the element's matrices, its program current, the drawable's
  // draw. The programs' lighting gives no light, so that only the emissive colour of the node's
  // attributes shows where a lit program draws.
  void DrawElement()
  {
    glClear(GL_COLOR_BUFFER_BIT);
    node.Update();
    node.UpdateWorldMatrix();
    element.UpdateMatrices(identity, identity, identity);
    GRPSHADERPROGRAM* program = element.GetProgram();
    GRPSHADERPROGRAM::Use(program);
    const glm::mat4 light = glm::mat4(glm::vec4(0.0f, 0.0f, 10.0f, 1.0f), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f),
                                      glm::vec4(0.0f), glm::vec4(0.0f));
    const glm::mat4 dark(0.0f);
    if (program->GetLocations().lightdatamatrix != -1)
      glUniformMatrix4fv(program->GetLocations().lightdatamatrix, 1, GL_FALSE, glm::value_ptr(light));
    if (program->GetLocations().lightcolormatrix != -1)
      glUniformMatrix4fv(program->GetLocations().lightcolormatrix, 1, GL_FALSE, glm::value_ptr(dark));
    element.Draw(&identity, &identity, &identity);
  }

  static glm::vec4 Pixel(int x, int y)
  {
    uint8_t rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return glm::vec4(rgba[0], rgba[1], rgba[2], rgba[3]) / 255.0f;
  }

  // Every pixel whose centre lies more than a pixel inside one of the triangles has the colour, every
  // one more than a pixel outside all of them is black; the pixels along the edges are not judged.
  // Answers the number of pixels found inside.
  static int ExpectCoverage(const std::vector<std::array<glm::vec2, 3>>& triangles, glm::vec4 colour)
  {
    int inside = 0;
    for (int y = 0; y < SIZE; y++)
      for (int x = 0; x < SIZE; x++)
      {
        const glm::vec2 centre(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        float most = -1e9f;
        for (const std::array<glm::vec2, 3>& triangle : triangles)
          most = std::max(most, InsideBy(triangle, centre));
        if (most > -1.0f && most < 1.0f)
          continue;
        const glm::vec4 expected = most >= 1.0f ? colour : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        inside += most >= 1.0f ? 1 : 0;
        const glm::vec4 pixel = Pixel(x, y);
        for (int channel = 0; channel < 3; channel++)
          EXPECT_NEAR(pixel[channel], expected[channel], 1.5f / 255.0f)
              << "pixel " << x << ", " << y << " channel " << channel;
      }
    return inside;
  }

  static std::vector<float> Uniform(GRPSHADERPROGRAM* program, const char* name, int floats)
  {
    std::vector<float> values(static_cast<size_t>(floats));
    const GLint location = glGetUniformLocation(static_cast<GLuint>(program->GetHandle()), name);
    EXPECT_NE(location, -1) << name;
    glGetUniformfv(static_cast<GLuint>(program->GetHandle()), location, values.data());
    return values;
  }

  GRPMATRIX identity;
  GRPNODE node;
  GRPELEMENT element;
};

// Two bones, the second below the first; square A follows bone 0, square B bone 1, square C both by
// halves. The element's node is moved and turned, which the root matrix takes out again.
class GRPSkinGLTest : public GRPDeformerGLTest
{
protected:
  void SetUp() override
  {
    GRPDeformerGLTest::SetUp();
    element.SetMesh(MakeMesh(
        Join({Square(-0.2f, -0.2f, 0.2f, 0), Square(0.2f, 0.0f, 0.2f, 4), Square(0.0f, 0.3f, 0.2f, 8)})));
    node.SetPosition(0.1f, -0.1f, 0.0f);
    node.SetRotation(0.0f, 0.0f, 20.0f);
    limbs[0].SetPosition(-0.3f, 0.1f, 0.0f);
    limbs[0].SetRotation(0.0f, 0.0f, 30.0f);
    limbs[1].SetPosition(0.4f, 0.0f, 0.0f);
    limbs[1].SetRotation(0.0f, 0.0f, -45.0f);
    ASSERT_TRUE(limbs[1].LinkTo(&limbs[0]));
    links[0] = T(0.25f, 0.1f);
    links[1] = Rz(10.0f) * T(-0.2f, 0.05f);
    for (int bone = 0; bone < 2; bone++)
    {
      ASSERT_TRUE(clusters[bone].AddLimb(&limbs[bone]));
      SetFromGlm(clusters[bone].GetLink(), links[bone]);
      for (uint32_t point = 0; point < 4; point++)
      {
        clusters[bone].GetIndices().Add(static_cast<uint32_t>(bone * 4) + point);
        clusters[bone].GetWeights().Add(1.0);
        clusters[bone].GetIndices().Add(8 + point);
        clusters[bone].GetWeights().Add(0.5);
      }
      ASSERT_TRUE(skin.AddCluster(&clusters[bone]));
    }
    ASSERT_TRUE(skin.AddPose(&pose));
    element.SetSkin(&skin);
    ASSERT_TRUE(skin.Ini());
  }
  void TearDown() override
  {
    element.SetSkin(nullptr);
    GRPDeformerGLTest::TearDown();
  }

  void UpdateLimbs()
  {
    for (GRPSKINLIMB& limb : limbs)
    {
      limb.Update();
      limb.UpdateWorldMatrix();
    }
  }

  // The bones' world matrices built with glm from the limbs' transforms.
  std::array<glm::mat4, 2> Bones(float secondangle) const
  {
    const glm::mat4 first = T(-0.3f, 0.1f) * Rz(30.0f);
    return {first, first * T(0.4f, 0.0f) * Rz(secondangle)};
  }

  // The skinned triangles in window pixels: sum over bones of weight x bone x link x position, then
  // model x root, which is the identity.
  std::vector<std::array<glm::vec2, 3>> Skinned(float secondangle)
  {
    const std::array<glm::mat4, 2> bones = Bones(secondangle);
    std::vector<std::array<glm::vec2, 3>> triangles;
    GRPMESH* mesh = element.GetMesh();
    for (int32_t first = 0; first < mesh->GetNumVertex(); first += 3)
    {
      std::array<glm::vec2, 3> triangle;
      for (int corner = 0; corner < 3; corner++)
      {
        const GRPVERTEX& v = mesh->GetVertexData()[first + corner];
        const glm::vec4 p(v.position[0], v.position[1], v.position[2], 1.0f);
        const int32_t square = (first / 6);
        const float w0 = square == 0 ? 1.0f : square == 1 ? 0.0f : 0.5f;
        const glm::vec4 q = w0 * (bones[0] * links[0] * p) + (1.0f - w0) * (bones[1] * links[1] * p);
        triangle[static_cast<size_t>(corner)] = ToPixels(glm::vec2(q));
      }
      triangles.push_back(triangle);
    }
    return triangles;
  }

  GRPSKIN skin;
  GRPSKINLIMB limbs[2];
  GRPSKINCLUSTER clusters[2];
  glm::mat4 links[2];
  GRPSKINPOSE pose;
};

TEST_F(GRPSkinGLTest, UpdateUploadsEachBonesWorldAndBindMatrixAndTheInverseNodeMatrix)
{
  GRPSHADERPROGRAM* program = element.GetProgram();
  ASSERT_NE(program, nullptr);
  EXPECT_STREQ(program->GetKey(), "SKD");
  // A third cluster without limbs: its slot holds the identity, never whatever memory held.
  GRPSKINCLUSTER loose;
  ASSERT_TRUE(skin.AddCluster(&loose));
  UpdateLimbs();
  node.Update();
  node.UpdateWorldMatrix();
  GRPSHADERPROGRAM::Use(program);
  ASSERT_TRUE(skin.Update(program));

  const std::array<glm::mat4, 2> bones = Bones(-45.0f);
  for (int bone = 0; bone < 2; bone++)
  {
    // Built by appending: gcc 12 misreads a literal prefixed to a string temporary in Release builds.
    std::string index = "[";
    index += std::to_string(bone);
    index += "]";
    ExpectMatrix(Uniform(program, ("boneMatrices" + index).c_str(), 16).data(), bones[bone], "bone" + index);
    ExpectMatrix(Uniform(program, ("bonePoseMatrices" + index).c_str(), 16).data(), links[bone],
                 "pose" + index);
  }
  ExpectMatrix(Uniform(program, "boneMatrices[2]", 16).data(), glm::mat4(1.0f), "loose bone");
  ExpectMatrix(Uniform(program, "bonePoseMatrices[2]", 16).data(), glm::mat4(1.0f), "loose pose");
  ExpectMatrix(Uniform(program, "boneRootMatrix", 16).data(), glm::inverse(T(0.1f, -0.1f) * Rz(20.0f)),
               "root");
  skin.GetClusters().DeleteLast();
}

TEST_F(GRPSkinGLTest, ASkinWithoutPoseUploadsNothing)
{
  GRPSHADERPROGRAM* program = element.GetProgram();
  GRPSHADERPROGRAM::Use(program);
  const glm::mat4 marker = T(5.0f, 6.0f, 7.0f);
  glUniformMatrix4fv(program->GetLocations().bonematrices, 1, GL_FALSE, glm::value_ptr(marker));
  glUniformMatrix4fv(program->GetLocations().bonerootmatrix, 1, GL_FALSE, glm::value_ptr(marker));
  skin.GetPoses().DeleteAll();
  UpdateLimbs();
  EXPECT_TRUE(skin.Update(program));
  ExpectMatrix(Uniform(program, "boneMatrices[0]", 16).data(), marker, "bone 0");
  ExpectMatrix(Uniform(program, "boneRootMatrix", 16).data(), marker, "root");
}

TEST_F(GRPSkinGLTest, TwoBoneMeshLandsWhereTheSkinningComputedOnTheCpuPutsIt)
{
  // The basic skinning program draws the element colour, which makes the coverage exact.
  element.SetProgram(GRPSHADERLIBRARY::GetInstance()->GetProgramByName(XT("SkinningBasic")));
  ASSERT_NE(element.GetProgram(), nullptr);
  for (float angle : {-45.0f, 60.0f})
  {
    SCOPED_TRACE(angle);
    limbs[1].SetRotation(0.0f, 0.0f, angle);
    UpdateLimbs();
    DrawElement();
    EXPECT_GT(ExpectCoverage(Skinned(angle), COLOUR), 15);
  }
}

// The skinned element of the suite above drawn by a scene: an orthographic view of half side 1 from a
// camera on +z puts the world's x and y where the element's own draws put them.
class GRPSkinPassGLTest : public GRPSkinGLTest
{
protected:
  void TearDown() override
  {
    DeleteScene(scene);
    GRPSkinGLTest::TearDown();
  }

  // A new scene whose main pass, clearing to black, lists the element.
  void NewScene()
  {
    DeleteScene(scene);
    GRPOPENGLSTATE::ResetState();
    ASSERT_NO_FATAL_FAILURE(CreateScene(scene, SIZE, SIZE));
    GRPVIEWPORT* viewport = scene->GetCurrentViewport();
    viewport->SetType(GRPVIEWPORTTYPE_ORTHOGRAPHIC);
    viewport->SetOrthographicSize(1.0f);
    viewport->UpdateProjection();
    GRPCAMERA* camera = CreateCamera(scene, 0.0f, 0.0f, 5.0f);
    ASSERT_NE(camera, nullptr);
    SelectCamera(scene, camera);
    GRPPASS* main = scene->GetMainPass();
    main->SetClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    main->SetClearColor(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(scene->AddToMainPass(&element));
  }

  GRPSCENE* scene = nullptr;
};

// Each way a pass draws an element shows the pose of the bones: the main pass with the element's
// program, the blending pass once it has taken the transparent element, and a pass drawing with a
// skinning program of its own, to which the bones must go instead of to the element's program.
TEST_F(GRPSkinPassGLTest, PassesDrawTheSkinnedElementInItsPose)
{
  GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
  // The basic skinning program draws the element colour, which makes the coverage exact.
  GRPSHADERPROGRAM* basic = library->GetProgramByName(XT("SkinningBasic"));
  ASSERT_NE(basic, nullptr);
  struct CASE
  {
    const char* what;
    const XCHAR* passtype;
    GRPSHADERPROGRAM* elementprogram;
    GRPSHADERPROGRAM* passprogram;
  };
  const CASE cases[] = {
      {"main pass", nullptr, basic, nullptr},
      {"blending pass", XT("blending"), basic, nullptr},
      {"pass with its own program", XT("skinned"), library->GetProgramByKey("SKD"), basic},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(NewScene());
    element.SetProgram(c.elementprogram);
    element.SetTransparent(c.passtype != nullptr && !c.passprogram);
    GRPPASS* main = scene->GetMainPass();
    GRPPASS* drawing = main;
    if (c.passtype)
    {
      drawing = scene->CreatePass(c.passtype, 200, true);
      ASSERT_NE(drawing, nullptr);
    }
    if (c.passprogram)
    {
      drawing->SetProgram(c.passprogram);
      drawing->SetUsePassProgram(true);
      ASSERT_TRUE(main->Remove(&element));
      ASSERT_TRUE(drawing->Add(&element));
    }
    for (float angle : {-45.0f, 60.0f})
    {
      SCOPED_TRACE(angle);
      limbs[1].SetRotation(0.0f, 0.0f, angle);
      UpdateLimbs();
      // The blending pass takes its elements from the main pass at its first draw, after the main
      // pass drew them: the second frame is the first one it alone draws.
      scene->Render();
      scene->Render();
      EXPECT_NE(drawing->GetElementList()->Find(&element), -1);
      EXPECT_EQ(main->GetElementList()->Find(&element) != -1, drawing == main);
      EXPECT_EQ(element.GetProgram(), c.elementprogram);
      EXPECT_GT(ExpectCoverage(Skinned(angle), COLOUR), 15);
    }
  }
}

// A square whose one morph target moves it right and up; a second target, unweighted, would squash it.
class GRPMorphGLTest : public GRPDeformerGLTest
{
protected:
  void SetUp() override
  {
    GRPDeformerGLTest::SetUp();
    element.SetMesh(MakeMesh(Square(-0.4f, -0.3f, 0.4f, 0)));
    node.GetMaterialAttributes()->SetEmissive(GRPCOLOR(EMISSIVE.r, EMISSIVE.g, EMISSIVE.b, 1.0f));
    node.GetMaterialAttributes()->SetShininess(1.0f);
    for (int target = 0; target < 2; target++)
    {
      GRPSUBDEFORMERSHAPE* shape = new GRPSUBDEFORMERSHAPE();
      for (int64_t point = 0; point < 4; point++)
      {
        GRPVERTEX* vertex = new GRPVERTEX{};
        vertex->position[0] = target == 0 ? 0.6f : 0.0f;
        vertex->position[1] = target == 0 ? 0.5f : (point < 2 ? 0.3f : -0.3f);
        ASSERT_TRUE(shape->Add(point, vertex));
      }
      targets[target] = new GRPSUBDEFORMER();
      targets[target]->SetGUID(static_cast<uint64_t>(target + 1));
      targets[target]->SetShape(shape);
      ASSERT_TRUE(deformer->AddSubDeformer(targets[target]));
    }
    element.AddDeformer(deformer);
    deformer->SetElement(&element);
    ASSERT_TRUE(deformer->Ini());
  }

  // The square's triangles moved by the weighted first target's offset, in window pixels.
  std::vector<std::array<glm::vec2, 3>> Moved(float weight)
  {
    std::vector<std::array<glm::vec2, 3>> triangles;
    const glm::vec2 offset = glm::vec2(0.6f, 0.5f) * weight;
    for (const TRIANGLE& triangle : Square(-0.4f, -0.3f, 0.4f, 0))
    {
      std::array<glm::vec2, 3> moved;
      for (int corner = 0; corner < 3; corner++)
        moved[static_cast<size_t>(corner)] = ToPixels(
            glm::vec2(triangle[static_cast<size_t>(corner)].x, triangle[static_cast<size_t>(corner)].y) +
            offset);
      triangles.push_back(moved);
    }
    return triangles;
  }

  static constexpr glm::vec4 EMISSIVE = {0.2f, 0.6f, 1.0f, 1.0f};
  // Owned by the element, which owns its mesh.
  GRPDEFORMER* deformer = new GRPDEFORMER();
  GRPSUBDEFORMER* targets[2] = {};
};

TEST_F(GRPMorphGLTest, AWeightOfAHundredDrawsTheTargetsShape)
{
  ASSERT_NE(element.GetProgram(), nullptr);
  EXPECT_STREQ(element.GetProgram()->GetKey(), "MPD");
  for (float weight : {0.0f, 100.0f, 50.0f})
  {
    SCOPED_TRACE(weight);
    // Animated as the stacks animate it.
    ASSERT_TRUE(targets[0]->SetAnimationValue(17, GRPSUBDEFORMER_CHANNEL_DEFORMPERCENT, weight, 0.0));
    DrawElement();
    EXPECT_GT(ExpectCoverage(Moved(weight / 100.0f), EMISSIVE), 80);
  }
}

TEST_F(GRPMorphGLTest, WeightsGoOutAsFractionsFourToAVectorAsFarAsTheGlHasAttributes)
{
  // Twelve targets in all, the thirteenth ignored.
  for (int target = 2; target < 13; target++)
  {
    GRPSUBDEFORMER* extra = new GRPSUBDEFORMER();
    extra->SetGUID(static_cast<uint64_t>(target + 1));
    ASSERT_TRUE(deformer->AddSubDeformer(extra));
  }
  for (uint32_t target = 0; target < 13; target++)
    deformer->GetSubDeformers().GetElement(target)->SetWeight(10.0f * static_cast<float>(target + 1));
  GRPSHADERPROGRAM* program = element.GetProgram();
  GRPSHADERPROGRAM::Use(program);
  ASSERT_TRUE(deformer->Update(program));

  // A target whose attribute location the GL lacks (llvmpipe has 16: targets 10 to 12) goes out as 0:
  // the linker puts its attribute wherever it likes, perhaps on another channel's array.
  const int32_t available = GRPOPENGLSTATE::GetMaxVertexAttribs();
  const char* names[3] = {"channelsMorph", "channelsMorph2", "channelsMorph3"};
  for (int vector = 0; vector < 3; vector++)
  {
    const std::vector<float> values = Uniform(program, names[vector], 4);
    for (int component = 0; component < 4; component++)
    {
      const int slot = vector * 4 + component;
      const float expected =
          GRPVERTEX_CHANNEL_MORPH1 + slot < available ? 0.1f * static_cast<float>(slot + 1) : 0.0f;
      EXPECT_FLOAT_EQ(values[static_cast<size_t>(component)], expected) << names[vector] << " " << component;
    }
  }
}
