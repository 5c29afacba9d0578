// What a scene, a screen and the pass manager keep of objects with a life of their own, each deleted
// before its holder: the lights and cameras a scene lists but does not own, the viewports a scene lists
// on its screen, the passes the manager made; and what a screen's resize and the manager's end do when
// a handler or an observer deletes what they walk.
#include "GRPCamera.h"
#include "GRPLight.h"
#include "GRPObject.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPViewport.h"
#include "XLinuxFactory.h"
#include "XObserver.h"
#include "XPublisher.h"
#include "../scene/ObserverTestSupport.h"
#include "WalkTestSupport.h"
#include "WindowlessScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
class RenderLifetimesTest : public ::testing::Test
{
protected:
  void SetUp() override { XFACTORY::SetInstance(&platform); }
  void TearDown() override
  {
    XPUBLISHER::DelInstance();
    XFACTORY::SetInstance(nullptr);
  }

  XLINUXFACTORY platform;
};
} // namespace

// A light (a spot light is also listed as a camera) and a camera of an object, each listed by the scene
// and deleted by its owner first, leave the scene's lists; the scene selects among what stays.
TEST_F(RenderLifetimesTest, LightsAndCamerasOfOthersDeletedFirstLeaveTheScene)
{
  for (const int32_t type : {GRPLIGHT_TYPE_POINT, GRPLIGHT_TYPE_SPOT})
  {
    SCOPED_TRACE(type);
    GRPSCENE scene;
    GRPLIGHT* light = new GRPLIGHT();
    light->SetType(type);
    ASSERT_TRUE(scene.AddLight(light));
    GRPOBJECT* object = new GRPOBJECT();
    GRPCAMERA* camera = object->CreateCamera();
    ASSERT_NE(nullptr, camera);
    ASSERT_TRUE(scene.Add(object));
    ASSERT_NE(-1, scene.GetCameras()->Find(camera));

    delete light;
    EXPECT_EQ(-1, scene.GetLights()->Find(light));
    EXPECT_EQ(-1, scene.GetCameras()->Find(light));
    scene.GetObjects()->Delete(object);
    delete camera;
    EXPECT_EQ(-1, scene.GetCameras()->Find(camera));
    EXPECT_EQ(nullptr, scene.SelectCamera(0));
    delete object;
    scene.End();
  }
}

// The viewports a scene lists on its screen go with the scene's end: they leave the screen's list, and
// the screen's next resize reaches none of them.
TEST_F(RenderLifetimesTest, AScenesViewportsLeaveItsScreenWhenTheSceneEnds)
{
  for (const bool deleted : {false, true})
  {
    SCOPED_TRACE(deleted);
    WINDOWLESSSCREEN screen;
    screen.SetSize(640, 480);
    GRPSCENE* scene = new GRPSCENE(&screen);
    ASSERT_TRUE(scene->CreateViewport(GRPSCENESETUP_VIEWPORT));
    ASSERT_EQ(1u, screen.GetViewports()->GetSize());
    if (deleted)
    {
      delete scene;
      scene = nullptr;
    }
    else
    {
      scene->End();
    }
    EXPECT_EQ(0u, screen.GetViewports()->GetSize());
    screen.SetSize(320, 240);
    delete scene;
  }
}

namespace
{
// Runs its action once, from within the first event it is told of, leaving the subscription first.
class ONEVENT : public XOBSERVER
{
public:
  ONEVENT(uint32_t value, XSUBJECT* from, std::function<void()> then) : type(value), subject(from)
  {
    action.Set(std::move(then));
    SubscribeEvent(type, subject);
  }
  ~ONEVENT() override
  {
    if (!action.Ran())
      UnSubscribeEvent(type, subject);
  }
  void HandleEvent(XEVENT*) override
  {
    if (action.Ran())
      return;
    UnSubscribeEvent(type, subject);
    action.Run();
  }
  bool Ran() const { return action.Ran(); }

private:
  uint32_t type;
  XSUBJECT* subject;
  walktest::ONCE action;
};
} // namespace

// A handler of the window size a viewport of the screen posts, as the screen is resized, deletes the
// screen, the viewport (taking it off the screen's list first, as any deleter does), the viewport sized
// after or before it, or moves the viewport to another screen. The resize sizes the viewports that stay
// listed, or stops once the screen went, and the screen is resized twice more.
TEST_F(RenderLifetimesTest, AHandlerOfAViewportsNewSizeMayDeleteOrMoveAnything)
{
  struct STATE
  {
    WINDOWLESSSCREEN* screen;
    GRPVIEWPORT* viewports[3];
    WINDOWLESSSCREEN* other;
  };
  const auto gone = [](STATE& s, int index)
  {
    s.screen->GetViewports()->Delete(s.viewports[index]);
    delete s.viewports[index];
    s.viewports[index] = nullptr;
  };
  const std::pair<const char*, std::function<void(STATE&)>> rows[] = {
      {"screen deleted",
       [](STATE& s)
       {
         delete s.screen;
         s.screen = nullptr;
       }},
      {"viewport deleted", [&gone](STATE& s) { gone(s, 1); }},
      {"next deleted", [&gone](STATE& s) { gone(s, 2); }},
      {"previous deleted", [&gone](STATE& s) { gone(s, 0); }},
      {"viewport moved",
       [](STATE& s)
       {
         s.screen->GetViewports()->Delete(s.viewports[1]);
         EXPECT_TRUE(s.other->AddViewport(s.viewports[1]));
       }},
  };
  for (const auto& [name, act] : rows)
  {
    SCOPED_TRACE(name);
    STATE state{new WINDOWLESSSCREEN(), {}, new WINDOWLESSSCREEN()};
    state.other->SetSize(100, 100);
    for (GRPVIEWPORT*& viewport : state.viewports)
    {
      viewport = new GRPVIEWPORT();
      ASSERT_TRUE(state.screen->AddViewport(viewport));
    }
    ONEVENT handler(GRPVIEWPORTEVENT_WINDOWSIZE, state.viewports[1], [&act, &state]() { act(state); });

    for (uint32_t width = 640; width < 643 && state.screen; width++)
      state.screen->SetSize(width, 480);
    EXPECT_TRUE(handler.Ran());
    for (GRPVIEWPORT* viewport : state.viewports)
    {
      float width = 0.0f;
      float height = 0.0f;
      if (viewport)
        viewport->GetWindowSize(width, height);
      if (viewport && state.screen && state.screen->GetViewports()->Find(viewport) != -1)
      {
        EXPECT_EQ(width, 642.0f);
      }
    }
    delete state.screen;
    delete state.other;
    for (GRPVIEWPORT* viewport : state.viewports)
      delete viewport;
  }
}

// An observer of a pass the pass manager deletes as it goes deletes another pass the manager made, or
// the scene that lists them; a pass the manager made may also be deleted first by its holder. The
// manager deletes once each pass that is still there.
TEST_F(RenderLifetimesTest, ThePassManagerDeletesOnceEachPassThatIsStillThere)
{
  const std::pair<const char*, std::function<void(std::vector<GRPPASS*>&, GRPSCENE*&)>> rows[] = {
      {"next deleted by an observer", [](std::vector<GRPPASS*>& passes, GRPSCENE*&) { delete passes[0]; }},
      {"scene deleted by an observer",
       [](std::vector<GRPPASS*>&, GRPSCENE*& scene)
       {
         delete scene;
         scene = nullptr;
       }},
  };
  for (const auto& [name, act] : rows)
  {
    SCOPED_TRACE(name);
    GRPSCENE* scene = new GRPSCENE();
    std::vector<GRPPASS*> passes;
    for (int i = 0; i < 3; i++)
      passes.push_back(scene->CreatePass(XT("plain"), 10 + i, true));
    // Deleted the last made first: the middle one's observer deletes the first.
    ONNOTIFY observer(GRPMSG_DESTROYED, [&act, &passes, &scene]() { act(passes, scene); });
    observer.SubscribeTo(passes[1]);
    GRPPASSMANAGER::DelInstance();
    EXPECT_TRUE(observer.Ran());
    EXPECT_TRUE(!scene || scene->GetPasses()->IsEmpty());
    delete scene;
  }
  // Deleted by its holder first, it leaves the manager.
  GRPPASS* pass = GRPPASSMANAGER::GetInstance()->Create(XT("plain"), 10);
  ASSERT_NE(pass, nullptr);
  delete pass;
  EXPECT_EQ(GRPPASSMANAGER::GetInstance()->FindPass(XT("pass")), nullptr);
  GRPPASSMANAGER::DelInstance();
}
