// What the tests of a load whose object or scene an observer deletes share: one table run over a
// file, in a window whose GL context the test made current. An observer of the front end deletes, in
// turn, the object the front end made or the scene it loads into, at the first, a middle and the last
// progress of the load, or (with the front end itself) as the front end's next load begins and its
// last reader goes; the load stops there and answers null, touching nothing of what went, with one
// trace line naming class and method. Then the front end (a new one when it went) loads the file
// again into a new object, which the scene, when it is still there, takes and draws twice.
#pragma once

#include "../foundation/FileTestSupport.h"
#include "../graphics/render/PassSceneTestSupport.h"
#include "../graphics/scene/ObserverTestSupport.h"

#include "GRPElement.h"
#include "GRPFile3D.h"
#include "GRPMaterialLibrary.h"
#include "GRPObject.h"
#include "GRPObjectBuilder.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace loadtargettest
{
enum VICTIM
{
  OBJECT,
  SCENE,
  OBJECTANDSCENE,
  FRONTEND
};

// Where the observer acts: at a progress of the load, or as the front end's next load begins and the
// reader of its last load goes (the front end relays that reader's end).
enum MOMENT
{
  FIRST,
  MIDDLE,
  LAST,
  NEXTLOAD
};

struct CASE
{
  VICTIM victim;
  MOMENT moment;
  // At LAST: that many progresses before the last.
  int before = 0;
};

// The object and then the scene, each at the first, a middle and the last progress; both at once at
// the middle one.
inline std::vector<CASE> ProgressCases()
{
  std::vector<CASE> cases;
  for (const VICTIM victim : {OBJECT, SCENE})
    for (const MOMENT moment : {FIRST, MIDDLE, LAST})
      cases.push_back({victim, moment});
  cases.push_back({OBJECTANDSCENE, MIDDLE});
  return cases;
}

// Counts the notifications of its code, runs its action once at the one it waits for (counted from
// 1), and records every code it hears after that.
class ACTAT : public GRPOBSERVER
{
public:
  bool Notify(int32_t received, GRPSUBJECT*) override
  {
    if (!action)
    {
      after.push_back(received);
      return true;
    }
    if (received != code || ++heard < at)
      return true;
    const std::function<void()> run = std::move(action);
    action = nullptr;
    run();
    return true;
  }
  int32_t code = GRPMSG_PROGRESS;
  int at = 1;
  int heard = 0;
  std::function<void()> action;
  std::vector<int32_t> after;
};

// Subscribes itself, at each progress of the front end, to every element of the object the front end
// builds into, and at the n-th GRPMSG_DRAWABLECHANGED it hears of any of them (counted from 1) runs its
// action once, with that element.
class ELEMENTACTOR : public GRPOBSERVER
{
public:
  explicit ELEMENTACTOR(GRPFILE3D* front) : front(front) {}

  bool Notify(int32_t code, GRPSUBJECT* subject) override
  {
    if (code == GRPMSG_PROGRESS && front->GetObject())
    {
      XVECTOR<GRPELEMENT*>* elements = front->GetObject()->GetElements();
      // An observer already listed stays listed once.
      for (uint32_t index = 0; index < elements->GetSize(); index++)
        elements->FastGet(index)->AddObserver(this);
    }
    else if (code == GRPMSG_DRAWABLECHANGED && ++heard == at && action)
    {
      const std::function<void(GRPELEMENT*)> run = std::move(action);
      action = nullptr;
      run(dynamic_cast<GRPELEMENT*>(subject));
    }
    return true;
  }

  GRPFILE3D* const front;
  int at = 0;
  int heard = 0;
  std::function<void(GRPELEMENT*)> action;
};
// What keeps what the frames drew (programs, textures, glyph meshes) goes while the context is current.
inline void ReleaseDrawn()
{
  GRPPASSMANAGER::DelInstance();
  GRPOBJECTBUILDER::DelInstance();
  GRPMATERIALLIBRARY::DelInstance();
  GRPSHADERLIBRARY::DelInstance();
}

// A scene over the whole window with a camera looking at the origin.
inline GRPSCENE* MakeScene()
{
  GRPSCENE* scene = nullptr;
  CreateScene(scene, 64, 64);
  if (scene)
    SelectCamera(scene, CreateCamera(scene, 0.0f, 0.0f, 50.0f));
  return scene;
}

// How often a whole load of the file through a front end publishes its progress.
inline int CountProgress(const std::u16string& path)
{
  GRPSCENE* scene = MakeScene();
  RECORDER counter;
  GRPFILE3D front;
  front.SetScene(scene);
  front.AddObserver(&counter);
  std::unique_ptr<GRPOBJECT> object(front.Load(path.c_str()));
  EXPECT_NE(nullptr, object);
  object.reset();
  DeleteScene(scene);
  return static_cast<int>(std::count(counter.codes.begin(), counter.codes.end(), GRPMSG_PROGRESS));
}

// The lines that say a load stopped because something it worked on went.
inline std::vector<std::string> StopLines()
{
  std::vector<std::string> lines;
  const std::string& traced = filetest::TraceLines();
  size_t start = 0;
  while (start < traced.size())
  {
    size_t end = traced.find('\n', start);
    if (end == std::string::npos)
      end = traced.size();
    const std::string line = traced.substr(start, end - start);
    if (line.find("went: the load of") != std::string::npos)
      lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

inline void DeleteWhileLoading(const std::u16string& path, const std::vector<CASE>& cases)
{
  const int published = CountProgress(path);
  ASSERT_GT(published, 3);
  for (const CASE& test : cases)
  {
    SCOPED_TRACE(testing::Message() << "victim " << test.victim << ", moment " << test.moment << " - "
                                    << test.before);
    GRPSCENE* scene = MakeScene();
    ASSERT_NE(nullptr, scene);
    GRPFILE3D* front = new GRPFILE3D();
    front->SetScene(scene);
    // The next load begins with the reader of a first one: it loads into the caller's object, which
    // exists before the front end's reader starts.
    std::unique_ptr<GRPOBJECT> first;
    GRPOBJECT* supplied = nullptr;
    if (test.moment == NEXTLOAD)
    {
      first.reset(front->Load(path.c_str()));
      ASSERT_NE(nullptr, first);
      supplied = new GRPOBJECT();
    }
    front->SetObject(supplied);

    ACTAT observer;
    observer.code = test.moment == NEXTLOAD ? GRPMSG_DESTROYED : GRPMSG_PROGRESS;
    observer.at = test.moment == MIDDLE ? (published + 1) / 2
                  : test.moment == LAST ? published - test.before
                                        : 1;
    observer.action = [&]
    {
      if (test.victim == OBJECT || test.victim == OBJECTANDSCENE)
        delete front->GetObject();
      if (test.victim == SCENE || test.victim == OBJECTANDSCENE)
        delete scene;
      if (test.victim == FRONTEND)
        delete front;
    };
    ASSERT_TRUE(front->AddObserver(&observer));
    GRPWATCH frontwatch(front);
    GRPWATCH scenewatch(scene);
    GRPWATCH suppliedwatch(supplied);
    filetest::TraceLines().clear();
    std::unique_ptr<GRPOBJECT> loaded(front->Load(path.c_str()));
    EXPECT_EQ(nullptr, loaded);
    EXPECT_EQ(nullptr, observer.action);
    EXPECT_EQ(test.victim == SCENE || test.victim == OBJECTANDSCENE, scenewatch.IsGone());
    EXPECT_EQ(test.victim == FRONTEND, frontwatch.IsGone());
    // The load stopped at that notification: no progress followed.
    for (const int32_t code : observer.after)
      EXPECT_NE(GRPMSG_PROGRESS, code);
    const std::vector<std::string> lines = StopLines();
    ASSERT_EQ(1u, lines.size()) << filetest::TraceLines();
    EXPECT_TRUE(std::regex_search(lines[0], std::regex("^GRPFILE3D[A-Z]*::[A-Za-z]+ : "))) << lines[0];
    if (!suppliedwatch.IsGone())
      delete supplied;

    // The front end, or a new one, loads the file again; the scene that is still there draws it.
    if (frontwatch.IsGone())
    {
      front = new GRPFILE3D();
      front->SetScene(scene);
    }
    front->RemoveObserver(&observer);
    EXPECT_EQ(scenewatch.IsGone() ? nullptr : scene, front->GetScene());
    front->SetObject(nullptr);
    std::unique_ptr<GRPOBJECT> again(front->Load(path.c_str()));
    EXPECT_NE(nullptr, again);
    delete front;
    if (!scenewatch.IsGone())
    {
      if (again)
      {
        EXPECT_TRUE(scene->Add(again.release()));
      }
      for (int frame = 0; frame < 2; frame++)
      {
        GRPFRAMESTATISTICS::StartFrame();
        scene->Render();
      }
      EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
      DeleteScene(scene);
    }
    again.reset();
    first.reset();
    GRPPASSMANAGER::DelInstance();
  }
}
} // namespace loadtargettest
