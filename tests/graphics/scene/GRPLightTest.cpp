// Lights without GL: defaults, the packed shader matrices of every light type, their animation, their
// passage into view space against glm, copies, and the viewport they take.
#include "GRPLight.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <string>

namespace
{
// Reads the matrix as column-major floats, four to a column, so column 1, row 3 is element 7 of
// GetData(), the index some tests below use directly. A tolerance of 0 demands the exact value.
void ExpectColumn(GRPMATRIX* matrix, int column, const glm::vec4& expected, float tolerance,
                  const std::string& what)
{
  const float* values = matrix->GetData() + column * 4;
  for (int row = 0; row < 4; row++)
    EXPECT_NEAR(values[row], expected[row], tolerance) << what << ", column " << column << " row " << row;
}

// Both sides are compared column by column: indexing a glm matrix yields a column, which matches
// the layout ExpectColumn reads.
void ExpectMatrixNear(GRPMATRIX* actual, const glm::mat4& expected, float tolerance, const std::string& what)
{
  for (int column = 0; column < 4; column++)
    ExpectColumn(actual, column, expected[column], tolerance, what);
}

// make_mat4 copies the sixteen floats, so the result does not follow later changes to the matrix.
glm::mat4 Glm(GRPMATRIX* matrix)
{
  return glm::make_mat4(matrix->GetData());
}
} // namespace

// Everything is read straight after construction, with no matrix rebuild, so these values come
// from the constructor alone. Later tests lean on them, for example on the intensity of 100 and
// the white diffuse colour.
TEST(GRPLightTest, ANewLightHasItsDefaults)
{
  GRPLIGHT light;
  EXPECT_EQ(light.GetName()->Compare(XT("Default Light Name"), false), 0);
  EXPECT_EQ(light.GetClassTag(), GRPNAMEDCLASSTAG_LIGHT);
  EXPECT_EQ(light.GetSubjectType(), GRPSUBJECTTYPE_LIGHT);
  EXPECT_EQ(light.GetType(), GRPLIGHT_TYPE_POINT);
  EXPECT_EQ(light.GetDecayType(), 0);
  // View space divides the intensity by 100, so this default ends up as a factor of 1 there.
  EXPECT_FLOAT_EQ(light.GetIntensity(), 100.0f);
  EXPECT_FLOAT_EQ(light.GetMultiplier(), 1.0f);
  EXPECT_FLOAT_EQ(light.GetConstantAttenuation(), 1.0f);
  EXPECT_FLOAT_EQ(light.GetLinearAttenuation(), 1.0f);
  EXPECT_FLOAT_EQ(light.GetQuadraticAttenuation(), 1.0f);
  EXPECT_FLOAT_EQ(light.GetCubicAttenuation(), 1.0f);
  EXPECT_FLOAT_EQ(light.GetInnerAngle(), 45.0f);
  EXPECT_FLOAT_EQ(light.GetOuterAngle(), 48.0f);
  EXPECT_FLOAT_EQ(light.GetAmbientColor().GetRed(), 0.1f);
  EXPECT_FLOAT_EQ(light.GetAmbientColor().GetAlpha(), 1.0f);
  EXPECT_TRUE(light.GetDiffuseColor() == GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_TRUE(light.GetColor() == GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(light.GetShadowBias(), 0.00031775407842360437f);
  EXPECT_FLOAT_EQ(light.GetScaleFactor(), 1.0f);
  EXPECT_FLOAT_EQ(light.GetViewportScale(), 1.0f);
  EXPECT_FLOAT_EQ(light.GetDirection().x, -1.0f);
  EXPECT_EQ(light.GetTarget(), nullptr);
  EXPECT_EQ(light.GetRenderTarget(), nullptr);
}

// Column 0 position, column 1 attenuation and intensity, column 2 the cone; the colour matrix holds
// ambient, diffuse, specular and (0, 0, 0, 1).
TEST(GRPLightTest, ShaderMatricesPackEveryLightType)
{
  // The rows differ in every field that is packed, so a value landing in the wrong slot, or left
  // over from a default, shows up for at least one type.
  const struct
  {
    const char* name;
    int32_t type;
    glm::vec3 position;
    glm::vec4 attenuation; // constant, linear, quadratic, cubic
    float intensity;
    float inner;
    float outer;
    glm::vec3 ambient;
    glm::vec3 diffuse;
    glm::vec3 specular;
  } cases[] = {
      {"point",
       GRPLIGHT_TYPE_POINT,
       {1, 2, 3},
       {1, 1, 1, 1},
       100,
       45,
       48,
       {0.1f, 0.1f, 0.1f},
       {1, 1, 1},
       {1, 1, 1}},
      {"directional",
       GRPLIGHT_TYPE_DIRECTIONAL,
       {-4, 10, 0.5f},
       {0, 0.5f, 0.25f, 0},
       30,
       10,
       20,
       {0, 0.2f, 0.4f},
       {0.9f, 0.8f, 0.7f},
       {0.3f, 0.6f, 0.9f}},
      {"spot",
       GRPLIGHT_TYPE_SPOT,
       {0, -7, 2},
       {2, 0, 0.01f, 0},
       250,
       25,
       35,
       {0.05f, 0, 0},
       {0, 1, 0},
       {1, 0.5f, 0.25f}},
  };
  for (const auto& c : cases)
  {
    GRPLIGHT light;
    light.SetType(c.type);
    light.SetPosition(c.position.x, c.position.y, c.position.z);
    light.SetAttenuation(c.attenuation.x, c.attenuation.y, c.attenuation.z, c.attenuation.w);
    light.SetIntensity(c.intensity);
    light.SetInnerAngle(c.inner);
    light.SetOuterAngle(c.outer);
    // All three colours get an alpha of 0.5 while the packed columns below expect 1, which shows
    // that the rebuild writes its own fourth component instead of the colour's alpha.
    light.GetAmbientColor().Set(c.ambient.r, c.ambient.g, c.ambient.b, 0.5f);
    light.SetColor(GRPCOLOR(c.diffuse.r, c.diffuse.g, c.diffuse.b, 0.5f));
    light.GetSpecularColor().Set(c.specular.r, c.specular.g, c.specular.b, 0.5f);
    light.UpdateShaderMatrices();

    GRPMATRIX* data = light.GetLightDataMatrix();
    // Before UpdateViewSpace runs, this column holds the position exactly as it was set.
    ExpectColumn(data, 0, glm::vec4(c.position, 1), 0, c.name);
    // The packed constant term is one more than the value set: 1 becomes 2 for the point light, 0
    // becomes 1 for the directional one and 2 becomes 3 for the spot. The cubic term is not
    // packed; the intensity takes the fourth place.
    ExpectColumn(data, 1, glm::vec4(c.attenuation.x + 1, c.attenuation.y, c.attenuation.z, c.intensity), 0,
                 c.name);
    // The angles go in just as they were set, for all three types and not just for the spot light.
    ExpectColumn(data, 2, glm::vec4(c.inner, c.outer, 1, 1), 0, c.name);
    GRPMATRIX* colour = light.GetLightColorMatrix();
    ExpectColumn(colour, 0, glm::vec4(c.ambient, 1), 0, c.name);
    ExpectColumn(colour, 1, glm::vec4(c.diffuse, 1), 0, c.name);
    ExpectColumn(colour, 2, glm::vec4(c.specular, 1), 0, c.name);
    ExpectColumn(colour, 3, glm::vec4(0, 0, 0, 1), 0, c.name);
    // No GL context on this thread: not even a spot light makes its shadow target here.
    EXPECT_EQ(light.GetRenderTarget(), nullptr) << c.name;
  }
}

// From (1, 2, 3) to (4, 2, 3) the offset is (3, 0, 0), which normalises to (1, 0, 0). A new light
// points along -1 in x, so the test fails if the direction is not worked out again.
TEST(GRPLightTest, ATargetedLightPointsAtItsTarget)
{
  GRPNODE target;
  target.SetPosition(4, 2, 3);
  // The direction reads the target's placement, which the scene brings up to date each frame.
  target.Update();
  GRPLIGHT light;
  light.SetPosition(1, 2, 3);
  light.SetTarget(&target);
  light.UpdateShaderMatrices();
  EXPECT_NEAR(light.GetDirection().x, 1.0f, 1e-6f);
  EXPECT_NEAR(light.GetDirection().y, 0.0f, 1e-6f);
  EXPECT_NEAR(light.GetDirection().z, 0.0f, 1e-6f);
}

// Each colour component answers to two channels, an axis and a colour name: X and RED both set
// red. Channel 4 matches no component, so the colour stays white, yet the call still succeeds and
// marks the light dirty.
TEST(GRPLightTest, AnimationSetsColourAndIntensityAndRebuildsAtOnce)
{
  const struct
  {
    int32_t channel;
    glm::vec4 expected; // the diffuse colour afterwards
  } channels[] = {
      {GRPANIMATIONCHANNEL_X, {0.5f, 1, 1, 1}},     {GRPANIMATIONCHANNEL_RED, {0.5f, 1, 1, 1}},
      {GRPANIMATIONCHANNEL_Y, {1, 0.5f, 1, 1}},     {GRPANIMATIONCHANNEL_GREEN, {1, 0.5f, 1, 1}},
      {GRPANIMATIONCHANNEL_Z, {1, 1, 0.5f, 1}},     {GRPANIMATIONCHANNEL_BLUE, {1, 1, 0.5f, 1}},
      {GRPANIMATIONCHANNEL_ALPHA, {1, 1, 1, 0.5f}}, {4, {1, 1, 1, 1}},
  };
  for (const auto& c : channels)
  {
    // A fresh light for each channel starts from white again, so one channel's change cannot hide
    // another's.
    GRPLIGHT light;
    light.UpdateShaderMatrices();
    // Cleared here so that the dirty flag checked at the end can only come from SetAnimationValue.
    light.SetDirty(false);
    EXPECT_TRUE(light.SetAnimationValue(GRPLIGHT_ANIMATION_COLOR, c.channel, 0.5, 0));
    const GRPCOLOR& diffuse = light.GetDiffuseColor();
    const std::string what = "channel " + std::to_string(c.channel);
    EXPECT_FLOAT_EQ(diffuse.GetRed(), c.expected.r) << what;
    EXPECT_FLOAT_EQ(diffuse.GetGreen(), c.expected.g) << what;
    EXPECT_FLOAT_EQ(diffuse.GetBlue(), c.expected.b) << what;
    EXPECT_FLOAT_EQ(diffuse.GetAlpha(), c.expected.a) << what;
    // The alpha channel changes the diffuse colour itself, but the packed column still ends in 1.
    ExpectColumn(light.GetLightColorMatrix(), 1, glm::vec4(c.expected.r, c.expected.g, c.expected.b, 1), 0,
                 what);
    EXPECT_TRUE(light.IsDirty()) << what;
  }

  GRPLIGHT light;
  EXPECT_TRUE(light.SetAnimationValue(GRPLIGHT_ANIMATION_INTENSITY, GRPANIMATIONCHANNEL_NONE, 42, 0));
  // Element 7 is the intensity and element 1 below is the y position. No UpdateShaderMatrices call
  // comes in between, so the setter itself must have rebuilt the matrix.
  EXPECT_FLOAT_EQ(light.GetLightDataMatrix()->GetData()[7], 42.0f);
  EXPECT_TRUE(light.SetAnimationValue(GRPNODE_ANIMATION_TRANSLATION, GRPANIMATIONCHANNEL_Y, 6, 0));
  EXPECT_FLOAT_EQ(light.GetLightDataMatrix()->GetData()[1], 6.0f);
  // A light takes its own animations and the node's translation, but refuses the camera's field of
  // view.
  EXPECT_FALSE(light.SetAnimationValue(GRPCAMERA_ANIMATION_FIELDOFVIEWX, GRPANIMATIONCHANNEL_NONE, 1, 0));
}

// The light's position and target go to the camera's view space, the intensity is scaled, and the
// light space matrix is the viewport's projection times the light's own look-at.
TEST(GRPLightTest, ViewSpaceAgreesWithGlm)
{
  const struct
  {
    const char* name;
    glm::vec3 position;
    glm::vec3 target;
    glm::vec3 eye; // of the camera whose view matrix is given
    glm::vec3 look;
    float intensity;
    float scale;
    float multiplier;
  } cases[] = {
      {"identity view", {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {0, 0, -1}, 100, 1, 1},
      {"camera to the side", {5, 8, -2}, {0, 0, 0}, {10, 2, 10}, {0, 1, 0}, 50, 2, 3},
      {"looking down", {-3, 12, 4}, {1, 0, -1}, {0, 20, 1}, {0, 0, 0}, 400, 0.01f, 1},
  };
  for (const auto& c : cases)
  {
    // Declared before the light, so it is destroyed after the light that points to it.
    GRPNODE target;
    target.SetPosition(c.target.x, c.target.y, c.target.z);
    GRPLIGHT light;
    light.SetPosition(c.position.x, c.position.y, c.position.z);
    light.SetTarget(&target);
    light.SetIntensity(c.intensity);
    light.SetScaleFactor(c.scale);
    light.SetMultiplier(c.multiplier);
    GRPVIEWPORT viewport;
    viewport.SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
    viewport.SetWindowSize(640, 480);
    light.SetViewport(&viewport);
    light.UpdateShaderMatrices();

    // The first row's camera gives the identity matrix, so its light keeps its world coordinates.
    // The last one looks down from z = 1 rather than from straight above its target, because a
    // view direction parallel to the up vector would leave lookAt without a sideways axis.
    const glm::mat4 view = glm::lookAt(c.eye, c.look, glm::vec3(0, 1, 0));
    GRPMATRIX given;
    // Both libraries store columns first, so the floats can be handed over without a transpose.
    given.Set(glm::value_ptr(view));
    light.UpdateViewSpace(given);

    GRPMATRIX* data = light.GetLightDataMatrix();
    ExpectColumn(data, 0, view * glm::vec4(c.position, 1), 1e-4f, c.name);
    // For the second row this is 50 / 100 * 2 * 3 = 3, for the third 400 / 100 * 0.01 * 1 = 0.04.
    EXPECT_NEAR(data->GetData()[7], c.intensity / 100 * c.scale * c.multiplier, 1e-6f) << c.name;
    // Column 2 held the cone angles after UpdateShaderMatrices; the view space pass overwrites it
    // with the target's position.
    ExpectColumn(data, 2, view * glm::vec4(c.target, 1), 1e-4f, c.name);
    const glm::mat4 lightview = glm::lookAt(c.position, c.target, glm::vec3(0, 1, 0));
    ExpectMatrixNear(light.GetViewMatrixPointer(), lightview, 1e-5f, std::string(c.name) + ", light view");
    // The projection is read back from the light's own viewport, so this checks the product and
    // its order, not the projection itself.
    ExpectMatrixNear(light.GetLightSpaceMatrix(), Glm(light.GetViewport()->GetProjectionMatrix()) * lightview,
                     1e-4f, std::string(c.name) + ", light space");
  }
}

// UpdateViewSpace does nothing while the node is marked unchanged: position and raw intensity stay
// as UpdateShaderMatrices packed them. Once it is marked changed, the shift by 10 in x turns (1,
// 2, 3) into (11, 2, 3) and the intensity becomes 100 / 100 = 1.
TEST(GRPLightTest, ViewSpaceWaitsForTheNodeToChange)
{
  GRPLIGHT light;
  light.SetPosition(1, 2, 3);
  light.UpdateShaderMatrices();
  light.SetWorldChanged(false);
  GRPMATRIX moved;
  moved.BuildTranslation(10, 0, 0);
  light.UpdateViewSpace(moved);
  ExpectColumn(light.GetLightDataMatrix(), 0, glm::vec4(1, 2, 3, 1), 0, "unchanged");
  EXPECT_FLOAT_EQ(light.GetLightDataMatrix()->GetData()[7], 100.0f);

  light.SetWorldChanged(true);
  light.UpdateViewSpace(moved);
  ExpectColumn(light.GetLightDataMatrix(), 0, glm::vec4(11, 2, 3, 1), 0, "moved");
  EXPECT_FLOAT_EQ(light.GetLightDataMatrix()->GetData()[7], 1.0f);
}

TEST(GRPLightTest, SetViewportScalesTheWindowAndResetsTheFieldOfView)
{
  GRPVIEWPORT viewport;
  viewport.SetWindowSize(1280, 720);
  GRPLIGHT light;
  light.SetFieldOfView(80);
  light.SetViewportScale(0.5f);
  EXPECT_TRUE(light.SetViewport(&viewport));
  float width = 0;
  float height = 0;
  light.GetViewport()->GetWindowSize(width, height);
  EXPECT_FLOAT_EQ(width, 640);
  EXPECT_FLOAT_EQ(height, 360);
  EXPECT_FLOAT_EQ(light.GetFieldOfView(), 45);
  EXPECT_FALSE(light.GetViewport()->IsDirty());
}

TEST(GRPLightTest, CopyFromSetsTheModeByType)
{
  EXPECT_FALSE(GRPLIGHT().CopyFrom(nullptr));

  GRPNODE target;
  GRPNODE up;
  // The values set below differ from a new light's defaults, such as 70 against an intensity of
  // 100, so a field that CopyFrom skips cannot pass by chance.
  GRPLIGHT source;
  source.SetTarget(&target);
  source.SetUpNode(&up);
  source.SetColor(GRPCOLOR(0.2f, 0.3f, 0.4f, 1.0f));
  source.GetSpecularColor().Set(0.5f, 0.6f, 0.7f, 1.0f);
  source.SetDecayType(2);
  source.SetAttenuation(3, 4, 5, 6);
  source.SetIntensity(70);
  source.SetScaleFactor(0.01f);
  source.SetMultiplier(2);
  source.SetShadowBias(0.005f);
  source.SetFieldOfView(30);
  source.SetFocalLength(70);

  // The mode follows from the type, not from the source's mode. Only the directional light takes
  // the target over; a spot copy is in targeted mode but has no target.
  const struct
  {
    int32_t type;
    int32_t mode;
    bool takestarget;
  } cases[] = {{GRPLIGHT_TYPE_POINT, GRPCAMERA_MODE_FREE, false},
               {GRPLIGHT_TYPE_DIRECTIONAL, GRPCAMERA_MODE_TARGETED, true},
               {GRPLIGHT_TYPE_SPOT, GRPCAMERA_MODE_TARGETED, false}};
  for (const auto& c : cases)
  {
    source.SetType(c.type);
    GRPLIGHT copy;
    // Starts each copy in the opposite of the expected mode, so that only CopyFrom can have put it
    // right.
    copy.SetMode(c.type == GRPLIGHT_TYPE_POINT ? GRPCAMERA_MODE_TARGETED : GRPCAMERA_MODE_FREE);
    ASSERT_TRUE(copy.CopyFrom(&source));
    const std::string what = "type " + std::to_string(c.type);
    EXPECT_EQ(copy.GetType(), c.type) << what;
    EXPECT_EQ(copy.GetMode(), c.mode) << what;
    EXPECT_TRUE(copy.GetDiffuseColor() == source.GetDiffuseColor()) << what;
    EXPECT_TRUE(copy.GetColor() == source.GetColor()) << what;
    EXPECT_EQ(copy.GetDecayType(), 2) << what;
    EXPECT_FLOAT_EQ(copy.GetCubicAttenuation(), 6) << what;
    EXPECT_FLOAT_EQ(copy.GetIntensity(), 70) << what;
    EXPECT_FLOAT_EQ(copy.GetScaleFactor(), 0.01f) << what;
    EXPECT_FLOAT_EQ(copy.GetMultiplier(), 2) << what;
    EXPECT_FLOAT_EQ(copy.GetShadowBias(), 0.005f) << what;
    EXPECT_FLOAT_EQ(copy.GetFieldOfView(), 30) << what;
    EXPECT_FLOAT_EQ(copy.GetFocalLength(), 70) << what;
    EXPECT_EQ(copy.GetUpNode(), &up) << what;
    // Taking the up node also moves it under the copy, for every type. Copying therefore changes
    // the nodes the source refers to.
    EXPECT_EQ(up.GetParent(), &copy) << what;
    if (c.takestarget)
    {
      EXPECT_EQ(copy.GetTarget(), &target) << what;
      EXPECT_EQ(target.GetParent(), &copy) << what;
      // The directional copy also ends up with an orthographic viewport.
      EXPECT_EQ(copy.GetViewport()->GetType(), GRPVIEWPORTTYPE_ORTHOGRAPHIC) << what;
    }
    else
    {
      EXPECT_EQ(copy.GetTarget(), nullptr) << what;
    }
  }
  // The copies are gone: the nodes they took over hang on nothing.
  EXPECT_EQ(target.GetParent(), nullptr);
  // This node passed through all three copies in turn, each destroyed at the end of its pass, so
  // each later copy could still take it from the source.
  EXPECT_EQ(up.GetParent(), nullptr);
}
