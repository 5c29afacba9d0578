// A text element drawn on the display: its merged glyphs cover the window where the letters are and
// leave it clear between and beside them (pixels read back).
#include "GRPElement.h"
#include "GRPFont.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObjectBuilder.h"
#include "GRPOpenGLState.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPTextElement.h"

#include "../graphics/render/RenderGLTestSupport.h"

#include <memory>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

constexpr int SIZE = 64;

// Device x of a length in font units, on a node at -0.5 scaled by 3.
int PixelX(double units)
{
  return static_cast<int>((-0.5 + units / 6853.0 * 3.0 + 1.0) / 2.0 * SIZE);
}
} // namespace

class GRPTextElementGLTest : public RenderGLProgramsTest
{
};

// "I I" in DejaVu Sans: two upright bars 604 + 651 units apart, the first from 201 to 403 units (about
// 1,493 high); drawn red with the diffuse program and identity matrices on a node at x -0.5 scaled by 3.
TEST_F(GRPTextElementGLTest, GlyphsShowWhereTheLettersAre)
{
  GRPFONT font;
  ASSERT_TRUE(font.Load(XT("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
  GRPNODE node;
  node.SetPosition(-0.5f, 0.0f, 0.0f);
  node.SetScale(3.0f);
  node.Update();
  std::unique_ptr<GRPTEXTELEMENT> text(font.CreateTextElement(&node, XT("I I"), GRPTEXTALIGN_LEFT));
  ASSERT_NE(text, nullptr);
  ASSERT_GT(text->GetMesh()->GetNumVertex(), 0);
  text->SetColor(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("SDF");
  ASSERT_NE(program, nullptr);
  text->SetProgram(program);

  GRPOPENGLSTATE::SetDepthTest(false);
  GRPOPENGLSTATE::SetCulling(false, GRPOPENGLSTATE_CULL_BACK);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  GRPMATRIX identity;
  identity.LoadIdentity();
  GRPSHADERPROGRAM::Use(program);
  text->UpdateMatrices(identity, identity, identity);
  text->Draw(&identity, &identity, &identity);
  glFinish();

  const int y = static_cast<int>((0.3 + 1.0) / 2.0 * SIZE);
  const int first = PixelX(302);
  const int second = PixelX(604 + 651 + 302);
  const int between = PixelX((403 + 604 + 651 + 201) / 2.0);
  const std::array<int, 4> black = {0, 0, 0, 255};
  EXPECT_GT(Pixel(first, y)[0], 200) << "first bar at " << first;
  EXPECT_GT(Pixel(second, y)[0], 200) << "second bar at " << second;
  EXPECT_EQ(Pixel(between, y), black) << "between the bars at " << between;
  EXPECT_EQ(Pixel(PixelX(-400), y), black);
  // Above the letters.
  EXPECT_EQ(Pixel(first, static_cast<int>((0.8 + 1.0) / 2.0 * SIZE)), black);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  text.reset();
  GRPSHADERPROGRAM::ResetCurrent();
  glUseProgram(0);
  GRPOBJECTBUILDER::DelInstance();
}
