// Uploading material attributes into a real GL program: the uniform read back from the GL after
// each upload.
#include "GRPMaterialAttributes.h"

#include "GRPLight.h"

#include "../render/RenderGLTestSupport.h"

#include <GL/glew.h>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

const char* const VERTEXSOURCE = "#version 120\n"
                                 "uniform mat4 materialDataMat;\n"
                                 "attribute vec4 a_position;\n"
                                 "varying vec4 v_color;\n"
                                 "void main() { v_color = materialDataMat * a_position;"
                                 " gl_Position = a_position; }\n";
const char* const FRAGMENTSOURCE = "#version 120\n"
                                   "varying vec4 v_color;\n"
                                   "void main() { gl_FragColor = v_color; }\n";

GLuint CompileStage(GLenum kind, const char* source)
{
  const GLuint stage = glCreateShader(kind);
  glShaderSource(stage, 1, &source, nullptr);
  glCompileShader(stage);
  GLint compiled = 0;
  glGetShaderiv(stage, GL_COMPILE_STATUS, &compiled);
  return compiled ? stage : 0;
}

class GRPMaterialAttributesGLTest : public RenderGLTest
{
protected:
  static void SetUpTestSuite()
  {
    RenderGLTest::SetUpTestSuite();
    ASSERT_TRUE(opened) << "no window or GL context";
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, VERTEXSOURCE);
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, FRAGMENTSOURCE);
    ASSERT_NE(vertex, 0u);
    ASSERT_NE(fragment, 0u);
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    location = glGetUniformLocation(program, "materialDataMat");
    ASSERT_NE(location, -1);
  }
  static void TearDownTestSuite()
  {
    glUseProgram(0);
    glDeleteProgram(program);
    RenderGLTest::TearDownTestSuite();
  }
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLTest::SetUp());
    glUseProgram(program);
  }

  // The uniform as the GL holds it.
  static void ReadBack(float values[16]) { glGetUniformfv(program, location, values); }

  static GLuint program;
  static GLint location;
};
GLuint GRPMaterialAttributesGLTest::program = 0;
GLint GRPMaterialAttributesGLTest::location = -1;
} // namespace

TEST_F(GRPMaterialAttributesGLTest, UploadRebuildsWhenDirtyAndWritesOpacityAndFactor)
{
  GRPMATERIALATTRIBUTES attributes;
  attributes.SetDiffuse(GRPCOLOR(-0.5f, 0.2f, 1.5f, 0.7f));
  attributes.SetOpacity(0.25f);
  attributes.Upload(1.0f, location);
  EXPECT_FALSE(attributes.IsDirty());

  float values[16];
  ReadBack(values);
  // Column 0: the diffuse colour clamped below at 0, float 3 the opacity instead of its alpha.
  EXPECT_FLOAT_EQ(values[0], 0.0f);
  EXPECT_FLOAT_EQ(values[1], 0.2f);
  EXPECT_FLOAT_EQ(values[2], 1.5f);
  EXPECT_FLOAT_EQ(values[3], 0.25f);
  // Default specular (1, 1, 1) times 2 / 2π; emissive 0 with 1; exponent 0, factor 1, bump 1.
  const float expected[12] = {0.318309873f, 0.318309873f, 0.318309873f, 1, 0, 0, 0, 1, 0, 1, 0.318309873f, 1};
  for (int i = 0; i < 12; i++)
    EXPECT_FLOAT_EQ(values[4 + i], expected[i]) << "value " << 4 + i;
  // The opacity went to the uniform only: an upload writes nothing into the attributes but the rebuild.
  EXPECT_FLOAT_EQ(attributes.GetPackedMatrix().GetData()[3], 0.7f);
}

TEST_F(GRPMaterialAttributesGLTest, DiffuseFactorTimesFactorWithoutRebuild)
{
  GRPMATERIALATTRIBUTES attributes;
  attributes.Update();
  // A change in place without the dirty flag shows whether the upload rebuilt the matrix.
  attributes.GetEmissive().Set(0.5f, 0.5f, 0.5f, 1.0f);
  attributes.SetDiffuseFactor(0.5f);
  attributes.Upload(2.0f, location);

  float values[16];
  ReadBack(values);
  EXPECT_FLOAT_EQ(values[13], 1.0f);
  EXPECT_FLOAT_EQ(values[8], 0.0f) << "the matrix was rebuilt without the dirty flag";
  EXPECT_FLOAT_EQ(attributes.GetPackedMatrix().GetData()[13], 1.0f);

  // The second upload of an unchanged set rebuilds nothing either; the factor is applied again to the
  // diffuse factor, not compounded.
  attributes.Upload(3.0f, location);
  ReadBack(values);
  EXPECT_FLOAT_EQ(values[13], 1.5f);
  EXPECT_FLOAT_EQ(values[8], 0.0f);

  attributes.SetDirty(true);
  attributes.Upload(3.0f, location);
  ReadBack(values);
  EXPECT_FLOAT_EQ(values[8], 0.5f);
  EXPECT_FLOAT_EQ(values[13], 1.5f);
}

// The light's colour tints the specular column of what is sent, every time by the same amount: the
// stored matrix keeps the material's own colours.
TEST_F(GRPMaterialAttributesGLTest, UploadLitTintsTheSpecularWithoutCompounding)
{
  GRPLIGHT light;
  light.GetSpecularColor().Set(0.5f, 0.25f, 2.0f, 1.0f);
  GRPMATERIALATTRIBUTES attributes;
  attributes.SetSpecular(GRPCOLOR(1.0f, 0.8f, 0.6f, 1.0f));
  attributes.SetDiffuseFactor(0.5f);
  attributes.Update();
  const float s = attributes.GetPackedMatrix().GetData()[14];
  const float specular[3] = {1.0f * s * 0.5f, 0.8f * s * 0.25f, 0.6f * s * 2.0f};

  float values[16];
  for (int upload = 0; upload < 3; upload++)
  {
    attributes.UploadLit(2.0f, &light, location);
    ReadBack(values);
    for (int i = 0; i < 3; i++)
      EXPECT_FLOAT_EQ(values[4 + i], specular[i]) << "upload " << upload << ", value " << 4 + i;
    EXPECT_FLOAT_EQ(values[7], 1.0f);
    EXPECT_FLOAT_EQ(values[13], 1.0f) << "upload " << upload;
  }
  EXPECT_FLOAT_EQ(attributes.GetPackedMatrix().GetData()[4], 1.0f * s);

  attributes.UploadLit(1.0f, nullptr, location);
  ReadBack(values);
  EXPECT_FLOAT_EQ(values[5], 0.8f * s);
  EXPECT_FLOAT_EQ(values[13], 0.5f);
}
