// The loading screen in a window: its backdrop image and progress bar drawn while a file loads on a
// loader thread (the load held at a progress notification while the main thread draws), then the
// loaded object drawn in the scene with the backdrop gone. Both frames are read back. Then its edges:
// when the progress reaches the program, what it passes on before and after the load's end, a second
// set-up and a missing image, and a loader that has gone.
#include "GRPFrameStatistics.h"
#include "GRPLoaderInterface.h"

#include "../../foundation/TraceCapture.h"

#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPFile3D.h"
#include "GRPLoader.h"
#include "GRPLoaderTask.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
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
#include <utility>
#include <vector>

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

// Records what a loading screen passes on.
class RECORDER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    heard.emplace_back(code, subject);
    return true;
  }
  std::vector<std::pair<int32_t, GRPSUBJECT*>> heard;
};

// The frame counter at the parity given, as the renderer's frames leave it.
void FrameOfParity(bool odd)
{
  while (((GRPFRAMESTATISTICS::GetCounters().totalframes & 1) != 0) != odd)
    GRPFRAMESTATISTICS::StartFrame();
}

// The program's "iProgress" as the GL holds it.
float Progress(GRPSHADERPROGRAM* program)
{
  const GLuint handle = static_cast<GLuint>(program->GetHandle());
  float value = -1.0f;
  glGetUniformfv(handle, glGetUniformLocation(handle, "iProgress"), &value);
  return value;
}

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

  GRPSHADERPROGRAM* Bar()
  {
    GRPSHADERPROGRAM* bar = GRPSHADERLIBRARY::GetInstance()->GetProgramByName(XT("LoadingBar"));
    // Linked, as the first frame that draws the backdrop leaves it.
    return bar && bar->GetHandle() > 0 ? bar : nullptr;
  }
  GRPSUBJECT* Scene() const { return scene; }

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

TEST_F(GRPLoaderInterfaceGLTest, ProgressReachesTheProgramOnOddFramesWhenItsWholePercentChanges)
{
  GRPSHADERPROGRAM* bar = Bar();
  ASSERT_NE(nullptr, bar);
  screen = new GRPLOADERINTERFACE(scene, XT("backdrop.png"), bar);
  GRPLOADERINTERFACE other(scene, XT("backdrop.png"), bar);
  GRPLOADERTASK task(XT("progress"));
  struct ROW
  {
    const char* what;
    GRPLOADERINTERFACE* screen;
    bool odd;
    float done;    // of the task's total 1: the percent it reports
    float written; // "iProgress" after the frame's notification; negative: not looked at
  };
  const ROW rows[] = {
      // The last whole percent written is the process's: this row leaves it at 1 whatever ran before.
      {"a start from any last value", screen, true, 0.01f, -1.0f},
      {"a new whole percent on an odd frame", screen, true, 0.502f, 0.502f},
      {"an even frame", screen, false, 0.75f, 0.502f},
      {"the next odd frame", screen, true, 0.75f, 0.75f},
      {"the same whole percent", screen, true, 0.759f, 0.75f},
      {"another loading screen at the whole percent last written", &other, true, 0.755f, 0.75f},
      {"another loading screen at a new whole percent", &other, true, 0.8f, 0.8f},
      {"back to 0", screen, true, 0.0f, 0.0f},
      {"0 again while 0 was written last", screen, true, 0.004f, 0.0f},
  };
  for (const ROW& row : rows)
  {
    task.SetDone(row.done);
    EXPECT_TRUE(row.screen->Notify(GRPMSG_PROGRESS, &task)) << row.what;
    EXPECT_FLOAT_EQ(row.done * 100.0f, row.screen->GetProgress()) << row.what;
    FrameOfParity(row.odd);
    EXPECT_TRUE(row.screen->Notify(GRPMSG_PROGRESS, Scene())) << row.what;
    if (row.written >= 0.0f)
    {
      EXPECT_NEAR(row.written, Progress(bar), 1e-6f) << row.what;
    }
  }
}

TEST_F(GRPLoaderInterfaceGLTest, LoadNotificationsArePassedOnUntilTheLoadEnds)
{
  GRPSHADERPROGRAM* bar = Bar();
  ASSERT_NE(nullptr, bar);
  screen = new GRPLOADERINTERFACE(scene, XT("backdrop.png"), bar);
  ASSERT_TRUE(screen->Ini());
  RECORDER recorder;
  ASSERT_TRUE(screen->AddObserver(&recorder));
  GRPLOADERTASK task(XT("task"));
  GRPFILE3D reader;
  GRPSUBJECT* const self = screen;
  GRPSUBJECT* const none = nullptr;
  struct ROW
  {
    const char* what;
    int32_t code;
    GRPSUBJECT* subject;
    float done; // the task's, before the notification
    float read; // the reader's progress, before the notification
    bool result;
    GRPSUBJECT* passed; // the subject passed on with the same code; null: nothing passed on
    float progress;     // afterwards
    float written;      // "iProgress" after a frame's notification; negative: not looked at
  };
  const ROW rows[] = {
      {"a task's progress", GRPMSG_PROGRESS, &task, 0.3f, 0.0f, true, &task, 30.0f, -1.0f},
      {"the frame writes it", GRPMSG_PROGRESS, Scene(), 0.3f, 0.0f, true, none, 30.0f, 0.3f},
      {"a reader's progress", GRPMSG_PROGRESS, &reader, 0.3f, 45.5f, true, self, 45.5f, -1.0f},
      {"a reader at the same whole percent", GRPMSG_PROGRESS, &reader, 0.3f, 45.9f, true, none, 45.5f, -1.0f},
      {"a failed task", GRPMSG_FINISHED, &task, 0.3f, 45.9f, false, &task, 45.5f, -1.0f},
      {"12 from something else than a load", GRPMSG_FINISHED, Scene(), 0.3f, 45.9f, true, none, 45.5f, -1.0f},
      {"the frame writes it", GRPMSG_PROGRESS, Scene(), 0.3f, 45.9f, true, none, 45.5f, 0.455f},
      {"the load's end", GRPMSG_LOADED, &task, 0.3f, 45.9f, true, self, 100.0f, -1.0f},
      {"after the end: a task's progress", GRPMSG_PROGRESS, &task, 0.6f, 45.9f, true, none, 100.0f, -1.0f},
      {"after the end: a reader's progress", GRPMSG_PROGRESS, &reader, 0.6f, 70.0f, true, none, 100.0f,
       -1.0f},
      {"after the end: a frame", GRPMSG_PROGRESS, Scene(), 0.6f, 70.0f, true, none, 100.0f, 0.455f},
      {"after the end: a failed task", GRPMSG_FINISHED, &task, 0.6f, 70.0f, true, none, 100.0f, -1.0f},
      {"after the end: another end", GRPMSG_LOADED, &task, 0.6f, 70.0f, true, none, 100.0f, -1.0f},
  };
  for (const ROW& row : rows)
  {
    task.SetDone(row.done);
    reader.SetProgress(row.read);
    recorder.heard.clear();
    FrameOfParity(true);
    EXPECT_EQ(row.result, screen->Notify(row.code, row.subject)) << row.what;
    if (row.passed)
    {
      ASSERT_EQ(1u, recorder.heard.size()) << row.what;
      EXPECT_EQ(row.code, recorder.heard[0].first) << row.what;
      EXPECT_EQ(row.passed, recorder.heard[0].second) << row.what;
    }
    else
    {
      EXPECT_TRUE(recorder.heard.empty()) << row.what;
    }
    EXPECT_FLOAT_EQ(row.progress, screen->GetProgress()) << row.what;
    if (row.written >= 0.0f)
    {
      EXPECT_NEAR(row.written, Progress(bar), 1e-6f) << row.what;
    }
  }
  // The end hid the backdrop; of its subjects the loading screen keeps only the scene, whose end
  // takes the backdrop out of its passes, and the loader, whose end it must hear of since it keeps it.
  EXPECT_EQ(0.0f, screen->GetPlane()->GetAlpha());
  ASSERT_EQ(2u, screen->GetSubjects().GetSize());
  EXPECT_NE(-1, screen->GetSubjects().Find(Scene()));
  ASSERT_NE(nullptr, screen->GetLoader());
  EXPECT_NE(-1, screen->GetSubjects().Find(screen->GetLoader()));
  screen->RemoveObserver(&recorder);
}

TEST_F(GRPLoaderInterfaceGLTest, IniReplacesTheBackdropAndGoesOnWithoutItsImage)
{
  GRPSHADERPROGRAM* bar = Bar();
  ASSERT_NE(nullptr, bar);
  struct CASE
  {
    const char* image;
    bool found;
  };
  for (const CASE& item : {CASE{"backdrop.png", true}, CASE{"absent.png", false}})
  {
    tracecapture::StartCapture();
    scene->GetMainPass()->SetClearMask(0);
    const std::string narrow = item.image;
    const std::u16string image(narrow.begin(), narrow.end());
    GRPLOADERINTERFACE loading(scene, image.c_str(), bar);
    ASSERT_TRUE(loading.Ini()) << item.image;
    ASSERT_TRUE(loading.Ini()) << item.image;
    int planes = 0;
    GRPELEMENTLIST* list = scene->GetMainPass()->GetElementList();
    for (XLISTDATA<GRPELEMENT*>* node = list->GetFirstNode(); node; node = node->GetNext())
      if (!node->GetData()->GetName()->Compare(XT("LoaderScreenPlane")))
      {
        planes++;
        EXPECT_EQ(loading.GetPlane(), node->GetData()) << item.image;
      }
    EXPECT_EQ(1, planes) << item.image;

    GRPNODE* node = loading.GetPlane()->GetNode();
    ASSERT_NE(nullptr, node) << item.image;
    EXPECT_EQ(item.found, node->GetMaterial() != nullptr) << item.image;
    EXPECT_EQ(item.found, loading.GetPlane()->IsTransparent()) << item.image;
    EXPECT_EQ(item.found ? 0x4500u : 0u, scene->GetMainPass()->GetClearMask()) << item.image;
    EXPECT_EQ(!item.found, tracecapture::Traced(("Error loading Texture data : " + narrow).c_str()))
        << item.image;
    // The backdrop draws either way.
    Frame();
  }
  XTRACE::SetSink(nullptr);
}

TEST_F(GRPLoaderInterfaceGLTest, WithoutALoaderNoTaskIsAdded)
{
  tracecapture::StartCapture();
  screen = new GRPLOADERINTERFACE(scene, XT("backdrop.png"), nullptr);
  ASSERT_NE(nullptr, screen->GetLoader());
  // The library goes, and its loader with it, while the loading screen watches that loader.
  GRPOBJECTLIBRARY::DelInstance();
  EXPECT_EQ(nullptr, screen->GetLoader());
  EXPECT_FALSE(screen->AddTask(XT("model.fbx")));
  EXPECT_TRUE(tracecapture::Traced("Unable to add task, loader is not defined"));
  XTRACE::SetSink(nullptr);
}
