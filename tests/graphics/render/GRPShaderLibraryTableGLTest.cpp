// The built-in program texts in a real GL context: every row compiles and links as GLSL 1.20 with the
// attributes at their fixed locations, and declares only the engine's names with the engine's types.
#include "GRPShaderLibraryTable.h"

#include "RenderGLTestSupport.h"

#include <GL/glew.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace
{
// Registered while namespace-scope objects are initialised, so it is in place before main starts
// the tests. GoogleTest takes ownership of the environment object, so nothing here deletes it.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// Rows that carry a program, without the ending row whose key is null: valid indices run from 0 to
// 42, and GRPSHADERLIBRARY_TABLE[ROWS] is that ending row. The tests below name rows by literal
// index (19, 24, 35, 37 and so on), so inserting a row in the middle means changing those numbers
// too.
constexpr int ROWS = 43;

// An attribute name and the generic vertex attribute index it has to be bound to before linking.
struct ATTRIBUTE
{
  const char* name;
  GLuint location;
};

// The first seven names take 0 to 6 and morph target n takes 6 + n, so a_positionMorph9 sits at 15
// and a_positionMorph10 at 16. GL 2 guarantees only 16 attributes (0 to 15), which is why the
// users of this list compare each location with the GL's limit first.
const ATTRIBUTE ATTRIBUTES[] = {
    {"a_position", 0},         {"a_normal", 1},           {"a_binormal", 2},         {"a_tangent", 3},
    {"a_texCoord", 4},         {"a_boneIndices", 5},      {"a_boneWeights", 6},      {"a_positionMorph1", 7},
    {"a_positionMorph2", 8},   {"a_positionMorph3", 9},   {"a_positionMorph4", 10},  {"a_positionMorph5", 11},
    {"a_positionMorph6", 12},  {"a_positionMorph7", 13},  {"a_positionMorph8", 14},  {"a_positionMorph9", 15},
    {"a_positionMorph10", 16}, {"a_positionMorph11", 17}, {"a_positionMorph12", 18},
};

// A sampler uniform and the texture unit number stored in it.
struct SAMPLER
{
  const char* name;
  GLint unit;
};

// The unit is not simply the channel number less one: that holds for channels 1 to 7 only.
// Channels 8, 9, 10 and 12 use their own number, and channel 11 takes unit 7, which the others
// leave free. s_texture and textureChannel1 both read unit 0.
const SAMPLER SAMPLERS[] = {
    {"s_texture", 0},         {"textureChannel1", 0}, {"textureChannel2", 1},   {"textureChannel3", 2},
    {"textureChannel4", 3},   {"textureChannel5", 4}, {"textureChannel6", 5},   {"textureChannel7", 6},
    {"textureChannel8", 8},   {"textureChannel9", 9}, {"textureChannel10", 10}, {"textureChannel11", 7},
    {"textureChannel12", 12},
};

// The info log of a shader or program, read through the GL's pair of calls for its kind.
std::string InfoLog(GLuint name, PFNGLGETSHADERIVPROC getlength, PFNGLGETSHADERINFOLOGPROC getlog)
{
  GLint length = 0;
  getlength(name, GL_INFO_LOG_LENGTH, &length);
  // The GL's length includes the ending null and is 0 when there is no log. At least one character
  // is kept so that the call below has a buffer it can end with a null.
  std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  getlog(name, static_cast<GLsizei>(log.size()), nullptr, log.data());
  // Going through c_str cuts the text at its first null, so the terminator counted in length does
  // not end up inside the string: a length of 12 gives 11 characters.
  return log.c_str();
}

std::string ShaderLog(GLuint shader)
{
  // GLEW's names stand for function pointers loaded at run time, so they can be handed on as
  // arguments, but only once GLEW has been initialised.
  return InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string ProgramLog(GLuint program)
{
  return InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
}

// A stage compiled the way the engine does it: the version line put before the text.
GLuint CompileStage(GLenum type, const char* source, std::string& failure)
{
  const std::string text = std::string("#version 120\n") + source;
  const GLchar* texts[] = {text.c_str()};
  const GLuint shader = glCreateShader(type);
  // With no array of lengths the GL reads the text up to its null.
  glShaderSource(shader, 1, texts, nullptr);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  // The log is appended, so when both stages fail the message holds both. The shader is returned
  // even after a failure, and the caller deletes it either way.
  if (status != GL_TRUE)
    failure += std::string(type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + ShaderLog(shader);
  return shader;
}

// A row linked with the attributes bound at their fixed locations (those within the GL's limit) and the
// samplers set to their units; 0 with the logs in failure when a stage does not compile or link.
GLuint BuildRow(const GRPSHADERLIBRARYROW& row, std::string& failure)
{
  GLint maximum = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maximum);
  // Both stages are compiled whatever the first one gives, so one run shows the errors of both.
  const GLuint vertex = CompileStage(GL_VERTEX_SHADER, row.vertexsource, failure);
  const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, row.fragmentsource, failure);
  const GLuint program = glCreateProgram();
  for (const ATTRIBUTE& attribute : ATTRIBUTES)
  {
    // Binding an index at or above the limit raises GL_INVALID_VALUE, which the fixture's TearDown
    // would report. With a limit of 16, a_positionMorph9 (15) is bound and a_positionMorph10 (16)
    // is left to the linker. Binding a name the program does not have is allowed, so one list
    // serves all rows. The bindings take effect only at the next link, hence their place before
    // glLinkProgram.
    if (attribute.location < static_cast<GLuint>(maximum))
      glBindAttribLocation(program, attribute.location, attribute.name);
  }
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here; it goes away with the program, so callers
  // have just one name to delete.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  // Text already in failure counts as a failure too, so the caller must pass an empty string: with
  // a message left over from an earlier row, a good row would also give 0.
  if (status != GL_TRUE || !failure.empty())
  {
    failure += "link: " + ProgramLog(program);
    glDeleteProgram(program);
    return 0;
  }
  // glUniform1i writes to the bound program, so the row is bound for the loop. For samplers the
  // row lacks the location is -1, which glUniform1i ignores without an error.
  glUseProgram(program);
  for (const SAMPLER& sampler : SAMPLERS)
    glUniform1i(glGetUniformLocation(program, sampler.name), sampler.unit);
  // A program that is still bound is not freed by glDeleteProgram until it is unbound, so it is
  // released here before the caller gets it.
  glUseProgram(0);
  return program;
}

// After each test TearDown asks the GL for a pending error, so a bad call in a test body fails
// that test even when its return values looked right.
class GRPShaderLibraryTableGLTest : public RenderGLTest
{
protected:
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};
} // namespace

// A plain TEST without the GL fixture, as it only reads the static table.
TEST(GRPShaderLibraryTableTest, RowsInIndexOrderEndedByANullKey)
{
  struct EXPECTED
  {
    const char* key;
    const char* name;
    const char* description;
  };
  // The key SKB stands twice, at 24 (Skybox) and 39 (SkinningBasic), so a key does not identify a
  // row; the position does. That is why the order is pinned here.
  const EXPECTED expected[ROWS] = {
      {"NIL", "Null", "Null"},
      {"BLU", "Blue", "Basic Blue"},
      {"RED", "Red", "Basic Red"},
      {"GRN", "Green", "Basic Green"},
      {"YLW", "Yellow", "Basic Yellow"},
      {"PNK", "Pink", "Basic Pink"},
      {"GRY", "Gray", "Basic Gray"},
      {"BAS", "Basic", "Basic"},
      {"BLK", "Black", "Basic Black"},
      {"STX", "Texture", "Simple Texture"},
      {"SDF", "Diffuse", "Simple Diffuse"},
      {"TXO", "TextureOperation", "Simple Texture"},
      {"NMP", "NormalMapping", "DOT per fragment Texture"},
      {"OPA", "Opacity", "Opacity"},
      {"VID", "Video", "Video"},
      {"PST", "PostProcessing", "postProcess Show"},
      {"OVL", "Overlay", "Overlay Mask"},
      {"MSK", "Mask", "Overlay Inverse Mask"},
      {"NRL", "Normal", "Normals"},
      {"CUB", "CubeMap", "CubeMap"},
      {"TST", "Test", "postProcess Show"},
      {"BLR", "Blur", "blur"},
      {"LDR", "LoadingRing", "Loading"},
      {"LDI", "LoadingBar", "Loading"},
      {"SKB", "Skybox", "skybox"},
      {"RFD", "ReflectiveDiffuse", "ReflectiveDiffuse"},
      {"RFT", "ReflectiveTexture", "ReflectiveTexture"},
      {"DDF", "DOTDiff", "DOT per vertex Diffuse"},
      {"DOT", "DOT3", "DOT per vertex Texture"},
      {"DDP", "DOTDiffPerFragment", "DOT per fragment Diffuse"},
      {"DDT", "DOT3PerFragment", "DOT per fragment Texture"},
      {"DIT", "DOT3Int", "DOT per vertex Texture Interpolated"},
      {"LSP", "LightSpace", "LightSpace"},
      {"SHC", "ShadowCasting", "ShadowCast"},
      {"SCF", "ShadowCastingDiffuse", "ShadowCastDiffuse"},
      {"MPH", "Morph", "Morphing"},
      {"MPD", "MorphDiffuse", "Morphing Diffuse"},
      {"SKD", "SkinningDiffuse", "Skinning Diffuse"},
      {"SKN", "Skinning", "Skinning"},
      {"SKB", "SkinningBasic", "SkinningBase"},
      {"INV", "Invert", "Invert"},
      {"HDR", "hdr", "HDR"},
      {"2DS", "2DShadow", "Gradient for shadows"},
  };
  int rows = 0;
  // The null key is the only end mark the table has. Should the count differ from ROWS, the
  // assertion stops the test before the loop below can index past the end.
  while (GRPSHADERLIBRARY_TABLE[rows].key)
    rows++;
  ASSERT_EQ(rows, ROWS);
  for (int index = 0; index < ROWS; index++)
  {
    const GRPSHADERLIBRARYROW& row = GRPSHADERLIBRARY_TABLE[index];
    SCOPED_TRACE(index);
    EXPECT_STREQ(row.key, expected[index].key);
    EXPECT_STREQ(row.name, expected[index].name);
    EXPECT_STREQ(row.description, expected[index].description);
    // These must be assertions: strstr on a null pointer is undefined.
    ASSERT_NE(row.vertexsource, nullptr);
    ASSERT_NE(row.fragmentsource, nullptr);
    // The shader adds the version line itself.
    EXPECT_EQ(std::strstr(row.vertexsource, "#version"), nullptr);
    EXPECT_EQ(std::strstr(row.fragmentsource, "#version"), nullptr);
  }
  // Rows that combine the same stages share their texts.
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[27].vertexsource, GRPSHADERLIBRARY_TABLE[29].vertexsource);
  // EXPECT_EQ on two char pointers compares addresses, so an equal text stored a second time would
  // fail. Rows 27 and 29 share both stages and thus differ only in key, name and description; the
  // same goes for 28 and 30.
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[27].fragmentsource, GRPSHADERLIBRARY_TABLE[29].fragmentsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[28].vertexsource, GRPSHADERLIBRARY_TABLE[30].vertexsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[28].fragmentsource, GRPSHADERLIBRARY_TABLE[30].fragmentsource);
  // These pairs share the fragment stage: Basic with Test, Texture with PostProcessing, and
  // SkinningDiffuse with DOTDiff.
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[7].fragmentsource, GRPSHADERLIBRARY_TABLE[20].fragmentsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[9].fragmentsource, GRPSHADERLIBRARY_TABLE[15].fragmentsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[37].fragmentsource, GRPSHADERLIBRARY_TABLE[27].fragmentsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[ROWS].name, nullptr);
}

TEST_F(GRPShaderLibraryTableGLTest, EveryRowCompilesAndLinks)
{
  for (int index = 0; index < ROWS; index++)
  {
    // A new string for each row, since BuildRow takes leftover text as a failure.
    std::string failure;
    const GLuint program = BuildRow(GRPSHADERLIBRARY_TABLE[index], failure);
    // An expectation rather than an assertion, so one bad row does not hide the rows after it.
    // Deleting program 0 is silently ignored by the GL, so the failed case needs no branch.
    EXPECT_NE(program, 0u) << index << " " << GRPSHADERLIBRARY_TABLE[index].key << "\n" << failure;
    glDeleteProgram(program);
  }
}

// Each active attribute and uniform is one the engine knows, with the type it gives that name.
TEST_F(GRPShaderLibraryTableGLTest, ActiveNamesAreTheEnginesWithTheirTypes)
{
  // One map serves uniforms and attributes alike. Uniform arrays are listed under their first
  // element, as in boneMatrices[0], because that is how the GL reports an active array.
  std::map<std::string, GLenum> types = {
      {"lightDataMatrix[0]", GL_FLOAT_MAT4},
      {"lightColorMatrix[0]", GL_FLOAT_MAT4},
      {"lightSpaceMatrix", GL_FLOAT_MAT4},
      {"textureChannel10", GL_SAMPLER_CUBE},
      {"boneMatrices[0]", GL_FLOAT_MAT4},
      {"bonePoseMatrices[0]", GL_FLOAT_MAT4},
      {"boneRootMatrix", GL_FLOAT_MAT4},
      {"iGlobalTime", GL_FLOAT},
      {"iResolution", GL_FLOAT_VEC2},
      {"channelsMorph", GL_FLOAT_VEC4},
      {"channelsMorph2", GL_FLOAT_VEC4},
      {"channelsMorph3", GL_FLOAT_VEC4},
      {"iProgress", GL_FLOAT},
      {"bias", GL_FLOAT},
      {"interpolator", GL_FLOAT},
      {"exposure", GL_FLOAT},
      {"gamma", GL_FLOAT},
      {"gradient_factor", GL_FLOAT},
      {"a_position", GL_FLOAT_VEC3},
      {"a_normal", GL_FLOAT_VEC3},
      {"a_binormal", GL_FLOAT_VEC3},
      {"a_tangent", GL_FLOAT_VEC3},
      {"a_texCoord", GL_FLOAT_VEC2},
      {"a_boneIndices", GL_FLOAT_VEC4},
      {"a_boneWeights", GL_FLOAT_VEC4},
  };
  for (const char* matrix :
       {"modelMat", "viewMat", "invViewMat", "projectionMat", "invProjectionMat", "normalMat", "textureMat",
        "modelviewMat", "modelviewprojectionMat", "materialDataMat"})
    types[matrix] = GL_FLOAT_MAT4;
  for (int channel = 1; channel <= 12; channel++)
  {
    // textureChannel10 is already in the map as a cube sampler, and the assignment would overwrite
    // it with the 2D type.
    if (channel != 10)
      types["textureChannel" + std::to_string(channel)] = GL_SAMPLER_2D;
    types["a_positionMorph" + std::to_string(channel)] = GL_FLOAT_VEC3;
  }
  // The sizes are numbered from 0 to 12, thirteen names, while the channels above start at 1.
  for (int size = 0; size <= 12; size++)
    types["textureSize" + std::to_string(size)] = GL_FLOAT_VEC2;

  for (int index = 0; index < ROWS; index++)
  {
    const GRPSHADERLIBRARYROW& row = GRPSHADERLIBRARY_TABLE[index];
    SCOPED_TRACE(std::to_string(index) + " " + row.key);
    std::string failure;
    const GLuint program = BuildRow(row, failure);
    ASSERT_NE(program, 0u) << failure;
    // The cube-map and sky-box programs sample their s_texture as a cube.
    types["s_texture"] = (index == 19 || index == 24) ? GL_SAMPLER_CUBE : GL_SAMPLER_2D;

    GLint count = 0;
    // Only uniforms the linker kept are counted. One that is declared but has no effect on the
    // output may be dropped, and then its name and type go unchecked here.
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint item = 0; item < count; item++)
    {
      // The GL cuts a name to fit the buffer, leaving 63 characters and the null. A longer name
      // would arrive shortened and not be found in the map.
      char name[64] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(program, static_cast<GLuint>(item), sizeof(name), nullptr, &size, &type, name);
      // The name is looked up with count first because types[name] would insert an unknown name
      // with type 0.
      ASSERT_EQ(types.count(name), 1u) << "uniform " << name;
      EXPECT_EQ(type, types[name]) << "uniform " << name;
    }
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint item = 0; item < count; item++)
    {
      char name[64] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveAttrib(program, static_cast<GLuint>(item), sizeof(name), nullptr, &size, &type, name);
      ASSERT_EQ(types.count(name), 1u) << "attribute " << name;
      EXPECT_EQ(type, types[name]) << "attribute " << name;
    }
    glDeleteProgram(program);
  }
}

// The vertex record's fields reach the programs at their fixed locations; the morph attributes beyond
// the GL's limit are placed by the linker, apart from all others.
TEST_F(GRPShaderLibraryTableGLTest, AttributesSitAtTheirFixedLocations)
{
  GLint maximum = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maximum);
  for (int index = 0; index < ROWS; index++)
  {
    const GRPSHADERLIBRARYROW& row = GRPSHADERLIBRARY_TABLE[index];
    SCOPED_TRACE(std::to_string(index) + " " + row.key);
    std::string failure;
    const GLuint program = BuildRow(row, failure);
    ASSERT_NE(program, 0u) << failure;
    std::set<GLint> used;
    for (const ATTRIBUTE& attribute : ATTRIBUTES)
    {
      const GLint location = glGetAttribLocation(program, attribute.name);
      // -1 means the row does not have the attribute or the linker dropped it, which is fine here.
      if (location < 0)
        continue;
      // insert answers false in second when the location is already taken, so two attributes of
      // one program on the same location are caught.
      EXPECT_TRUE(used.insert(location).second) << attribute.name;
      // Below the limit the binding must have been obeyed exactly. Beyond it only the range can be
      // checked: with a limit of 16, a_positionMorph12 cannot sit at 18 and has to land somewhere
      // below 16.
      if (attribute.location < static_cast<GLuint>(maximum))
        EXPECT_EQ(location, static_cast<GLint>(attribute.location)) << attribute.name;
      else
        EXPECT_LT(location, maximum) << attribute.name;
    }
    glDeleteProgram(program);
  }
}

// The morphing program reads all twelve targets and both skinning inputs reach the skinning programs.
TEST_F(GRPShaderLibraryTableGLTest, MorphingAndSkinningReadTheirAttributes)
{
  // One string serves all the builds of this test. It stays empty because the first failed build
  // ends the test.
  std::string failure;
  const GLuint morph = BuildRow(GRPSHADERLIBRARY_TABLE[35], failure);
  ASSERT_NE(morph, 0u) << failure;
  // A location of 0 or more shows the attribute is active, so a target that dropped out of the
  // shader's sum would be noticed.
  for (int target = 1; target <= 12; target++)
    EXPECT_GE(glGetAttribLocation(morph, ("a_positionMorph" + std::to_string(target)).c_str()), 0) << target;
  glDeleteProgram(morph);
  for (int index : {37, 38, 39})
  {
    const GLuint skin = BuildRow(GRPSHADERLIBRARY_TABLE[index], failure);
    ASSERT_NE(skin, 0u) << failure;
    // 5 and 6 lie below the 16 attributes GL 2 guarantees, so BuildRow has bound them and the
    // exact numbers can be expected.
    EXPECT_EQ(glGetAttribLocation(skin, "a_boneIndices"), 5) << index;
    EXPECT_EQ(glGetAttribLocation(skin, "a_boneWeights"), 6) << index;
    glDeleteProgram(skin);
  }
}
