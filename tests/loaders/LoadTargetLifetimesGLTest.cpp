// The FBX and description readers build into the object and the scene a front end hands them while
// they publish their progress, and the front end's next load begins with its last reader's end: an
// observer deletes the object or the scene (or, at that end, the front end) there. The OBJ reader
// publishes nothing while it builds.
#include "DescriptionTestSupport.h"
#include "LoadTargetTestSupport.h"

#include "GRPElement.h"
#include "GRPFrameStatistics.h"
#include "GRPWatch.h"

#include <functional>
#include <memory>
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

// The readers finish the object they built by giving its elements their programs and setting up their
// skins and deformers, and a description gives its elements their priorities, visibilities and programs:
// each publishes GRPMSG_DRAWABLECHANGED, and an observer of the elements (it took them up at a progress
// of the load) deletes, at each of those notifications in turn, the object, the scene, the element it is
// told of, the next element of the object or the previous one. A load whose object or scene went answers
// null with one trace line; otherwise every element the loaded object still lists has its program, and
// the scene draws it.
TEST_F(LoadTargetLifetimesGLTest, AnObserverOfAnElementTheFinishWalksDeletesWhatItWalks)
{
  enum VICTIM
  {
    OBJECT,
    SCENE,
    ITSELF,
    NEXT,
    PREVIOUS
  };
  const struct
  {
    const char* name;
    std::u16string path;
  } files[] = {
      {"body.fbx", Path("graphics/body.fbx")},
      {"skinned_strip.fbx", filetest::Wide(DataFile("loaders/skinned_strip.fbx").string())},
      {"character.xml", Path("graphics/character.xml")},
  };
  for (const auto& file : files)
  {
    SCOPED_TRACE(file.name);
    // How many the whole load publishes to an observer that takes the elements up.
    int published = 0;
    {
      GRPSCENE* scene = loadtargettest::MakeScene();
      GRPFILE3D front;
      front.SetScene(scene);
      ELEMENTACTOR counter(&front);
      front.AddObserver(&counter);
      std::unique_ptr<GRPOBJECT> object(front.Load(file.path.c_str()));
      ASSERT_NE(nullptr, object);
      published = counter.heard;
      object.reset();
      DeleteScene(scene);
    }
    ASSERT_GT(published, 0);
    for (int at = 1; at <= published; at++)
      for (const VICTIM victim : {OBJECT, SCENE, ITSELF, NEXT, PREVIOUS})
      {
        SCOPED_TRACE(testing::Message() << "at " << at << ", victim " << victim);
        GRPSCENE* scene = loadtargettest::MakeScene();
        ASSERT_NE(nullptr, scene);
        GRPFILE3D front;
        front.SetScene(scene);
        ELEMENTACTOR actor(&front);
        actor.at = at;
        actor.action = [&](GRPELEMENT* element)
        {
          GRPOBJECT* object = front.GetObject();
          XVECTOR<GRPELEMENT*>* elements = object ? object->GetElements() : nullptr;
          const int index = elements ? elements->Find(element) : -1;
          switch (victim)
          {
          case OBJECT:
            delete object;
            break;
          case SCENE:
            delete scene;
            break;
          case ITSELF:
            delete element;
            break;
          case NEXT:
            if (index >= 0 && static_cast<uint32_t>(index) + 1 < elements->GetSize())
              delete elements->Get(static_cast<uint32_t>(index) + 1);
            break;
          case PREVIOUS:
            if (index > 0)
              delete elements->Get(static_cast<uint32_t>(index) - 1);
            break;
          }
        };
        ASSERT_TRUE(front.AddObserver(&actor));
        GRPWATCH scenewatch(scene);
        filetest::TraceLines().clear();
        std::unique_ptr<GRPOBJECT> loaded(front.Load(file.path.c_str()));
        EXPECT_EQ(nullptr, actor.action);
        if (victim == OBJECT || victim == SCENE)
        {
          EXPECT_EQ(nullptr, loaded);
          EXPECT_EQ(1u, loadtargettest::StopLines().size()) << filetest::TraceLines();
        }
        else
        {
          ASSERT_NE(nullptr, loaded);
          XVECTOR<GRPELEMENT*>* elements = loaded->GetElements();
          for (uint32_t index = 0; index < elements->GetSize(); index++)
            EXPECT_NE(nullptr, elements->FastGet(index)->GetProgram()) << index;
        }
        front.RemoveObserver(&actor);
        if (!scenewatch.IsGone())
        {
          if (loaded)
          {
            EXPECT_TRUE(scene->Add(loaded.release()));
          }
          GRPFRAMESTATISTICS::StartFrame();
          scene->Render();
          EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
          DeleteScene(scene);
        }
        loaded.reset();
        GRPPASSMANAGER::DelInstance();
      }
  }
}
