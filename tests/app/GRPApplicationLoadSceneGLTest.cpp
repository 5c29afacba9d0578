// Scene loads through loading screens one after another in the engine application: a second load after
// the first has finished, a second one while the first is still loading, the next ones asked for from
// the load-finished hook on the load's own thread, and the end of the program while a load is under
// way or a chained one waits. Each task loads once, each loaded object joins the main scene, and only
// the close request ends the program; a load that fails ends it as a serious error, in order (run
// under ThreadSanitizer as well). The files loaded share no material with each other or with the
// engine's model, which is drawn meanwhile.
#include "GRPLoader.h"
#include "GRPLoaderTask.h"
#include "GRPObjectLibrary.h"
#include "GRPScene.h"
#include "LinuxMessagePump.h"
#include "Ostrel.h"

#include "ApplicationTestSupport.h"
#include "GLTestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

enum class SCRIPT
{
  AFTERFIRST,  // the second load starts once the first has ended
  DURINGFIRST, // the second load starts while the first is held at its first progress
  ENDDURING,   // the program is closed while the only load is held at its first progress
  FAILING,     // the only load is of a file that is not there
  // The hook of the load-finished event asks for the next scenes, on the load's thread:
  CHAINED,          // the first load's hook asks for the second
  CHAINEDTWICE,     // the first load's hook asks for the second and the third
  CHAINOFTHREE,     // the first load's hook asks for the second, the second's for the third
  ENDWITHREQUEST,   // the first load's hook asks for the second just before the program is closed
  ENDBEFOREREQUEST, // the first load ends, and its hook asks for the second, while the end waits for it
};

// The scripts whose first load is held at its first progress.
bool Holds(SCRIPT script)
{
  return script == SCRIPT::DURINGFIRST || script == SCRIPT::ENDDURING || script == SCRIPT::ENDWITHREQUEST ||
         script == SCRIPT::ENDBEFOREREQUEST;
}

// Watches the library's loader: counts what each task reported and, when told to hold, holds the
// first load's thread at its first progress until the main thread lets it go.
class LOADWATCH : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    std::unique_lock<std::mutex> guard(lock);
    if (code == GRPMSG_LOADED || code == GRPMSG_FINISHED)
      reports[{code, subject}]++;
    if (code == GRPMSG_PROGRESS && hold && !held)
    {
      held = true;
      changed.notify_all();
      changed.wait(guard, [this] { return released; });
    }
    return true;
  }
  void WaitHeld()
  {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return held; });
  }
  void Release()
  {
    std::lock_guard<std::mutex> guard(lock);
    released = true;
    changed.notify_all();
  }
  int Reports(int32_t code, GRPSUBJECT* subject)
  {
    std::lock_guard<std::mutex> guard(lock);
    return reports[{code, subject}];
  }

  bool hold = false;

private:
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
  bool released = false;
  std::map<std::pair<int32_t, GRPSUBJECT*>, int> reports;
};

struct RUN
{
  explicit RUN(SCRIPT script) : script(script) { watch.hold = Holds(script); }

  SCRIPT script;
  LOADWATCH watch;
  // Set on the load threads as the loading screens report their loads finished, each once its hook
  // has done what it does.
  std::atomic<int> finished{0};
  // How many of the scenes asked for from the hook were taken.
  std::atomic<int> accepted{0};
  // What the main thread saw once the loads had ended: the main scene's objects, the loader's tasks
  // and whether each task's object is in the main scene.
  uint32_t objects = 0;
  std::vector<GRPLOADERTASK*> tasks;
  std::vector<bool> placed;
};
RUN* run = nullptr;

GRPLOADER* Loader()
{
  return GRPOBJECTLIBRARY::GetInstance()->GetLoader();
}

// Until no task's thread is in or about to call its run: polled on the main thread, as long as it
// takes.
void WaitForLoadThreads()
{
  XVECTOR<XLOADERTASK*>* tasks = Loader()->GetTasks();
  for (uint32_t index = 0; index < tasks->GetSize(); index++)
    while (tasks->Get(index)->IsWorking())
      std::this_thread::yield();
}

// A triangle of its own name among many null models, so that its load reports progress in many steps.
std::string ModelFile(const std::string& name)
{
  std::string text = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tP: \"Original|ApplicationName\", "
                     "\"KString\", \"\", \"\", \"Test\"\n}\nObjects:  {\n";
  text += "\tGeometry: 1, \"Geometry::" + name +
          "\", \"Mesh\" {\n\t\tVertices: *9 {\n\t\t\ta: -1,-1,0,1,-1,0,0,1,0\n"
          "\t\t}\n\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t}\n";
  text += "\tModel: 2, \"Model::" + name + "\", \"Mesh\" {\n\t}\n";
  std::string connections = "Connections:  {\n\tC: \"OO\",2,0\n\tC: \"OO\",1,2\n";
  for (int index = 0; index < 100; index++)
  {
    text += "\tModel: " + std::to_string(100 + index) + ", \"Model::" + name + std::to_string(index) +
            "\", \"Null\" {\n\t}\n";
    connections += "\tC: \"OO\"," + std::to_string(100 + index) + ",0\n";
  }
  return text + "}\n" + connections + "}\n";
}

// The first load of a run takes the first file, the next the second; a failing run a file that is
// not there.
bool LoadModel(GRPAPPLICATION* application)
{
  const XCHAR* file = application->GetLoaderInterface() ? XT("second.fbx") : XT("first.fbx");
  if (run->script == SCRIPT::FAILING)
    file = XT("absent.fbx");
  return application->LoadScene(file, XT("skin.png"), XT("LoadingBar"));
}

// A scene asked for from the load-finished hook, counted when taken.
void AskFromHook(GRPAPPLICATION* application, const XCHAR* file)
{
  if (application->LoadScene(file, XT("skin.png"), XT("LoadingBar")))
    run->accepted++;
}

// How many loads of a chained script end before the program is closed.
int ChainedLoads(SCRIPT script)
{
  return script == SCRIPT::CHAINED ? 2 : 3;
}

class ENGINEDOUBLE : public OSTREL
{
public:
  bool OnStart() override
  {
    if (!Loader()->AddObserver(&run->watch) || !LoadModel(this))
      return false;
    if (run->script == SCRIPT::DURINGFIRST)
    {
      run->watch.WaitHeld();
      run->watch.Release();
      if (!LoadModel(this))
        return false;
    }
    return OSTREL::OnStart();
  }
  bool OnUpdate() override
  {
    frames++;
    switch (run->script)
    {
    case SCRIPT::ENDDURING:
    case SCRIPT::ENDBEFOREREQUEST:
      run->watch.WaitHeld();
      LINUXMESSAGEPUMP::GetInstance()->PostQuitMessage(LINUXEXITTYPE_CLOSEDBYUSER);
      break;
    case SCRIPT::ENDWITHREQUEST:
      // The close request is in before the load ends, and this frame waits for its hook: the scene the
      // hook asks for can only be waiting when the end begins.
      run->watch.WaitHeld();
      LINUXMESSAGEPUMP::GetInstance()->PostQuitMessage(LINUXEXITTYPE_CLOSEDBYUSER);
      run->watch.Release();
      while (run->finished < 1)
        std::this_thread::yield();
      break;
    case SCRIPT::CHAINED:
    case SCRIPT::CHAINEDTWICE:
    case SCRIPT::CHAINOFTHREE:
      if (run->finished < ChainedLoads(run->script))
        break;
      WaitForLoadThreads();
      Record();
      LINUXMESSAGEPUMP::GetInstance()->PostQuitMessage(LINUXEXITTYPE_CLOSEDBYUSER);
      break;
    case SCRIPT::AFTERFIRST:
    case SCRIPT::DURINGFIRST:
      WaitForLoadThreads();
      if (run->script == SCRIPT::AFTERFIRST && frames == 1)
        return LoadModel(this) && OSTREL::OnUpdate();
      Record();
      LINUXMESSAGEPUMP::GetInstance()->PostQuitMessage(LINUXEXITTYPE_CLOSEDBYUSER);
      break;
    case SCRIPT::FAILING:
      // The failed load ends the program.
      break;
    }
    return OSTREL::OnUpdate();
  }
  // On the load's thread.
  bool OnLoadingFinished() override
  {
    const int order = run->finished + 1;
    switch (run->script)
    {
    case SCRIPT::CHAINED:
    case SCRIPT::ENDWITHREQUEST:
    case SCRIPT::ENDBEFOREREQUEST:
      if (order == 1)
        AskFromHook(this, XT("second.fbx"));
      break;
    case SCRIPT::CHAINEDTWICE:
      if (order == 1)
      {
        AskFromHook(this, XT("second.fbx"));
        AskFromHook(this, XT("third.fbx"));
      }
      break;
    case SCRIPT::CHAINOFTHREE:
      if (order < 3)
        AskFromHook(this, order == 1 ? XT("second.fbx") : XT("third.fbx"));
      break;
    default:
      break;
    }
    run->finished++;
    return OSTREL::OnLoadingFinished();
  }
  // The end lets the held load go on; what it finds comes after the program's end began.
  bool End() override
  {
    if (run->script == SCRIPT::ENDDURING || run->script == SCRIPT::ENDBEFOREREQUEST)
      run->watch.Release();
    return OSTREL::End();
  }
  bool UnLoadResources() override
  {
    if (run->script == SCRIPT::ENDDURING || run->script == SCRIPT::FAILING ||
        run->script == SCRIPT::ENDWITHREQUEST || run->script == SCRIPT::ENDBEFOREREQUEST)
      Record();
    return OSTREL::UnLoadResources();
  }

private:
  void Record()
  {
    run->objects = GetMainScene()->GetObjects()->GetSize();
    XVECTOR<XLOADERTASK*>* tasks = Loader()->GetTasks();
    run->tasks.clear();
    run->placed.clear();
    for (uint32_t index = 0; index < tasks->GetSize(); index++)
    {
      GRPLOADERTASK* task = dynamic_cast<GRPLOADERTASK*>(tasks->Get(index));
      run->tasks.push_back(task);
      run->placed.push_back(task && task->GetObject() &&
                            GetMainScene()->GetObjects()->Find(task->GetObject()) >= 0);
    }
  }

  int frames = 0;
};

// Ends the test program when a run has not come back within the limit: a load that waits for itself
// never returns, and no frame is left to notice it. The limit only catches a hang.
class HANGGUARD
{
public:
  HANGGUARD()
      : watcher(
            [this]
            {
              std::unique_lock<std::mutex> guard(lock);
              if (!changed.wait_for(guard, std::chrono::minutes(4), [this] { return done; }))
              {
                fprintf(stderr, "the run did not end: a load waits for itself\n");
                std::abort();
              }
            })
  {
  }
  ~HANGGUARD()
  {
    {
      std::lock_guard<std::mutex> guard(lock);
      done = true;
    }
    changed.notify_all();
    watcher.join();
  }
  HANGGUARD(const HANGGUARD&) = delete;
  HANGGUARD& operator=(const HANGGUARD&) = delete;

private:
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  std::thread watcher;
};

// Runs the entry as the program's main function does, until the script's close request; the exit
// type the application recorded.
int32_t RunEngine(const ProgramFolder& folder, bool& started)
{
  HANGGUARD guard;
  return RunEntry(folder, started, [] { return true; });
}

class GRPApplicationLoadSceneGLTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (const char* name : {"skin.fbx", "skin.png"})
      std::filesystem::copy_file(std::filesystem::path(OSTREL_RESOURCES) / "graphics" / name,
                                 folder.Resources() / "graphics" / name);
    folder.Write("graphics/first.fbx", ModelFile("First"));
    folder.Write("graphics/second.fbx", ModelFile("Second"));
    folder.Write("graphics/third.fbx", ModelFile("Third"));
    folder.Write("ostrel.ini", "[screen]\r\nisfull=no\r\nresolutionx=200\r\nresolutiony=100\r\n");
  }
  // The library's loader goes with its tasks: the next test starts with none.
  void TearDown() override
  {
    GRPOBJECTLIBRARY::DelInstance();
    run = nullptr;
  }

  ProgramFolder folder;
};
} // namespace

XAPPLICATION* XAPPLICATION::Create()
{
  return new ENGINEDOUBLE();
}

TEST_F(GRPApplicationLoadSceneGLTest, EachLoadRunsOnceAndPlacesItsObject)
{
  for (SCRIPT script : {SCRIPT::AFTERFIRST, SCRIPT::DURINGFIRST})
  {
    SCOPED_TRACE(script == SCRIPT::AFTERFIRST ? "second load after the first"
                                              : "second load during the first");
    RUN each(script);
    run = &each;
    bool started = false;
    EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
    ASSERT_TRUE(started);
    EXPECT_EQ(2, each.finished);
    // The model of the resource step and one of each load.
    EXPECT_EQ(3u, each.objects);
    ASSERT_EQ(2u, each.tasks.size());
    for (GRPLOADERTASK* task : each.tasks)
    {
      ASSERT_NE(nullptr, task);
      EXPECT_EQ(1, each.watch.Reports(GRPMSG_LOADED, task));
      EXPECT_EQ(0, each.watch.Reports(GRPMSG_FINISHED, task));
    }
    GRPOBJECTLIBRARY::DelInstance();
  }
}

TEST_F(GRPApplicationLoadSceneGLTest, ClosingDuringALoadLetsItEndFirst)
{
  RUN only(SCRIPT::ENDDURING);
  run = &only;
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
  ASSERT_TRUE(started);
  // The load ended, and its object joined the scene, before the end took the scene down.
  EXPECT_EQ(1, only.finished);
  EXPECT_EQ(2u, only.objects);
  ASSERT_EQ(1u, only.tasks.size());
  EXPECT_EQ(1, only.watch.Reports(GRPMSG_LOADED, only.tasks[0]));
  GRPOBJECTLIBRARY::DelInstance();
}

// The failed load is a serious error, and the program still ends in order: the loading screen that
// watched the failed task goes after the loader it watched.
TEST_F(GRPApplicationLoadSceneGLTest, FailedLoadEndsTheProgramAsASeriousError)
{
  RUN only(SCRIPT::FAILING);
  run = &only;
  bool started = false;
  EXPECT_EQ(XAPPLICATIONEXITTYPE_SERIOUSERROR, RunEngine(folder, started));
  ASSERT_TRUE(started);
  EXPECT_EQ(0, only.finished);
  EXPECT_EQ(1u, only.objects);
  ASSERT_EQ(1u, only.tasks.size());
  EXPECT_EQ(1, only.watch.Reports(GRPMSG_FINISHED, only.tasks[0]));
  GRPOBJECTLIBRARY::DelInstance();
}

// The load-finished hook runs on the load's thread, the natural place to chain the next scene: what it
// asks for starts on the main thread's next frame, each load placing its object, without waiting for
// itself. A request still waiting when the program ends is dropped, and the program closes as asked.
TEST_F(GRPApplicationLoadSceneGLTest, ScenesAskedForFromTheHookFollowWithoutAHang)
{
  struct CASE
  {
    const char* what;
    SCRIPT script;
    int finished;
    int accepted;
  };
  const CASE cases[] = {
      {"the hook asks for the next scene", SCRIPT::CHAINED, 2, 1},
      {"the hook asks for two scenes", SCRIPT::CHAINEDTWICE, 3, 2},
      {"each hook asks for the next: a chain of three", SCRIPT::CHAINOFTHREE, 3, 2},
      {"the request waits when the end begins", SCRIPT::ENDWITHREQUEST, 1, 1},
      {"the hook asks while the end waits for its load", SCRIPT::ENDBEFOREREQUEST, 1, 1},
  };
  for (const CASE& item : cases)
  {
    SCOPED_TRACE(item.what);
    RUN each(item.script);
    run = &each;
    bool started = false;
    EXPECT_EQ(XAPPLICATIONEXITTYPE_CLOSEDBYUSER, RunEngine(folder, started));
    ASSERT_TRUE(started);
    EXPECT_EQ(item.finished, each.finished);
    EXPECT_EQ(item.accepted, each.accepted);
    // The model of the resource step and one of each load, each task's own.
    EXPECT_EQ(1u + static_cast<uint32_t>(item.finished), each.objects);
    ASSERT_EQ(static_cast<size_t>(item.finished), each.tasks.size());
    for (size_t index = 0; index < each.tasks.size(); index++)
    {
      ASSERT_NE(nullptr, each.tasks[index]);
      EXPECT_TRUE(each.placed[index]) << "load " << index + 1;
      EXPECT_EQ(1, each.watch.Reports(GRPMSG_LOADED, each.tasks[index]));
      EXPECT_EQ(0, each.watch.Reports(GRPMSG_FINISHED, each.tasks[index]));
    }
    GRPOBJECTLIBRARY::DelInstance();
  }
}
