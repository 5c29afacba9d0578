// Selecting a material in a real GL context: each layer's texture uploaded on first use and bound to
// its unit, whatever the order of the units, and nothing bound again when nothing changed.
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"

#include "../render/GLQueryTestSupport.h"
#include "../render/RenderGLTestSupport.h"
#include "GRPOpenGLState.h"
#include "GRPTexture.h"

#include <GL/glew.h>

#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

class GRPMaterialGLTest : public RenderGLTest
{
protected:
  // The GL texture name bound to the unit's 2D target.
  static GLuint BoundOn(uint32_t unit)
  {
    glActiveTexture(GL_TEXTURE0 + unit);
    const GLint name = gltest::GetInteger(GL_TEXTURE_BINDING_2D);
    glActiveTexture(GL_TEXTURE0 + GRPOPENGLSTATE::GetActiveTexture());
    return GLuint(name);
  }
};
} // namespace

TEST_F(GRPMaterialGLTest, SelectBindsLayersInInsertionOrderOnce)
{
  // 2 x 2 RGB pixels, one colour per texture.
  const uint8_t red[12] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  const uint8_t blue[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
  GRPTEXTURE reflection;
  GRPTEXTURE base;
  ASSERT_TRUE(reflection.CreateFromData(red, sizeof(red), 2, 2, 3, 24, 0));
  ASSERT_TRUE(base.CreateFromData(blue, sizeof(blue), 2, 2, 3, 24, 0));

  GRPMATERIAL material(XT("Chrome"));
  ASSERT_TRUE(material.AddLayer(GRPMATERIAL_LAYER_REFLECTION, &reflection));
  ASSERT_TRUE(material.AddLayer(GRPMATERIAL_LAYER_BASE, &base));
  EXPECT_TRUE(material.Select());

  const GLuint onbase = BoundOn(0);
  const GLuint onreflection = BoundOn(10);
  EXPECT_NE(onbase, 0u);
  EXPECT_NE(onreflection, 0u);
  EXPECT_EQ(onbase, base.GetHandle());
  EXPECT_EQ(onreflection, reflection.GetHandle());

  // The upload happened at the bind: the GL holds the texture's pixels.
  EXPECT_EQ(gltest::ReadTexture(onreflection, GL_RGB, 2, 2), std::vector<uint8_t>(red, red + 12));

  const int32_t binds = GRPFRAMESTATISTICS::GetCounters().texturebinds;
  EXPECT_TRUE(material.Select());
  EXPECT_EQ(GRPFRAMESTATISTICS::GetCounters().texturebinds, binds);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GRPMaterialGLTest, FirstSelectBindsEveryLayerWhateverTheUnitOrder)
{
  const uint8_t red[12] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  const uint8_t green[12] = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
  const uint8_t blue[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
  GRPTEXTURE textures[3];
  const uint8_t* colours[3] = {red, green, blue};
  for (int i = 0; i < 3; i++)
    ASSERT_TRUE(textures[i].CreateFromData(colours[i], 12, 2, 2, 3, 24, 0));
  // Unit 0 first: the uploads of the later layers must not take unit 0 from it.
  GRPMATERIAL material(XT("Layers"));
  const uint32_t units[3] = {0, 1, 5};
  for (int i = 0; i < 3; i++)
    ASSERT_TRUE(material.AddLayer(units[i], &textures[i]));
  EXPECT_TRUE(material.Select());
  for (int i = 0; i < 3; i++)
  {
    EXPECT_EQ(BoundOn(units[i]), textures[i].GetHandle()) << "unit " << units[i];
    EXPECT_EQ(gltest::ReadTexture(BoundOn(units[i]), GL_RGB, 2, 2),
              std::vector<uint8_t>(colours[i], colours[i] + 12));
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
