// The built-in program texts in a real GL context: every row compiles and links as GLSL 1.20 with the
// attributes at their fixed locations, and declares only the engine's names with the engine's types.
#include "GRPShaderLibraryTable.h"

#include "RenderGLTestSupport.h"

#include <GL/glew.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

constexpr int ROWS = 43;

struct ATTRIBUTE
{
  const char* name;
  GLuint location;
};

const ATTRIBUTE ATTRIBUTES[] = {
    {"a_position", 0},         {"a_normal", 1},           {"a_binormal", 2},         {"a_tangent", 3},
    {"a_texCoord", 4},         {"a_boneIndices", 5},      {"a_boneWeights", 6},      {"a_positionMorph1", 7},
    {"a_positionMorph2", 8},   {"a_positionMorph3", 9},   {"a_positionMorph4", 10},  {"a_positionMorph5", 11},
    {"a_positionMorph6", 12},  {"a_positionMorph7", 13},  {"a_positionMorph8", 14},  {"a_positionMorph9", 15},
    {"a_positionMorph10", 16}, {"a_positionMorph11", 17}, {"a_positionMorph12", 18},
};

struct SAMPLER
{
  const char* name;
  GLint unit;
};

const SAMPLER SAMPLERS[] = {
    {"s_texture", 0},         {"textureChannel1", 0}, {"textureChannel2", 1},   {"textureChannel3", 2},
    {"textureChannel4", 3},   {"textureChannel5", 4}, {"textureChannel6", 5},   {"textureChannel7", 6},
    {"textureChannel8", 8},   {"textureChannel9", 9}, {"textureChannel10", 10}, {"textureChannel11", 7},
    {"textureChannel12", 12},
};

std::string ShaderLog(GLuint shader)
{
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.c_str();
}

std::string ProgramLog(GLuint program)
{
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.c_str();
}

// A stage compiled the way the engine does it: the version line put before the text.
GLuint CompileStage(GLenum type, const char* source, std::string& failure)
{
  const std::string text = std::string("#version 120\n") + source;
  const GLchar* texts[] = {text.c_str()};
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, texts, nullptr);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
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
  const GLuint vertex = CompileStage(GL_VERTEX_SHADER, row.vertexsource, failure);
  const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, row.fragmentsource, failure);
  const GLuint program = glCreateProgram();
  for (const ATTRIBUTE& attribute : ATTRIBUTES)
  {
    if (attribute.location < static_cast<GLuint>(maximum))
      glBindAttribLocation(program, attribute.location, attribute.name);
  }
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE || !failure.empty())
  {
    failure += "link: " + ProgramLog(program);
    glDeleteProgram(program);
    return 0;
  }
  glUseProgram(program);
  for (const SAMPLER& sampler : SAMPLERS)
    glUniform1i(glGetUniformLocation(program, sampler.name), sampler.unit);
  glUseProgram(0);
  return program;
}

class GRPShaderLibraryTableGLTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    window = new RenderGLWindow();
    opened = window->Open(64, 64);
  }
  static void TearDownTestSuite()
  {
    window->Close();
    delete window;
    window = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(opened) << "no window or GL context"; }
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  static RenderGLWindow* window;
  static bool opened;
};

RenderGLWindow* GRPShaderLibraryTableGLTest::window = nullptr;
bool GRPShaderLibraryTableGLTest::opened = false;

constexpr int SIZE = 32;
const glm::vec4 CLEARCOLOUR(0.1f, 0.2f, 0.3f, 0.4f);

// One vertex of the engine's record, uploaded from client memory at the fixed attribute locations.
struct VERTEX
{
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 0.0f, 1.0f};
  glm::vec3 binormal{0.0f, 1.0f, 0.0f};
  glm::vec3 tangent{1.0f, 0.0f, 0.0f};
  glm::vec2 texcoord{0.0f};
  glm::vec4 boneindices{0.0f};
  glm::vec4 boneweights{0.0f};
  glm::vec3 morph[12] = {};
};

// One triangle over the whole target: its attributes are affine in the window position, texture
// coordinates running from 0 to 1 across the target.
std::vector<VERTEX> FullScreen()
{
  std::vector<VERTEX> vertices(3);
  vertices[0].position = {-1.0f, -1.0f, 0.0f};
  vertices[1].position = {3.0f, -1.0f, 0.0f};
  vertices[2].position = {-1.0f, 3.0f, 0.0f};
  vertices[0].texcoord = {0.0f, 0.0f};
  vertices[1].texcoord = {2.0f, 0.0f};
  vertices[2].texcoord = {0.0f, 2.0f};
  return vertices;
}

// Centre of a target pixel in normalised device coordinates.
glm::vec2 PixelCentre(int x, int y)
{
  return {(static_cast<float>(x) + 0.5f) * 2.0f / SIZE - 1.0f,
          (static_cast<float>(y) + 0.5f) * 2.0f / SIZE - 1.0f};
}

// Barycentric weights of a point in a triangle given in device coordinates.
glm::vec3 Barycentric(const glm::vec2 corner[3], glm::vec2 point)
{
  const glm::vec2 u = corner[1] - corner[0];
  const glm::vec2 v = corner[2] - corner[0];
  const glm::vec2 w = point - corner[0];
  const float area = u.x * v.y - u.y * v.x;
  const float b1 = (w.x * v.y - w.y * v.x) / area;
  const float b2 = (u.x * w.y - u.y * w.x) / area;
  return {1.0f - b1 - b2, b1, b2};
}

template <class VALUE> VALUE Interpolate(const VALUE value[3], glm::vec3 weight)
{
  return value[0] * weight.x + value[1] * weight.y + value[2] * weight.z;
}

// What the programs read of the material and the first light.
struct LIGHTING
{
  glm::mat4 material;
  glm::mat4 lightdata;
  glm::mat4 lightcolor;
};

LIGHTING SomeLighting()
{
  LIGHTING lighting;
  lighting.material[0] = {0.8f, 0.6f, 0.4f, 1.0f};   // diffuse
  lighting.material[1] = {0.5f, 0.45f, 0.4f, 1.0f};  // specular
  lighting.material[2] = {0.05f, 0.02f, 0.0f, 0.0f}; // emissive
  lighting.material[3] = {8.0f, 0.9f, 0.0f, 1.0f};   // shininess, diffuse factor, -, bump factor
  lighting.lightdata = glm::mat4(0.0f);
  lighting.lightdata[0] = {0.3f, -0.2f, -1.0f, 1.0f}; // position
  lighting.lightdata[1] = {1.0f, 0.1f, 0.05f, 1.2f};  // k0, k1, k2, intensity
  lighting.lightcolor = glm::mat4(0.0f);
  lighting.lightcolor[1] = {1.0f, 0.9f, 0.8f, 1.0f}; // diffuse
  lighting.lightcolor[2] = {1.0f, 1.0f, 0.9f, 1.0f}; // specular
  return lighting;
}

// The Lambert and specular terms of light 0 at p with the unit normal n.
void LightTerms(const LIGHTING& lighting, glm::vec3 p, glm::vec3 n, glm::vec4& lambert, glm::vec4& specular)
{
  const glm::vec3 L = p - glm::vec3(lighting.lightdata[0]);
  const float d = glm::length(L);
  const glm::vec4 k = lighting.lightdata[1];
  const float attenuation = lighting.material[3].y * k.w / ((k.z * d + k.y) * d + k.x);
  const glm::vec3 l = glm::normalize(-L);
  lambert = std::max(glm::dot(l, n), 0.0f) * lighting.lightcolor[1] * attenuation;
  const glm::vec3 r = glm::reflect(-l, n);
  const float s = std::max(glm::dot(r, glm::normalize(-p)), 0.0f);
  specular =
      lighting.material[1] * lighting.lightcolor[2] * attenuation * std::pow(s, lighting.material[3].x) +
      lighting.material[2];
}

// RGBA8 or float texels of a 2D texture, filtered by the nearest texel and clamped to the edge.
GLuint MakeTexture(int width, int height, const std::vector<float>& texels, GLint format)
{
  // Made on a unit of its own, so that the textures the test has bound stay bound.
  glActiveTexture(GL_TEXTURE15);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  return texture;
}

// Texels given in bytes, so that the reference reads exactly what the GL stores.
struct IMAGE
{
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  glm::vec4 Texel(int x, int y) const
  {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* texel = &bytes[static_cast<size_t>((y * width + x) * 4)];
    return glm::vec4(texel[0], texel[1], texel[2], texel[3]) / 255.0f;
  }
  // Nearest-texel lookup at a texture coordinate.
  glm::vec4 Sample(glm::vec2 uv) const
  {
    return Texel(static_cast<int>(std::floor(uv.x * static_cast<float>(width))),
                 static_cast<int>(std::floor(uv.y * static_cast<float>(height))));
  }
  GLuint Upload() const
  {
    std::vector<float> texels(bytes.size());
    for (size_t item = 0; item < bytes.size(); item++)
      texels[item] = static_cast<float>(bytes[item]) / 255.0f;
    return MakeTexture(width, height, texels, GL_RGBA8);
  }
};

// An image of varied texels: each channel a different pattern over the position.
IMAGE Pattern(int width, int height)
{
  IMAGE image{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 4))};
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      uint8_t* texel = &image.bytes[static_cast<size_t>((y * width + x) * 4)];
      texel[0] = static_cast<uint8_t>((x * 37 + y * 91 + 20) % 256);
      texel[1] = static_cast<uint8_t>((x * 73 + y * 19 + 140) % 256);
      texel[2] = static_cast<uint8_t>((x * 11 + y * 53 + 77) % 256);
      texel[3] = static_cast<uint8_t>(255 - (x * 29 + y * 7) % 128);
    }
  }
  return image;
}

void BindTexture(GLint unit, GLenum target, GLuint texture)
{
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(target, texture);
  glActiveTexture(GL_TEXTURE0);
}

const uint8_t FACES[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                             {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

// A cube map of one texel per face, each face its own colour.
GLuint MakeCube()
{
  glActiveTexture(GL_TEXTURE15);
  GLuint cube = 0;
  glGenTextures(1, &cube);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (int face = 0; face < 6; face++)
    glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA8, 1, 1, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, FACES[face]);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  glActiveTexture(GL_TEXTURE0);
  return cube;
}

// The face colour a direction looks up; a negative red for directions too near a cube edge to say.
glm::vec4 CubeColour(glm::vec3 direction)
{
  const glm::vec3 size = glm::abs(direction);
  const float largest = std::max({size.x, size.y, size.z});
  const float second = size.x + size.y + size.z - largest - std::min({size.x, size.y, size.z});
  if (largest - second < 0.05f * largest)
    return glm::vec4(-1.0f);
  const int axis = largest == size.x ? 0 : (largest == size.y ? 1 : 2);
  const int face = axis * 2 + (direction[axis] < 0.0f ? 1 : 0);
  return glm::vec4(FACES[face][0], FACES[face][1], FACES[face][2], FACES[face][3]) / 255.0f;
}

// Draws into a small off-screen RGBA8 target with a depth buffer, reading the pixels back.
class GRPShaderLibraryPixelGLTest : public GRPShaderLibraryTableGLTest
{
protected:
  void SetUp() override
  {
    GRPShaderLibraryTableGLTest::SetUp();
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, SIZE, SIZE);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, SIZE, SIZE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    Clear();
  }
  void TearDown() override
  {
    glUseProgram(0);
    for (GLint unit = 0; unit < 13; unit++)
    {
      BindTexture(unit, GL_TEXTURE_2D, 0);
      BindTexture(unit, GL_TEXTURE_CUBE_MAP, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &colour);
    for (GLuint texture : textures)
      glDeleteTextures(1, &texture);
    for (const auto& [index, program] : programs)
      glDeleteProgram(program);
    GRPShaderLibraryTableGLTest::TearDown();
  }

  static void Clear()
  {
    glClearColor(CLEARCOLOUR.r, CLEARCOLOUR.g, CLEARCOLOUR.b, CLEARCOLOUR.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // The program of a row, made current.
  GLuint Use(int index)
  {
    if (!programs.count(index))
    {
      std::string failure;
      programs[index] = BuildRow(GRPSHADERLIBRARY_TABLE[index], failure);
      EXPECT_NE(programs[index], 0u) << failure;
    }
    glUseProgram(programs[index]);
    return programs[index];
  }

  static GLint Location(GLuint program, const char* name) { return glGetUniformLocation(program, name); }
  static void Set(GLuint program, const char* name, const glm::mat4& value)
  {
    glUniformMatrix4fv(Location(program, name), 1, GL_FALSE, glm::value_ptr(value));
  }
  static void Set(GLuint program, const char* name, glm::vec2 value)
  {
    glUniform2f(Location(program, name), value.x, value.y);
  }
  static void Set(GLuint program, const char* name, glm::vec4 value)
  {
    glUniform4f(Location(program, name), value.x, value.y, value.z, value.w);
  }
  static void Set(GLuint program, const char* name, float value)
  {
    glUniform1f(Location(program, name), value);
  }
  static void SetLighting(GLuint program, const LIGHTING& lighting)
  {
    Set(program, "materialDataMat", lighting.material);
    Set(program, "lightDataMatrix", lighting.lightdata);
    Set(program, "lightColorMatrix", lighting.lightcolor);
  }

  GLuint Texture(const IMAGE& image)
  {
    textures.push_back(image.Upload());
    return textures.back();
  }
  GLuint Texture(int width, int height, const std::vector<float>& texels, GLint format)
  {
    textures.push_back(MakeTexture(width, height, texels, format));
    return textures.back();
  }

  // Every vertex attribute the program reads, from the vertex records.
  static void Draw(GLuint program, const std::vector<VERTEX>& vertices)
  {
    struct FIELD
    {
      const char* name;
      GLint size;
      const float* data;
    };
    const VERTEX& first = vertices.front();
    std::vector<FIELD> fields = {
        {"a_position", 3, &first.position.x},       {"a_normal", 3, &first.normal.x},
        {"a_binormal", 3, &first.binormal.x},       {"a_tangent", 3, &first.tangent.x},
        {"a_texCoord", 2, &first.texcoord.x},       {"a_boneIndices", 4, &first.boneindices.x},
        {"a_boneWeights", 4, &first.boneweights.x},
    };
    std::vector<std::string> morphs;
    for (int target = 0; target < 12; target++)
      morphs.push_back("a_positionMorph" + std::to_string(target + 1));
    for (int target = 0; target < 12; target++)
      fields.push_back({morphs[static_cast<size_t>(target)].c_str(), 3, &first.morph[target].x});
    std::vector<GLuint> enabled;
    for (const FIELD& field : fields)
    {
      const GLint location = glGetAttribLocation(program, field.name);
      if (location < 0)
        continue;
      glEnableVertexAttribArray(static_cast<GLuint>(location));
      glVertexAttribPointer(static_cast<GLuint>(location), field.size, GL_FLOAT, GL_FALSE, sizeof(VERTEX),
                            field.data);
      enabled.push_back(static_cast<GLuint>(location));
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    for (GLuint location : enabled)
      glDisableVertexAttribArray(location);
  }

  static std::vector<uint8_t> ReadPixels()
  {
    std::vector<uint8_t> pixels(static_cast<size_t>(SIZE * SIZE * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // Every pixel against the colour the reference gives for it (nothing expected where it gives a
  // negative red), within 2/255 on each channel. At most a few mismatches are listed.
  template <class REFERENCE> static void ExpectPixels(REFERENCE reference)
  {
    const std::vector<uint8_t> pixels = ReadPixels();
    int reported = 0;
    for (int y = 0; y < SIZE; y++)
    {
      for (int x = 0; x < SIZE; x++)
      {
        const glm::vec4 expected = reference(x, y);
        if (expected.r < 0.0f)
          continue;
        const uint8_t* pixel = &pixels[static_cast<size_t>((y * SIZE + x) * 4)];
        for (int channel = 0; channel < 4; channel++)
        {
          const float want = std::clamp(expected[channel], 0.0f, 1.0f) * 255.0f;
          if (std::fabs(static_cast<float>(pixel[channel]) - want) > 2.0f && reported++ < 8)
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << channel << ": "
                          << static_cast<int>(pixel[channel]) << ", expected " << want;
        }
      }
    }
  }

  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;
  std::vector<GLuint> textures;
  std::map<int, GLuint> programs;
};
} // namespace

TEST(GRPShaderLibraryTableTest, RowsInIndexOrderEndedByANullKey)
{
  struct EXPECTED
  {
    const char* key;
    const char* name;
    const char* description;
  };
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
    ASSERT_NE(row.vertexsource, nullptr);
    ASSERT_NE(row.fragmentsource, nullptr);
    // The shader adds the version line itself.
    EXPECT_EQ(std::strstr(row.vertexsource, "#version"), nullptr);
    EXPECT_EQ(std::strstr(row.fragmentsource, "#version"), nullptr);
  }
  // Rows that combine the same stages share their texts.
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[27].vertexsource, GRPSHADERLIBRARY_TABLE[29].vertexsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[27].fragmentsource, GRPSHADERLIBRARY_TABLE[29].fragmentsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[28].vertexsource, GRPSHADERLIBRARY_TABLE[30].vertexsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[28].fragmentsource, GRPSHADERLIBRARY_TABLE[30].fragmentsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[7].fragmentsource, GRPSHADERLIBRARY_TABLE[20].fragmentsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[9].fragmentsource, GRPSHADERLIBRARY_TABLE[15].fragmentsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[37].fragmentsource, GRPSHADERLIBRARY_TABLE[27].fragmentsource);
  EXPECT_EQ(GRPSHADERLIBRARY_TABLE[ROWS].name, nullptr);
}

TEST_F(GRPShaderLibraryTableGLTest, EveryRowCompilesAndLinks)
{
  for (int index = 0; index < ROWS; index++)
  {
    std::string failure;
    const GLuint program = BuildRow(GRPSHADERLIBRARY_TABLE[index], failure);
    EXPECT_NE(program, 0u) << index << " " << GRPSHADERLIBRARY_TABLE[index].key << "\n" << failure;
    glDeleteProgram(program);
  }
}

// Each active attribute and uniform is one the engine knows, with the type it gives that name.
TEST_F(GRPShaderLibraryTableGLTest, ActiveNamesAreTheEnginesWithTheirTypes)
{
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
    if (channel != 10)
      types["textureChannel" + std::to_string(channel)] = GL_SAMPLER_2D;
    types["a_positionMorph" + std::to_string(channel)] = GL_FLOAT_VEC3;
  }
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
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint item = 0; item < count; item++)
    {
      char name[64] = {};
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(program, static_cast<GLuint>(item), sizeof(name), nullptr, &size, &type, name);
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
      if (location < 0)
        continue;
      EXPECT_TRUE(used.insert(location).second) << attribute.name;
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
  std::string failure;
  const GLuint morph = BuildRow(GRPSHADERLIBRARY_TABLE[35], failure);
  ASSERT_NE(morph, 0u) << failure;
  for (int target = 1; target <= 12; target++)
    EXPECT_GE(glGetAttribLocation(morph, ("a_positionMorph" + std::to_string(target)).c_str()), 0) << target;
  glDeleteProgram(morph);
  for (int index : {37, 38, 39})
  {
    const GLuint skin = BuildRow(GRPSHADERLIBRARY_TABLE[index], failure);
    ASSERT_NE(skin, 0u) << failure;
    EXPECT_EQ(glGetAttribLocation(skin, "a_boneIndices"), 5) << index;
    EXPECT_EQ(glGetAttribLocation(skin, "a_boneWeights"), 6) << index;
    glDeleteProgram(skin);
  }
}

namespace
{
// Texture coordinate at the centre of a target pixel, for the full-screen triangle.
glm::vec2 UV(int x, int y)
{
  return (PixelCentre(x, y) + 1.0f) * 0.5f;
}
} // namespace

TEST_F(GRPShaderLibraryPixelGLTest, FlatColoursFillTheTargetAndNullDrawsNothing)
{
  struct CASE
  {
    int index;
    glm::vec4 colour;
  };
  const CASE cases[] = {
      {0, CLEARCOLOUR},               // "NIL": every fragment discarded
      {1, {0.3f, 0.3f, 1.0f, 1.0f}},  // "BLU"
      {2, {1.0f, 0.3f, 0.3f, 1.0f}},  // "RED"
      {3, {0.3f, 1.0f, 0.3f, 1.0f}},  // "GRN"
      {4, {1.0f, 0.6f, 0.2f, 1.0f}},  // "YLW"
      {5, {1.0f, 0.7f, 1.0f, 1.0f}},  // "PNK"
      {6, {0.4f, 0.4f, 0.4f, 1.0f}},  // "GRY"
      {7, {1.0f, 1.0f, 1.0f, 1.0f}},  // "BAS"
      {8, {0.0f, 0.0f, 0.0f, 1.0f}},  // "BLK"
      {20, {1.0f, 1.0f, 1.0f, 1.0f}}, // "TST"
      {32, {0.0f, 0.0f, 0.0f, 1.0f}}, // "LSP"
      {10, {0.8f, 0.6f, 0.4f, 1.0f}}, // "SDF": the material's diffuse colour
  };
  const LIGHTING lighting = SomeLighting();
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(GRPSHADERLIBRARY_TABLE[test.index].key);
    Clear();
    const GLuint program = Use(test.index);
    Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
    Set(program, "lightSpaceMatrix", glm::mat4(1.0f));
    Set(program, "modelMat", glm::mat4(1.0f));
    Set(program, "materialDataMat", lighting.material);
    Draw(program, FullScreen());
    ExpectPixels([&](int, int) { return test.colour; });
  }
}

TEST_F(GRPShaderLibraryPixelGLTest, ScreenRectanglesLieAtTheFarthestDepth)
{
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  std::vector<VERTEX> vertices = FullScreen();
  for (VERTEX& vertex : vertices)
    vertex.position.z = -0.5f;
  Draw(Use(20), vertices);
  std::vector<float> depths(static_cast<size_t>(SIZE * SIZE));
  glReadPixels(0, 0, SIZE, SIZE, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  for (float value : depths)
    ASSERT_FLOAT_EQ(value, 1.0f);
  glDepthFunc(GL_LESS);
  glDisable(GL_DEPTH_TEST);
}

// "STX" and "PST" scale every channel of the texel by the diffuse factor; "TXO" first moves the
// coordinate through textureMat, whose third column counts as well as its fourth.
TEST_F(GRPShaderLibraryPixelGLTest, ModulatedTextureScalesByTheDiffuseFactor)
{
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  LIGHTING lighting = SomeLighting();
  lighting.material[3].y = 0.5f;
  for (int index : {9, 15})
  {
    SCOPED_TRACE(GRPSHADERLIBRARY_TABLE[index].key);
    Clear();
    const GLuint program = Use(index);
    Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
    Set(program, "modelviewMat", glm::mat4(1.0f));
    Set(program, "materialDataMat", lighting.material);
    Draw(program, FullScreen());
    ExpectPixels([&](int x, int y) { return image.Sample(UV(x, y)) * 0.5f; });
  }

  glm::mat4 texturematrix = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f));
  texturematrix[2] = {0.5f, 0.0f, 0.0f, 0.0f};
  texturematrix[3] = {0.0f, 0.5f, 0.0f, 1.0f};
  lighting.material[3].y = 1.0f;
  Clear();
  const GLuint program = Use(11);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "modelviewMat", glm::mat4(1.0f));
  Set(program, "textureMat", texturematrix);
  Set(program, "materialDataMat", lighting.material);
  Draw(program, FullScreen());
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 uv = UV(x, y);
        return image.Sample(glm::vec2(texturematrix * glm::vec4(uv, 1.0f, 1.0f)));
      });
}

// "DOT" (light terms per fragment) and "DDF" (its own direction and no light colour) on a plane turned
// about y, with the light in front of it.
TEST_F(GRPShaderLibraryPixelGLTest, DotProgramsLightEachFragment)
{
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  const LIGHTING lighting = SomeLighting();
  const glm::mat4 modelview = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f)), 0.3f,
                                          glm::vec3(0.0f, 1.0f, 0.0f));
  const std::vector<VERTEX> vertices = FullScreen();
  glm::vec4 position[3];
  for (int corner = 0; corner < 3; corner++)
    position[corner] = modelview * glm::vec4(vertices[static_cast<size_t>(corner)].position, 1.0f);
  const glm::vec3 normal = glm::mat3(modelview) * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec2 device[3] = {{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}};

  const GLuint dot = Use(28);
  Set(dot, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(dot, "modelviewMat", modelview);
  Set(dot, "modelMat", glm::mat4(1.0f));
  SetLighting(dot, lighting);
  Draw(dot, vertices);
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec3 p = glm::vec3(Interpolate(position, Barycentric(device, PixelCentre(x, y))));
        glm::vec4 lambert;
        glm::vec4 specular;
        LightTerms(lighting, p, glm::normalize(normal), lambert, specular);
        return lambert * lighting.material[0] * image.Sample(UV(x, y)) + specular;
      });

  Clear();
  const GLuint diffuse = Use(27);
  Set(diffuse, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(diffuse, "modelviewMat", modelview);
  Set(diffuse, "modelMat", glm::mat4(1.0f));
  SetLighting(diffuse, lighting);
  Draw(diffuse, vertices);
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec3 p = glm::vec3(Interpolate(position, Barycentric(device, PixelCentre(x, y))));
        const glm::vec3 L = p - glm::vec3(lighting.lightdata[0]);
        const glm::vec3 n = glm::normalize(normal);
        const glm::vec3 l = glm::normalize(-L);
        const float s = std::max(glm::dot(glm::reflect(-l, n), glm::normalize(-p)), 0.0f);
        const float specular = std::pow(s, lighting.material[3].x);
        const float lambert = std::max(glm::dot(glm::normalize(-L - p), n), 0.0f);
        return glm::vec4(glm::vec3(lighting.material[0]) * lambert + specular, 1.0f);
      });
}

namespace
{
// A triangle skinned by bones 1 and 31 (indices given with fractions, weights summing to 1.25, which
// are used as they are), with what the skinning stage computes for each corner.
struct SKINNED
{
  std::vector<VERTEX> vertices;
  std::vector<glm::mat4> bones;
  std::vector<glm::mat4> poses;
  glm::mat4 root;
  glm::mat4 modelview;
  glm::mat4 model;
  glm::vec2 device[3];
  glm::vec4 position[3]; // v_position
  glm::vec3 normal[3];   // v_normal
};

SKINNED Skinned()
{
  SKINNED skin;
  skin.vertices.resize(3);
  const glm::vec3 corners[3] = {{-0.7f, -0.6f, 0.0f}, {0.7f, -0.6f, 0.0f}, {0.0f, 0.7f, 0.0f}};
  const glm::vec3 normals[3] = {glm::normalize(glm::vec3(0.2f, 0.0f, 1.0f)),
                                glm::normalize(glm::vec3(-0.2f, 0.1f, 1.0f)),
                                {0.0f, 0.0f, 1.0f}};
  for (int corner = 0; corner < 3; corner++)
  {
    VERTEX& vertex = skin.vertices[static_cast<size_t>(corner)];
    vertex.position = corners[corner];
    vertex.normal = normals[corner];
    vertex.texcoord = glm::vec2(corners[corner]) * 0.5f + 0.5f;
    vertex.boneindices = {1.9f, 31.4f, 0.0f, 0.0f};
    vertex.boneweights = {0.5f, 0.75f, 0.0f, 0.0f};
  }
  skin.bones.assign(32, glm::mat4(1.0f));
  skin.poses.assign(32, glm::mat4(1.0f));
  skin.bones[1] = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.2f, 0.1f, 0.0f)), 0.4f,
                              glm::vec3(0.0f, 0.0f, 1.0f));
  skin.poses[1] = glm::scale(glm::mat4(1.0f), glm::vec3(0.8f));
  skin.bones[31] = glm::translate(glm::mat4(1.0f), glm::vec3(-0.1f, 0.0f, 0.3f));
  skin.poses[31] = glm::rotate(glm::mat4(1.0f), 0.2f, glm::vec3(1.0f, 0.0f, 0.0f));
  // Bones that the indices do not name would show as a wrong shape.
  skin.bones[0] = glm::scale(glm::mat4(1.0f), glm::vec3(3.0f));
  skin.bones[2] = glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 0.0f, 0.0f));
  skin.root = glm::translate(glm::mat4(1.0f), glm::vec3(-0.1f, 0.05f, 0.0f));
  skin.modelview = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f));
  skin.model = glm::rotate(glm::mat4(1.0f), 0.2f, glm::vec3(0.0f, 1.0f, 0.0f));
  for (int corner = 0; corner < 3; corner++)
  {
    const VERTEX& vertex = skin.vertices[static_cast<size_t>(corner)];
    glm::vec4 vt(0.0f);
    glm::vec3 nt(0.0f);
    for (int j = 0; j < 2; j++)
    {
      const int bone = static_cast<int>(vertex.boneindices[j]);
      const glm::mat4 M = skin.bones[static_cast<size_t>(bone)] * skin.poses[static_cast<size_t>(bone)];
      vt += M * glm::vec4(vertex.position, 1.0f) * vertex.boneweights[j];
      nt += glm::mat3(M) * vertex.normal * vertex.boneweights[j];
    }
    const glm::vec4 clip = skin.root * vt; // the projection is the identity
    skin.device[corner] = glm::vec2(clip) / clip.w;
    skin.position[corner] = skin.modelview * skin.root * vt;
    skin.normal[corner] = glm::vec3(skin.model * skin.root * glm::vec4(nt, 0.0f));
  }
  return skin;
}
} // namespace

// "SKB" (material colour) shows where the skinned triangle lands; "SKD" lights it per fragment from
// the skinned positions and normals, "SKN" per corner. Pixels next to an edge are not compared.
TEST_F(GRPShaderLibraryPixelGLTest, SkinningMovesPositionsAndNormalsByTwoBones)
{
  const SKINNED skin = Skinned();
  const LIGHTING lighting = SomeLighting();
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  glm::vec4 lambert[3];
  glm::vec4 specular[3];
  for (int corner = 0; corner < 3; corner++)
    LightTerms(lighting, glm::vec3(skin.position[corner]), glm::normalize(skin.normal[corner]),
               lambert[corner], specular[corner]);
  glm::vec2 uv[3];
  for (int corner = 0; corner < 3; corner++)
    uv[corner] = skin.vertices[static_cast<size_t>(corner)].texcoord;

  for (int index : {39, 37, 38})
  {
    SCOPED_TRACE(GRPSHADERLIBRARY_TABLE[index].key);
    Clear();
    const GLuint program = Use(index);
    glUniformMatrix4fv(Location(program, "boneMatrices"), 32, GL_FALSE, glm::value_ptr(skin.bones[0]));
    glUniformMatrix4fv(Location(program, "bonePoseMatrices"), 32, GL_FALSE, glm::value_ptr(skin.poses[0]));
    Set(program, "boneRootMatrix", skin.root);
    Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
    Set(program, "modelviewMat", skin.modelview);
    Set(program, "modelMat", skin.model);
    SetLighting(program, lighting);
    Draw(program, skin.vertices);
    ExpectPixels(
        [&](int x, int y)
        {
          const glm::vec3 weight = Barycentric(skin.device, PixelCentre(x, y));
          const float inside = std::min({weight.x, weight.y, weight.z});
          if (inside < -0.03f)
            return CLEARCOLOUR;
          if (inside < 0.03f)
            return glm::vec4(-1.0f);
          if (index == 39)
            return lighting.material[0];
          if (index == 38)
            return Interpolate(lambert, weight) * image.Sample(Interpolate(uv, weight)) +
                   Interpolate(specular, weight);
          const glm::vec4 p4 = Interpolate(skin.position, weight);
          const glm::vec3 p(p4);
          const glm::vec3 n = glm::normalize(Interpolate(skin.normal, weight));
          const glm::vec3 L = p - glm::vec3(lighting.lightdata[0]);
          const glm::vec3 l = glm::normalize(-L);
          const float s = std::max(glm::dot(glm::reflect(-l, n), glm::normalize(-p)), 0.0f);
          const float lambertvalue = std::max(glm::dot(glm::normalize(-L - p), n), 0.0f);
          return glm::vec4(
              glm::vec3(lighting.material[0]) * lambertvalue + std::pow(s, lighting.material[3].x), 1.0f);
        });
  }
}

TEST_F(GRPShaderLibraryPixelGLTest, InvertOpacityAndNormals)
{
  const IMAGE image = Pattern(4, 4);
  const IMAGE opacity = Pattern(2, 2);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  BindTexture(2, GL_TEXTURE_2D, Texture(opacity));

  Draw(Use(40), FullScreen());
  ExpectPixels([&](int x, int y) { return glm::vec4(1.0f - glm::vec3(image.Sample(UV(x, y))), 1.0f); });

  Clear();
  GLuint program = Use(13);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Draw(program, FullScreen());
  ExpectPixels([&](int x, int y) { return opacity.Sample(UV(x, y)) * image.Sample(UV(x, y)); });

  Clear();
  const glm::mat4 modelview = glm::rotate(glm::mat4(1.0f), -0.5f, glm::vec3(1.0f, 1.0f, 0.0f));
  program = Use(18);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "modelviewMat", modelview);
  Draw(program, FullScreen());
  const glm::vec3 normal = glm::vec3(modelview * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
  ExpectPixels([&](int, int) { return glm::vec4(normal, 1.0f); });
}

// A 9-tap horizontal Gaussian stepping 2/512 whatever the texture's size, one texture row at a time.
TEST_F(GRPShaderLibraryPixelGLTest, BlurRunsAlongXWithAFixedStep)
{
  const IMAGE image = Pattern(512, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  // A quarter texel to the right keeps every tap off a texel border.
  const float shift = 0.25f / 512.0f;
  std::vector<VERTEX> vertices = FullScreen();
  for (VERTEX& vertex : vertices)
    vertex.texcoord.x += shift;
  Draw(Use(21), vertices);
  const float weight[5] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 uv = UV(x, y) + glm::vec2(shift, 0.0f);
        glm::vec4 sum(0.0f);
        for (int k = -4; k <= 4; k++)
          sum += image.Sample({uv.x + static_cast<float>(k) * 2.0f / 512.0f, uv.y}) * weight[std::abs(k)];
        return glm::vec4(glm::vec3(sum), 1.0f);
      });
}

// Y, U and V from the red channels of units 0 to 2, read upside down.
TEST_F(GRPShaderLibraryPixelGLTest, VideoConvertsYuvToRgb)
{
  IMAGE planes[3] = {Pattern(2, 2), Pattern(2, 2), Pattern(2, 2)};
  const uint8_t reds[3][4] = {{30, 120, 200, 250}, {40, 128, 90, 210}, {220, 60, 128, 150}};
  for (int plane = 0; plane < 3; plane++)
  {
    for (int texel = 0; texel < 4; texel++)
      planes[plane].bytes[static_cast<size_t>(texel * 4)] = reds[plane][texel];
    BindTexture(plane, GL_TEXTURE_2D, Texture(planes[plane]));
  }
  const GLuint program = Use(14);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Draw(program, FullScreen());
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 uv = UV(x, y);
        const glm::vec2 t(uv.x, 1.0f - uv.y);
        const float Y = planes[0].Sample(t).r;
        const float U = planes[1].Sample(t).r - 0.5f;
        const float V = planes[2].Sample(t).r - 0.5f;
        return glm::vec4(Y + 1.402f * V, Y - 0.344136f * U - 0.714136f * V, Y + 1.773f * U, 1.0f);
      });
}

// Nobody sets exposure or gamma: the program starts with exposure 1 and gamma 1/2.2.
TEST_F(GRPShaderLibraryPixelGLTest, ToneMappingWorksWithItsDefaults)
{
  const std::vector<float> texels = {0.0f, 0.25f, 1.0f, 1.0f, 4.0f, 0.5f, 0.1f, 1.0f,
                                     2.0f, 8.0f,  0.0f, 1.0f, 0.7f, 1.5f, 3.0f, 1.0f};
  BindTexture(0, GL_TEXTURE_2D, Texture(2, 2, texels, GL_RGBA32F));
  const GLuint program = Use(41);
  float value = 0.0f;
  glGetUniformfv(program, Location(program, "exposure"), &value);
  EXPECT_FLOAT_EQ(value, 1.0f);
  glGetUniformfv(program, Location(program, "gamma"), &value);
  EXPECT_FLOAT_EQ(value, 1.0f / 2.2f);
  Draw(program, FullScreen());
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 uv = UV(x, y);
        const size_t texel = static_cast<size_t>(((uv.y < 0.5f ? 0 : 1) * 2 + (uv.x < 0.5f ? 0 : 1)) * 4);
        glm::vec4 result(1.0f);
        for (int channel = 0; channel < 3; channel++)
          result[channel] =
              std::pow(1.0f - std::exp(-texels[texel + static_cast<size_t>(channel)]), 1.0f / 2.2f);
        return result;
      });
}

// The diffuse colour fades to full transparency from gradient_factor to the right edge.
TEST_F(GRPShaderLibraryPixelGLTest, GradientFadesTheDiffuseColour)
{
  LIGHTING lighting = SomeLighting();
  lighting.material[0] = {0.2f, 0.4f, 0.8f, 0.6f};
  const GLuint program = Use(42);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "materialDataMat", lighting.material);
  Set(program, "gradient_factor", 0.25f);
  Draw(program, FullScreen());
  ExpectPixels(
      [&](int x, int y)
      {
        const float fade = glm::smoothstep(0.25f, 1.0f, UV(x, y).x);
        return glm::mix(lighting.material[0], glm::vec4(glm::vec3(lighting.material[0]), 0.0f), fade);
      });
}

// The mask on unit 5 keeps its red values above one half ("OVL") or below it ("MSK"); exactly one
// half is discarded by both.
TEST_F(GRPShaderLibraryPixelGLTest, MasksDiscardByTheRedChannelOfUnit5)
{
  const IMAGE image = Pattern(2, 2);
  const float reds[4] = {0.25f, 0.5f, 0.75f, 0.0f};
  std::vector<float> mask;
  for (float red : reds)
    mask.insert(mask.end(), {red, 0.9f, 0.9f, 1.0f});
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  BindTexture(5, GL_TEXTURE_2D, Texture(2, 2, mask, GL_RGBA32F));
  for (int index : {16, 17})
  {
    SCOPED_TRACE(GRPSHADERLIBRARY_TABLE[index].key);
    Clear();
    Draw(Use(index), FullScreen());
    ExpectPixels(
        [&](int x, int y)
        {
          const glm::vec2 uv = UV(x, y);
          const float red = reds[(uv.y < 0.5f ? 0 : 2) + (uv.x < 0.5f ? 0 : 1)];
          const bool kept = index == 16 ? red > 0.5f : red < 0.5f;
          return kept ? image.Sample(uv) : CLEARCOLOUR;
        });
  }
}

// With nothing nearer the light in the depth map the shadowed programs come out 10/9 as bright as the
// light alone; with everything nearer, 1.9/9.
TEST_F(GRPShaderLibraryPixelGLTest, ShadowFactorRangesFromOnePointNineToTenNinths)
{
  const LIGHTING lighting = SomeLighting();
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  const glm::mat4 modelview = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f));
  const std::vector<VERTEX> vertices = FullScreen();
  const glm::vec2 device[3] = {{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}};
  glm::vec4 lambert[3];
  glm::vec4 specular[3];
  for (int corner = 0; corner < 3; corner++)
  {
    const glm::vec3 p =
        glm::vec3(modelview * glm::vec4(vertices[static_cast<size_t>(corner)].position, 1.0f));
    LightTerms(lighting, p, glm::vec3(0.0f, 0.0f, 1.0f), lambert[corner], specular[corner]);
    lambert[corner] *= lighting.material[0];
  }
  struct CASE
  {
    float depth;
    float factor;
  };
  for (const CASE& test : {CASE{1.0f, 10.0f / 9.0f}, CASE{0.0f, 1.9f / 9.0f}})
  {
    BindTexture(4, GL_TEXTURE_2D, Texture(4, 4, std::vector<float>(64, test.depth), GL_RGBA32F));
    for (int index : {33, 34})
    {
      SCOPED_TRACE(std::string(GRPSHADERLIBRARY_TABLE[index].key) + " depth " + std::to_string(test.depth));
      Clear();
      const GLuint program = Use(index);
      Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
      Set(program, "modelviewMat", modelview);
      Set(program, "modelMat", glm::mat4(1.0f));
      Set(program, "lightSpaceMatrix", glm::mat4(1.0f));
      Set(program, "textureSize5", glm::vec2(4.0f, 4.0f));
      Set(program, "bias", 0.005f);
      SetLighting(program, lighting);
      Draw(program, vertices);
      ExpectPixels(
          [&](int x, int y)
          {
            const glm::vec3 weight = Barycentric(device, PixelCentre(x, y));
            const glm::vec3 lit(Interpolate(lambert, weight));
            if (index == 34)
              return glm::vec4(lit * test.factor, 1.0f);
            const glm::vec3 texel(image.Sample(UV(x, y)));
            return glm::vec4(
                lit * texel * test.factor + glm::vec3(Interpolate(specular, weight)) * test.factor, 1.0f);
          });
    }
  }
}

// The sky box looks along -(x, y, 1) turned by invViewMat; each face of the cube has its own colour.
TEST_F(GRPShaderLibraryPixelGLTest, SkyBoxLooksUpTheCubeFaceOfEachDirection)
{
  textures.push_back(MakeCube());
  BindTexture(0, GL_TEXTURE_CUBE_MAP, textures.back());
  for (float angle : {0.0f, 1.2f, -2.0f})
  {
    SCOPED_TRACE(angle);
    Clear();
    const glm::mat4 view = glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0.0f, 1.0f, 0.0f));
    const GLuint program = Use(24);
    Set(program, "invViewMat", view);
    Set(program, "invProjectionMat", glm::mat4(1.0f));
    Draw(program, FullScreen());
    ExpectPixels([&](int x, int y)
                 { return CubeColour(-glm::vec3(view * glm::vec4(PixelCentre(x, y), 1.0f, 1.0f))); });
  }
}

// Every program draws with the uniforms and textures the engine gives it without a GL error, and
// validates with its samplers on their units.
TEST_F(GRPShaderLibraryPixelGLTest, EveryProgramDrawsWithoutAGLError)
{
  const IMAGE image = Pattern(4, 4);
  const GLuint texture = Texture(image);
  for (GLint unit = 0; unit < 7; unit++)
    BindTexture(unit, GL_TEXTURE_2D, texture);
  const GLuint cube = MakeCube();
  textures.push_back(cube);
  BindTexture(0, GL_TEXTURE_CUBE_MAP, cube);
  BindTexture(10, GL_TEXTURE_CUBE_MAP, cube);

  std::vector<VERTEX> vertices = FullScreen();
  for (VERTEX& vertex : vertices)
  {
    vertex.boneindices = {0.0f, 1.0f, 2.0f, 3.0f};
    vertex.boneweights = {0.25f, 0.25f, 0.25f, 0.25f};
    for (int target = 0; target < 12; target++)
      vertex.morph[target] = glm::vec3(0.01f * static_cast<float>(target));
  }
  const std::vector<glm::mat4> bones(32, glm::mat4(1.0f));
  const LIGHTING lighting = SomeLighting();
  for (int index = 0; index < ROWS; index++)
  {
    SCOPED_TRACE(std::to_string(index) + " " + GRPSHADERLIBRARY_TABLE[index].key);
    Clear();
    const GLuint program = Use(index);
    for (const char* matrix : {"modelMat", "invViewMat", "invProjectionMat", "textureMat", "modelviewMat",
                               "modelviewprojectionMat", "lightSpaceMatrix", "boneRootMatrix"})
      Set(program, matrix, glm::mat4(1.0f));
    SetLighting(program, lighting);
    glUniformMatrix4fv(Location(program, "boneMatrices"), 32, GL_FALSE, glm::value_ptr(bones[0]));
    glUniformMatrix4fv(Location(program, "bonePoseMatrices"), 32, GL_FALSE, glm::value_ptr(bones[0]));
    for (const char* weights : {"channelsMorph", "channelsMorph2", "channelsMorph3"})
      Set(program, weights, glm::vec4(0.5f));
    Set(program, "iResolution", glm::vec2(SIZE, SIZE));
    Set(program, "iGlobalTime", 10.0f);
    Set(program, "textureSize0", glm::vec2(4.0f, 4.0f));
    Set(program, "textureSize5", glm::vec2(4.0f, 4.0f));
    glValidateProgram(program);
    GLint valid = GL_FALSE;
    glGetProgramiv(program, GL_VALIDATE_STATUS, &valid);
    EXPECT_EQ(valid, GL_TRUE) << ProgramLog(program);
    Draw(program, vertices);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// "MPD": twelve offsets weighted by the three weight vectors (targets 10 to 12 at the locations the
// linker gave them) move the corners; the light is taken per corner at the moved position.
TEST_F(GRPShaderLibraryPixelGLTest, MorphingAddsTheWeightedOffsets)
{
  const LIGHTING lighting = SomeLighting();
  const glm::vec4 weights[3] = {
      {0.5f, 0.25f, 0.0f, 1.0f}, {0.0f, 0.8f, 0.3f, 0.1f}, {0.2f, 0.7f, 0.4f, 0.6f}};
  const glm::mat4 modelview = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f));
  std::vector<VERTEX> vertices(3);
  const glm::vec3 corners[3] = {{-0.6f, -0.5f, 0.0f}, {0.5f, -0.6f, 0.0f}, {-0.1f, 0.4f, 0.0f}};
  glm::vec2 device[3];
  glm::vec4 colour[3];
  for (int corner = 0; corner < 3; corner++)
  {
    VERTEX& vertex = vertices[static_cast<size_t>(corner)];
    vertex.position = corners[corner];
    vertex.normal = glm::normalize(glm::vec3(0.1f * static_cast<float>(corner), -0.2f, 1.0f));
    glm::vec3 q = vertex.position;
    for (int target = 0; target < 12; target++)
    {
      vertex.morph[target] = 0.04f * glm::vec3(static_cast<float>((target + corner) % 3) - 1.0f,
                                               static_cast<float>((target * 7 + corner) % 5) - 2.0f, 0.5f);
      q += vertex.morph[target] * weights[target / 4][target % 4];
    }
    device[corner] = glm::vec2(q);
    const glm::vec3 p = glm::vec3(modelview * glm::vec4(q, 1.0f));
    glm::vec4 lambert;
    glm::vec4 specular;
    LightTerms(lighting, p, glm::normalize(glm::mat3(modelview) * vertex.normal), lambert, specular);
    colour[corner] = lambert + specular;
  }
  const GLuint program = Use(36);
  Set(program, "channelsMorph", weights[0]);
  Set(program, "channelsMorph2", weights[1]);
  Set(program, "channelsMorph3", weights[2]);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "modelviewMat", modelview);
  SetLighting(program, lighting);
  Draw(program, vertices);
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec3 weight = Barycentric(device, PixelCentre(x, y));
        const float inside = std::min({weight.x, weight.y, weight.z});
        if (inside < -0.03f)
          return CLEARCOLOUR;
        if (inside < 0.03f)
          return glm::vec4(-1.0f);
        return Interpolate(colour, weight);
      });
}

// "NMP": the map normal on unit 2 turned by the tangent frame and scaled by the bump factor; the lit
// colour modulates the texture of unit 0.
TEST_F(GRPShaderLibraryPixelGLTest, NormalMappingTurnsTheMapNormalIntoTheTangentFrame)
{
  LIGHTING lighting = SomeLighting();
  lighting.material[3].w = 0.7f;
  const IMAGE image = Pattern(4, 4);
  const IMAGE normals{2, 2, {128, 128, 255, 255, 200, 128, 200, 255, 128, 60, 220, 255, 90, 170, 230, 255}};
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  BindTexture(2, GL_TEXTURE_2D, Texture(normals));
  const glm::mat4 model = glm::rotate(glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0.0f, 0.0f, 1.0f)), 0.2f,
                                      glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::mat4 modelview = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f));
  const GLuint program = Use(12);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "modelviewMat", modelview);
  Set(program, "modelMat", model);
  SetLighting(program, lighting);
  Draw(program, FullScreen());
  const glm::mat3 frame(glm::normalize(glm::mat3(model) * glm::vec3(1.0f, 0.0f, 0.0f)),
                        glm::normalize(glm::mat3(model) * glm::vec3(0.0f, 1.0f, 0.0f)),
                        glm::normalize(glm::mat3(model) * glm::vec3(0.0f, 0.0f, 1.0f)));
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 uv = UV(x, y);
        const glm::vec3 t(normals.Sample(uv));
        const glm::vec3 n =
            glm::normalize(frame * (glm::normalize(t * 2.0f - 1.0f) * lighting.material[3].w));
        const glm::vec3 p(modelview * glm::vec4(PixelCentre(x, y), 0.0f, 1.0f));
        glm::vec4 lambert;
        glm::vec4 specular;
        LightTerms(lighting, p, n, lambert, specular);
        return lambert * image.Sample(uv) + specular;
      });
}

// "RFD" and "RFT" mix the lit colour or the texture half and half with the environment cube on unit 10,
// looked up along the eye ray reflected off the surface and turned by invViewMat.
TEST_F(GRPShaderLibraryPixelGLTest, ReflectiveProgramsMixInTheEnvironment)
{
  const LIGHTING lighting = SomeLighting();
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  textures.push_back(MakeCube());
  BindTexture(10, GL_TEXTURE_CUBE_MAP, textures.back());
  const glm::mat4 modelview = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f));
  const glm::mat4 view = glm::rotate(glm::mat4(1.0f), 0.8f, glm::vec3(0.0f, 1.0f, 0.0f));
  const std::vector<VERTEX> vertices = FullScreen();
  const glm::vec2 device[3] = {{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}};
  glm::vec4 diffuse[3];
  for (int corner = 0; corner < 3; corner++)
  {
    glm::vec4 lambert;
    glm::vec4 specular;
    const glm::vec3 p(modelview * glm::vec4(vertices[static_cast<size_t>(corner)].position, 1.0f));
    LightTerms(lighting, p, glm::vec3(0.0f, 0.0f, 1.0f), lambert, specular);
    diffuse[corner] = lambert * lighting.material[0] + specular;
  }
  for (int index : {25, 26})
  {
    SCOPED_TRACE(GRPSHADERLIBRARY_TABLE[index].key);
    Clear();
    const GLuint program = Use(index);
    Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
    Set(program, "modelviewMat", modelview);
    Set(program, "invViewMat", view);
    SetLighting(program, lighting);
    Draw(program, vertices);
    ExpectPixels(
        [&](int x, int y)
        {
          const glm::vec3 p(modelview * glm::vec4(PixelCentre(x, y), 0.0f, 1.0f));
          const glm::vec3 R = glm::reflect(glm::normalize(-p), glm::vec3(0.0f, 0.0f, -1.0f));
          const glm::vec4 environment = CubeColour(glm::vec3(view * glm::vec4(R, 0.0f)));
          if (environment.r < 0.0f)
            return environment;
          const glm::vec4 surface = index == 25 ? Interpolate(diffuse, Barycentric(device, PixelCentre(x, y)))
                                                : image.Sample(UV(x, y));
          return glm::mix(surface, environment, 0.5f);
        });
  }
}

// "CUB" reflects the interpolated clip-space position off the normal and looks the cube of unit 0 up.
TEST_F(GRPShaderLibraryPixelGLTest, CubeMapReflectsTheClipSpacePosition)
{
  textures.push_back(MakeCube());
  BindTexture(0, GL_TEXTURE_CUBE_MAP, textures.back());
  const glm::mat4 modelview = glm::rotate(glm::mat4(1.0f), 0.6f, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::mat4 view = glm::rotate(glm::mat4(1.0f), -0.5f, glm::vec3(0.0f, 0.0f, 1.0f));
  const GLuint program = Use(19);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "modelviewMat", modelview);
  Set(program, "invViewMat", view);
  Draw(program, FullScreen());
  const glm::vec3 normal = glm::normalize(glm::vec3(modelview * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)));
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec3 R = glm::reflect(glm::vec3(PixelCentre(x, y), 0.0f), normal);
        return CubeColour(glm::vec3(view * glm::vec4(R, 0.0f)));
      });
}

// "DIT": light per corner; the interpolator is never set and both samplers read unit 0, so it is the
// texture of unit 0 lit per vertex.
TEST_F(GRPShaderLibraryPixelGLTest, InterpolatedTexturesShowUnitZeroLitPerVertex)
{
  const LIGHTING lighting = SomeLighting();
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  BindTexture(1, GL_TEXTURE_2D, Texture(Pattern(2, 2)));
  const glm::mat4 modelview = glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 0.0f, -2.5f));
  const std::vector<VERTEX> vertices = FullScreen();
  const glm::vec2 device[3] = {{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}};
  glm::vec4 lambert[3];
  glm::vec4 specular[3];
  for (int corner = 0; corner < 3; corner++)
  {
    const glm::vec3 p(modelview * glm::vec4(vertices[static_cast<size_t>(corner)].position, 1.0f));
    LightTerms(lighting, p, glm::vec3(0.0f, 0.0f, 1.0f), lambert[corner], specular[corner]);
  }
  const GLuint program = Use(31);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "modelviewMat", modelview);
  SetLighting(program, lighting);
  Draw(program, vertices);
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec3 weight = Barycentric(device, PixelCentre(x, y));
        return Interpolate(lambert, weight) * image.Sample(UV(x, y)) + Interpolate(specular, weight);
      });
}

// "LDR": a ring of width 20 swept both ways from straight below the centre up to the progress, over
// the image centred in a square of textureSize5's width.
TEST_F(GRPShaderLibraryPixelGLTest, LoadingRingSweepsFromBelowTheCentre)
{
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  const float progress = 0.6f;
  const float time = 100.0f;
  const float S = 24.0f;
  const GLuint program = Use(22);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "iResolution", glm::vec2(SIZE, SIZE));
  Set(program, "iGlobalTime", time);
  Set(program, "iProgress", progress);
  Set(program, "textureSize5", glm::vec2(S, S));
  Draw(program, FullScreen());
  const float pi = 3.14159265358979f;
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 g(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const glm::vec2 c(SIZE / 2.0f, SIZE / 2.0f);
        const glm::vec2 D = g - c;
        const float r = glm::length(D);
        const float theta = -std::atan2(D.x, -D.y);
        if (std::fabs(std::fabs(theta) - progress * pi) < 0.01f)
          return glm::vec4(-1.0f);
        float ring = 0.0f;
        if (std::fabs(theta) < progress * pi && S / 2.0f - 20.0f < r && r < S / 2.0f)
          ring = 0.3f +
                 0.7f * std::fabs(std::sin(time * 0.01f)) * glm::smoothstep(S / 2.0f - 20.0f, S / 2.0f, r);
        glm::vec4 colour(0.0f, 0.0f, 0.0f, 1.0f);
        glm::vec2 coordinate(0.0f);
        if (glm::all(glm::greaterThan(g, c - S / 2.0f)) && glm::all(glm::lessThan(g, c + S / 2.0f)))
        {
          colour = glm::vec4(1.0f);
          coordinate = (g - (c - S / 2.0f)) / S;
        }
        return colour * image.Sample(coordinate) + ring;
      });
}

// "LDI": a pulsing bar along the bottom up to the progress, and the image in its rectangle of
// textureSize0 at the centre.
TEST_F(GRPShaderLibraryPixelGLTest, LoadingBarGrowsWithTheProgress)
{
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  const float progress = 0.4f;
  const float time = 100.0f;
  const glm::vec2 size(16.0f, 8.0f);
  const GLuint program = Use(23);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "iResolution", glm::vec2(SIZE, SIZE));
  Set(program, "iGlobalTime", time);
  Set(program, "iProgress", progress);
  Set(program, "textureSize0", size);
  Draw(program, FullScreen());
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 g(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const glm::vec2 c(SIZE / 2.0f, SIZE / 2.0f);
        glm::vec4 bar(0.0f);
        if (g.x / SIZE < progress && g.y < 32.0f)
          bar = glm::vec4(0.58f, 0.0f, 0.37f, 1.0f) *
                std::clamp(std::fabs(std::sin(time * 0.01f)), 0.5f, 1.0f) * std::tan(g.y / 32.0f);
        const bool inside =
            glm::all(glm::greaterThan(g, c - size / 2.0f)) && glm::all(glm::lessThan(g, c + size / 2.0f));
        return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) + bar +
               (inside ? image.Sample((g - (c - size / 2.0f)) / size) : glm::vec4(0.0f));
      });
}
