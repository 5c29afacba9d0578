// The ZEF reader builds into the object and the scene a front end hands it while it publishes its
// progress: an observer deletes the object or the scene there.
#include "ZEFSceneFixture.h"

#include "../loaders/LoadTargetTestSupport.h"

#include "GRPFrameStatistics.h"

#include <memory>
#include <string>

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

// The reader links each element it read to its program and then finishes the object: each program
// given publishes GRPMSG_DRAWABLECHANGED, and an observer of the elements (it took them up at a progress
// of the read) deletes, at each of those notifications in turn, the element it is told of, the next
// element of the object or the previous one. The read goes on over what is left: every element the
// object still lists has its program, and the scene draws it.
TEST_F(GRPFile3DZEFTargetLifetimesGLTest, AnObserverOfAnElementGivenItsProgramDeletesAnElement)
{
  zeftest::SCENEPARTS parts = BuildObject();
  ASSERT_FALSE(Save(SceneWith(parts.object), "fighter.zef").empty());
  scene.reset();
  ResetMaterials();
  ResetFonts();
  const std::u16string path = Path("fighter.zef");
  int published = 0;
  {
    GRPSCENE* drawn = MakeScene();
    GRPFILE3D front;
    front.SetScene(drawn);
    ELEMENTACTOR counter(&front);
    front.AddObserver(&counter);
    std::unique_ptr<GRPOBJECT> object(front.Load(path.c_str()));
    ASSERT_NE(nullptr, object);
    published = counter.heard;
    object.reset();
    DeleteScene(drawn);
  }
  ASSERT_GT(published, 0);
  enum VICTIM
  {
    ITSELF,
    NEXT,
    PREVIOUS
  };
  for (int at = 1; at <= published; at++)
    for (const VICTIM victim : {ITSELF, NEXT, PREVIOUS})
    {
      SCOPED_TRACE(testing::Message() << "at " << at << ", victim " << victim);
      GRPSCENE* drawn = MakeScene();
      ASSERT_NE(nullptr, drawn);
      GRPFILE3D front;
      front.SetScene(drawn);
      ELEMENTACTOR actor(&front);
      actor.at = at;
      actor.action = [&](GRPELEMENT* element)
      {
        XVECTOR<GRPELEMENT*>* elements = front.GetObject()->GetElements();
        const int index = elements->Find(element);
        if (victim == ITSELF)
          delete element;
        else if (victim == NEXT && index >= 0 && static_cast<uint32_t>(index) + 1 < elements->GetSize())
          delete elements->Get(static_cast<uint32_t>(index) + 1);
        else if (victim == PREVIOUS && index > 0)
          delete elements->Get(static_cast<uint32_t>(index) - 1);
      };
      ASSERT_TRUE(front.AddObserver(&actor));
      std::unique_ptr<GRPOBJECT> loaded(front.Load(path.c_str()));
      EXPECT_EQ(nullptr, actor.action);
      ASSERT_NE(nullptr, loaded);
      XVECTOR<GRPELEMENT*>* elements = loaded->GetElements();
      for (uint32_t index = 0; index < elements->GetSize(); index++)
        EXPECT_NE(nullptr, elements->FastGet(index)->GetProgram()) << index;
      front.RemoveObserver(&actor);
      EXPECT_TRUE(drawn->Add(loaded.release()));
      GRPFRAMESTATISTICS::StartFrame();
      drawn->Render();
      EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
      DeleteScene(drawn);
      GRPPASSMANAGER::DelInstance();
    }
}
