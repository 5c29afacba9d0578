// A pass and what it points to without owning it (its scene, its camera, a shadow pass's light, an
// environment-map pass's node), and a scene and the passes it lists, each deleted first by whoever
// holds it, also from within a notification: nothing is touched after it went, and what stays draws on
// without it, the pass saying so in one trace line.
#include "GRPEnvironmentMapPass.h"
#include "GRPMaterialLibrary.h"
#include "GRPReflectionPass.h"
#include "GRPRenderTarget.h"
#include "GRPShadowPass.h"
#include "GRPShadowPointLightPass.h"
#include "XMutexLock.h"

#include "../../foundation/TraceCapture.h"
#include "../scene/ObserverTestSupport.h"
#include "ShadowSceneTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace scenetest;

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// How many captured lines hold the text.
int TracedCount(const std::string& text)
{
  const std::string traced = tracecapture::TracedText();
  int count = 0;
  for (size_t at = traced.find(text); at != std::string::npos; at = traced.find(text, at + 1))
    count++;
  return count;
}

// The pass list in drawing order.
std::vector<GRPPASS*> Listed(GRPSCENE* scene)
{
  std::vector<GRPPASS*> listed;
  for (XLISTDATA<GRPPASS*>* node = scene->GetPasses()->GetFirstNode(); node; node = node->GetNext())
    listed.push_back(node->GetData());
  return listed;
}
} // namespace

class GRPPassLifetimeGLTest : public ScenePassGLTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(ScenePassGLTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
    current = scene->GetCurrentCamera();
    AddSquare(0.0f, 0.0f, 0.0f, 4.0f, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF");
    ASSERT_TRUE(scene->Add(object));
  }
  void TearDown() override
  {
    XTRACE::SetSink(nullptr);
    ScenePassGLTest::TearDown();
  }

  // A second camera of the scene, on the other side of the square, named.
  GRPCAMERA* AddSecondCamera(const XCHAR* name)
  {
    GRPCAMERA* camera = CreateCamera(scene, 0.0f, 0.0f, -5.0f);
    if (camera)
      camera->SetName(name);
    return camera;
  }

  // A light of the scene, named, its shader matrices made for where it stands.
  GRPLIGHT* AddNamedLight(int32_t type, float z, const XCHAR* name)
  {
    GRPLIGHT* light = AddLight(type, z);
    light->SetName(name);
    light->UpdateShaderMatrices();
    return light;
  }

  // Takes the pass off the scene's list under the scene's lock, as the game does before deleting it.
  static void TakeOff(GRPSCENE* from, GRPPASS* pass)
  {
    from->Lock();
    from->GetPasses()->Delete(pass);
    from->Unlock();
  }

  GRPCAMERA* current = nullptr;
};

// A pass set to the second camera of two, by pointer or by name; the second deleted after a frame. A
// pass of a class with its own notifications (the reflection pass) forgets it as well.
TEST_F(GRPPassLifetimeGLTest, APassForgetsItsCameraThatGoesAndDrawsThroughTheScenesCurrentOne)
{
  const std::pair<const char*, std::function<void(GRPPASS*, GRPCAMERA*)>> ways[] = {
      {"by pointer", [](GRPPASS* pass, GRPCAMERA* camera) { pass->SetCamera(camera); }},
      {"by name", [](GRPPASS* pass, GRPCAMERA*) { pass->SetCameraByName(XT("second")); }},
      {"by pointer, given twice",
       [](GRPPASS* pass, GRPCAMERA* camera)
       {
         pass->SetCamera(camera);
         pass->SetCamera(camera);
       }},
      {"by pointer, after another",
       [this](GRPPASS* pass, GRPCAMERA* camera)
       {
         pass->SetCamera(current);
         pass->SetCamera(camera);
       }},
  };
  // The name each pass is made with.
  const std::pair<std::string, std::function<GRPPASS*()>> kinds[] = {
      {"watcher", []() -> GRPPASS* { return new GRPPASS(XT("watcher")); }},
      {"reflection", []() -> GRPPASS* { return new GRPREFLECTIONPASS(); }}};
  for (const auto& [name, make] : kinds)
    for (const auto& way : ways)
    {
      SCOPED_TRACE(name + ", " + way.first);
      GRPPASS* pass = make();
      ASSERT_TRUE(scene->AddPass(pass, false));
      GRPCAMERA* second = AddSecondCamera(XT("second"));
      ASSERT_NE(second, nullptr);
      way.second(pass, second);
      scene->Render();
      ASSERT_EQ(pass->GetCamera(), second);
      EXPECT_EQ(pass->GetViewMatrix(), second->GetViewMatrixPointer());

      tracecapture::StartCapture();
      delete second;
      EXPECT_EQ(pass->GetCamera(), nullptr);
      scene->Render();
      XTRACE::SetSink(nullptr);
      EXPECT_EQ(TracedCount("the camera of " + name + " went"), 1) << tracecapture::TracedText();
      EXPECT_EQ(pass->GetViewMatrix(), current->GetViewMatrixPointer());
      // The earlier camera, which the pass let go of, goes unheard.
      EXPECT_EQ(current->GetObservers().Find(pass), -1);
      delete pass;
    }
}

// A pass made by the pass manager, set up in a scene of its own (a viewport and a camera of that
// scene, a render target it made), outlives the scene, which is deleted or ended; then listed in
// another scene it sets itself up anew there.
TEST_F(GRPPassLifetimeGLTest, APassOutlivesTheSceneItWasSetTo)
{
  const std::pair<const char*, std::function<void(GRPSCENE*&)>> ends[] = {
      {"deleted",
       [](GRPSCENE*& other)
       {
         delete other;
         other = nullptr;
       }},
      {"ended", [](GRPSCENE*& other) { other->End(); }},
  };
  for (const auto& end : ends)
  {
    SCOPED_TRACE(end.first);
    GRPSCENE* other = new GRPSCENE();
    ASSERT_TRUE(other->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
    other->GetCurrentViewport()->SetName(XT("view"));
    other->GetCurrentViewport()->SetWindowSize(static_cast<float>(SIZE), static_cast<float>(SIZE));
    CreateCamera(other, 0.0f, 0.0f, 5.0f)->SetName(XT("eye"));
    GRPPASS* pass = other->CreatePass(XT("plain"), 50, true);
    ASSERT_NE(pass, nullptr);
    pass->SetViewportByName(XT("view"));
    pass->SetCameraByName(XT("eye"));
    pass->CreateRenderTarget();
    ASSERT_NE(pass->GetViewport(), nullptr);
    ASSERT_NE(pass->GetCamera(), nullptr);
    ASSERT_NE(pass->GetRenderTarget(), nullptr);
    other->Render();

    end.second(other);
    EXPECT_EQ(pass->GetScene(), nullptr);
    EXPECT_EQ(pass->GetCamera(), nullptr);
    EXPECT_EQ(pass->GetViewport(), nullptr);
    EXPECT_EQ(pass->GetRenderTarget(), nullptr);
    // Without a scene each of these does nothing.
    pass->SetCameraByName(XT("eye"));
    pass->SetViewportByName(XT("view"));
    pass->SetLightByName(XT("sun"));
    pass->CreateCamera(GRPCAMERA_MODE_FREE);
    pass->CreateViewport(GRPVIEWPORTTYPE_PERSPECTIVE);
    EXPECT_FALSE(pass->CreateRenderTarget());
    EXPECT_EQ(pass->GetCamera(), nullptr);
    EXPECT_EQ(pass->GetViewport(), nullptr);

    ASSERT_TRUE(scene->AddPass(pass, false));
    scene->Render();
    EXPECT_EQ(pass->GetScene(), scene);
    EXPECT_EQ(pass->GetViewMatrix(), current->GetViewMatrixPointer());
    scene->GetPasses()->Delete(pass);
    delete other;
  }
}

// A pass the scene points to (listed, or listed and current) is deleted by its holder in every way it
// can happen, then the scene draws and ends: it touches none of them.
TEST_F(GRPPassLifetimeGLTest, APassThatGoesLeavesTheScene)
{
  const std::pair<const char*, std::function<void(GRPSCENE*, GRPPASS*)>> ways[] = {
      {"listed", [](GRPSCENE* scene, GRPPASS* pass) { ASSERT_TRUE(scene->AddPass(pass, false)); }},
      {"listed twice",
       [](GRPSCENE* scene, GRPPASS* pass)
       {
         ASSERT_TRUE(scene->AddPass(pass, false));
         ASSERT_TRUE(scene->AddPass(pass, true));
       }},
      {"listed and current",
       [](GRPSCENE* scene, GRPPASS* pass)
       {
         ASSERT_TRUE(scene->AddPass(pass, false));
         scene->SetCurrentPass(pass);
       }},
      // The game's way: out of the list under the scene's lock, then deleted.
      {"taken off by its holder first",
       [](GRPSCENE* scene, GRPPASS* pass)
       {
         ASSERT_TRUE(scene->AddPass(pass, false));
         TakeOff(scene, pass);
       }},
  };
  const std::vector<GRPPASS*> before = Listed(scene);
  for (const auto& way : ways)
  {
    SCOPED_TRACE(way.first);
    GRPPASS* pass = new GRPPASS(XT("going"));
    way.second(scene, pass);
    scene->Render();
    delete pass;
    EXPECT_EQ(Listed(scene), before);
    EXPECT_EQ(scene->GetCurrentPass(), scene->GetMainPass());
    scene->Render();
  }
  // Listed when the scene ends, deleted after: the scene no longer points to it.
  GRPPASS* pass = new GRPPASS(XT("going"));
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->End();
  object = nullptr;
  delete pass;
  EXPECT_TRUE(Listed(scene).empty());
}

// The main pass goes with the pass manager while its scene lives on, with a clone drawing the main
// pass's elements: the scene has no main pass, the clone a list of its own, and both draw and end.
TEST_F(GRPPassLifetimeGLTest, TheMainPassGoesBeforeItsScene)
{
  GRPPASS clone(XT("clone"));
  ASSERT_TRUE(scene->AddPass(&clone, true));
  ASSERT_EQ(clone.GetElementList(), scene->GetMainPass()->GetElementList());
  scene->Render();

  GRPPASSMANAGER::DelInstance();
  EXPECT_EQ(scene->GetMainPass(), nullptr);
  EXPECT_EQ(scene->GetCurrentPass(), nullptr);
  EXPECT_EQ(Listed(scene), std::vector<GRPPASS*>{&clone});
  ASSERT_NE(clone.GetElementList(), nullptr);
  EXPECT_TRUE(clone.GetElementList()->IsEmpty());
  scene->Render();
  // Added again with a new element, the object has no current pass to put it into.
  AddSquare(0.0f, 0.0f, 1.0f, 1.0f, GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), "SDF");
  ASSERT_TRUE(scene->Add(object));
  scene->Render();
  scene->End();
  object = nullptr;
  EXPECT_EQ(scene->GetMainPass(), nullptr);
}

// Observers that delete from their notification what the scene or a pass points to: a pass when the
// scene ends (before and after the pass hears of it), a pass when its camera goes, the scene when a
// pass it lists goes.
TEST_F(GRPPassLifetimeGLTest, ObserversDeleteFromTheirNotification)
{
  // A pass deleted by an observer of the scene's end, subscribed before or after the pass listed.
  for (const bool first : {true, false})
  {
    SCOPED_TRACE(first ? "observer first" : "observer last");
    GRPPASS* pass = new GRPPASS(XT("going"));
    ONNOTIFY deleter(GRPMSG_DESTROYED, [&pass]() { delete pass; });
    if (first)
      deleter.SubscribeTo(scene);
    ASSERT_TRUE(scene->AddPass(pass, false));
    if (!first)
      deleter.SubscribeTo(scene);
    scene->End();
    object = nullptr;
    EXPECT_TRUE(deleter.Ran());
    ASSERT_TRUE(scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
    ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
    scene->Render();
  }

  // The main pass deleted, with every pass the manager made, by an observer of the scene's end.
  {
    ONNOTIFY deleter(GRPMSG_DESTROYED, []() { GRPPASSMANAGER::DelInstance(); });
    deleter.SubscribeTo(scene);
    scene->End();
    EXPECT_TRUE(deleter.Ran());
    EXPECT_EQ(scene->GetMainPass(), nullptr);
    ASSERT_TRUE(scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
    ASSERT_NO_FATAL_FAILURE(AddCamera(5.0f));
    scene->Render();
  }

  // A pass deleted by an observer of its camera's end, subscribed to the camera before the pass is.
  {
    GRPCAMERA* second = AddSecondCamera(XT("second"));
    GRPPASS* pass = new GRPPASS(XT("going"));
    ONNOTIFY deleter(GRPMSG_DESTROYED, [&pass]() { delete pass; });
    deleter.SubscribeTo(second);
    ASSERT_TRUE(scene->AddPass(pass, false));
    pass->SetCamera(second);
    delete second;
    EXPECT_TRUE(deleter.Ran());
    EXPECT_EQ(Listed(scene), std::vector<GRPPASS*>{scene->GetMainPass()});
    scene->Render();
  }

  // The scene deleted by an observer of the end of a pass it lists, told before the scene or after.
  for (const bool first : {true, false})
  {
    SCOPED_TRACE(first ? "observer first" : "observer last");
    GRPSCENE* other = new GRPSCENE();
    ASSERT_TRUE(other->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
    GRPPASS* pass = new GRPPASS(XT("going"));
    ONNOTIFY deleter(GRPMSG_DESTROYED, [&other]() { delete other; });
    if (first)
      deleter.SubscribeTo(pass);
    ASSERT_TRUE(other->AddPass(pass, false));
    if (!first)
      deleter.SubscribeTo(pass);
    delete pass;
    EXPECT_TRUE(deleter.Ran());
  }
}

// Passes deleted before what they watch, each given it twice: the camera, light and node that go
// afterwards, and the scene's end, reach none of them.
TEST_F(GRPPassLifetimeGLTest, APassThatGoesFirstLeavesWhatItWatchedAlone)
{
  GRPCAMERA* second = AddSecondCamera(XT("second"));
  GRPLIGHT* light = AddLight(GRPLIGHT_TYPE_SPOT, 10.0f);
  light->UpdateShaderMatrices();
  GRPNODE* node = scene->CreateNode(0.0f, 0.0f, 2.0f);
  GRPPASS* plain = new GRPPASS(XT("plain"));
  GRPSHADOWPASS* shadow = new GRPSHADOWPASS();
  GRPENVIRONMENTMAPPASS* environmentpass = new GRPENVIRONMENTMAPPASS();
  for (GRPPASS* pass : {plain, static_cast<GRPPASS*>(shadow), static_cast<GRPPASS*>(environmentpass)})
  {
    ASSERT_TRUE(scene->AddPass(pass, false));
    ASSERT_TRUE(scene->AddPass(pass, false));
  }
  plain->SetCamera(second);
  plain->SetCamera(second);
  shadow->SetLight(light);
  shadow->SetLight(light);
  environmentpass->SetTarget(node);
  environmentpass->SetTarget(node);
  scene->Render();
  const int32_t cameraobservers = second->GetObserverCount();
  const int32_t lightobservers = light->GetObserverCount();
  const int32_t nodeobservers = node->GetObserverCount();

  delete plain;
  delete shadow;
  delete environmentpass;
  EXPECT_EQ(second->GetObserverCount(), cameraobservers - 1);
  EXPECT_EQ(light->GetObserverCount(), lightobservers - 1);
  EXPECT_EQ(node->GetObserverCount(), nodeobservers - 1);
  EXPECT_EQ(Listed(scene), std::vector<GRPPASS*>{scene->GetMainPass()});
  delete second;
  delete light;
  delete node;
  scene->Render();
  scene->End();
  object = nullptr;
}

// A shadow pass's light, set by pointer or found by its name, deleted after a frame: the pass forgets
// it with the camera and viewport it drew through and its casters, so it draws no shadow, and draws on.
// The point-light pass, which draws through a camera of its own, forgets its light the same way.
TEST_F(GRPPassLifetimeGLTest, AShadowPassForgetsItsLightThatGoes)
{
  struct WAY
  {
    const char* name;
    const XCHAR* type;
    int32_t lighttype;
    bool byname;
    // The point-light pass draws through a camera and viewport of its own, which stay.
    bool throughlight;
  };
  const WAY ways[] = {{"by pointer", XT("shadows"), GRPLIGHT_TYPE_SPOT, false, true},
                      {"by name", XT("shadows"), GRPLIGHT_TYPE_SPOT, true, true},
                      {"point light", XT("pointshadows"), GRPLIGHT_TYPE_POINT, false, false}};
  for (const WAY& way : ways)
  {
    SCOPED_TRACE(way.name);
    GRPLIGHT* light = AddNamedLight(way.lighttype, 10.0f, XT("sun"));
    GRPSHADOWPASS* pass = dynamic_cast<GRPSHADOWPASS*>(scene->CreatePass(way.type, 1, true));
    ASSERT_NE(pass, nullptr);
    if (way.byname)
      pass->SetLightByName(XT("sun"));
    else
      pass->SetLight(light);
    scene->Render();
    ASSERT_EQ(pass->GetLight(), light);
    ASSERT_EQ(pass->GetElementList()->GetSize(), 1u);

    tracecapture::StartCapture();
    delete light;
    EXPECT_EQ(pass->GetLight(), nullptr);
    EXPECT_EQ(pass->GetCamera() == nullptr, way.throughlight);
    EXPECT_EQ(pass->GetViewport() == nullptr, way.throughlight);
    EXPECT_TRUE(pass->GetElementList()->IsEmpty());
    scene->Render();
    XTRACE::SetSink(nullptr);
    EXPECT_EQ(TracedCount("the light of shadowpass went"), 1) << tracecapture::TracedText();
    // Nothing was left bound for the next pass.
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    scene->GetPasses()->Delete(pass);
  }
}

// An environment-map pass's node deleted before the pass first draws, and after: the pass forgets it
// and its camera stands in. A camera that stood in goes with the scene that made it.
TEST_F(GRPPassLifetimeGLTest, AnEnvironmentMapPassForgetsItsNodeThatGoes)
{
  for (const bool drawn : {false, true})
  {
    SCOPED_TRACE(drawn ? "after a frame" : "before the first frame");
    GRPENVIRONMENTMAPPASS* pass =
        dynamic_cast<GRPENVIRONMENTMAPPASS*>(scene->CreatePass(XT("environment"), 1, true));
    ASSERT_NE(pass, nullptr);
    GRPNODE* node = scene->CreateNode(0.0f, 0.0f, 2.0f);
    pass->SetTarget(node);
    pass->SetTarget(node);
    if (drawn)
    {
      scene->Render();
      ASSERT_NE(pass->GetCamera(), nullptr);
      ASSERT_EQ(pass->GetCamera()->GetParent(), node);
    }

    tracecapture::StartCapture();
    delete node;
    XTRACE::SetSink(nullptr);
    EXPECT_EQ(TracedCount("the node of EnvironmentMapping went"), 1) << tracecapture::TracedText();
    EXPECT_EQ(pass->GetNode(), static_cast<GRPNODE*>(pass->GetCamera()));
    scene->Render();
    ASSERT_NE(pass->GetCamera(), nullptr);
    EXPECT_EQ(pass->GetNode(), static_cast<GRPNODE*>(pass->GetCamera()));
    scene->GetPasses()->Delete(pass);
  }
  // The camera standing in for the node goes at the scene's End: the pass has no node then.
  GRPENVIRONMENTMAPPASS* pass =
      dynamic_cast<GRPENVIRONMENTMAPPASS*>(scene->CreatePass(XT("environment"), 1, true));
  ASSERT_NE(pass, nullptr);
  scene->Render();
  ASSERT_NE(pass->GetNode(), nullptr);
  scene->End();
  object = nullptr;
  EXPECT_EQ(pass->GetNode(), nullptr);
  EXPECT_EQ(pass->GetCamera(), nullptr);
}

namespace
{
// Whether the scene lists the pass.
bool Lists(GRPSCENE* scene, GRPPASS* pass)
{
  const std::vector<GRPPASS*> listed = Listed(scene);
  return std::find(listed.begin(), listed.end(), pass) != listed.end();
}
} // namespace

// Passes that draw what they take from a source they may leave: a scene they are set up in and then
// listed in another, a light or node replaced by another. Each takes again from the source it has
// whatever it took from the one it left, whether the one left goes before or after.
class GRPPassSourceGLTest : public GRPPassLifetimeGLTest
{
protected:
  // The two kinds of shadow pass, by the type the scene makes them of, and the light each draws.
  struct SHADOWKIND
  {
    const char* name;
    const XCHAR* type;
    int32_t lighttype;
  };
  static constexpr SHADOWKIND SHADOWKINDS[] = {{"spot light", XT("shadows"), GRPLIGHT_TYPE_SPOT},
                                               {"point light", XT("pointshadows"), GRPLIGHT_TYPE_POINT}};

  // A scene of its own beside the fixture's: a viewport "view" of the window's size, a current camera
  // "eye" on +z, a square that casts shadows and reflects, a spot light "sun" over it and a node
  // "spot".
  GRPSCENE* MakeFirstScene()
  {
    GRPSCENE* first = new GRPSCENE();
    EXPECT_TRUE(first->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT));
    GRPVIEWPORT* view = first->GetCurrentViewport();
    view->SetName(XT("view"));
    view->SetWindowSize(static_cast<float>(scenetest::SIZE), static_cast<float>(scenetest::SIZE));
    GRPCAMERA* eye = CreateCamera(first, 0.0f, 0.0f, 5.0f);
    eye->SetName(XT("eye"));
    SelectCamera(first, eye);
    GRPOBJECT* square = new GRPOBJECT();
    GRPNODE* node = square->CreateNode();
    node->SetScale(4.0f);
    GRPELEMENT* element = MakeElement(MakeSquare(), node, GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f), "SDF");
    element->SetReflective(true);
    EXPECT_TRUE(square->AddElement(element));
    EXPECT_TRUE(first->Add(square));
    GRPLIGHT* sun = first->CreateLight();
    sun->SetType(GRPLIGHT_TYPE_SPOT);
    sun->SetName(XT("sun"));
    sun->SetPosition(0.0f, 0.0f, 10.0f);
    sun->SetTarget(first->CreateNode(0.0f, 0.0f, 0.0f));
    sun->UpdateShaderMatrices();
    first->CreateNode(0.0f, 0.0f, 2.0f)->SetName(XT("spot"));
    return first;
  }

  // The first scene goes: deleted (the pointer to it then null), or ended.
  static void Go(GRPSCENE*& first, bool deleted)
  {
    if (deleted)
    {
      delete first;
      first = nullptr;
    }
    else
      first->End();
  }

  GRPTESTGRAPHICSFACTORYSCOPE graphics;
};

// A pass set up in a first scene (a viewport and a camera found there by name, a render target that
// scene made, one of its elements, or the main pass's list shared as a clone) is listed in the
// fixture's scene, taken off the first scene's list before or still listed there; the first scene is
// deleted or ended, after the pass was listed again or before. The pass keeps nothing of the first
// scene, which no longer lists it, and draws in the second through that scene's camera and viewport.
TEST_F(GRPPassSourceGLTest, APassListedInAnotherSceneKeepsNothingOfTheFirst)
{
  for (const bool clone : {false, true})
    for (const bool takenoff : {true, false})
      for (const bool deleted : {true, false})
        for (const bool firstgoesfirst : {false, true})
        {
          SCOPED_TRACE(std::string(clone ? "clone, " : "") + (takenoff ? "taken off, " : "still listed, ") +
                       (deleted ? "deleted, " : "ended, ") +
                       (firstgoesfirst ? "before the pass is listed again" : "after the pass is listed again"));
          GRPSCENE* first = MakeFirstScene();
          GRPPASS* pass = new GRPPASS(XT("moving"));
          ASSERT_TRUE(first->AddPass(pass, clone));
          // Listed twice, it leaves both entries.
          ASSERT_TRUE(takenoff || first->AddPass(pass, clone));
          pass->SetViewportByName(XT("view"));
          pass->SetCameraByName(XT("eye"));
          // A plain pass has no texture to attach: the target is made all the same.
          pass->CreateRenderTarget();
          if (!clone)
            pass->Add(first->GetObjects()->Get(0)->GetElements()->Get(0));
          first->Render();
          ASSERT_NE(pass->GetViewport(), nullptr);
          ASSERT_NE(pass->GetCamera(), nullptr);
          ASSERT_NE(pass->GetRenderTarget(), nullptr);
          ASSERT_EQ(pass->GetElementList()->GetSize(), 1u);

          if (takenoff)
            TakeOff(first, pass);
          if (firstgoesfirst)
            Go(first, deleted);
          ASSERT_TRUE(scene->AddPass(pass, false));
          EXPECT_EQ(pass->GetScene(), scene);
          EXPECT_EQ(pass->GetViewport(), nullptr);
          EXPECT_EQ(pass->GetRenderTarget(), nullptr);
          EXPECT_EQ(pass->GetCamera(), nullptr);
          if (clone)
          {
            EXPECT_EQ(pass->GetElementList(), scene->GetMainPass()->GetElementList());
          }
          else
          {
            EXPECT_TRUE(pass->GetElementList()->IsEmpty());
          }
          EXPECT_FALSE(first && Lists(first, pass));
          if (!firstgoesfirst)
            Go(first, deleted);

          scene->Render();
          EXPECT_EQ(pass->GetScene(), scene);
          EXPECT_EQ(pass->GetViewMatrix(), current->GetViewMatrixPointer());
          EXPECT_EQ(pass->GetProjectionMatrix(), scene->GetCurrentViewport()->GetProjectionMatrix());
          EXPECT_EQ(Listed(scene).size(), 2u);
          TakeOff(scene, pass);
          delete pass;
          delete first;
        }
}

// The main pass of a first scene, listed in the fixture's: the first no longer has it as its main or
// current pass, and a clone there that shared its list is given one of its own; the first scene draws
// and goes without it.
TEST_F(GRPPassSourceGLTest, AMainPassListedInAnotherSceneLeavesItsClonesAListOfTheirOwn)
{
  GRPSCENE* first = MakeFirstScene();
  GRPPASS* main = first->GetMainPass();
  GRPPASS clone(XT("clone"));
  ASSERT_TRUE(first->AddPass(&clone, true));
  ASSERT_EQ(clone.GetElementList(), main->GetElementList());
  first->Render();

  ASSERT_TRUE(scene->AddPass(main, false));
  EXPECT_EQ(first->GetMainPass(), nullptr);
  EXPECT_EQ(first->GetCurrentPass(), nullptr);
  EXPECT_EQ(Listed(first), std::vector<GRPPASS*>{&clone});
  ASSERT_NE(clone.GetElementList(), nullptr);
  EXPECT_NE(clone.GetElementList(), main->GetElementList());
  // What it listed were the first scene's elements.
  EXPECT_TRUE(main->GetElementList()->IsEmpty());
  first->Render();
  delete first;
  scene->Render();
  EXPECT_EQ(main->GetScene(), scene);
  TakeOff(scene, main);
}

// Every kind of pass the pass manager makes, set up and drawn in a first scene (a shadow pass through
// its light "sun", an environment map around its node "spot", a reflection pass split over its
// elements), is listed in the fixture's scene while still listed in the first; the first is deleted or
// ended, before or after. The pass draws on in the second scene.
TEST_F(GRPPassSourceGLTest, EveryKindOfPassListedInAnotherSceneDrawsThere)
{
  // The manager's type names, and the name of each for the failure messages.
  const std::pair<const XCHAR*, const char*> types[] = {
      {XT("skybox"), "skybox"},         {XT("blending"), "blending"},
      {XT("background"), "background"}, {XT("reflection"), "reflection"},
      {XT("environment"), "environment"}, {XT("shadows"), "shadows"},
      {XT("pointshadows"), "pointshadows"}, {XT("stencil"), "stencil"},
      {XT("debug"), "debug"},           {XT("viewport"), "viewport"},
      {XT("overlay"), "overlay"},       {XT("depth"), "depth"},
      {XT("offscreen"), "offscreen"},   {XT("hdr"), "hdr"},
      {XT("plain"), "plain"}};
  for (const auto& [type, label] : types)
    for (const bool deleted : {true, false})
      for (const bool firstgoesfirst : {false, true})
      {
        SCOPED_TRACE(std::string(label) + (deleted ? ", deleted" : ", ended") +
                     (firstgoesfirst ? ", before" : ", after"));
        GRPSCENE* first = MakeFirstScene();
        GRPPASS* pass = first->CreatePass(type, 50, true);
        ASSERT_NE(pass, nullptr);
        pass->SetLightByName(XT("sun"));
        if (auto* environment = dynamic_cast<GRPENVIRONMENTMAPPASS*>(pass))
          environment->SetTarget(first->FindNode(XT("spot")));
        if (auto* reflection = dynamic_cast<GRPREFLECTIONPASS*>(pass))
          reflection->SplitElements();
        first->Render();
        first->Render();

        if (firstgoesfirst)
          Go(first, deleted);
        ASSERT_TRUE(scene->AddPass(pass, false));
        if (!firstgoesfirst)
          Go(first, deleted);
        scene->Render();
        scene->Render();
        EXPECT_EQ(pass->GetScene(), scene);
        TakeOff(scene, pass);
        delete first;
      }
}

// A pass drawn through camera a is set to camera b, by pointer or by name; a is deleted after that or
// before. The pass draws through b, and an element drawn with it meanwhile reads b's view.
TEST_F(GRPPassSourceGLTest, APassSetToAnotherCameraLetsGoOfTheFirst)
{
  GRPNODE* node = new GRPNODE();
  GRPELEMENT* loose = MakeElement(MakeSquare(), node, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF");
  for (const bool byname : {false, true})
    for (const bool agoesfirst : {false, true})
    {
      SCOPED_TRACE(std::string(byname ? "by name" : "by pointer") +
                   (agoesfirst ? ", a deleted first" : ", a deleted after"));
      GRPCAMERA* a = AddSecondCamera(XT("a"));
      GRPCAMERA* b = CreateCamera(scene, 0.0f, 5.0f, 0.0f);
      b->SetName(XT("b"));
      GRPPASS* pass = new GRPPASS(XT("plain"));
      ASSERT_TRUE(scene->AddPass(pass, false));
      if (byname)
        pass->SetCameraByName(XT("a"));
      else
        pass->SetCamera(a);
      scene->Render();
      ASSERT_EQ(pass->GetViewMatrix(), a->GetViewMatrixPointer());

      if (agoesfirst)
        delete a;
      if (byname)
        pass->SetCameraByName(XT("b"));
      else
        pass->SetCamera(b);
      if (!agoesfirst)
        delete a;
      EXPECT_EQ(pass->GetCamera(), b);
      EXPECT_EQ(pass->GetViewMatrix(), b->GetViewMatrixPointer());
      EXPECT_TRUE(loose->Draw(pass));
      scene->Render();
      EXPECT_EQ(pass->GetViewMatrix(), b->GetViewMatrixPointer());
      delete pass;
      delete b;
    }
  delete loose;
  delete node;
}

// A shadow pass drawn through light a is set to light b, by pointer or by name; a is deleted after
// that or before. The pass draws b's shadow: through b (the spot light's pass through b's viewport
// too), with the casters listed again.
TEST_F(GRPPassSourceGLTest, AShadowPassSetToAnotherLightDrawsThroughIt)
{
  for (const SHADOWKIND& kind : SHADOWKINDS)
    for (const bool byname : {false, true})
      for (const bool agoesfirst : {false, true})
      {
        SCOPED_TRACE(std::string(kind.name) + (byname ? ", by name" : ", by pointer") +
                     (agoesfirst ? ", a deleted first" : ", a deleted after"));
        GRPLIGHT* a = AddNamedLight(kind.lighttype, 10.0f, XT("a"));
        GRPLIGHT* b = AddNamedLight(kind.lighttype, 8.0f, XT("b"));
        GRPSHADOWPASS* pass = dynamic_cast<GRPSHADOWPASS*>(scene->CreatePass(kind.type, 1, true));
        ASSERT_NE(pass, nullptr);
        pass->SetLight(a);
        scene->Render();
        ASSERT_EQ(pass->GetElementList()->GetSize(), 1u);

        if (agoesfirst)
          delete a;
        if (byname)
          pass->SetLightByName(XT("b"));
        else
          pass->SetLight(b);
        if (!agoesfirst)
          delete a;
        scene->Render();
        EXPECT_EQ(pass->GetLight(), b);
        EXPECT_EQ(pass->GetElementList()->GetSize(), 1u);
        if (kind.lighttype == GRPLIGHT_TYPE_SPOT)
        {
          EXPECT_EQ(pass->GetCamera(), static_cast<GRPCAMERA*>(b));
          EXPECT_EQ(pass->GetViewport(), b->GetViewport());
          EXPECT_NE(b->GetRenderTarget(), nullptr);
        }
        TakeOff(scene, pass);
        delete b;
      }
}

// A shadow pass set back and forth between two lights sets itself up anew each time, and makes nothing
// anew that it had: the depth map of a light it drew through before (which the material library would
// keep to its end), and the camera and viewport it made in the scene (which the scene would keep to its
// end). What the scene and the library hold stays as it was once each light was drawn through.
TEST_F(GRPPassSourceGLTest, AShadowPassSetBackAndForthBetweenLightsMakesNothingAnew)
{
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  for (const SHADOWKIND& kind : SHADOWKINDS)
  {
    SCOPED_TRACE(kind.name);
    GRPLIGHT* a = AddNamedLight(kind.lighttype, 10.0f, XT("a"));
    GRPLIGHT* b = AddNamedLight(kind.lighttype, 8.0f, XT("b"));
    GRPSHADOWPASS* pass = dynamic_cast<GRPSHADOWPASS*>(scene->CreatePass(kind.type, 1, true));
    ASSERT_NE(pass, nullptr);
    for (GRPLIGHT* light : {a, b})
    {
      pass->SetLight(light);
      scene->Render();
    }
    const uint32_t materials = library->GetMaterials().GetSize();
    const uint32_t cameras = scene->GetCameras()->GetSize();
    const uint32_t viewports = scene->GetViewports()->GetSize();
    for (int round = 0; round < 4; round++)
      for (GRPLIGHT* light : {a, b})
      {
        pass->SetLight(light);
        scene->Render();
        EXPECT_EQ(pass->GetElementList()->GetSize(), 1u);
      }
    EXPECT_EQ(library->GetMaterials().GetSize(), materials);
    EXPECT_EQ(scene->GetCameras()->GetSize(), cameras);
    EXPECT_EQ(scene->GetViewports()->GetSize(), viewports);
    TakeOff(scene, pass);
    delete a;
    delete b;
  }
}

// A shadow pass drawn through light a is set to no light, by pointer or by a name the scene has not,
// and a is deleted afterwards: like a pass whose light went, it lets go of a's camera and viewport and
// of its casters, and draws nothing into the window.
TEST_F(GRPPassSourceGLTest, AShadowPassSetToNoLightDrawsNothing)
{
  for (const bool byname : {false, true})
  {
    SCOPED_TRACE(byname ? "by a name not found" : "null");
    GRPLIGHT* a = AddNamedLight(GRPLIGHT_TYPE_SPOT, 10.0f, XT("a"));
    GRPSHADOWPASS* pass = dynamic_cast<GRPSHADOWPASS*>(scene->CreatePass(XT("shadows"), 1, true));
    ASSERT_NE(pass, nullptr);
    pass->SetLight(a);
    scene->Render();
    ASSERT_EQ(pass->GetElementList()->GetSize(), 1u);

    if (byname)
      pass->SetLightByName(XT("none"));
    else
      pass->SetLight(nullptr);
    EXPECT_EQ(pass->GetLight(), nullptr);
    EXPECT_EQ(pass->GetCamera(), nullptr);
    EXPECT_EQ(pass->GetViewport(), nullptr);
    EXPECT_TRUE(pass->GetElementList()->IsEmpty());
    delete a;
    scene->Render();
    EXPECT_TRUE(pass->GetElementList()->IsEmpty());
    TakeOff(scene, pass);
  }
}

// An environment-map pass drawn around node a is set to node b; a is deleted after that or before.
// The map is taken around b: the pass's camera hangs below b.
TEST_F(GRPPassSourceGLTest, AnEnvironmentMapPassSetToAnotherNodeTakesTheMapAroundIt)
{
  for (const bool agoesfirst : {false, true})
  {
    SCOPED_TRACE(agoesfirst ? "a deleted first" : "a deleted after");
    GRPENVIRONMENTMAPPASS* pass =
        dynamic_cast<GRPENVIRONMENTMAPPASS*>(scene->CreatePass(XT("environment"), 1, true));
    ASSERT_NE(pass, nullptr);
    GRPNODE* a = scene->CreateNode(0.0f, 0.0f, 2.0f);
    GRPNODE* b = scene->CreateNode(0.0f, 0.0f, -2.0f);
    pass->SetTarget(a);
    scene->Render();
    ASSERT_NE(pass->GetCamera(), nullptr);
    ASSERT_EQ(pass->GetCamera()->GetParent(), a);

    if (agoesfirst)
      delete a;
    pass->SetTarget(b);
    if (!agoesfirst)
      delete a;
    scene->Render();
    EXPECT_EQ(pass->GetNode(), b);
    ASSERT_NE(pass->GetCamera(), nullptr);
    EXPECT_EQ(pass->GetCamera()->GetParent(), b);
    TakeOff(scene, pass);
  }
}

// The view and projection a pass draws through are those of its camera and viewport when asked,
// never kept from an earlier frame: the scene's current camera a pass drew through goes, and a scene's
// End deletes the camera and viewport its main pass drew through; an element then drawn with the
// pass draws nothing through them.
TEST_F(GRPPassSourceGLTest, WhatAPassDrawsThroughIsAskedOfItsSource)
{
  // An element of no scene, on a node of its own.
  GRPNODE* node = new GRPNODE();
  GRPELEMENT* loose = MakeElement(MakeSquare(), node, GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), "SDF");
  GRPPASS* pass = new GRPPASS(XT("plain"));
  ASSERT_TRUE(scene->AddPass(pass, false));
  GRPCAMERA* second = AddSecondCamera(XT("second"));
  SelectCamera(scene, second);
  scene->Render();
  ASSERT_EQ(pass->GetViewMatrix(), second->GetViewMatrixPointer());
  delete second;
  EXPECT_EQ(pass->GetViewMatrix(),
            scene->GetCurrentCamera() ? scene->GetCurrentCamera()->GetViewMatrixPointer() : nullptr);
  EXPECT_TRUE(loose->Draw(pass));

  GRPPASS* main = scene->GetMainPass();
  scene->Render();
  ASSERT_NE(main->GetProjectionMatrix(), nullptr);
  scene->End();
  object = nullptr;
  EXPECT_EQ(main->GetViewMatrix(), nullptr);
  EXPECT_EQ(main->GetProjectionMatrix(), nullptr);
  EXPECT_TRUE(loose->Draw(main));
  delete pass;
  delete loose;
  delete node;
}

// A scene hands its viewport and camera, when one is selected, only to a current pass of its own: a
// pass of another scene, which it will not make current, keeps what its own scene gave it, and draws on
// after the first scene ends.
TEST_F(GRPPassSourceGLTest, ASceneHandsItsViewportOnlyToItsOwnPasses)
{
  GRPSCENE* first = MakeFirstScene();
  GRPPASS* pass = new GRPPASS(XT("foreign"));
  ASSERT_TRUE(scene->AddPass(pass, false));
  scene->Render();
  EXPECT_FALSE(first->SetCurrentPass(pass));
  first->SelectCamera(0);
  EXPECT_EQ(pass->GetViewport(), nullptr);
  EXPECT_EQ(pass->GetCamera(), nullptr);
  first->End();
  scene->Render();
  EXPECT_EQ(pass->GetViewMatrix(), current->GetViewMatrixPointer());
  TakeOff(scene, pass);
  delete pass;
  delete first;
}

// A scene asked to make current a pass it does not list (one listed in another scene, or in none)
// refuses it, with one trace line: what the scene is given then goes to its main pass, and the other
// scene's pass hears of nothing of it, so that it keeps nothing of an object of the first that goes,
// deleted or with that scene's end.
TEST_F(GRPPassSourceGLTest, ASceneRefusesACurrentPassItDoesNotList)
{
  const std::pair<const char*, std::function<void(GRPSCENE*&, GRPOBJECT*)>> ends[] = {
      {"object deleted", [](GRPSCENE*&, GRPOBJECT* added) { delete added; }},
      {"scene ended", [](GRPSCENE*& first, GRPOBJECT*) { Go(first, false); }},
      {"scene deleted", [](GRPSCENE*& first, GRPOBJECT*) { Go(first, true); }},
  };
  for (const bool listed : {true, false})
    for (const auto& [name, end] : ends)
    {
      SCOPED_TRACE(std::string(listed ? "listed in another scene, " : "in no scene, ") + name);
      GRPSCENE* first = MakeFirstScene();
      GRPPASS* pass = new GRPPASS(XT("foreign"));
      if (listed)
      {
        ASSERT_TRUE(scene->AddPass(pass, false));
      }
      tracecapture::StartCapture();
      EXPECT_FALSE(first->SetCurrentPass(pass));
      XTRACE::SetSink(nullptr);
      EXPECT_EQ(TracedCount("GRPSCENE::SetCurrentPass"), 1) << tracecapture::TracedText();
      EXPECT_EQ(first->GetCurrentPass(), first->GetMainPass());

      GRPOBJECT* added = new GRPOBJECT();
      GRPNODE* node = added->CreateNode();
      added->SetNode(node);
      ASSERT_TRUE(added->AddElement(MakeElement(MakeSquare(), node, GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), "SDF")));
      ASSERT_TRUE(first->Add(added));
      first->RebuildCurrentPass();
      EXPECT_TRUE(pass->GetElementList()->IsEmpty());
      end(first, added);
      scene->Render();
      scene->Render();
      if (first)
        first->Render();
      TakeOff(scene, pass);
      delete pass;
      delete first;
    }
}

// A viewport or a camera another scene made, given to a pass of the fixture's scene or of none, is let
// go of by the pass when that scene ends or goes, as what its own scene made: the pass draws on through
// its scene's current ones.
TEST_F(GRPPassSourceGLTest, APassLetsGoOfWhatAnotherSceneMadeWhenThatSceneGoes)
{
  for (const bool givencamera : {false, true})
    for (const bool listed : {true, false})
      for (const bool deleted : {true, false})
      {
        SCOPED_TRACE(std::string(givencamera ? "camera, " : "viewport, ") +
                     (listed ? "listed, " : "in no scene, ") + (deleted ? "deleted" : "ended"));
        GRPSCENE* first = MakeFirstScene();
        GRPPASS* pass = new GRPPASS(XT("given"));
        if (listed)
        {
          ASSERT_TRUE(scene->AddPass(pass, false));
        }
        if (givencamera)
          pass->SetCamera(first->GetCurrentCamera());
        else
          pass->SetViewport(first->GetCurrentViewport());
        scene->Render();
        Go(first, deleted);
        EXPECT_EQ(pass->GetViewport(), nullptr);
        EXPECT_EQ(pass->GetCamera(), nullptr);
        scene->Render();
        scene->Render();
        if (listed)
        {
          EXPECT_EQ(pass->GetViewMatrix(), current->GetViewMatrixPointer());
          EXPECT_EQ(pass->GetProjectionMatrix(), scene->GetCurrentViewport()->GetProjectionMatrix());
        }
        TakeOff(scene, pass);
        delete pass;
        delete first;
      }
}
