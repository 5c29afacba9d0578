// A whole scene drawn through its ordered passes: a spot light's shadow pass, the main pass, the
// blending pass and a background pass. Pixels at known places are checked against the colours the
// programs' formulas give: background, lit floor, shadowed floor and a transparent square blended over
// the floor.
#include "GRPBackgroundPass.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"
#include "GRPShadowPass.h"
#include "GRPTexture.h"

#include "ShadowSceneTestSupport.h"

#include <cmath>

using namespace scenetest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);
} // namespace

class GRPScenePassesGLTest : public ScenePassGLTest
{
};

// The camera at (0, 0, 3) sees the floor (side 2, at z 0) lit by a spot light at (0, 0, 10); a caster
// behind the camera at z 5 shadows the middle of the floor; a red square of opacity 0.5 at z 1 hangs
// over the floor's upper left.
TEST_F(GRPScenePassesGLTest, SceneDrawsBackgroundLitAndShadowedFloorAndBlendedSquare)
{
  AddCamera(3.0f);
  GRPLIGHT* light = AddLight(GRPLIGHT_TYPE_SPOT, 10.0f);
  light->GetViewport()->SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
  light->GetViewport()->SetFieldOfView(60.0f);
  light->GetViewport()->SetNearFar(1.0f, 20.0f);
  GRPELEMENT* floor = AddSquare(0.0f, 0.0f, 0.0f, 4.0f, GRPCOLOR(0.5f, 0.5f, 0.5f, 1.0f), "SCF");
  floor->SetCastsShadows(false);
  AddSquare(0.0f, 0.0f, 5.0f, 1.0f, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF");
  GRPELEMENT* glass = AddSquare(-0.4f, 0.4f, 1.0f, 1.0f, GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), "SDF");
  glass->SetTransparent(true);
  glass->SetCastsShadows(false);
  glass->GetNode()->GetMaterialAttributes()->SetOpacity(0.5f);
  ASSERT_TRUE(scene->Add(object));

  // The backdrop: a texture of one colour, drawn where nothing else was.
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16; i++)
    pixels.insert(pixels.end(), {40, 200, 120, 255});
  GRPTEXTURE* texture = new GRPTEXTURE();
  texture->SetName(XT("Backdrop"));
  ASSERT_TRUE(texture->CreateFromData(pixels.data(), pixels.size(), 4, 4, 4, 32, 0));
  GRPMATERIAL* backdrop = GRPMATERIALLIBRARY::GetInstance()->CreateMaterialFromTexture(texture);
  ASSERT_NE(backdrop, nullptr);
  GRPBACKGROUNDPASS* background =
      dynamic_cast<GRPBACKGROUNDPASS*>(scene->CreatePass(XT("background"), 999, true));
  ASSERT_NE(background, nullptr);
  background->SetMaterial(backdrop);
  scene->GetMainPass()->SetClearColor(GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f));
  GRPPASS* blending = scene->CreatePass(XT("blending"), 200, true);
  GRPSHADOWPASS* shadows = dynamic_cast<GRPSHADOWPASS*>(scene->CreatePass(XT("shadows"), 1, true));
  ASSERT_NE(blending, nullptr);
  ASSERT_NE(shadows, nullptr);
  shadows->SetLight(light);
  std::vector<GRPPASS*> order;
  for (XLISTDATA<GRPPASS*>* node = scene->GetPasses()->GetFirstNode(); node; node = node->GetNext())
    order.push_back(node->GetData());
  EXPECT_EQ(order, (std::vector<GRPPASS*>{shadows, scene->GetMainPass(), blending, background}));

  // As the application starts: default programs, light matrices; then a few frames, the first of which
  // sets the passes up and links the programs.
  scene->Reset();
  for (int frame = 0; frame < 3; frame++)
  {
    GRPFRAMESTATISTICS::StartFrame();
    scene->Render();
  }
  EXPECT_EQ(GRPFRAMESTATISTICS::GetCounters().passes, 4);

  // The floor, seen from the light at 10, has lambert 10 / sqrt(102) at its corners, flat across it;
  // the receiving program's shadow factor is 10/9 where the map is clear, 1.9/9 in full shadow.
  const double floorlit = 0.5 * (10.0 / std::sqrt(102.0));
  const double lit = 255.0 * floorlit * 10.0 / 9.0;
  const double shadowed = 255.0 * floorlit * 1.9 / 9.0;
  // Blend mode 5: half the red square, half the lit floor under it.
  const double overlapred = 255.0 * 0.5 + 0.5 * lit;
  const double overlapother = 0.5 * lit;
  struct SAMPLE
  {
    const char* what;
    int x;
    int y;
    double r, g, b;
  };
  // 64 pixels span 2 x 3 tan 27 units at the floor and 2 x 2 tan 27 at the red square.
  const SAMPLE samples[] = {
      {"background", 4, 32, 40.0, 200.0, 120.0},
      {"shadowed floor", 32, 32, shadowed, shadowed, shadowed},
      {"lit floor", 48, 32, lit, lit, lit},
      {"lit floor below", 32, 16, lit, lit, lit},
      {"red square over the floor", 19, 44, overlapred, overlapother, overlapother},
  };
  for (const SAMPLE& sample : samples)
  {
    const std::array<int, 4> pixel = Pixel(sample.x, sample.y);
    EXPECT_NEAR(pixel[0], sample.r, 2.0) << sample.what;
    EXPECT_NEAR(pixel[1], sample.g, 2.0) << sample.what;
    EXPECT_NEAR(pixel[2], sample.b, 2.0) << sample.what;
  }
}
