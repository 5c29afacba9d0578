// The FBX and description readers build into the object and the scene a front end hands them while
// they publish their progress, and the front end's next load begins with its last reader's end: an
// observer deletes the object or the scene (or, at that end, the front end) there. The OBJ reader
// publishes nothing while it builds.
#include "DescriptionTestSupport.h"
#include "LoadTargetTestSupport.h"

#include <vector>

using namespace loadertest;
using namespace loadtargettest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

class LoadTargetLifetimesGLTest : public DescriptionFixture
{
protected:
  void SetUp() override
  {
    DescriptionFixture::SetUp();
    ASSERT_TRUE(window.Open(64, 64)) << "no window or GL context";
    GRPOPENGLSTATE::ResetState();
  }
  void TearDown() override
  {
    ReleaseDrawn();
    window.Close();
    DescriptionFixture::TearDown();
  }

  RenderGLWindow window;
};
} // namespace

TEST_F(LoadTargetLifetimesGLTest, AnObserverDeletesTheObjectOrTheSceneAReaderBuildsInto)
{
  std::vector<CASE> nextload = ProgressCases();
  for (const VICTIM victim : {OBJECT, SCENE, FRONTEND})
    nextload.push_back({victim, NEXTLOAD});
  // A description's last progresses but one: its first sound sample's, of two, and its last layer's.
  std::vector<CASE> description = ProgressCases();
  for (const VICTIM victim : {OBJECT, SCENE})
    for (const int before : {2, 3})
      description.push_back({victim, LAST, before});
  const struct
  {
    const char* name;
    std::u16string path;
    std::vector<CASE> cases;
  } files[] = {
      {"body.fbx", Path("graphics/body.fbx"), nextload},
      {"skinned_strip.fbx", filetest::Wide(DataFile("loaders/skinned_strip.fbx").string()), ProgressCases()},
      {"morph.fbx", filetest::Wide(DataFile("loaders/morph.fbx").string()), ProgressCases()},
      {"character.xml", Path("graphics/character.xml"), description},
  };
  for (const auto& file : files)
  {
    SCOPED_TRACE(file.name);
    DeleteWhileLoading(file.path, file.cases);
  }
}
