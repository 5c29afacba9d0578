// The game without a window: its configuration, and the title kept for good when no load thread can
// be made.
#include "Fistgale.h"
#include "GRPMaterialLibrary.h"
#include "XLinuxFactory.h"

#include "../app/AppTestSupport.h"

namespace
{
// A platform that cannot make threads.
class NOTHREADFACTORY : public XLINUXFACTORY
{
public:
  XTHREAD* CreateThread(int32_t, const XCHAR*, XTHREADFUNCTION, void*) override { return nullptr; }
};
} // namespace

TEST(FistgaleTest, ConfigureAsksForATitledWindowOfItsOwnKey)
{
  XLINUXFACTORY factory;
  XFACTORY::SetInstance(&factory);
  {
    FISTGALE game;
    TraceCapture trace;
    EXPECT_TRUE(game.Configure());
    EXPECT_TRUE(trace.Contains("Initializing"));
    EXPECT_EQ(0, game.GetTitle()->Compare(XT("Fistgale")));
    EXPECT_EQ(0, game.GetApplicationKey()->Compare(XT("fistgale")));
    EXPECT_EQ(0, game.GetPositionX());
    EXPECT_EQ(0, game.GetPositionY());
    EXPECT_EQ(640, game.GetResolutionX());
    EXPECT_EQ(480, game.GetResolutionY());
    EXPECT_FALSE(game.IsFullScreen());
    // The engine application's steps: log, window, configuration, keyboard and mouse.
    EXPECT_EQ(0x5Cu, game.GetStepFlags());
    EXPECT_EQ(FISTGALESTATE_LOADING, game.GetGameState());
    EXPECT_EQ(0.0f, game.GetTitleTime());
  }
  XFACTORY::SetInstance(nullptr);
}

TEST(FistgaleTest, WithoutLoadThreadTheTitleStaysWithoutTime)
{
  NOTHREADFACTORY factory;
  XFACTORY::SetInstance(&factory);
  {
    FISTGALE game;
    TraceCapture trace;
    // No resources either: the overlay stops at its first image, and the game goes on.
    EXPECT_TRUE(game.LoadResources());
    EXPECT_TRUE(trace.Contains("...Failed : city.jpg"));
    EXPECT_TRUE(trace.Contains("...Failed : load thread"));
    EXPECT_EQ(nullptr, game.GetLoadThread());
    EXPECT_EQ(nullptr, game.GetBackgroundPass());
    EXPECT_EQ(FISTGALESTATE_FAILED, game.GetGameState());
    for (int frame = 0; frame < 3; frame++)
      EXPECT_TRUE(game.OnUpdate());
    EXPECT_EQ(FISTGALESTATE_FAILED, game.GetGameState());
    EXPECT_EQ(0.0f, game.GetTitleTime());
    EXPECT_TRUE(game.UnLoadResources());
  }
  GRPMATERIALLIBRARY::DelInstance();
  XFACTORY::SetInstance(nullptr);
}
