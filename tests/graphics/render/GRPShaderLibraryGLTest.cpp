// The built-in programs in a real GL context: each one compiles and links (the statuses read back from
// the GL here), and the locations and texture units the engine relies on are where it expects them.
#include "GRPOpenGLState.h"
#include "GRPShaderLibrary.h"

#include "../../foundation/TraceCapture.h"
#include "RenderGLTestSupport.h"

#include <GL/glew.h>

#include <string>

namespace
{
// Static initialisation registers the environment before the tests start; googletest takes
// ownership of it, so nothing here may delete it.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

GLint CompileStatus(GRPSHADER* shader)
{
  // A null shader leaves GL_FALSE in place, so it reads as a failed compile and the caller's
  // expectation fails with its message.
  GLint status = GL_FALSE;
  if (shader)
    glGetShaderiv(shader->GetHandle(), GL_COMPILE_STATUS, &status);
  return status;
}

GLint SamplerUnit(GRPSHADERPROGRAM* program, int32_t location)
{
  // A query the GL rejects, as it does for location -1, leaves this -1, which can't equal an
  // expected unit.
  GLint unit = -1;
  glGetUniformiv(static_cast<GLuint>(program->GetHandle()), location, &unit);
  return unit;
}
} // namespace

class GRPShaderLibraryGLTest : public RenderGLTest
{
protected:
  void SetUp() override
  {
    // A fatal failure in the base set-up returns only from that function. The wrapper makes it end
    // this one too, before the library is touched.
    ASSERT_NO_FATAL_FAILURE(RenderGLTest::SetUp());
    GRPSHADERPROGRAM::ResetCurrent();
    library = GRPSHADERLIBRARY::GetInstance();
    ASSERT_TRUE(library->Ini());
  }

  void TearDown() override
  {
    GRPSHADERPROGRAM::UseHandle(0);
    XTRACE::SetSink(nullptr);
    GRPSHADERLIBRARY::DelInstance();
    // Checked last, so that errors left by the test body or by deleting the library fail the test
    // as well.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  GRPSHADERLIBRARY* library = nullptr;
};

TEST_F(GRPShaderLibraryGLTest, EveryBuiltInProgramCompilesAndLinks)
{
  // Adding or removing a built-in program means changing this count, and ROWS in the pixel test
  // with it.
  ASSERT_EQ(library->GetSize(), 43u);
  for (uint32_t index = 0; index < library->GetSize(); index++)
  {
    GRPSHADERPROGRAM* program = library->GetProgram(index);
    const std::string key = program->GetKey();
    const int32_t handle = GRPSHADERPROGRAM::Use(program);
    // A program without a handle ends the whole loop here, so the rows after it go unchecked until
    // it builds.
    ASSERT_GT(handle, 0) << key;
    EXPECT_EQ(program->GetHandle(), handle) << key;
    EXPECT_TRUE(program->IsLinked()) << key;
    EXPECT_FALSE(program->HasFailed()) << key;
    EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), program) << key;

    EXPECT_EQ(CompileStatus(program->GetShader(GRPSHADERPROGRAMTYPE_VERTEX)), GL_TRUE) << key;
    EXPECT_EQ(CompileStatus(program->GetShader(GRPSHADERPROGRAMTYPE_FRAGMENT)), GL_TRUE) << key;
    GLint linked = GL_FALSE;
    glGetProgramiv(static_cast<GLuint>(handle), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << key;
    GLint current = 0;
    // Asks the GL itself, since GetCurrent only reports what the class has recorded.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, handle) << key;
    // Every stage reads its position at the vertex record's first location.
    EXPECT_EQ(program->GetLocations().position, 0) << key;
    // Reading the error once per row ties it to this key rather than to a later one.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << key;
  }
}

TEST_F(GRPShaderLibraryGLTest, DeformingStagesReadTheirFixedLocations)
{
  // Morphing: targets 1 to 9 at 7 to 15, the last three wherever the linker put them.
  const GRPSHADERLOCATIONS& morph = library->GetProgramByKey("MPH")->GetLocations();
  // This test makes no program current, so GetHandle alone has to yield the linked program.
  ASSERT_TRUE(library->GetProgramByKey("MPH")->GetHandle() > 0);
  EXPECT_EQ(morph.texcoord, 4);
  // Index 8 lands on 7 + 8 = 15. A GL need offer no more than 16 attributes, 0 to 15, so the last
  // three targets can only count on low locations this program leaves free.
  for (int target = 0; target < 9; target++)
    EXPECT_EQ(morph.positionmorph[target], 7 + target);
  for (int target = 9; target < 12; target++)
    EXPECT_NE(morph.positionmorph[target], -1);
  for (int weights = 0; weights < 3; weights++)
    EXPECT_NE(morph.channelsmorph[weights], -1);

  GRPSHADERPROGRAM* skinning = library->GetProgramByName(XT("Skinning"));
  ASSERT_TRUE(skinning->GetHandle() > 0);
  const GRPSHADERLOCATIONS& skin = skinning->GetLocations();
  EXPECT_EQ(skin.boneindices, 5);
  EXPECT_EQ(skin.boneweights, 6);
  EXPECT_NE(skin.bonematrices, -1);
  EXPECT_NE(skin.boneposematrices, -1);
  EXPECT_NE(skin.bonerootmatrix, -1);
  // -1 marks an input the program lacks: a skinned program must show no morph targets or weights.
  EXPECT_EQ(skin.positionmorph[0], -1);
  EXPECT_EQ(skin.channelsmorph[0], -1);

  GRPSHADERPROGRAM* normalmapping = library->GetProgramByKey("NMP");
  ASSERT_TRUE(normalmapping->GetHandle() > 0);
  EXPECT_EQ(normalmapping->GetLocations().binormal, 2);
  EXPECT_EQ(normalmapping->GetLocations().tangent, 3);
}

TEST_F(GRPShaderLibraryGLTest, SamplersReadTheirUnitsAndNamedUniformsAreSet)
{
  GRPSHADERPROGRAM* skybox = library->GetProgramByKey("SKB");
  ASSERT_TRUE(skybox->GetHandle() > 0);
  EXPECT_EQ(SamplerUnit(skybox, skybox->GetLocations().texture), 0);

  GRPSHADERPROGRAM* reflective = library->GetProgramByKey("RFT");
  ASSERT_TRUE(reflective->GetHandle() > 0);
  // The array index is not the unit: entry 9 reads unit 10, while entry 4 of the shadow program
  // reads unit 4.
  EXPECT_EQ(SamplerUnit(reflective, reflective->GetLocations().texturechannel[9]), 10);

  GRPSHADERPROGRAM* shadow = library->GetProgramByKey("SHC");
  ASSERT_TRUE(shadow->GetHandle() > 0);
  EXPECT_EQ(SamplerUnit(shadow, shadow->GetLocations().texturechannel[4]), 4);
  EXPECT_NE(shadow->GetLocations().texturesize[5], -1);
  EXPECT_NE(shadow->GetLocations().lightspacematrix, -1);

  // The uniforms outside the cached ones, which their users set by name.
  GRPSHADERPROGRAM::Use(library->GetProgramByKey("BAS"));
  // "BAS" is current here, so each setter has to reach a program that isn't; the last line checks
  // that "BAS" is still current afterwards.
  EXPECT_TRUE(shadow->SetUniformFloat("bias", 0.0003f));
  EXPECT_TRUE(library->GetProgramByKey("2DS")->SetUniformFloat("gradient_factor", 0.5f));
  EXPECT_TRUE(library->GetProgramByKey("LDI")->SetUniformFloat("iProgress", 0.5f));
  EXPECT_TRUE(library->GetProgramByKey("LDR")->SetUniformFloat("iProgress", 0.5f));
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), library->GetProgramByKey("BAS"));
}

TEST_F(GRPShaderLibraryGLTest, KeyMissNamesTheNullProgramOnceItIsLinked)
{
  GRPSHADERPROGRAM* null = library->GetProgram(0);
  // The GL chooses the handle and the message quotes it, so it is fetched before the lookup and
  // the expected text is built from it.
  const int32_t handle = null->GetHandle();
  ASSERT_GT(handle, 0);
  tracecapture::StartCapture();
  EXPECT_EQ(library->GetProgramByKey("LDB"), null);
  const std::string expected = "Key not found LDB, returning " + std::to_string(handle) + " instead";
  EXPECT_TRUE(tracecapture::Traced(expected.c_str())) << expected;
}
