// The game's overlay page laid out by the widget layer on the screens the game opens: the two life
// bars lie inside the screen, each in a parent whose width is the bar's full width (the width the game
// scales by the fighter's life), the brute's on the left and the girl's on the right; at the start the
// girl's life bar fills its parent and the brute's damage bar is all but empty.
#include "../ui/WidgetTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace widgettest;

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);

class FightOverlayTest : public PageTest
{
protected:
  GRPWIDGETPAGEHTML* LoadOverlay(uint32_t width, uint32_t height)
  {
    screen->SetSize(width, height);
    std::ifstream in(std::filesystem::path(OSTREL_RESOURCES) / "graphics" / "interface.html", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return LoadPage(content.str());
  }
};

TEST_F(FightOverlayTest, BarsLieInsideTheScreenInParentsOfTheirFullWidth)
{
  for (const auto& [width, height] : {std::pair{640u, 480u}, std::pair{800u, 600u}, std::pair{1280u, 720u}})
  {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    GRPWIDGETPAGEHTML* page = LoadOverlay(width, height);
    GRPWIDGET* left = Find(page, "leftlife");
    GRPWIDGET* right = Find(page, "rightlife");
    ASSERT_TRUE(left && right);
    GRPWIDGET* leftframe = left->GetParent();
    GRPWIDGET* rightframe = right->GetParent();
    ASSERT_TRUE(leftframe && rightframe);
    // Each frame 40 % of the screen wide.
    EXPECT_NEAR(leftframe->GetBox().width, 0.4f * width, 1.0f);
    EXPECT_NEAR(rightframe->GetBox().width, 0.4f * width, 1.0f);
    // Full life: the girl's bar fills its frame, the brute's damage bar is a pixel.
    EXPECT_FLOAT_EQ(right->GetBox().width, rightframe->GetBox().width);
    EXPECT_LE(left->GetBox().width, 1.0f);
    const GRPVECTOR l = WorldPosition(leftframe);
    const GRPVECTOR r = WorldPosition(rightframe);
    for (const GRPVECTOR& at : {l, r})
    {
      EXPECT_GE(at.x, 0.0f);
      EXPECT_LE(at.x + 0.4f * width, static_cast<float>(width));
      EXPECT_GE(at.y, 0.0f);
      EXPECT_LE(at.y, 0.25f * height);
    }
    // Left and right of the middle, at the same height; the bars start at their frames' left edges.
    EXPECT_LT(l.x + leftframe->GetBox().width, 0.5f * width);
    EXPECT_GT(r.x, 0.5f * width);
    EXPECT_FLOAT_EQ(l.y, r.y);
    EXPECT_NEAR(WorldPosition(left).x, l.x, 0.5f);
    EXPECT_NEAR(WorldPosition(right).x, r.x, 0.5f);
  }
}
} // namespace
