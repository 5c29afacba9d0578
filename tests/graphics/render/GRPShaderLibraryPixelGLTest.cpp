// The built-in programs of the shader library drawn into a small target and read back, against values
// computed on the CPU from what each program is to compute.
#include "GRPShaderLibrary.h"
#include "GRPShaderLibraryTable.h"
#include "GRPShaderProgram.h"

#include "RenderGLTestSupport.h"

#include <GL/glew.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{
// Registered before the tests start and owned by googletest from then on, so it must not be
// deleted here.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// Bounds the loop that draws every row, and the loop indexes the library's table directly. If the
// table grows and this does not, the new rows go undrawn; if it shrinks, the loop runs past its
// end.
constexpr int ROWS = 43;
// With 32 pixels across a 4-texel image each texel covers 8 pixels, so no pixel centre falls on a
// texel border: pixel 8 samples at 8.5 / 32 x 4 = 1.0625, well inside texel 1.
constexpr int SIZE = 32;
// Differs from each flat colour the tests expect, so a pixel left undrawn can be told from a drawn
// one. References return it for fragments that are discarded or lie outside the shape.
const glm::vec4 CLEARCOLOUR(0.1f, 0.2f, 0.3f, 0.4f);

// One vertex of the engine's record, uploaded from client memory at the fixed attribute locations.
struct VERTEX
{
  glm::vec3 position{0.0f};
  // The defaults describe a flat surface facing +z with an orthonormal tangent frame, so a test
  // that sets only positions still feeds usable normals, binormals and tangents.
  glm::vec3 normal{0.0f, 0.0f, 1.0f};
  glm::vec3 binormal{0.0f, 1.0f, 0.0f};
  glm::vec3 tangent{1.0f, 0.0f, 0.0f};
  glm::vec2 texcoord{0.0f};
  glm::vec4 boneindices{0.0f};
  glm::vec4 boneweights{0.0f};
  // Zero offsets leave the position alone whatever the morph weights are.
  glm::vec3 morph[12] = {};
};

// One triangle over the whole target: its attributes are affine in the window position, texture
// coordinates running from 0 to 1 across the target.
std::vector<VERTEX> FullScreen()
{
  // The long edge runs from (3, -1) to (-1, 3) and passes through (1, 1), so the square from -1 to
  // 1 is covered without a seam between two triangles. The texture coordinate is (position + 1) /
  // 2 everywhere, which gives (1, 1) at that corner.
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
  // Pixel 0 lies at 0.5 x 2 / 32 - 1 = -0.96875 and pixel 31 at 0.96875. Row 0 is the bottom one,
  // as in the GL's window coordinates.
  return {(static_cast<float>(x) + 0.5f) * 2.0f / SIZE - 1.0f,
          (static_cast<float>(y) + 0.5f) * 2.0f / SIZE - 1.0f};
}

// Barycentric weights of a point in a triangle given in device coordinates.
glm::vec3 Barycentric(const glm::vec2 corner[3], glm::vec2 point)
{
  const glm::vec2 u = corner[1] - corner[0];
  const glm::vec2 v = corner[2] - corner[0];
  const glm::vec2 w = point - corner[0];
  // Twice the signed area of the triangle. Dividing by it cancels the winding, so corners may come
  // in either order, but a degenerate triangle would divide by zero. For the full-screen triangle
  // and the point (0, 0) the area is 16 and b1 and b2 are both 4 / 16, giving weights (0.5, 0.25,
  // 0.25). Points outside get at least one negative weight, which the tests use to find the edges.
  const float area = u.x * v.y - u.y * v.x;
  const float b1 = (w.x * v.y - w.y * v.x) / area;
  const float b2 = (u.x * w.y - u.y * w.x) / area;
  return {1.0f - b1 - b2, b1, b2};
}

template <class VALUE> VALUE Interpolate(const VALUE value[3], glm::vec3 weight)
{
  // A plain weighted sum agrees with the GL's perspective-correct interpolation only while all
  // three corners share the same clip w. The tests keep to that: w is 1 for ordinary vertices and
  // 1.25 at each skinned corner.
  return value[0] * weight.x + value[1] * weight.y + value[2] * weight.z;
}

// What the programs read of the material and the first light.
struct LIGHTING
{
  // Parameters sit in the columns of each matrix, so material[3] is the fourth column. The
  // matrices are uploaded untransposed, which keeps these groups as columns in the program too.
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
  // Only some columns of the two light matrices are assigned, and a glm::mat4 declared without a
  // value need not be zero, so both are cleared first. The material has all four columns set
  // above.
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
  // Points from the light to the surface, hence the negation below. All of this is in eye space,
  // with the eye at the origin.
  const glm::vec3 L = p - glm::vec3(lighting.lightdata[0]);
  const float d = glm::length(L);
  const glm::vec4 k = lighting.lightdata[1];
  // The distance polynomial in nested form. With SomeLighting and d = 2 the divisor is (0.05 x 2 +
  // 0.1) x 2 + 1 = 1.4, and the result 0.9 x 1.2 / 1.4 is about 0.771.
  const float attenuation = lighting.material[3].y * k.w / ((k.z * d + k.y) * d + k.x);
  const glm::vec3 l = glm::normalize(-L);
  lambert = std::max(glm::dot(l, n), 0.0f) * lighting.lightcolor[1] * attenuation;
  // glm::reflect wants the incoming direction, from the light to the surface, which is -l. The
  // specular peak is where the reflected ray points at the eye, along -p.
  const glm::vec3 r = glm::reflect(-l, n);
  const float s = std::max(glm::dot(r, glm::normalize(-p)), 0.0f);
  // The emissive colour travels inside the specular term, free of attenuation. A caller that drops
  // or scales the specular part therefore does the same to the emission.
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
  // The default minifying filter reads mipmaps, and only level 0 is uploaded; without this setting
  // the texture would be incomplete and would not sample its texels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The data must hold width x height x 4 floats whatever the internal format, because the GL
  // reads that many unchecked. GL_RGBA8 limits them to 0..1, while GL_RGBA32F keeps values above 1
  // and exact fractions.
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
  // Four bytes per texel, row after row starting at v = 0. The size must be width x height x 4,
  // since Texel indexes without a check of its own.
  std::vector<uint8_t> bytes;

  glm::vec4 Texel(int x, int y) const
  {
    // Does what GL_CLAMP_TO_EDGE does in MakeTexture, so that the reference also agrees with the
    // GL for coordinates outside 0 to 1.
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* texel = &bytes[static_cast<size_t>((y * width + x) * 4)];
    return glm::vec4(texel[0], texel[1], texel[2], texel[3]) / 255.0f;
  }
  // Nearest-texel lookup at a texture coordinate.
  glm::vec4 Sample(glm::vec2 uv) const
  {
    // With a width of 4, u = 0.6 gives 2.4 and so texel 2, while u = 1 gives 4, which Texel clamps
    // to 3.
    return Texel(static_cast<int>(std::floor(uv.x * static_cast<float>(width))),
                 static_cast<int>(std::floor(uv.y * static_cast<float>(height))));
  }
  GLuint Upload() const
  {
    std::vector<float> texels(bytes.size());
    // A byte divided by 255 rounds back to the same byte when stored as GL_RGBA8, so Texel and the
    // program's sampler see equal values.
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
      // Texel (1, 1) becomes (148, 232, 141, 219). A step in x or y changes each channel by far
      // more than the tolerance of 2 in ExpectPixels, so reading a neighbouring texel shows. Alpha
      // stays between 128 and 255 and is therefore never near zero.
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
  // Other calls here bind and draw with unit 0 active, so the active unit is put back after each
  // binding.
  glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
  glBindTexture(target, texture);
  glActiveTexture(GL_TEXTURE0);
}

// Ordered as the GL orders its face targets: +x, -x, +y, -y, +z, -z. MakeCube adds the row number
// to the first target and CubeColour computes the same number, so the order may not change. Any
// two rows differ by 255 in at least one channel.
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
  // Taking the largest and the smallest from the sum leaves the middle component. A direction of
  // (1, 0.97, 0.1) has a gap of 0.03, under the limit of 0.05, so the lookup is too close to an
  // edge to predict.
  const float second = size.x + size.y + size.z - largest - std::min({size.x, size.y, size.z});
  if (largest - second < 0.05f * largest)
    return glm::vec4(-1.0f);
  const int axis = largest == size.x ? 0 : (largest == size.y ? 1 : 2);
  // Each axis owns two faces, the positive one first. A direction mostly along -z has axis 2 and
  // so face 2 x 2 + 1 = 5, magenta.
  const int face = axis * 2 + (direction[axis] < 0.0f ? 1 : 0);
  return glm::vec4(FACES[face][0], FACES[face][1], FACES[face][2], FACES[face][3]) / 255.0f;
}

// The cached location of a uniform the engine sets, -2 for a name it does not cache.
int32_t CachedLocation(const GRPSHADERLOCATIONS& locations, const std::string& name)
{
  // Built on the first call and shared by later ones. The names must match the uniforms' spelling
  // in the shaders, since Location hands the same string to the GL.
  static const std::map<std::string, int32_t GRPSHADERLOCATIONS::*> fields = {
      {"lightDataMatrix", &GRPSHADERLOCATIONS::lightdatamatrix},
      {"lightColorMatrix", &GRPSHADERLOCATIONS::lightcolormatrix},
      {"lightSpaceMatrix", &GRPSHADERLOCATIONS::lightspacematrix},
      {"modelMat", &GRPSHADERLOCATIONS::modelmat},
      {"invViewMat", &GRPSHADERLOCATIONS::invviewmat},
      {"invProjectionMat", &GRPSHADERLOCATIONS::invprojectionmat},
      {"textureMat", &GRPSHADERLOCATIONS::texturemat},
      {"modelviewMat", &GRPSHADERLOCATIONS::modelviewmat},
      {"modelviewprojectionMat", &GRPSHADERLOCATIONS::modelviewprojectionmat},
      {"materialDataMat", &GRPSHADERLOCATIONS::materialdatamat},
      {"iGlobalTime", &GRPSHADERLOCATIONS::globaltime},
      {"iResolution", &GRPSHADERLOCATIONS::resolution},
      {"boneMatrices", &GRPSHADERLOCATIONS::bonematrices},
      {"bonePoseMatrices", &GRPSHADERLOCATIONS::boneposematrices},
      {"boneRootMatrix", &GRPSHADERLOCATIONS::bonerootmatrix},
  };
  const auto field = fields.find(name);
  if (field != fields.end())
    return locations.*(field->second);
  // A pointer to member can't name one element of an array member, so the array entries are
  // compared one by one outside the map.
  if (name == "textureSize0")
    return locations.texturesize[0];
  if (name == "textureSize5")
    return locations.texturesize[5];
  if (name == "channelsMorph")
    return locations.channelsmorph[0];
  if (name == "channelsMorph2")
    return locations.channelsmorph[1];
  if (name == "channelsMorph3")
    return locations.channelsmorph[2];
  // -1 is taken already: it is the location of a uniform that is known but not active in the
  // program. -2 keeps an uncached name apart from that.
  return -2;
}

// Draws programs of the shader library into a small off-screen RGBA8 target with a depth buffer,
// reading the pixels back. Uniforms go through the locations the programs cache, and those the engine
// sets by name through the programs' setters.
class GRPShaderLibraryPixelGLTest : public RenderGLProgramsTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLProgramsTest::SetUp());
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    // A null pointer reserves storage without filling it; the Clear at the end of SetUp gives it
    // defined contents. Being RGBA8, the target limits what is written to 0..1, which ExpectPixels
    // allows for.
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
    // The viewport has to cover exactly the target, or PixelCentre would no longer name the point
    // each pixel is shaded at.
    glViewport(0, 0, SIZE, SIZE);
    // Blending, culling and the depth and stencil tests are turned off so that the fragment's own
    // output reaches the target whatever the winding or depth. The two tests that look at depth
    // enable it themselves.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    // glClear obeys the colour and depth masks, so both are opened before Clear runs.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    Clear();
  }
  void TearDown() override
  {
    GRPSHADERPROGRAM::ResetCurrent();
    glUseProgram(0);
    // Covers the units the tests bind, up to 10; unit 15, where textures are made, is already
    // unbound by the functions that use it.
    for (GLint unit = 0; unit < 13; unit++)
    {
      BindTexture(unit, GL_TEXTURE_2D, 0);
      BindTexture(unit, GL_TEXTURE_CUBE_MAP, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &colour);
    // Whatever was put in this list belongs to the fixture, so a test must not delete those names
    // itself.
    for (GLuint texture : textures)
      glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  static void Clear()
  {
    glClearColor(CLEARCOLOUR.r, CLEARCOLOUR.g, CLEARCOLOUR.b, CLEARCOLOUR.a);
    // Set on every clear because one test changes the clear depth and leaves it changed.
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // The library's program of a row (found by its key too where no other row has that key), made
  // current: it compiles and links here.
  static GRPSHADERPROGRAM* Use(int index)
  {
    GRPSHADERLIBRARY* library = GRPSHADERLIBRARY::GetInstance();
    GRPSHADERPROGRAM* program = library->GetProgram(static_cast<uint32_t>(index));
    EXPECT_EQ(program->GetIndex(), index);
    // Row 39 is the skinned "SKB", and the same key looks up the sky box program, so a lookup by
    // key would compare the wrong row.
    if (index != 39)
    {
      EXPECT_EQ(library->GetProgramByKey(GRPSHADERLIBRARY_TABLE[index].key), program);
    }
    // The Set functions write with glUniform, which acts on the current program. They belong after
    // this call, with no other program made current in between.
    GRPSHADERPROGRAM::Use(program);
    EXPECT_TRUE(program->IsLinked());
    EXPECT_FALSE(program->HasFailed());
    EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), program);
    return program;
  }

  // The cached location of a uniform, which must be the one the GL gives for its name.
  static GLint Location(GRPSHADERPROGRAM* program, const char* name)
  {
    const int32_t location = CachedLocation(program->GetLocations(), name);
    // Guards the test itself: a misspelt name ends up here instead of passing unnoticed as an
    // inactive uniform.
    EXPECT_NE(location, -2) << name << " is not a cached uniform";
    // Both sides are -1 when the program doesn't use the uniform. That passes, and glUniform
    // ignores location -1, so tests can hand the same list of uniforms to programs that read only
    // some of them.
    EXPECT_EQ(location, glGetUniformLocation(static_cast<GLuint>(program->GetHandle()), name)) << name;
    return location;
  }
  static void Set(GRPSHADERPROGRAM* program, const char* name, const glm::mat4& value)
  {
    glUniformMatrix4fv(Location(program, name), 1, GL_FALSE, glm::value_ptr(value));
  }
  static void Set(GRPSHADERPROGRAM* program, const char* name, glm::vec2 value)
  {
    glUniform2f(Location(program, name), value.x, value.y);
  }
  static void Set(GRPSHADERPROGRAM* program, const char* name, glm::vec4 value)
  {
    glUniform4f(Location(program, name), value.x, value.y, value.z, value.w);
  }
  // A float the engine caches or, like bias, iProgress and gradient_factor, sets by name.
  static void Set(GRPSHADERPROGRAM* program, const char* name, float value)
  {
    // The two routes differ on a missing uniform: a cached name may be inactive, while a name set
    // through the setter has to succeed or the test fails.
    if (CachedLocation(program->GetLocations(), name) != -2)
      glUniform1f(Location(program, name), value);
    else
      EXPECT_TRUE(program->SetUniformFloat(name, value)) << name;
  }
  static void SetLighting(GRPSHADERPROGRAM* program, const LIGHTING& lighting)
  {
    Set(program, "materialDataMat", lighting.material);
    Set(program, "lightDataMatrix", lighting.lightdata);
    Set(program, "lightColorMatrix", lighting.lightcolor);
  }
  // A lit program drawn with its vertices already in device coordinates (no projection), the given
  // modelview and model matrices and the lights.
  static void DrawLit(GRPSHADERPROGRAM* program, const glm::mat4& modelview, const glm::mat4& model,
                      const LIGHTING& lighting, const std::vector<VERTEX>& vertices)
  {
    // With the identity here the position attribute places the corners, while the modelview matrix
    // affects only the position and normal used for lighting. References can therefore use fixed
    // device corners whatever the modelview is.
    Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
    Set(program, "modelviewMat", modelview);
    Set(program, "modelMat", model);
    SetLighting(program, lighting);
    Draw(program, vertices);
  }

  GLuint Texture(const IMAGE& image)
  {
    // The fixture keeps the name and deletes it in TearDown, so callers just bind what is
    // returned.
    textures.push_back(image.Upload());
    return textures.back();
  }
  GLuint Texture(int width, int height, const std::vector<float>& texels, GLint format)
  {
    textures.push_back(MakeTexture(width, height, texels, format));
    return textures.back();
  }

  // Every vertex attribute the program reads, from the vertex records, at the locations it cached.
  static void Draw(GRPSHADERPROGRAM* program, const std::vector<VERTEX>& vertices)
  {
    struct FIELD
    {
      int32_t location;
      GLint size;
      const float* data;
    };
    const GRPSHADERLOCATIONS& locations = program->GetLocations();
    // Takes the first record's address, so the list must not be empty.
    const VERTEX& first = vertices.front();
    // Each pointer aims at one field of the first record, and the stride of one VERTEX leads to
    // the same field of the next. With client memory the GL reads through them during
    // glDrawArrays, so the records have to live until that call returns.
    std::vector<FIELD> fields = {
        {locations.position, 3, &first.position.x},       {locations.normal, 3, &first.normal.x},
        {locations.binormal, 3, &first.binormal.x},       {locations.tangent, 3, &first.tangent.x},
        {locations.texcoord, 2, &first.texcoord.x},       {locations.boneindices, 4, &first.boneindices.x},
        {locations.boneweights, 4, &first.boneweights.x},
    };
    for (int target = 0; target < 12; target++)
      fields.push_back({locations.positionmorph[target], 3, &first.morph[target].x});
    std::vector<GLuint> enabled;
    for (const FIELD& field : fields)
    {
      const GLint location = field.location;
      // An attribute the program doesn't use has location -1; as an unsigned index that would be
      // out of range and raise a GL error.
      if (location < 0)
        continue;
      glEnableVertexAttribArray(static_cast<GLuint>(location));
      glVertexAttribPointer(static_cast<GLuint>(location), field.size, GL_FLOAT, GL_FALSE, sizeof(VERTEX),
                            field.data);
      enabled.push_back(static_cast<GLuint>(location));
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    // The pointers mean nothing once the caller's vertices are gone. An array left enabled would
    // still be read by the next draw, even if that program uses other locations.
    for (GLuint location : enabled)
      glDisableVertexAttribArray(location);
  }

  static std::vector<uint8_t> ReadPixels()
  {
    std::vector<uint8_t> pixels(static_cast<size_t>(SIZE * SIZE * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows come back from the bottom up, so row y here is the row PixelCentre means by y.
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
        // A negative red can't be a colour, so references use it to leave a pixel out, for
        // instance beside an edge.
        if (expected.r < 0.0f)
          continue;
        const uint8_t* pixel = &pixels[static_cast<size_t>((y * SIZE + x) * 4)];
        for (int channel = 0; channel < 4; channel++)
        {
          // A stored channel can't leave 0..1, so references may return sums above 1, or negative
          // green and blue, without clamping them.
          const float want = std::clamp(expected[channel], 0.0f, 1.0f) * 255.0f;
          // The counter moves only on a mismatch, because && skips its right side otherwise, so
          // the first eight are listed and later ones stay silent. An expected 127.5 accepts 126
          // to 129, and 130 is off by 2.5 and fails.
          if (std::fabs(static_cast<float>(pixel[channel]) - want) > 2.0f && reported++ < 8)
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << channel << ": "
                          << static_cast<int>(pixel[channel]) << ", expected " << want;
        }
      }
    }
  }

  // Names of 0 are ignored by the glDelete calls, so objects that were never created need no
  // special case in TearDown.
  GLuint framebuffer = 0;
  GLuint colour = 0;
  GLuint depth = 0;
  std::vector<GLuint> textures;
};
} // namespace

namespace
{
// Texture coordinate at the centre of a target pixel, for the full-screen triangle.
glm::vec2 UV(int x, int y)
{
  // Comes to (x + 0.5) / 32: pixel 16 lies at 16.5 / 32 = 0.515625, just past the middle.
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
    // Without a clear for each case the pixels of the previous one would remain, and "NIL", which
    // writes nothing, could not be recognised by the clear colour.
    Clear();
    GRPSHADERPROGRAM* const program = Use(test.index);
    // The whole set is given to each case; a program that lacks one of these uniforms has location
    // -1 for it and the write does nothing.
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
  // Depth is written only while the depth test is enabled, and GL_ALWAYS lets each fragment
  // through whatever is stored.
  glDepthFunc(GL_ALWAYS);
  // A cleared depth of 0.25 makes sure the 1.0 expected below comes from the draw. The vertices' z
  // of -0.5 would also land at (-0.5 + 1) / 2 = 0.25 if the program passed it on, so either
  // failure reads back as 0.25.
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
  // SetUp disables the depth test but doesn't reset its function, so the GL's default is restored
  // here.
  glDepthFunc(GL_LESS);
  glDisable(GL_DEPTH_TEST);
}

// "LSP" places the model as the light sees it: only its depth matters, its colour is black.
TEST_F(GRPShaderLibraryPixelGLTest, LightSpaceWritesTheDepthSeenFromTheLight)
{
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  // Scaling acts first and the shift second: z becomes 0.5 z + 0.5. The order against the model
  // matrix matters as well, since applying the model last would give 0.5 - 0.4 = 0.1 and a window
  // depth of 0.55.
  const glm::mat4 lightspace =
      glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 0.5f)), glm::vec3(1.0f, 1.0f, 0.5f));
  const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -0.4f));
  GRPSHADERPROGRAM* const program = Use(32);
  Set(program, "lightSpaceMatrix", lightspace);
  Set(program, "modelMat", model);
  Draw(program, FullScreen());
  // Device depth 0.5 - 0.4 x 0.5 = 0.3 lands at window depth 0.65.
  std::vector<float> depths(static_cast<size_t>(SIZE * SIZE));
  glReadPixels(0, 0, SIZE, SIZE, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  for (float value : depths)
    ASSERT_NEAR(value, 0.65f, 1e-5f);
  glDepthFunc(GL_LESS);
  glDisable(GL_DEPTH_TEST);
  ExpectPixels([](int, int) { return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f); });
}

// "STX" and "PST" scale every channel of the texel by the diffuse factor; "TXO" first moves the
// coordinate through textureMat, whose third column counts as well as its fourth.
TEST_F(GRPShaderLibraryPixelGLTest, ModulatedTextureScalesByTheDiffuseFactor)
{
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  LIGHTING lighting = SomeLighting();
  // One half is easy to tell from the factor 0.9 of SomeLighting and from no scaling at all.
  lighting.material[3].y = 0.5f;
  for (int index : {9, 15})
  {
    SCOPED_TRACE(GRPSHADERLIBRARY_TABLE[index].key);
    Clear();
    GRPSHADERPROGRAM* const program = Use(index);
    Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
    Set(program, "modelviewMat", glm::mat4(1.0f));
    Set(program, "materialDataMat", lighting.material);
    Draw(program, FullScreen());
    ExpectPixels([&](int x, int y) { return image.Sample(UV(x, y)) * 0.5f; });
  }

  glm::mat4 texturematrix = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f));
  // This column is multiplied by the coordinate's third component. With that component at 1, (0.2,
  // 0.6) moves to (0.1 + 0.5, 0.3 + 0.5) = (0.6, 0.8); with 0 there, the shift in u would be lost.
  texturematrix[2] = {0.5f, 0.0f, 0.0f, 0.0f};
  texturematrix[3] = {0.0f, 0.5f, 0.0f, 1.0f};
  // Back to 1, so that the last draw checks the coordinate alone.
  lighting.material[3].y = 1.0f;
  Clear();
  GRPSHADERPROGRAM* const program = Use(11);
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
  // The plane turns about its own centre first and is then pushed to z = -2, in front of the eye
  // at the origin.
  const glm::mat4 modelview = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f)), 0.3f,
                                          glm::vec3(0.0f, 1.0f, 0.0f));
  const std::vector<VERTEX> vertices = FullScreen();
  glm::vec4 position[3];
  for (int corner = 0; corner < 3; corner++)
    position[corner] = modelview * glm::vec4(vertices[static_cast<size_t>(corner)].position, 1.0f);
  // Its upper 3x3 part is a pure rotation, so it turns normals correctly without an inverse
  // transpose.
  const glm::vec3 normal = glm::mat3(modelview) * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec2 device[3] = {{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}};

  DrawLit(Use(28), modelview, glm::mat4(1.0f), lighting, vertices);
  ExpectPixels(
      [&](int x, int y)
      {
        // The position is interpolated first and the light taken at the pixel, because the
        // specular power isn't linear: lighting the corners and interpolating would give other
        // colours.
        const glm::vec3 p = glm::vec3(Interpolate(position, Barycentric(device, PixelCentre(x, y))));
        glm::vec4 lambert;
        glm::vec4 specular;
        LightTerms(lighting, p, glm::normalize(normal), lambert, specular);
        return lambert * lighting.material[0] * image.Sample(UV(x, y)) + specular;
      });

  Clear();
  DrawLit(Use(27), modelview, glm::mat4(1.0f), lighting, vertices);
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec3 p = glm::vec3(Interpolate(position, Barycentric(device, PixelCentre(x, y))));
        const glm::vec3 L = p - glm::vec3(lighting.lightdata[0]);
        const glm::vec3 n = glm::normalize(normal);
        const glm::vec3 l = glm::normalize(-L);
        const float s = std::max(glm::dot(glm::reflect(-l, n), glm::normalize(-p)), 0.0f);
        const float specular = std::pow(s, lighting.material[3].x);
        // Adds the vector to the light (-L) and the vector to the eye (-p) without normalising
        // either, so the longer one pulls the direction more. It differs from the plain light
        // direction l, which the specular part uses.
        const float lambert = std::max(glm::dot(glm::normalize(-L - p), n), 0.0f);
        // Neither the attenuation nor the light's or the material's specular colour enters, and
        // alpha is fixed at 1.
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
  // Where the corners land on the target after division by w; used for the barycentric weights.
  glm::vec2 device[3];
  glm::vec4 position[3]; // v_position
  glm::vec3 normal[3];   // v_normal
};

SKINNED Skinned()
{
  SKINNED skin;
  skin.vertices.resize(3);
  // The triangle stays inside the target, so the pixels around it can show that nothing is drawn
  // where the bones don't put it.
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
    // The fractions must be cut off, giving bones 1 and 31. Rounding 1.9 would pick bone 2, which
    // is shifted by 5 and would throw the triangle off the target; 31 is the last bone of the 32.
    vertex.boneindices = {1.9f, 31.4f, 0.0f, 0.0f};
    // The sum of 1.25 becomes the skinned position's w. Dividing by w hides that on screen, but
    // the lighting position keeps the factor: the shift of -2 in the modelview counts as -2.5. A
    // stage that normalised its weights would therefore be lit differently.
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
    // The other two weights are zero, so two influences are enough here.
    for (int j = 0; j < 2; j++)
    {
      const int bone = static_cast<int>(vertex.boneindices[j]);
      // The pose matrix acts on the vertex first and the bone matrix second. Bone 1 scales before
      // it turns and moves, so swapping the two would change the shape.
      const glm::mat4 M = skin.bones[static_cast<size_t>(bone)] * skin.poses[static_cast<size_t>(bone)];
      vt += M * glm::vec4(vertex.position, 1.0f) * vertex.boneweights[j];
      nt += glm::mat3(M) * vertex.normal * vertex.boneweights[j];
    }
    const glm::vec4 clip = skin.root * vt; // the projection is the identity
    skin.device[corner] = glm::vec2(clip) / clip.w;
    // The xyz part is used as it is for lighting, without division by w.
    skin.position[corner] = skin.modelview * skin.root * vt;
    // Normals go through the model matrix, positions through the modelview matrix. The w of 0
    // keeps translations out, and the length is left alone for the code that lights to normalise.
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
  // Light taken at the corners, for "SKN" alone; the per-fragment program gets its terms inside
  // the reference.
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
    GRPSHADERPROGRAM* const program = Use(index);
    // Uploads all 32 matrices in one call from the first one's address. This relies on the vector
    // holding exactly as many as the count says, stored one after another.
    glUniformMatrix4fv(Location(program, "boneMatrices"), 32, GL_FALSE, glm::value_ptr(skin.bones[0]));
    glUniformMatrix4fv(Location(program, "bonePoseMatrices"), 32, GL_FALSE, glm::value_ptr(skin.poses[0]));
    Set(program, "boneRootMatrix", skin.root);
    DrawLit(program, skin.modelview, skin.model, lighting, skin.vertices);
    ExpectPixels(
        [&](int x, int y)
        {
          const glm::vec3 weight = Barycentric(skin.device, PixelCentre(x, y));
          // The smallest weight tells the side: negative outside the triangle, positive inside,
          // near zero along an edge. Only the band of 0.03 on both sides is left out, where
          // rounding decides which pixels are covered.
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
          // All three corners have w = 1.25, so the affine weights of the device triangle hold for
          // the interpolated values too.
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

  // This program gets no uniforms at all, so the positions have to cover the target just as they
  // are.
  Draw(Use(40), FullScreen());
  ExpectPixels([&](int x, int y) { return glm::vec4(1.0f - glm::vec3(image.Sample(UV(x, y))), 1.0f); });

  Clear();
  GRPSHADERPROGRAM* program = Use(13);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Draw(program, FullScreen());
  // The product covers alpha as well, and the two images have different sizes, so a single opacity
  // texel spans four texels of the image.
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
  // The centre weight and twice the four others add up to 1, so an area of one colour keeps its
  // brightness.
  const float weight[5] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};
  ExpectPixels(
      [&](int x, int y)
      {
        // Pixel x reads around texel 16x + 8.25. For pixel 0 the taps run from 0.25 to 16.25, two
        // texels apart; for pixel 31 the last one falls at 512.25 and is clamped to the edge texel
        // by both the GL and Sample.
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
  // Only red is replaced, so the patterns left in the other channels would show up if a program
  // read those instead.
  const uint8_t reds[3][4] = {{30, 120, 200, 250}, {40, 128, 90, 210}, {220, 60, 128, 150}};
  for (int plane = 0; plane < 3; plane++)
  {
    for (int texel = 0; texel < 4; texel++)
      planes[plane].bytes[static_cast<size_t>(texel * 4)] = reds[plane][texel];
    BindTexture(plane, GL_TEXTURE_2D, Texture(planes[plane]));
  }
  GRPSHADERPROGRAM* const program = Use(14);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Draw(program, FullScreen());
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 uv = UV(x, y);
        // The top right of the target reads texel 1, from the first row of each plane. Y is 120 /
        // 255 = 0.471 and V is 60 / 255 - 0.5 = -0.265, which makes red 0.471 - 0.371 = 0.100.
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
  // Float texels are needed: 8-bit storage would cut the values above 1 that tone mapping is there
  // to compress.
  BindTexture(0, GL_TEXTURE_2D, Texture(2, 2, texels, GL_RGBA32F));
  GRPSHADERPROGRAM* const program = Use(41);
  float value = 0.0f;
  const GLuint handle = static_cast<GLuint>(program->GetHandle());
  // Read straight after linking, before anything could set the uniforms, so these are the
  // program's own initial values.
  glGetUniformfv(handle, glGetUniformLocation(handle, "exposure"), &value);
  EXPECT_FLOAT_EQ(value, 1.0f);
  glGetUniformfv(handle, glGetUniformLocation(handle, "gamma"), &value);
  EXPECT_FLOAT_EQ(value, 1.0f / 2.2f);
  Draw(program, FullScreen());
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 uv = UV(x, y);
        // The offset of the texel's first float in the list: the top right quarter gives (1 x 2 +
        // 1) x 4 = 12, the values 0.7, 1.5 and 3. An input of 1.0 comes out as 1 - exp(-1) =
        // 0.632, raised to 1 / 2.2, about 0.812.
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
  // An alpha below 1 shows that the fade starts from the material's own alpha and not from full
  // opacity.
  lighting.material[0] = {0.2f, 0.4f, 0.8f, 0.6f};
  GRPSHADERPROGRAM* const program = Use(42);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "materialDataMat", lighting.material);
  Set(program, "gradient_factor", 0.25f);
  Draw(program, FullScreen());
  ExpectPixels(
      [&](int x, int y)
      {
        // Left of 0.25 the colour is unchanged. At u = 0.625, halfway to the right edge,
        // smoothstep gives 0.5 and alpha drops from 0.6 to 0.3. Red, green and blue stay as they
        // are, and with blending off the alpha is stored as written.
        const float fade = glm::smoothstep(0.25f, 1.0f, UV(x, y).x);
        return glm::mix(lighting.material[0], glm::vec4(glm::vec3(lighting.material[0]), 0.0f), fade);
      });
}

// The mask on unit 5 keeps its red values above one half ("OVL") or below it ("MSK"); exactly one
// half is discarded by both.
TEST_F(GRPShaderLibraryPixelGLTest, MasksDiscardByTheRedChannelOfUnit5)
{
  const IMAGE image = Pattern(2, 2);
  // Float storage keeps 0.5 exact; as a byte it would become 128 / 255, slightly above one half,
  // and "OVL" would keep it. The 0.9 in green and blue would be kept as well if the program tested
  // the wrong channel.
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
          // Both comparisons are strict, so the texel of 0.5 shows the clear colour under either
          // program.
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
    // The modelview matrix only translates, so the normal stays (0, 0, 1).
    LightTerms(lighting, p, glm::vec3(0.0f, 0.0f, 1.0f), lambert[corner], specular[corner]);
    // The diffuse colour is folded in here, once for both programs; the texel is applied per pixel
    // below.
    lambert[corner] *= lighting.material[0];
  }
  struct CASE
  {
    float depth;
    float factor;
  };
  for (const CASE& test : {CASE{1.0f, 10.0f / 9.0f}, CASE{0.0f, 1.9f / 9.0f}})
  {
    // A map of one value gives the same answer wherever the program samples it, so just the depth
    // comparison is tested. The list holds 4 x 4 x 4 = 64 floats.
    BindTexture(4, GL_TEXTURE_2D, Texture(4, 4, std::vector<float>(64, test.depth), GL_RGBA32F));
    for (int index : {33, 34})
    {
      SCOPED_TRACE(std::string(GRPSHADERLIBRARY_TABLE[index].key) + " depth " + std::to_string(test.depth));
      Clear();
      GRPSHADERPROGRAM* const program = Use(index);
      Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
      Set(program, "modelviewMat", modelview);
      Set(program, "modelMat", glm::mat4(1.0f));
      Set(program, "lightSpaceMatrix", glm::mat4(1.0f));
      // Matches the 4 x 4 map bound on unit 4, although the uniform's name says 5.
      Set(program, "textureSize5", glm::vec2(4.0f, 4.0f));
      Set(program, "bias", 0.005f);
      SetLighting(program, lighting);
      Draw(program, vertices);
      ExpectPixels(
          [&](int x, int y)
          {
            const glm::vec3 weight = Barycentric(device, PixelCentre(x, y));
            const glm::vec3 lit(Interpolate(lambert, weight));
            // Row 34 shows the light alone, without texture or specular. Row 33 multiplies in the
            // texel and scales the specular term, emission included, by the same factor.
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
  // Without a turn every direction lies on the -z face, so the two other angles are what bring
  // more faces into view.
  for (float angle : {0.0f, 1.2f, -2.0f})
  {
    SCOPED_TRACE(angle);
    Clear();
    const glm::mat4 view = glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0.0f, 1.0f, 0.0f));
    GRPSHADERPROGRAM* const program = Use(24);
    Set(program, "invViewMat", view);
    Set(program, "invProjectionMat", glm::mat4(1.0f));
    Draw(program, FullScreen());
    // At angle 0 the outermost pixels look along x = 0.96875 against z = 1, a gap of 0.031 that
    // CubeColour treats as too near an edge, so they are skipped.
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
  // A unit keeps a separate binding for each target, so the cube joins the 2D texture on unit 0
  // instead of replacing it, and both kinds of sampler find something there.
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
  // Identity bones with weights that add up to 1 leave the skinned vertices where they were.
  const std::vector<glm::mat4> bones(32, glm::mat4(1.0f));
  const LIGHTING lighting = SomeLighting();
  for (int index = 0; index < ROWS; index++)
  {
    SCOPED_TRACE(std::to_string(index) + " " + GRPSHADERLIBRARY_TABLE[index].key);
    Clear();
    GRPSHADERPROGRAM* const program = Use(index);
    // Inactive uniforms are ignored here. The floats set by name are left out, since Set expects
    // those to succeed in whichever program is current.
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
    const GLuint handle = static_cast<GLuint>(program->GetHandle());
    // Validation judges the program against the GL state of the moment, so it has to come after
    // the sampler units are set. Samplers of different types pointing at one unit would fail it.
    glValidateProgram(handle);
    GLint valid = GL_FALSE;
    glGetProgramiv(handle, GL_VALIDATE_STATUS, &valid);
    EXPECT_EQ(valid, GL_TRUE) << index;
    Draw(program, vertices);
    // Reading the error clears it, so each row answers for its own calls.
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
    vertex.texcoord = glm::vec2(corners[corner]) + 0.5f;
    glm::vec3 q = vertex.position;
    for (int target = 0; target < 12; target++)
    {
      // The remainders spread the offsets unevenly over targets and corners, so a swapped target
      // or weight moves a corner elsewhere. For corner 0, target 5 is 0.04 x (1, -2, 0.5) = (0.04,
      // -0.08, 0.02).
      vertex.morph[target] = 0.04f * glm::vec3(static_cast<float>((target + corner) % 3) - 1.0f,
                                               static_cast<float>((target * 7 + corner) % 5) - 2.0f, 0.5f);
      // Four weights per vector: target 5 takes component 1 of the second one, 0.8, and adds
      // (0.032, -0.064, 0.016).
      q += vertex.morph[target] * weights[target / 4][target % 4];
    }
    device[corner] = glm::vec2(q);
    // Lighting starts from the morphed position q, while the normal isn't morphed.
    const glm::vec3 p = glm::vec3(modelview * glm::vec4(q, 1.0f));
    glm::vec4 lambert;
    glm::vec4 specular;
    LightTerms(lighting, p, glm::normalize(glm::mat3(modelview) * vertex.normal), lambert, specular);
    // The material's diffuse colour and the texture play no part in this sum.
    colour[corner] = lambert + specular;
  }
  glm::vec2 uv[3];
  for (int corner = 0; corner < 3; corner++)
    uv[corner] = vertices[static_cast<size_t>(corner)].texcoord;
  const IMAGE image = Pattern(4, 4);
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  // "MPD" shows the light, "MPH" the texture scaled by the diffuse factor.
  for (int index : {36, 35})
  {
    SCOPED_TRACE(GRPSHADERLIBRARY_TABLE[index].key);
    Clear();
    GRPSHADERPROGRAM* const program = Use(index);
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
          // The diffuse factor scales alpha too, and no light term enters.
          if (index == 35)
            return image.Sample(Interpolate(uv, weight)) * lighting.material[3].y;
          return Interpolate(colour, weight);
        });
  }
}

// "NMP": the map normal on unit 2 turned by the tangent frame and scaled by the bump factor; the lit
// colour modulates the texture of unit 0.
TEST_F(GRPShaderLibraryPixelGLTest, NormalMappingTurnsTheMapNormalIntoTheTangentFrame)
{
  LIGHTING lighting = SomeLighting();
  lighting.material[3].w = 0.7f;
  const IMAGE image = Pattern(4, 4);
  // The first texel is almost straight up, since 128 / 255 x 2 - 1 is 0.004; the other three tilt
  // in different directions.
  const IMAGE normals{2, 2, {128, 128, 255, 255, 200, 128, 200, 255, 128, 60, 220, 255, 90, 170, 230, 255}};
  BindTexture(0, GL_TEXTURE_2D, Texture(image));
  BindTexture(2, GL_TEXTURE_2D, Texture(normals));
  const glm::mat4 model = glm::rotate(glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0.0f, 0.0f, 1.0f)), 0.2f,
                                      glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::mat4 modelview = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f));
  DrawLit(Use(12), modelview, model, lighting, FullScreen());
  // The columns are the tangent, binormal and normal defaults of VERTEX, each turned by the model
  // matrix. The lit position below uses the modelview matrix instead, so the two must not be
  // exchanged.
  const glm::mat3 frame(glm::normalize(glm::mat3(model) * glm::vec3(1.0f, 0.0f, 0.0f)),
                        glm::normalize(glm::mat3(model) * glm::vec3(0.0f, 1.0f, 0.0f)),
                        glm::normalize(glm::mat3(model) * glm::vec3(0.0f, 0.0f, 1.0f)));
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec2 uv = UV(x, y);
        const glm::vec3 t(normals.Sample(uv));
        // The factor scales all three components alike, so the outer normalisation cancels any
        // positive value of it.
        const glm::vec3 n =
            glm::normalize(frame * (glm::normalize(t * 2.0f - 1.0f) * lighting.material[3].w));
        // Position is affine across the triangle, so the pixel's device coordinates go straight
        // through the modelview matrix and no corner weights are needed.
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
    // Row 25 is lit at the corners, and its specular part is interpolated together with the
    // diffuse one.
    diffuse[corner] = lambert * lighting.material[0] + specular;
  }
  for (int index : {25, 26})
  {
    SCOPED_TRACE(GRPSHADERLIBRARY_TABLE[index].key);
    Clear();
    GRPSHADERPROGRAM* const program = Use(index);
    Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
    Set(program, "modelviewMat", modelview);
    Set(program, "invViewMat", view);
    SetLighting(program, lighting);
    Draw(program, vertices);
    ExpectPixels(
        [&](int x, int y)
        {
          const glm::vec3 p(modelview * glm::vec4(PixelCentre(x, y), 0.0f, 1.0f));
          // The sign of the normal makes no difference to a reflection. For p = (0.5, 0, -2) the
          // ray is (-0.243, 0, -0.970); turned by 0.8 about y it becomes about (-0.865, 0,
          // -0.502), which looks up the green -x face.
          const glm::vec3 R = glm::reflect(glm::normalize(-p), glm::vec3(0.0f, 0.0f, -1.0f));
          const glm::vec4 environment = CubeColour(glm::vec3(view * glm::vec4(R, 0.0f)));
          // Returned before the mix, which would blend the marker with the surface colour and
          // could lift its red out of the negative range.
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
  GRPSHADERPROGRAM* const program = Use(19);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "modelviewMat", modelview);
  Set(program, "invViewMat", view);
  Draw(program, FullScreen());
  // Must have unit length, because glm::reflect assumes that of its normal.
  const glm::vec3 normal = glm::normalize(glm::vec3(modelview * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)));
  ExpectPixels(
      [&](int x, int y)
      {
        // The incoming vector need not be normalised, as a cube lookup depends on direction alone.
        // A pixel at (0, 0.5) reflects to about (0, 0.18, 0.47), mostly +z, and the turn about z
        // leaves it on that cyan face.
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
  // A different image on unit 1, so a program that read or blended that unit would give other
  // colours.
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
  GRPSHADERPROGRAM* const program = Use(31);
  Set(program, "modelviewprojectionMat", glm::mat4(1.0f));
  Set(program, "modelviewMat", modelview);
  SetLighting(program, lighting);
  Draw(program, vertices);
  ExpectPixels(
      [&](int x, int y)
      {
        const glm::vec3 weight = Barycentric(device, PixelCentre(x, y));
        // The texel scales the Lambert part alone; specular and emission are added on top, and the
        // material's diffuse colour is not used.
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
  // Smaller than the target, which leaves a margin of 4 pixels on each side where the image must
  // not appear.
  const float S = 24.0f;
  GRPSHADERPROGRAM* const program = Use(22);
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
        // Zero straight below the centre, a quarter turn negative to the right and positive to the
        // left, and pi in size straight above. A progress of 0.6 therefore lights every angle
        // within 108 degrees of the bottom.
        const float theta = -std::atan2(D.x, -D.y);
        // Pixels almost exactly on the end of the sweep could fall either way through rounding, so
        // they are left out.
        if (std::fabs(std::fabs(theta) - progress * pi) < 0.01f)
          return glm::vec4(-1.0f);
        float ring = 0.0f;
        // With S = 24 the inner radius is 12 - 20 = -8, so the ring reaches all the way to the
        // centre and only the outer radius of 12 cuts it. At r = 2 smoothstep gives 0.5, and the
        // ring adds 0.3 + 0.7 x 0.841 x 0.5 = 0.594.
        if (std::fabs(theta) < progress * pi && S / 2.0f - 20.0f < r && r < S / 2.0f)
          ring = 0.3f +
                 0.7f * std::fabs(std::sin(time * 0.01f)) * glm::smoothstep(S / 2.0f - 20.0f, S / 2.0f, r);
        // Outside the square the black factor removes the colour, but alpha still comes from the
        // texel at (0, 0), which Pattern makes 255.
        glm::vec4 colour(0.0f, 0.0f, 0.0f, 1.0f);
        glm::vec2 coordinate(0.0f);
        if (glm::all(glm::greaterThan(g, c - S / 2.0f)) && glm::all(glm::lessThan(g, c + S / 2.0f)))
        {
          colour = glm::vec4(1.0f);
          coordinate = (g - (c - S / 2.0f)) / S;
        }
        // The ring is added to all four channels, alpha included; the excess is clamped when the
        // pixel is stored.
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
  // Width and height differ, and differ from the target's, so mixing up the axes would move the
  // image. It covers pixels 8 to 23 across and 12 to 19 up.
  const glm::vec2 size(16.0f, 8.0f);
  GRPSHADERPROGRAM* const program = Use(23);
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
        // The bar ends at 0.4 x 32 = 12.8, so column 12, with its centre at 12.5, is the last one
        // lit. In a target of 32 rows the height limit holds for each row. The pulse is sin(1) =
        // 0.841 here, inside its range of 0.5 to 1, and the tangent makes the bar brighter towards
        // the top.
        if (g.x / SIZE < progress && g.y < 32.0f)
          bar = glm::vec4(0.58f, 0.0f, 0.37f, 1.0f) *
                std::clamp(std::fabs(std::sin(time * 0.01f)), 0.5f, 1.0f) * std::tan(g.y / 32.0f);
        const bool inside =
            glm::all(glm::greaterThan(g, c - size / 2.0f)) && glm::all(glm::lessThan(g, c + size / 2.0f));
        // Background, bar and image are summed, not layered, so both show in columns 8 to 12 where
        // they overlap.
        return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) + bar +
               (inside ? image.Sample((g - (c - size / 2.0f)) / size) : glm::vec4(0.0f));
      });
}
