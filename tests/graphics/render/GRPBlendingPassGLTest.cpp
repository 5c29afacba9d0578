// The blending and reflection passes drawn in a scene: transparent elements taken from the main pass
// and blended over it, read back against the blend formula, and reflections mirrored into the stencil
// the reflective surfaces leave.
#include "GRPBlendingPass.h"
#include "GRPDeformer.h"
#include "GRPMaterial.h"
#include "GRPReflectionPass.h"
#include "GRPSubDeformer.h"
#include "GRPSubDeformerShape.h"
#include "GRPTexture.h"

#include "../../animation/DeformerTestSupport.h"
#include "ShadowSceneTestSupport.h"

#include <cmath>

using namespace scenetest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

bool Listed(GRPPASS* pass, GRPELEMENT* element)
{
  return pass->GetElementList()->Find(element) != -1;
}

// Blend mode 5 of one channel, in bytes.
double Blend(double source, double alpha, double destination)
{
  return 255.0 * (source * alpha + destination * (1.0 - alpha));
}
} // namespace

class GRPBlendingPassGLTest : public ScenePassGLTest
{
};

TEST_F(GRPBlendingPassGLTest, PassManagerMakesBlendingAndReflectionPassesByTypeName)
{
  struct CASE
  {
    const XCHAR* type;
    const XCHAR* name;
    uint32_t word;
    int32_t iterations;
    int32_t passtype;
  };
  const CASE cases[] = {
      {XT("blending"), XT("blending"), 0x8E, 1, GRPPASSTYPE_BLENDING},
      {XT("BLENDING"), XT("blending"), 0x8E, 1, GRPPASSTYPE_BLENDING},
      {XT("Reflection"), XT("reflection"), 0x26, 3, GRPPASSTYPE_REFLECTION},
      {XT("reflection"), XT("reflection"), 0x26, 3, GRPPASSTYPE_REFLECTION},
      {XT("reflections"), XT("pass"), 0x26, 1, GRPPASSTYPE_DEFAULT},
  };
  AddCamera(5.0f);
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(&c - cases);
    GRPPASS* pass = scene->CreatePass(c.type, 150, true);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetName()->Compare(c.name), 0);
    EXPECT_EQ(pass->GetPriority(), 150);
    EXPECT_EQ(pass->GetRenderState(), c.word);
    EXPECT_EQ(pass->GetIterations(), c.iterations);
    EXPECT_EQ(pass->GetPassType(), c.passtype);
    EXPECT_EQ(pass->GetClearMask(), 0u);
    EXPECT_EQ(pass->GetProgram(), nullptr);
  }
  GRPBLENDINGPASS blending;
  EXPECT_EQ(blending.GetPriority(), 200);
  GRPREFLECTIONPASS reflection;
  EXPECT_EQ(reflection.GetPriority(), 0);

  // Drawn with nothing to draw: each succeeds and stays listed.
  scene->Render();
  scene->Render();
  EXPECT_EQ(scene->GetPasses()->GetSize(), 1u + std::size(cases));
}

// An opaque blue square and, in front of it and half across it, a red one of opacity 0.5: the red one
// leaves the main pass and is blended over the blue one and over the black clear colour.
TEST_F(GRPBlendingPassGLTest, BlendingPassTakesTheTransparentElementsAndBlendsThem)
{
  AddCamera(5.0f);
  GRPELEMENT* opaque = AddSquare(0.0f, 0.0f, 0.0f, 4.0f, GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f), "SDF");
  GRPELEMENT* glass = AddSquare(0.5f, 0.0f, 1.0f, 4.0f, GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), "DDF");
  glass->SetTransparent(true);
  glass->GetNode()->GetMaterialAttributes()->SetOpacity(0.5f);

  // A transparent textured element, by its material's opacity.
  GRPTEXTURE* texture = new GRPTEXTURE();
  texture->SetName(XT("glass texture"));
  const uint8_t pixels[16] = {};
  ASSERT_TRUE(texture->CreateFromData(pixels, sizeof(pixels), 2, 2, 4, 32, 0));
  GRPMATERIAL* material = GRPMATERIALLIBRARY::GetInstance()->CreateMaterialFromTexture(texture);
  ASSERT_NE(material, nullptr);
  material->GetAttributes().SetOpacity(0.5f);
  GRPELEMENT* textured = AddSquare(0.0f, 0.0f, -3.0f, 1.0f, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "DOT");
  textured->GetNode()->SetMaterial(material);

  ASSERT_TRUE(scene->Add(object));
  GRPPASS* pass = scene->CreatePass(XT("blending"), 200, true);
  ASSERT_NE(pass, nullptr);
  GRPPASS* main = scene->GetMainPass();
  EXPECT_TRUE(Listed(main, glass));

  scene->Render();
  EXPECT_TRUE(Listed(main, opaque));
  EXPECT_FALSE(Listed(main, glass));
  EXPECT_FALSE(Listed(main, textured));
  EXPECT_FALSE(Listed(pass, opaque));
  EXPECT_TRUE(Listed(pass, glass));
  EXPECT_TRUE(Listed(pass, textured));
  EXPECT_STREQ(glass->GetProgram()->GetKey(), "SDF");
  EXPECT_STREQ(textured->GetProgram()->GetKey(), "STX");

  // The main pass drew the transparent elements once more before the blending pass took them: the
  // next frame is the first one blended.
  scene->Render();

  // 64 pixels span 2 x 5 tan 27 units at the blue square, 2 x 4 tan 27 at the red one: at x = 36
  // both, at x = 50 only the red one, at x = 21 only the blue one.
  const std::array<int, 4> overlap = Pixel(36, SIZE / 2);
  EXPECT_NEAR(overlap[0], Blend(1.0, 0.5, 0.0), 1.0);
  EXPECT_NEAR(overlap[1], 0.0, 1.0);
  EXPECT_NEAR(overlap[2], Blend(0.0, 0.5, 1.0), 1.0);
  const std::array<int, 4> red = Pixel(50, SIZE / 2);
  EXPECT_NEAR(red[0], Blend(1.0, 0.5, 0.0), 1.0);
  EXPECT_NEAR(red[2], 0.0, 1.0);
  const std::array<int, 4> blue = Pixel(21, SIZE / 2);
  EXPECT_NEAR(blue[0], 0.0, 1.0);
  EXPECT_NEAR(blue[2], 255.0, 1.0);

  // Later passes start without blending and with depth writes.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLboolean depthmask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthmask);
  EXPECT_TRUE(depthmask);
}

// A transparent morphed element keeps its morphing program in the blending pass, and its weights
// reach that program while the blending pass draws it.
TEST_F(GRPBlendingPassGLTest, TransparentMorphedElementKeepsItsDeformation)
{
  AddCamera(5.0f);
  GRPNODE* node = object->CreateNode();
  GRPELEMENT* element = new GRPELEMENT();
  element->SetMesh(deformertest::MakeMesh(deformertest::Square(0.0f, 0.0f, 1.0f, 0)));
  element->SetNode(node);
  ASSERT_TRUE(object->AddElement(element));
  GRPDEFORMER* deformer = new GRPDEFORMER();
  GRPSUBDEFORMERSHAPE* shape = new GRPSUBDEFORMERSHAPE();
  for (int64_t point = 0; point < 4; point++)
  {
    GRPVERTEX* vertex = new GRPVERTEX{};
    vertex->position[0] = 0.5f;
    ASSERT_TRUE(shape->Add(point, vertex));
  }
  GRPSUBDEFORMER* target = new GRPSUBDEFORMER();
  target->SetGUID(1);
  target->SetShape(shape);
  ASSERT_TRUE(deformer->AddSubDeformer(target));
  element->AddDeformer(deformer);
  deformer->SetElement(element);
  ASSERT_TRUE(deformer->Ini());
  target->SetWeight(40.0f);
  ASSERT_STREQ(element->GetProgram()->GetKey(), "MPD");
  element->SetTransparent(true);

  ASSERT_TRUE(scene->Add(object));
  GRPPASS* pass = scene->CreatePass(XT("blending"), 200, true);
  ASSERT_NE(pass, nullptr);
  scene->Render();
  EXPECT_TRUE(Listed(pass, element));
  EXPECT_STREQ(element->GetProgram()->GetKey(), "MPD");

  const GLuint program = static_cast<GLuint>(element->GetProgram()->GetHandle());
  GLfloat weights[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  glGetUniformfv(program, glGetUniformLocation(program, "channelsMorph"), weights);
  EXPECT_FLOAT_EQ(weights[0], 0.4f);
}

// A green reflective square below the centre and a red square above it: the reflection draws the red
// square mirrored in y, only where the green square marked the stencil.
TEST_F(GRPBlendingPassGLTest, ReflectionDrawsMirroredOnlyInsideTheStencilOfTheReflectiveElements)
{
  AddCamera(5.0f);
  GRPELEMENT* surface = AddSquare(0.0f, -1.0f, 0.0f, 4.0f, GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f), "SDF");
  surface->SetReflective(true);
  GRPELEMENT* other = AddSquare(0.0f, 1.5f, 0.0f, 4.0f, GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), "SDF");
  ASSERT_TRUE(scene->Add(object));
  GRPREFLECTIONPASS* pass = dynamic_cast<GRPREFLECTIONPASS*>(scene->CreatePass(XT("reflection"), 0, true));
  ASSERT_NE(pass, nullptr);
  pass->SplitElements();
  EXPECT_EQ(pass->GetReflectiveElements()->Find(surface), 0);
  EXPECT_EQ(pass->GetOtherElements()->Find(other), 0);
  EXPECT_EQ(pass->GetOtherElements()->GetSize(), 1u);
  // Only the reflection pass draws.
  scene->GetMainPass()->SetEnabled(false);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  scene->Render();

  // 64 pixels span 2 x 5 tan 27 units. The surface covers y -2 to 0, the mirrored red square -2.5
  // to -0.5, the red square itself 0.5 to 2.5.
  const double pixelsperunit = SIZE / (10.0 * std::tan(27.0 * M_PI / 180.0));
  auto row = [pixelsperunit](double y)
  { return static_cast<int>(std::lround(SIZE / 2 + y * pixelsperunit)); };
  struct SAMPLE
  {
    double y;
    std::array<int, 4> colour;
  };
  const SAMPLE samples[] = {
      {-1.25, {255, 0, 0, 255}}, // mirrored, inside the stencil
      {-0.25, {0, 255, 0, 255}}, // the surface only
      {-2.3, {0, 0, 0, 255}},    // mirrored, outside the stencil
      {1.5, {0, 0, 0, 255}},     // where the red square is without the mirror
  };
  for (const SAMPLE& sample : samples)
    EXPECT_EQ(Pixel(SIZE / 2, row(sample.y)), sample.colour) << sample.y;

  // Later passes draw unclipped, culling back faces.
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  GLint face = 0;
  glGetIntegerv(GL_CULL_FACE_MODE, &face);
  EXPECT_EQ(face, GL_BACK);
}

// Elements that go leave the reflection pass's own lists as well as the list it draws at the time: the
// frames after each delete draw only what is left (AddressSanitizer catches a freed element drawn). One
// whose priority changes is sorted again in them and stays.
TEST_F(GRPBlendingPassGLTest, DestroyedElementsLeaveTheReflectionLists)
{
  AddCamera(5.0f);
  GRPELEMENT* surface = AddSquare(0.0f, -1.0f, 0.0f, 4.0f, GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f), "SDF");
  surface->SetReflective(true);
  GRPELEMENT* other = AddSquare(0.0f, 1.5f, 0.0f, 4.0f, GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), "SDF");
  GRPELEMENT* kept = AddSquare(0.0f, 1.5f, 0.0f, 1.0f, GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f), "SDF");
  ASSERT_TRUE(scene->Add(object));
  GRPREFLECTIONPASS* pass = dynamic_cast<GRPREFLECTIONPASS*>(scene->CreatePass(XT("reflection"), 0, true));
  ASSERT_NE(pass, nullptr);
  pass->SplitElements();
  ASSERT_EQ(pass->GetReflectiveElements()->GetSize(), 1u);
  ASSERT_EQ(pass->GetOtherElements()->GetSize(), 2u);
  ASSERT_EQ(pass->GetOtherElements()->Find(kept), 1);

  kept->SetPriority(-1);
  EXPECT_EQ(pass->GetOtherElements()->Find(kept), 0);
  EXPECT_EQ(pass->GetOtherElements()->Find(other), 1);
  EXPECT_EQ(pass->GetReflectiveElements()->Find(surface), 0);

  // Before any frame the pass draws from a list of its own, after one from the other list it lent.
  delete other;
  EXPECT_EQ(pass->GetOtherElements()->Find(other), -1);
  EXPECT_EQ(pass->GetOtherElements()->Find(kept), 0);
  scene->Render();
  // Taken out of the passes, it is taken out of the lists the reflection pass lends by iteration.
  EXPECT_TRUE(scene->RemoveFromPasses(surface));
  EXPECT_EQ(pass->GetReflectiveElements()->Find(surface), -1);
  ASSERT_TRUE(scene->GetMainPass()->Add(surface));
  delete object;
  object = nullptr;
  EXPECT_EQ(scene->GetMainPass()->GetElementList()->GetSize(), 0u);
  EXPECT_EQ(pass->GetReflectiveElements()->GetSize(), 0u);
  EXPECT_EQ(pass->GetOtherElements()->GetSize(), 0u);
  scene->Render();
}
