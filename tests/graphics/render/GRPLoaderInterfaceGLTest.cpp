// The loading screen in a window: its backdrop image and progress bar drawn while a file loads on a
// loader thread (the load held at a progress notification while the main thread draws), then the
// loaded object drawn in the scene with the backdrop gone. Both frames are read back.
#include "GRPFrameStatistics.h"
#include "GRPLoaderInterface.h"

#include "GRPCamera.h"
#include "GRPLoader.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "GRPObjectLibrary.h"
#include "GRPPass.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "XPath.h"
#include "XPathsManager.h"

#include "PassSceneTestSupport.h"

#include <GL/glew.h>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// A green triangle far larger than the view, of many null models so that the load reports progress
// in small steps.
std::string ModelFile()
{
  std::string text = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tP: \"Original|ApplicationName\", \"KString\", "
                     "\"\", \"\", \"Test\"\n}\nObjects:  {\n\tGeometry: 1, \"Geometry::G\", \"Mesh\" {\n"
                     "\t\tP: \"Color\", \"ColorRGB\", \"Color\", \"\",0,1,0\n"
                     "\t\tVertices: *9 {\n\t\t\ta: -20,-20,0,20,-20,0,0,40,0\n\t\t}\n"
                     "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t}\n\tModel: 2, \"Model::G\", \"Mesh\" {\n\t}\n";
  std::string connections = "Connections:  {\n\tC: \"OO\",2,0\n\tC: \"OO\",1,2\n";
  for (int index = 0; index < 200; index++)
  {
    text += "\tModel: " + std::to_string(100 + index) + ", \"Model::N" + std::to_string(index) + "\", \"Null\" {\n\t}\n";
    connections += "\tC: \"OO\"," + std::to_string(100 + index) + ",0\n";
  }
  return text + "}\n" + connections + "}\n";
}

// Holds the load thread at the first progress between 10 and 90 until the main thread has drawn.
class LATCH : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    GRPLOADERINTERFACE* screen = dynamic_cast<GRPLOADERINTERFACE*>(subject);
    if (code != GRPMSG_PROGRESS || !screen || held)
      return true;
    const float progress = screen->GetProgress();
    if (progress < 10.0f || progress > 90.0f)
      return true;
    std::unique_lock<std::mutex> hold(mutex);
    held = true;
    seen = progress;
    changed.notify_all();
    changed.wait(hold, [this] { return released; });
    return true;
  }
  // Main thread: waits until the load is held; its progress then.
  float WaitHeld()
  {
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait(hold, [this] { return held; });
    return seen;
  }
  void Release()
  {
    std::lock_guard<std::mutex> hold(mutex);
    released = true;
    changed.notify_all();
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool released = false;
  float seen = 0.0f;
};

class GRPLoaderInterfaceGLTest : public RenderGLProgramsTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLProgramsTest::SetUp());
    char pattern[] = "/tmp/ostrel-loading-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    // A 4 x 2 image of one colour, (200, 100, 50).
    std::filesystem::copy_file(std::filesystem::path(OSTREL_TEST_DATA) / "loaders/tile.png", folder / "backdrop.png");
    std::ofstream(folder / "model.fbx", std::ios::binary) << ModelFile();
    const std::string narrow = folder.string();
    const std::u16string graphics(narrow.begin(), narrow.end());
    XPATHSMANAGER::GetInstance()->AddPathSection(XPATHSMANAGERSECTIONTYPE_GRAPHICS, graphics.c_str());
    scene = new GRPSCENE(window->GetScreen());
    ASSERT_TRUE(
        scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_DEFAULTCAMERA | GRPSCENESETUP_VIEWPORT));
    GRPFRAMESTATISTICS::StartFrame();
  }
  void TearDown() override
  {
    // The loader's tasks stop before the scene and the libraries go.
    GRPOBJECTLIBRARY::DelInstance();
    delete screen;
    DeleteScene(scene);
    GRPMATERIALLIBRARY::DelInstance();
    XPATHSMANAGER::DelInstance();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Frames of the scene over a black clear, as the renderer starts them: the programs link at their
  // first draw, and only odd frames write the progress, so the third frame shows it.
  void Frame()
  {
    for (int frame = 0; frame < 3; frame++)
    {
      GRPFRAMESTATISTICS::StartFrame();
      ClearFrame(0.0f, 0.0f, 0.0f);
      scene->Render();
    }
  }

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
  std::filesystem::path folder;
  GRPSCENE* scene = nullptr;
  GRPLOADERINTERFACE* screen = nullptr;
};
} // namespace

TEST_F(GRPLoaderInterfaceGLTest, BackdropShowsTheProgressThenTheLoadedObjectTakesItsPlace)
{
  GRPSHADERPROGRAM* bar = GRPSHADERLIBRARY::GetInstance()->GetProgramByName(XT("LoadingBar"));
  ASSERT_NE(nullptr, bar);
  screen = new GRPLOADERINTERFACE(scene, XT("backdrop.png"), bar);
  ASSERT_TRUE(screen->Ini());
  LATCH latch;
  ASSERT_TRUE(screen->AddObserver(&latch));
  XPATH path;
  path.Create(XPATHSMANAGERSECTIONTYPE_GRAPHICS, 1, XT("model.fbx"));
  ASSERT_TRUE(screen->AddTask(path.Get()));
  GRPLOADER* loader = screen->GetLoader();
  ASSERT_NE(nullptr, loader);
  loader->Start();

  // While the load is held: the image in the middle, the bar along the bottom up to the progress.
  const float progress = latch.WaitHeld();
  Frame();
  const std::array<int, 3> image = PixelRGB(32, 32);
  const int barend = static_cast<int>(progress / 100.0f * 64.0f);
  const std::array<int, 3> inbar = PixelRGB(barend > 2 ? barend - 2 : 0, 30);
  const std::array<int, 3> pastbar = PixelRGB(63, 30);
  latch.Release();
  EXPECT_EQ((std::array<int, 3>{200, 100, 50}), image);
  EXPECT_GT(inbar[0], 60) << progress;
  EXPECT_EQ(0, inbar[1]);
  EXPECT_GT(inbar[2], 30);
  EXPECT_EQ((std::array<int, 3>{0, 0, 0}), pastbar);

  // The load finishes on its thread; the object joins the scene and the backdrop hides.
  EXPECT_TRUE(loader->WaitAll());
  EXPECT_EQ(100.0f, screen->GetProgress());
  ASSERT_EQ(1u, scene->GetObjects()->GetSize());
  EXPECT_EQ(0.0f, screen->GetPlane()->GetAlpha());
  Frame();
  const std::array<int, 3> object = PixelRGB(32, 32);
  EXPECT_NE(image, object);
  EXPECT_GT(object[1], object[0]);
  EXPECT_GT(object[1], object[2]);
  EXPECT_NE(inbar, PixelRGB(barend > 2 ? barend - 2 : 0, 30));
  screen->RemoveObserver(&latch);
}
