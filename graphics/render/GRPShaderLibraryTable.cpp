// Source texts of the engine's built-in programs. The material fills materialDataMat with the diffuse,
// specular and emissive colours in columns 0 to 2 and (shininess, diffuse factor, specular term, bump
// factor) in column 3; a light fills element 0 of lightDataMatrix with its position in column 0 and
// (k0, k1, k2, intensity) in column 1, and element 0 of lightColorMatrix with its diffuse colour in
// column 1 and its specular colour in column 2.
#include "GRPShaderLibraryTable.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace
{
// Joins texts at compile time, so that stages share common functions.
template <std::size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> Join(const char (&... parts)[N])
{
  // The size is the sum of the literal sizes, less one terminator for each, plus one for the
  // result: "ab" (3) and "c" (2) give 3 + 2 - 2 + 1 = 4, which holds a, b, c and the zero.
  // Value-initialising fills the array with zeros, and the last one is not overwritten, so it ends
  // the text.
  std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
  // Write position of the next part. The comma fold runs from left to right, so the parts land in
  // argument order; N - 1 leaves out each literal's own terminator, which would otherwise cut the
  // shader source short at the first seam.
  std::size_t at = 0;
  ((std::copy_n(parts, N - 1, joined.begin() + at), at += N - 1), ...);
  // Returned by value. The results are kept in constexpr variables at namespace scope, whose
  // storage lasts as long as the process, so the data() pointers in the table stay valid.
  return joined;
}

// Lambert and specular terms of light 0 at point p (eye space) with the unit normal n. The stage declares
// lightDataMatrix, lightColorMatrix and materialDataMat before it.
constexpr char LIGHTTERMS[] = R"(
void LightTerms(vec3 p, vec3 n, out vec4 lambert, out vec4 specular)
{
  vec3 L = p - lightDataMatrix[0][0].xyz;
  float d = length(L);
  vec4 k = lightDataMatrix[0][1];
  float attenuation = (materialDataMat[3].y * k.w) / ((k.z * d + k.y) * d + k.x);
  vec3 l = normalize(-L);
  lambert = max(dot(l, n), 0.0) * lightColorMatrix[0][1] * attenuation;
  vec3 r = reflect(-l, n);
  float s = max(dot(r, normalize(-p)), 0.0);
  specular = materialDataMat[1] * lightColorMatrix[0][2] * attenuation * pow(s, materialDataMat[3].x) +
             materialDataMat[2];
}
)";

// Percentage-closer factor over the nine texels around the fragment in the light's depth map (unit 4).
// It starts at 1 before the nine taps are added, so an unshadowed fragment comes out at 10/9.
constexpr char SHADOWFACTOR[] = R"(
uniform mat4 lightDataMatrix[4];
uniform sampler2D textureChannel5;
uniform vec2 textureSize5;
uniform float bias;
varying vec4 v_position;
varying vec3 v_normal;
varying vec4 v_FragPosLightSpace;

float ShadowFactor()
{
  vec3 l = normalize(-(v_position.xyz - lightDataMatrix[0][0].xyz));
  vec3 q = v_FragPosLightSpace.xyz / v_FragPosLightSpace.w * 0.5 + 0.5;
  float slope = max(bias * (1.0 - dot(v_normal, l)), bias);
  float t = 1.0 / textureSize5.x;
  float factor = 1.0;
  for (int y = -1; y <= 1; y++)
  {
    for (int x = -1; x <= 1; x++)
    {
      float depth = texture2D(textureChannel5, q.xy + vec2(float(x), float(y)) * t).r;
      factor += (q.z - slope < depth) ? 1.0 : 0.1;
    }
  }
  return factor / 9.0;
}
)";

// ---- Vertex stages ---------------------------------------------------------------------------------

const char* const VERTEX_POSITION = R"(
attribute vec3 a_position;
uniform mat4 modelviewprojectionMat;
varying vec4 v_position;

void main()
{
  v_position = modelviewprojectionMat * vec4(a_position, 1.0);
  gl_Position = v_position;
}
)";

// Also the cube-map program's vertex stage.
const char* const VERTEX_TEXTURED = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;

void main()
{
  v_position = modelviewprojectionMat * vec4(a_position, 1.0);
  gl_Position = v_position;
  v_normal = (modelviewMat * vec4(a_normal, 0.0)).xyz;
  v_texCoord = a_texCoord;
}
)";

// The texture coordinate is extended with z = 1 and w = 1, so an offset in either column 2 or
// column 3 of textureMat moves the image, and offsets in both add up. With an identity matrix
// whose column 3 starts with 0.25, u = 0.5 becomes 0.75. The normal is extended with w = 0
// instead, because a direction must not be moved by the translation.
const char* const VERTEX_TEXTURETRANSFORM = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 textureMat;
varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;

void main()
{
  v_position = modelviewprojectionMat * vec4(a_position, 1.0);
  gl_Position = v_position;
  v_normal = (modelviewMat * vec4(a_normal, 0.0)).xyz;
  v_texCoord = (textureMat * vec4(a_texCoord, 1.0, 1.0)).xy;
}
)";

// Hands the fragment stage a tangent basis, so that a normal read from a texture can be turned
// into the space of the surface. mat3 keeps the upper left 3x3 part of modelMat and so drops the
// translation, which has no meaning for directions. Each of the three is normalised because a
// scale in the matrix would change its length and tilt the mapped normal towards the longest axis.
const char* const VERTEX_TANGENTSPACE = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec3 a_binormal;
attribute vec3 a_tangent;
attribute vec2 a_texCoord;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 modelMat;
varying vec4 v_position;
varying vec3 v_normal;
varying vec3 v_binormal;
varying vec3 v_tangent;
varying vec2 v_texCoord;

void main()
{
  gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
  v_texCoord = a_texCoord;
  mat3 model = mat3(modelMat);
  v_normal = normalize(model * a_normal);
  v_binormal = normalize(model * a_binormal);
  v_tangent = normalize(model * a_tangent);
  v_position = modelviewMat * vec4(a_position, 1.0);
}
)";

// Leaves the lighting to the fragment stage: it passes on the eye-space position and the eye-space
// normal, the same space for both, since the light terms combine them. The normal is not
// normalised here. Both fragment stages paired with this one normalise v_normal themselves, which
// they need to do in any case because interpolation between vertices shortens it; a new partner
// must do the same.
const char* const VERTEX_DOT = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec3 a_binormal;
attribute vec3 a_tangent;
attribute vec2 a_texCoord;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 modelMat;
varying vec4 v_position;
varying vec3 v_normal;
varying vec3 v_binormal;
varying vec3 v_tangent;
varying vec2 v_texCoord;

void main()
{
  gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
  v_texCoord = a_texCoord;
  v_normal = mat3(modelviewMat) * a_normal;
  v_binormal = mat3(modelMat) * a_binormal;
  v_tangent = mat3(modelMat) * a_tangent;
  v_position = modelviewMat * vec4(a_position, 1.0);
}
)";

// Full-screen rectangles: the position is already in clip space and lands on the farthest depth.
const char* const VERTEX_SCREEN = R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
varying vec4 v_position;
varying vec2 v_texCoord;

void main()
{
  v_position = vec4(a_position, 1.0);
  gl_Position = vec4(a_position.xy, 1.0, 1.0);
  v_texCoord = a_texCoord;
}
)";

// Expects the corners of a rectangle already in clip space, x and y from -1 to 1. With z and w
// both 1, the depth after the divide is the farthest, so against a depth buffer cleared to 1 the
// sky passes a less-or-equal test but not a plain less test. The two inverse matrices take the far
// point back through projection and view; the result is not divided by its w, since the fragment
// stage normalises it and uses only the direction.
const char* const VERTEX_SKYBOX = R"(
attribute vec3 a_position;
uniform mat4 invViewMat;
uniform mat4 invProjectionMat;
varying vec4 v_position;
varying vec3 cubeCoords;

void main()
{
  vec4 farpoint = vec4(a_position.xy, 1.0, 1.0);
  vec4 v = invViewMat * invProjectionMat * farpoint;
  cubeCoords = -v.xyz;
  v_position = farpoint;
  gl_Position = farpoint;
}
)";

// Lights each vertex and lets the colours be interpolated. LIGHTTERMS is joined in after the
// uniforms because GLSL requires a name to be declared before its use. LightTerms gets a
// normalised copy of the normal, while v_normal itself goes out as it is and is normalised again
// by both reflective fragment stages. diffuseColor is the finished lit colour: a Lambert term of
// 0.5 on a diffuse value of 0.8 with a specular term of 0.1 gives 0.5 * 0.8 + 0.1 = 0.5.
constexpr auto VERTEX_REFLECTIVE = Join(R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];
varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;
varying vec4 lambertianColor;
varying vec4 specularColor;
varying vec4 diffuseColor;
)",
                                        LIGHTTERMS, R"(
void main()
{
  gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
  v_position = modelviewMat * vec4(a_position, 1.0);
  v_normal = (modelviewMat * vec4(a_normal, 0.0)).xyz;
  v_texCoord = a_texCoord;
  LightTerms(v_position.xyz, normalize(v_normal), lambertianColor, specularColor);
  diffuseColor = lambertianColor * materialDataMat[0] + specularColor;
}
)");

// Computes the light once per vertex in eye space, where the camera sits at the origin and -p
// therefore points at the viewer. The attenuation divides by k0 + k1 * d + k2 * d * d: with k =
// (1, 0, 0.25), distance 2, and intensity and diffuse factor 1, that is 1 / ((0.25 * 2 + 0) * 2 +
// 1) = 0.5. The three constants must not all be 0, and the shininess must be above 0 because GLSL
// leaves pow(0, 0) undefined. The emissive colour travels inside specularColor, unattenuated.
constexpr auto VERTEX_VERTEXLIGHT = Join(R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];
varying vec4 v_position;
varying vec2 v_texCoord;
varying vec4 lambertianColor;
varying vec4 specularColor;
)",
                                         LIGHTTERMS, R"(
void main()
{
  gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
  v_position = modelviewMat * vec4(a_position, 1.0);
  v_texCoord = a_texCoord;
  vec3 n = normalize((modelviewMat * vec4(a_normal, 0.0)).xyz);
  LightTerms(v_position.xyz, n, lambertianColor, specularColor);
}
)");

// Draws the scene as the light sees it; only the position is needed, as the depth is what counts.
// The product lightSpaceMatrix * modelMat * position is repeated in VERTEX_SHADOWRECEIVING, and
// the two must stay the same: if one changed alone, the receiving pass would compare its depths
// with those of other points.
const char* const VERTEX_LIGHTSPACE = R"(
attribute vec3 a_position;
uniform mat4 lightSpaceMatrix;
uniform mat4 modelMat;

void main()
{
  gl_Position = lightSpaceMatrix * modelMat * vec4(a_position, 1.0);
}
)";

// Carries each vertex into the light's clip space besides the camera's. v_FragPosLightSpace goes
// out undivided, and ShadowFactor divides by w per fragment, because dividing before interpolation
// would give wrong positions inside a triangle under a perspective projection. Here
// lambertianColor already contains the material's diffuse colour, unlike in the other lit vertex
// stages, since neither shadowed fragment stage reads the material. Multiplying by it again there
// would apply the colour twice.
constexpr auto VERTEX_SHADOWRECEIVING = Join(R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 modelMat;
uniform mat4 lightSpaceMatrix;
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];
varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;
varying vec4 v_FragPosLightSpace;
varying vec4 lambertianColor;
varying vec4 specularColor;
)",
                                             LIGHTTERMS, R"(
void main()
{
  v_FragPosLightSpace = lightSpaceMatrix * modelMat * vec4(a_position, 1.0);
  gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
  v_position = modelviewMat * vec4(a_position, 1.0);
  v_texCoord = a_texCoord;
  v_normal = normalize((modelviewMat * vec4(a_normal, 0.0)).xyz);
  vec4 lambert;
  LightTerms(v_position.xyz, v_normal, lambert, specularColor);
  lambertianColor = materialDataMat[0] * lambert;
}
)");

// The morph attributes hold offsets from the base position; the normal is not morphed.
constexpr auto VERTEX_MORPHING = Join(R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
attribute vec3 a_positionMorph1;
attribute vec3 a_positionMorph2;
attribute vec3 a_positionMorph3;
attribute vec3 a_positionMorph4;
attribute vec3 a_positionMorph5;
attribute vec3 a_positionMorph6;
attribute vec3 a_positionMorph7;
attribute vec3 a_positionMorph8;
attribute vec3 a_positionMorph9;
attribute vec3 a_positionMorph10;
attribute vec3 a_positionMorph11;
attribute vec3 a_positionMorph12;
uniform vec4 channelsMorph;
uniform vec4 channelsMorph2;
uniform vec4 channelsMorph3;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];
varying vec4 v_position;
varying vec2 v_texCoord;
varying vec4 lambertianColor;
varying vec4 specularColor;
varying vec4 diffuseColor;
)",
                                      LIGHTTERMS, R"(
void main()
{
  vec3 q = a_position;
  q += a_positionMorph1 * channelsMorph.x + a_positionMorph2 * channelsMorph.y;
  q += a_positionMorph3 * channelsMorph.z + a_positionMorph4 * channelsMorph.w;
  q += a_positionMorph5 * channelsMorph2.x + a_positionMorph6 * channelsMorph2.y;
  q += a_positionMorph7 * channelsMorph2.z + a_positionMorph8 * channelsMorph2.w;
  q += a_positionMorph9 * channelsMorph3.x + a_positionMorph10 * channelsMorph3.y;
  q += a_positionMorph11 * channelsMorph3.z + a_positionMorph12 * channelsMorph3.w;
  gl_Position = modelviewprojectionMat * vec4(q, 1.0);
  v_texCoord = a_texCoord;
  v_position = modelviewMat * vec4(q, 1.0);
  vec3 n = normalize((modelviewMat * vec4(a_normal, 0.0)).xyz);
  LightTerms(v_position.xyz, n, lambertianColor, specularColor);
  diffuseColor = lambertianColor * materialDataMat[0] + specularColor;
}
)");

// Four bones per vertex, each by the integer part of its index; the weights are used as they come.
constexpr auto VERTEX_SKINNING = Join(R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
attribute vec4 a_boneIndices;
attribute vec4 a_boneWeights;
uniform mat4 boneMatrices[32];
uniform mat4 bonePoseMatrices[32];
uniform mat4 boneRootMatrix;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 modelMat;
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[1];
uniform mat4 lightColorMatrix[1];
varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;
varying vec4 lambertianColor;
varying vec4 specularColor;
varying vec4 diffuseColor;
)",
                                      LIGHTTERMS, R"(
void main()
{
  vec4 position = vec4(a_position, 1.0);
  vec4 vt = vec4(0.0);
  vec3 nt = vec3(0.0);
  for (int j = 0; j < 4; j++)
  {
    int b = int(a_boneIndices[j]);
    mat4 M = boneMatrices[b] * bonePoseMatrices[b];
    vt += M * position * a_boneWeights[j];
    nt += mat3(M) * a_normal * a_boneWeights[j];
  }
  gl_Position = modelviewprojectionMat * boneRootMatrix * vt;
  v_texCoord = a_texCoord;
  v_position = modelviewMat * boneRootMatrix * vt;
  v_normal = (modelMat * boneRootMatrix * vec4(nt, 0.0)).xyz;
  LightTerms(v_position.xyz, normalize(v_normal), lambertianColor, specularColor);
  diffuseColor = lambertianColor * materialDataMat[0] + specularColor;
}
)");

// ---- Fragment stages -------------------------------------------------------------------------------

const char* const FRAGMENT_DISCARD = R"(
void main()
{
  discard;
}
)";

// The flat colour stages read no uniform and no varying, so they work with a vertex stage that
// supplies nothing but a position, and no material or light has to be set. The 0.3 in the weaker
// channels keeps the colour lighter than pure blue, and alpha 1 keeps it opaque under ordinary
// alpha blending.
const char* const FRAGMENT_BLUE = R"(
void main()
{
  gl_FragColor = vec4(0.3, 0.3, 1.0, 1.0);
}
)";

// Mirrors the blue stage with red as the full channel, so the two have equal strength.
const char* const FRAGMENT_RED = R"(
void main()
{
  gl_FragColor = vec4(1.0, 0.3, 0.3, 1.0);
}
)";

// Same levels again, with green as the full channel.
const char* const FRAGMENT_GREEN = R"(
void main()
{
  gl_FragColor = vec4(0.3, 1.0, 0.3, 1.0);
}
)";

// Judged by its values this is closer to orange: on an 8-bit target (1.0, 0.6, 0.2) becomes (255,
// 153, 51).
const char* const FRAGMENT_YELLOW = R"(
void main()
{
  gl_FragColor = vec4(1.0, 0.6, 0.2, 1.0);
}
)";

// Full red and blue with green held at 0.7, which gives a pale magenta.
const char* const FRAGMENT_PINK = R"(
void main()
{
  gl_FragColor = vec4(1.0, 0.7, 1.0, 1.0);
}
)";

// Equal channels give a neutral tone; 0.4 is stored as 102 on an 8-bit target.
const char* const FRAGMENT_GRAY = R"(
void main()
{
  gl_FragColor = vec4(0.4, 0.4, 0.4, 1.0);
}
)";

// Two rows share this stage, one with VERTEX_POSITION and one with VERTEX_SCREEN. Only the second
// writes v_texCoord, so reading that varying here would stop the first program from linking.
const char* const FRAGMENT_WHITE = R"(
void main()
{
  gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);
}
)";

// The flat black colour; also the light-space program's colour, of which only the depth matters.
const char* const FRAGMENT_BLACK = R"(
void main()
{
  gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
)";

// The diffuse factor scales all four channels, alpha included: a factor of 0.5 turns the texel
// (0.8, 0.4, 0.2, 1.0) into (0.4, 0.2, 0.1, 0.5). A uniform that has not been set is 0 in GL, so
// without materialDataMat the result is black and fully transparent, even in the full-screen
// program that uses this stage. Its four vertex partners have to write v_texCoord.
const char* const FRAGMENT_MODULATEDTEXTURE = R"(
uniform sampler2D s_texture;
uniform mat4 materialDataMat;
varying vec2 v_texCoord;

void main()
{
  gl_FragColor = texture2D(s_texture, v_texCoord) * materialDataMat[3].y;
}
)";

// Unlit: column 0 of the material goes out unchanged, so the alpha of the diffuse colour decides
// the transparency and the diffuse factor in column 3 has no effect. It reads no varying, which
// lets it serve both the plain position stage and the skinning stage.
const char* const FRAGMENT_MATERIALDIFFUSE = R"(
uniform mat4 materialDataMat;

void main()
{
  gl_FragColor = materialDataMat[0];
}
)";

// Lights each fragment with a normal from textureChannel3. Texels store components from 0 to 1,
// and t * 2 - 1 spreads them to -1 to 1: the texel (0.5, 0.5, 1.0) becomes (0, 0, 1). The columns
// of TBN are tangent, binormal and normal, in that order, so (0, 0, 1) picks the third column and
// gives the surface's own normal; swapping columns would turn the relief. The texture colours only
// the Lambert part, and the specular part is added after it, so highlights keep the light's
// colour.
constexpr auto FRAGMENT_NORMALMAPPED = Join(R"(
uniform sampler2D textureChannel1;
uniform sampler2D textureChannel3;
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];
varying vec4 v_position;
varying vec3 v_normal;
varying vec3 v_binormal;
varying vec3 v_tangent;
varying vec2 v_texCoord;
)",
                                            LIGHTTERMS, R"(
void main()
{
  mat3 TBN = mat3(v_tangent, v_binormal, v_normal);
  vec3 t = texture2D(textureChannel3, v_texCoord).xyz;
  vec3 n = normalize(TBN * (normalize(t * 2.0 - 1.0) * materialDataMat[3].w));
  vec4 lambert;
  vec4 specular;
  LightTerms(v_position.xyz, n, lambert, specular);
  gl_FragColor = lambert * texture2D(textureChannel1, v_texCoord) + specular;
}
)");

// Multiplies the two texels channel by channel, so the opacity map acts on colour as well as
// alpha. A map texel of (1, 1, 1, 0.5) halves only the alpha, while (0.5, 0.5, 0.5, 0.5) also
// darkens the image by half.
const char* const FRAGMENT_OPACITY = R"(
uniform sampler2D s_texture;
uniform sampler2D textureChannel3;
varying vec2 v_texCoord;

void main()
{
  gl_FragColor = texture2D(textureChannel3, v_texCoord) * texture2D(s_texture, v_texCoord);
}
)";

// Planar Y, U and V images in the red channels of three textures, stored top row first.
const char* const FRAGMENT_VIDEO = R"(
uniform sampler2D textureChannel1;
uniform sampler2D textureChannel2;
uniform sampler2D textureChannel3;
varying vec2 v_texCoord;

void main()
{
  vec2 t = vec2(v_texCoord.x, 1.0 - v_texCoord.y);
  float Y = texture2D(textureChannel1, t).r;
  float U = texture2D(textureChannel2, t).r - 0.5;
  float V = texture2D(textureChannel3, t).r - 0.5;
  gl_FragColor = vec4(Y + 1.402 * V, Y - 0.344136 * U - 0.714136 * V, Y + 1.773 * U, 1.0);
}
)";

// Shows the image where the red channel of the mask is above one half. A discarded fragment writes
// neither colour nor depth, so what was drawn before stays visible there, which writing a
// transparent colour would ensure only with blending on.
const char* const FRAGMENT_OVERLAYMASK = R"(
uniform sampler2D s_texture;
uniform sampler2D textureChannel6;
varying vec2 v_texCoord;

void main()
{
  if (texture2D(textureChannel6, v_texCoord).r <= 0.5)
    discard;
  gl_FragColor = texture2D(s_texture, v_texCoord);
}
)";

const char* const FRAGMENT_INVERSEMASK = R"(
uniform sampler2D s_texture;
uniform sampler2D textureChannel6;
varying vec2 v_texCoord;

void main()
{
  if (texture2D(textureChannel6, v_texCoord).r >= 0.5)
    discard;
  gl_FragColor = texture2D(s_texture, v_texCoord);
}
)";

// Writes the eye-space normal straight out as a colour. A normal facing the camera, (0, 0, 1),
// shows as blue; negative components are clamped to 0 on an ordinary normalised target, so (-1, 0,
// 0) comes out black. The normal is not normalised, so a scale in the model-view matrix changes
// the brightness.
const char* const FRAGMENT_NORMALS = R"(
varying vec3 v_normal;

void main()
{
  gl_FragColor = vec4(v_normal, 1.0);
}
)";

// With the textured vertex stage, v_position is the interpolated clip-space position.
const char* const FRAGMENT_CUBEREFLECTION = R"(
uniform samplerCube s_texture;
uniform mat4 invViewMat;
varying vec4 v_position;
varying vec3 v_normal;

void main()
{
  vec3 R = reflect(v_position.xyz, normalize(v_normal));
  vec3 world = (invViewMat * vec4(R, 0.0)).xyz;
  gl_FragColor = textureCube(s_texture, normalize(world));
}
)";

// Horizontal only, with a fixed step whatever the texture's size.
const char* const FRAGMENT_BLUR = R"(
uniform sampler2D s_texture;
varying vec2 v_texCoord;

void main()
{
  const float b = 2.0 / 512.0;
  const float weight[5] = float[5](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);
  vec4 sum = texture2D(s_texture, v_texCoord) * weight[0];
  for (int k = 1; k < 5; k++)
  {
    sum += texture2D(s_texture, vec2(v_texCoord.x + float(k) * b, v_texCoord.y)) * weight[k];
    sum += texture2D(s_texture, vec2(v_texCoord.x - float(k) * b, v_texCoord.y)) * weight[k];
  }
  gl_FragColor = vec4(sum.rgb, 1.0);
}
)";

// A pulsing ring of width 20 around the centred image, swept from straight below the centre both ways
// as the progress grows.
const char* const FRAGMENT_LOADINGRING = R"(
uniform sampler2D s_texture;
uniform vec2 iResolution;
uniform float iGlobalTime;
uniform float iProgress;
uniform vec2 textureSize5;

void main()
{
  const float PI = 3.14159265358979;
  vec2 g = gl_FragCoord.xy;
  vec2 c = iResolution / 2.0;
  float S = textureSize5.x;
  float outer = S / 2.0;
  float inner = outer - 20.0;
  vec2 D = g - c;
  float r = length(D);
  float theta = -atan(D.x, -D.y);
  float ring = 0.0;
  if (abs(theta) < iProgress * PI && inner < r && r < outer)
    ring = 0.3 + 0.7 * abs(sin(iGlobalTime * 0.01)) * smoothstep(inner, outer, r);
  vec4 colour = vec4(0.0, 0.0, 0.0, 1.0);
  vec2 coordinate = vec2(0.0);
  if (all(greaterThan(g, c - outer)) && all(lessThan(g, c + outer)))
  {
    colour = vec4(1.0);
    coordinate = (g - (c - outer)) / S;
  }
  gl_FragColor = colour * texture2D(s_texture, coordinate) + ring;
}
)";

// A bar 32 pixels high along the bottom of the window up to the progress, under the centred image.
const char* const FRAGMENT_LOADINGBAR = R"(
uniform sampler2D s_texture;
uniform vec2 iResolution;
uniform float iGlobalTime;
uniform float iProgress;
uniform vec2 textureSize0;

void main()
{
  vec2 g = gl_FragCoord.xy;
  vec2 c = iResolution / 2.0;
  vec2 size = textureSize0;
  vec4 bar = vec4(0.0);
  if (g.x / iResolution.x < iProgress && g.y < 32.0)
    bar = vec4(0.58, 0.0, 0.37, 1.0) * clamp(abs(sin(iGlobalTime * 0.01)), 0.5, 1.0) * tan(g.y / 32.0);
  float inside = 0.0;
  if (all(greaterThan(g, c - size / 2.0)) && all(lessThan(g, c + size / 2.0)))
    inside = 1.0;
  gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0) + bar + inside * texture2D(s_texture, (g - (c - size / 2.0)) / size);
}
)";

// The direction worked out at the corners is linear in the screen position, and w is 1 at every
// vertex, so interpolation gives the right direction at each pixel without a matrix product per
// fragment. Only its length varies, and normalising takes that out.
const char* const FRAGMENT_SKYBOX = R"(
uniform samplerCube s_texture;
varying vec3 cubeCoords;

void main()
{
  gl_FragColor = textureCube(s_texture, normalize(cubeCoords));
}
)";

// e points from the surface to the camera. reflect gives the same result for a normal and its
// negative, so the sign of m does not matter; because e is the reversed view ray, R is the
// opposite of the mirrored ray. For a surface facing the camera, e = (0, 0, 1) gives (0, 0, -1).
// The skybox vertex stage negates its lookup direction too, so a change of sign in one calls for
// the same in the other. The w of 0 keeps the camera's position out of the direction.
const char* const FRAGMENT_REFLECTIVEDIFFUSE = R"(
uniform samplerCube textureChannel10;
uniform mat4 invViewMat;
varying vec4 v_position;
varying vec3 v_normal;
varying vec4 diffuseColor;

void main()
{
  vec3 e = normalize(-v_position.xyz);
  vec3 m = normalize(-v_normal);
  vec3 R = (invViewMat * vec4(reflect(e, m), 0.0)).xyz;
  gl_FragColor = mix(diffuseColor, textureCube(textureChannel10, R), 0.5);
}
)";

// Finds the reflection in the same steps as FRAGMENT_REFLECTIVEDIFFUSE, so the two should be
// changed together. It reads none of the light colours its vertex stage computes: the result is
// half texel and half cube map, alpha included, and a white texel under a black reflection gives
// 0.5.
const char* const FRAGMENT_REFLECTIVETEXTURE = R"(
uniform sampler2D s_texture;
uniform samplerCube textureChannel10;
uniform mat4 invViewMat;
varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;

void main()
{
  vec3 e = normalize(-v_position.xyz);
  vec3 m = normalize(-v_normal);
  vec3 R = (invViewMat * vec4(reflect(e, m), 0.0)).xyz;
  gl_FragColor = mix(texture2D(s_texture, v_texCoord), textureCube(textureChannel10, R), 0.5);
}
)";

// No light colour and no attenuation; the Lambert direction is taken from -L - p. The light array is
// left unsized (the one element read gives its size) so that it links with the skinning stage's array of
// one as well as on its own.
const char* const FRAGMENT_DOTDIFFUSE = R"(
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[];
varying vec4 v_position;
varying vec3 v_normal;

void main()
{
  vec4 p4 = v_position;
  vec3 L = (p4 - lightDataMatrix[0][0]).xyz;
  vec3 n = normalize(v_normal);
  vec3 l = normalize(-L);
  vec3 r = reflect(-l, n);
  float s = max(dot(r, normalize(-p4.xyz)), 0.0);
  float specular = pow(s, materialDataMat[3].x);
  vec3 l2 = normalize(-L - p4.xyz);
  float lambert = max(dot(l2, n), 0.0);
  gl_FragColor = vec4(materialDataMat[0].rgb * lambert + specular, 1.0);
}
)";

// Lights each fragment, normalising v_normal first because the vertex stage passes it on at
// whatever length the matrix gave it. Diffuse colour and texel tint the Lambert term only. The
// light arrays can have four elements here because VERTEX_DOT declares none; GLSL wants a uniform
// array declared in both stages to have one size, so this text does not fit the skinning stage
// with its arrays of one.
constexpr auto FRAGMENT_DOTTEXTURE = Join(R"(
uniform sampler2D s_texture;
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];
varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;
)",
                                          LIGHTTERMS, R"(
void main()
{
  vec4 lambert;
  vec4 specular;
  LightTerms(v_position.xyz, normalize(v_normal), lambert, specular);
  gl_FragColor = lambert * materialDataMat[0] * texture2D(s_texture, v_texCoord) + specular;
}
)");

// Both samplers read unit 0; nothing sets the interpolator, which leaves it at 0.
const char* const FRAGMENT_INTERPOLATEDTEXTURES = R"(
uniform sampler2D s_texture;
uniform sampler2D textureChannel1;
uniform float interpolator;
varying vec2 v_texCoord;
varying vec4 lambertianColor;
varying vec4 specularColor;

void main()
{
  vec4 texel = mix(texture2D(s_texture, v_texCoord), texture2D(textureChannel1, v_texCoord), interpolator);
  gl_FragColor = lambertianColor * texel + specularColor;
}
)";

// SHADOWFACTOR comes first and already declares the light data, the position, the normal and the
// light-space position, so this part adds only what is its own; declaring those again could break
// the compile. The factor scales the specular colour as well as the Lambert colour, and with it
// the emissive colour that LightTerms adds to the specular one. Alpha is fixed at 1, so a
// transparent texel is drawn opaque.
constexpr auto FRAGMENT_SHADOWEDTEXTURE = Join(SHADOWFACTOR, R"(
uniform sampler2D s_texture;
varying vec2 v_texCoord;
varying vec4 lambertianColor;
varying vec4 specularColor;

void main()
{
  float factor = ShadowFactor();
  vec3 texel = texture2D(s_texture, v_texCoord).rgb;
  gl_FragColor = vec4(lambertianColor.rgb * texel * factor + specularColor.rgb * factor, 1.0);
}
)");

// Full shadow does not reach black: nine taps of 0.1 on top of the starting 1 give 1.9 / 9, about
// 0.21, and an edge with six lit taps gives (1 + 6 + 0.3) / 9, about 0.81. ShadowFactor steps by 1
// / textureSize5.x in both directions, so the taps are one texel apart only for a square depth
// map. No specular or emissive colour is added here.
constexpr auto FRAGMENT_SHADOWEDDIFFUSE = Join(SHADOWFACTOR, R"(
varying vec4 lambertianColor;

void main()
{
  gl_FragColor = vec4(lambertianColor.rgb * ShadowFactor(), 1.0);
}
)");

// Adds the two interpolated light terms without any texture. In its partner, the morphing stage,
// lambertianColor holds the light's colour scaled by angle, attenuation and diffuse factor, while
// the emissive colour comes in with specularColor. Sums above 1 are clamped on a normalised
// target: 0.7 + 0.5 is shown as 1.
const char* const FRAGMENT_LITSUM = R"(
varying vec4 lambertianColor;
varying vec4 specularColor;

void main()
{
  gl_FragColor = lambertianColor + specularColor;
}
)";

// The light was worked out per vertex, so only the texture lookup is done per fragment. The
// specular colour is added after the product, which lets a highlight show even on a black texel;
// multiplying the sum by the texel would lose it.
const char* const FRAGMENT_LITTEXTURE = R"(
uniform sampler2D s_texture;
varying vec2 v_texCoord;
varying vec4 lambertianColor;
varying vec4 specularColor;

void main()
{
  gl_FragColor = lambertianColor * texture2D(s_texture, v_texCoord) + specularColor;
}
)";

// Each colour channel is mirrored around 0.5, so (0.2, 0.5, 1.0) becomes (0.8, 0.5, 0.0). Alpha is
// set to 1 instead of being inverted, since inverting it would make an opaque image fully
// transparent.
const char* const FRAGMENT_INVERT = R"(
uniform sampler2D s_texture;
varying vec2 v_texCoord;

void main()
{
  vec4 c = texture2D(s_texture, v_texCoord);
  gl_FragColor = vec4(1.0 - c.r, 1.0 - c.g, 1.0 - c.b, 1.0);
}
)";

// Nothing in the engine sets exposure or gamma: left at 0 they would make pow(0, 0), so they start at
// plain exposure and display gamma 2.2.
const char* const FRAGMENT_TONEMAPPING = R"(
uniform sampler2D s_texture;
uniform float exposure = 1.0;
uniform float gamma = 1.0 / 2.2;
varying vec2 v_texCoord;

void main()
{
  vec3 h = texture2D(s_texture, v_texCoord).rgb;
  vec3 mapped = pow(vec3(1.0) - exp(-h * exposure), vec3(gamma));
  gl_FragColor = vec4(mapped, 1.0);
}
)";

// The diffuse colour fading to full transparency towards the right edge.
const char* const FRAGMENT_GRADIENT = R"(
uniform mat4 materialDataMat;
uniform float gradient_factor;
varying vec2 v_texCoord;

void main()
{
  float x = smoothstep(gradient_factor, 1.0, v_texCoord.x);
  vec4 Md = materialDataMat[0];
  gl_FragColor = mix(Md, vec4(Md.rgb, 0.0), x);
}
)";
} // namespace

// The row number serves as program index and as position in the library's list, so inserting a row
// shifts the index of all rows after it. NIL has to stay first, because program 0 is the fallback
// for unknown keys, and the row of nulls has to stay last, because the loops over the table stop
// at a null key. Lookups compare three characters and take the first match: SKB finds the Skybox
// row, and SkinningBasic is reached by its name or index. Both stages of a row must agree on the
// varyings they share, which shows only when the program is linked.
const GRPSHADERLIBRARYROW GRPSHADERLIBRARY_TABLE[] = {
    {"NIL", "Null", VERTEX_POSITION, FRAGMENT_DISCARD, "Null"},
    {"BLU", "Blue", VERTEX_POSITION, FRAGMENT_BLUE, "Basic Blue"},
    {"RED", "Red", VERTEX_POSITION, FRAGMENT_RED, "Basic Red"},
    {"GRN", "Green", VERTEX_POSITION, FRAGMENT_GREEN, "Basic Green"},
    {"YLW", "Yellow", VERTEX_POSITION, FRAGMENT_YELLOW, "Basic Yellow"},
    {"PNK", "Pink", VERTEX_POSITION, FRAGMENT_PINK, "Basic Pink"},
    {"GRY", "Gray", VERTEX_POSITION, FRAGMENT_GRAY, "Basic Gray"},
    {"BAS", "Basic", VERTEX_POSITION, FRAGMENT_WHITE, "Basic"},
    {"BLK", "Black", VERTEX_POSITION, FRAGMENT_BLACK, "Basic Black"},
    {"STX", "Texture", VERTEX_TEXTURED, FRAGMENT_MODULATEDTEXTURE, "Simple Texture"},
    {"SDF", "Diffuse", VERTEX_POSITION, FRAGMENT_MATERIALDIFFUSE, "Simple Diffuse"},
    {"TXO", "TextureOperation", VERTEX_TEXTURETRANSFORM, FRAGMENT_MODULATEDTEXTURE, "Simple Texture"},
    {"NMP", "NormalMapping", VERTEX_TANGENTSPACE, FRAGMENT_NORMALMAPPED.data(), "DOT per fragment Texture"},
    {"OPA", "Opacity", VERTEX_TEXTURED, FRAGMENT_OPACITY, "Opacity"},
    {"VID", "Video", VERTEX_TEXTURED, FRAGMENT_VIDEO, "Video"},
    {"PST", "PostProcessing", VERTEX_SCREEN, FRAGMENT_MODULATEDTEXTURE, "postProcess Show"},
    {"OVL", "Overlay", VERTEX_SCREEN, FRAGMENT_OVERLAYMASK, "Overlay Mask"},
    {"MSK", "Mask", VERTEX_SCREEN, FRAGMENT_INVERSEMASK, "Overlay Inverse Mask"},
    {"NRL", "Normal", VERTEX_TEXTURED, FRAGMENT_NORMALS, "Normals"},
    {"CUB", "CubeMap", VERTEX_TEXTURED, FRAGMENT_CUBEREFLECTION, "CubeMap"},
    {"TST", "Test", VERTEX_SCREEN, FRAGMENT_WHITE, "postProcess Show"},
    {"BLR", "Blur", VERTEX_SCREEN, FRAGMENT_BLUR, "blur"},
    {"LDR", "LoadingRing", VERTEX_TEXTURED, FRAGMENT_LOADINGRING, "Loading"},
    {"LDI", "LoadingBar", VERTEX_TEXTURED, FRAGMENT_LOADINGBAR, "Loading"},
    {"SKB", "Skybox", VERTEX_SKYBOX, FRAGMENT_SKYBOX, "skybox"},
    {"RFD", "ReflectiveDiffuse", VERTEX_REFLECTIVE.data(), FRAGMENT_REFLECTIVEDIFFUSE, "ReflectiveDiffuse"},
    {"RFT", "ReflectiveTexture", VERTEX_REFLECTIVE.data(), FRAGMENT_REFLECTIVETEXTURE, "ReflectiveTexture"},
    {"DDF", "DOTDiff", VERTEX_DOT, FRAGMENT_DOTDIFFUSE, "DOT per vertex Diffuse"},
    {"DOT", "DOT3", VERTEX_DOT, FRAGMENT_DOTTEXTURE.data(), "DOT per vertex Texture"},
    {"DDP", "DOTDiffPerFragment", VERTEX_DOT, FRAGMENT_DOTDIFFUSE, "DOT per fragment Diffuse"},
    {"DDT", "DOT3PerFragment", VERTEX_DOT, FRAGMENT_DOTTEXTURE.data(), "DOT per fragment Texture"},
    {"DIT", "DOT3Int", VERTEX_VERTEXLIGHT.data(), FRAGMENT_INTERPOLATEDTEXTURES,
     "DOT per vertex Texture Interpolated"},
    {"LSP", "LightSpace", VERTEX_LIGHTSPACE, FRAGMENT_BLACK, "LightSpace"},
    {"SHC", "ShadowCasting", VERTEX_SHADOWRECEIVING.data(), FRAGMENT_SHADOWEDTEXTURE.data(), "ShadowCast"},
    {"SCF", "ShadowCastingDiffuse", VERTEX_SHADOWRECEIVING.data(), FRAGMENT_SHADOWEDDIFFUSE.data(),
     "ShadowCastDiffuse"},
    {"MPH", "Morph", VERTEX_MORPHING.data(), FRAGMENT_MODULATEDTEXTURE, "Morphing"},
    {"MPD", "MorphDiffuse", VERTEX_MORPHING.data(), FRAGMENT_LITSUM, "Morphing Diffuse"},
    {"SKD", "SkinningDiffuse", VERTEX_SKINNING.data(), FRAGMENT_DOTDIFFUSE, "Skinning Diffuse"},
    {"SKN", "Skinning", VERTEX_SKINNING.data(), FRAGMENT_LITTEXTURE, "Skinning"},
    {"SKB", "SkinningBasic", VERTEX_SKINNING.data(), FRAGMENT_MATERIALDIFFUSE, "SkinningBase"},
    {"INV", "Invert", VERTEX_SCREEN, FRAGMENT_INVERT, "Invert"},
    {"HDR", "hdr", VERTEX_SCREEN, FRAGMENT_TONEMAPPING, "HDR"},
    {"2DS", "2DShadow", VERTEX_TEXTURED, FRAGMENT_GRADIENT, "Gradient for shadows"},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
