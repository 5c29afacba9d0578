// The ZEF reader builds into the object and the scene a front end hands it while it publishes its
// progress: an observer deletes the object or the scene there.
#include "ZEFSceneFixture.h"

#include "../loaders/LoadTargetTestSupport.h"

using namespace loadtargettest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

class GRPFile3DZEFTargetLifetimesGLTest : public zeftest::ZEFSceneFixture
{
protected:
  void SetUp() override
  {
    ZEFSceneFixture::SetUp();
    ASSERT_TRUE(window.Open(64, 64)) << "no window or GL context";
    GRPOPENGLSTATE::ResetState();
  }
  void TearDown() override
  {
    ReleaseDrawn();
    window.Close();
    ZEFSceneFixture::TearDown();
  }

  RenderGLWindow window;
};
} // namespace

TEST_F(GRPFile3DZEFTargetLifetimesGLTest, AnObserverDeletesTheObjectOrTheSceneTheReaderBuildsInto)
{
  zeftest::SCENEPARTS parts = BuildObject();
  ASSERT_FALSE(Save(SceneWith(parts.object), "fighter.zef").empty());
  scene.reset();
  ResetMaterials();
  ResetFonts();
  DeleteWhileLoading(Path("fighter.zef"), ProgressCases());
}
