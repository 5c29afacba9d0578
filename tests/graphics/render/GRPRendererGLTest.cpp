// The renderer in a real window: its set-up, the frame's clear and scene order, a lost context, the
// post-processing step through "Ping" and "Pong" read back with glReadPixels, and its end.
#include "GRPContext.h"
#include "GRPElement.h"
#include "GRPFrameStatistics.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPOpenGLState.h"
#include "GRPRenderTarget.h"
#include "GRPRenderer.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPTexture.h"
#include "GRPViewport.h"

#include "../scene/ObserverTestSupport.h"
#include "RenderGLTestSupport.h"
#include "WalkTestSupport.h"

#include <GL/glew.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

constexpr int SIZE = 64;

// The window's context as the renderer sees it, lost on demand.
class CONTEXTDOUBLE : public GRPCONTEXT
{
public:
  bool IsLost() override { return lost; }
  bool lost = false;
};

// Writes its number into the shared log whenever its scene starts a frame (code 17).
class FRAMELOG : public GRPOBSERVER
{
public:
  FRAMELOG(std::vector<int>* target, int value) : log(target), number(value) {}
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    if (code == GRPMSG_PROGRESS)
      log->push_back(number);
    return true;
  }

private:
  std::vector<int>* log;
  int number;
};

// A scene whose set-up fails.
class FAILINGSCENE : public GRPSCENE
{
public:
  bool CreateViewport(int32_t) override { return false; }
};
} // namespace

class GRPRendererGLTest : public RenderGLTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RenderGLTest::SetUp());
    // The renderer asks the graphics factory for texture formats and bitmaps.
    GRPFACTORY::SetInstance(&graphics);
    GRPSHADERPROGRAM::ResetCurrent();
    GRPOPENGLSTATE::ClearErrors();
  }
  void TearDown() override
  {
    GRPFACTORY::SetInstance(nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    GRPSHADERPROGRAM::ResetCurrent();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // Fills colour, depth and stencil with values no renderer clear leaves, through the GL directly.
  static void Dirty()
  {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClearDepth(0.25);
    glClearStencil(9);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearDepth(1.0);
    glClearStencil(0);
    // The state cache must send the renderer's clear colour again.
    GRPOPENGLSTATE::ResetState();
  }
  static float Depth(int x, int y)
  {
    float depth = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
  }

  GRPLINUXFACTORY graphics;
  CONTEXTDOUBLE context;
};

TEST_F(GRPRendererGLTest, IniSetsUpEveryScene)
{
  GRPRENDERER renderer(window->GetScreen(), &context, false);
  GRPSCENE* first = new GRPSCENE(window->GetScreen());
  GRPSCENE* second = new GRPSCENE();
  renderer.AddScene(first);
  renderer.AddScene(second);
  EXPECT_EQ(&renderer, first->GetRenderer());
  EXPECT_EQ(second, renderer.GetScene(1));
  EXPECT_EQ(nullptr, renderer.GetScene(2));

  Dirty();
  ASSERT_TRUE(renderer.Ini());
  // Main pass, viewport and default camera in each scene.
  for (GRPSCENE* scene : {first, second})
  {
    EXPECT_NE(nullptr, scene->GetMainPass());
    EXPECT_EQ(1u, scene->GetViewports()->GetSize());
    EXPECT_NE(nullptr, scene->GetCurrentCamera());
  }
  // The screen sizes the viewport of the scene made with it.
  float width = 0.0f;
  float height = 0.0f;
  first->GetViewports()->Get(0)->GetWindowSize(width, height);
  EXPECT_EQ(static_cast<float>(SIZE), width);
  EXPECT_EQ(static_cast<float>(SIZE), height);
  EXPECT_NE(-1, window->GetScreen()->GetViewports()->Find(first->GetViewports()->Get(0)));

  EXPECT_EQ(GRPRENDERER_CLEARMASK, renderer.GetClearMask());
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(0.1f, clear[0]);
  EXPECT_FLOAT_EQ(0.1f, clear[2]);
  EXPECT_FLOAT_EQ(1.0f, clear[3]);
  // Ini ends with one clear: round(0.1 * 255) = 26.
  EXPECT_EQ((std::array<int, 4>{26, 26, 26, 255}), Pixel(SIZE / 2, SIZE / 2));
  EXPECT_FLOAT_EQ(1.0f, Depth(1, 1));
  EXPECT_EQ(0, Stencil(1, 1));

  // A target made by the scene stays listed across the scene's end; the scene deletes it with itself.
  GRPRENDERTARGET* target = first->CreateRenderTarget(32, 16);
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(32, target->GetWidth());

  renderer.End();
  ASSERT_EQ(1u, first->GetRenderTargets()->GetSize());
  EXPECT_EQ(target, first->GetRenderTargets()->Get(0));
  // Ended viewports leave the screen's list with the scene.
  EXPECT_EQ(-1, window->GetScreen()->GetViewports()->Find(first->GetViewports()->Get(0)));
  EXPECT_EQ(0u, window->GetScreen()->GetViewports()->GetSize());
}

TEST_F(GRPRendererGLTest, SceneThatFailsItsSetUpStopsIni)
{
  GRPRENDERER renderer(window->GetScreen(), &context, false);
  GRPSCENE* failing = new FAILINGSCENE();
  GRPSCENE* later = new GRPSCENE();
  renderer.AddScene(failing);
  renderer.AddScene(later);
  EXPECT_FALSE(renderer.Ini());
  EXPECT_EQ(nullptr, later->GetMainPass());
  EXPECT_EQ(0u, later->GetViewports()->GetSize());
}

TEST_F(GRPRendererGLTest, RenderClearsEverythingThenDrawsScenesInOrder)
{
  GRPRENDERER renderer(window->GetScreen(), &context, false);
  std::vector<int> order;
  FRAMELOG firstlog(&order, 1);
  FRAMELOG secondlog(&order, 2);
  GRPSCENE* first = new GRPSCENE(window->GetScreen());
  GRPSCENE* second = new GRPSCENE(window->GetScreen());
  renderer.AddScene(first);
  renderer.AddScene(second);
  ASSERT_TRUE(renderer.Ini());
  // After Ini: the scenes' set-up drops earlier observers.
  first->AddObserver(&firstlog);
  second->AddObserver(&secondlog);

  renderer.SetClearColor(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  // Whatever mask was set, the frame clears colour, depth and stencil.
  renderer.SetClearMask(GL_COLOR_BUFFER_BIT);
  Dirty();
  renderer.SetClearColor(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  GRPFRAMESTATISTICS::GetCounters().scenes = 7;
  renderer.Render();

  EXPECT_EQ((std::vector<int>{1, 2}), order);
  EXPECT_EQ(2, GRPFRAMESTATISTICS::GetCounters().scenes);
  EXPECT_EQ(GRPRENDERER_CLEARMASK, renderer.GetClearMask());
  EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), Pixel(SIZE / 2, SIZE / 2));
  EXPECT_FLOAT_EQ(1.0f, Depth(SIZE / 2, SIZE / 2));
  EXPECT_EQ(0, Stencil(SIZE / 2, SIZE / 2));

  renderer.Render();
  EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), order);
  first->RemoveObserver(&firstlog);
  second->RemoveObserver(&secondlog);
}

TEST_F(GRPRendererGLTest, FrameClearOpensWhatAnEarlierPassLeftClosed)
{
  GRPRENDERER renderer(window->GetScreen(), &context, false);
  ASSERT_TRUE(renderer.Ini());
  Dirty();
  renderer.SetClearColor(GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
  // What a stencil, depth or viewport pass leaves behind at the end of a frame.
  GRPOPENGLSTATE::SetColorMask(false, false, false, false, false);
  GRPOPENGLSTATE::SetDepthWrite(false);
  GRPOPENGLSTATE::SetStencilMask(0);
  GRPOPENGLSTATE::SetScissor(true, 0, 0, 1, 1);
  renderer.Render();

  EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), Pixel(SIZE / 2, SIZE / 2));
  EXPECT_FLOAT_EQ(1.0f, Depth(SIZE / 2, SIZE / 2));
  EXPECT_EQ(0, Stencil(SIZE / 2, SIZE / 2));
}

TEST_F(GRPRendererGLTest, LostContextSkipsTheFrame)
{
  GRPRENDERER renderer(window->GetScreen(), &context, false);
  std::vector<int> order;
  FRAMELOG log(&order, 1);
  GRPSCENE* scene = new GRPSCENE(window->GetScreen());
  renderer.AddScene(scene);
  ASSERT_TRUE(renderer.Ini());
  scene->AddObserver(&log);

  Dirty();
  renderer.SetClearColor(GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  GRPFRAMESTATISTICS::GetCounters().scenes = 7;
  context.lost = true;
  renderer.Render();
  // The statistics started, nothing else: no clear, no scene.
  EXPECT_EQ(0, GRPFRAMESTATISTICS::GetCounters().scenes);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), Pixel(SIZE / 2, SIZE / 2));
  EXPECT_FLOAT_EQ(0.25f, Depth(SIZE / 2, SIZE / 2));

  // The next frame tries again.
  context.lost = false;
  renderer.Render();
  EXPECT_EQ((std::vector<int>{1}), order);
  EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), Pixel(SIZE / 2, SIZE / 2));
  scene->RemoveObserver(&log);
}

TEST_F(GRPRendererGLTest, EmptySceneListOnlyClears)
{
  GRPRENDERER renderer(window->GetScreen(), &context, false);
  ASSERT_TRUE(renderer.Ini());
  Dirty();
  renderer.SetClearColor(GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
  renderer.Render();
  EXPECT_EQ(0, GRPFRAMESTATISTICS::GetCounters().scenes);
  EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), Pixel(3, 60));
  EXPECT_FLOAT_EQ(1.0f, Depth(3, 60));
  EXPECT_EQ(0, Stencil(3, 60));

  // Post-processing needs a scene to hang its plane on.
  GRPRENDERER postprocessing(window->GetScreen(), &context, true);
  EXPECT_FALSE(postprocessing.Ini());
  postprocessing.Render();
}

TEST_F(GRPRendererGLTest, SetClearColorReachesTheGLAtOnce)
{
  GRPRENDERER renderer(window->GetScreen(), &context, false);
  renderer.SetClearColor(GRPCOLOR(0.25f, 0.5f, 0.75f, 1.0f));
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_FLOAT_EQ(0.25f, clear[0]);
  EXPECT_FLOAT_EQ(0.5f, clear[1]);
  EXPECT_FLOAT_EQ(0.75f, clear[2]);
  EXPECT_FLOAT_EQ(0.5f, renderer.GetClearColor().GetGreen());
}

TEST_F(GRPRendererGLTest, PostProcessingShowsThePreviousFrame)
{
  GRPRENDERER renderer(window->GetScreen(), &context, true);
  GRPSCENE* scene = new GRPSCENE(window->GetScreen());
  renderer.AddScene(scene);
  ASSERT_TRUE(renderer.Ini());

  // Two images of the screen's size, each a material of the library, and a plane drawn by "PST".
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  for (const XCHAR* name : {XT("Ping"), XT("Pong")})
  {
    GRPMATERIAL* material = library->FindMaterial(name);
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, material->GetLayer(0));
    EXPECT_EQ(static_cast<float>(SIZE), material->GetLayer(0)->GetWidth());
    EXPECT_EQ(static_cast<float>(SIZE), material->GetLayer(0)->GetHeight());
  }
  GRPOBJECT* post = renderer.GetPostProcessingObject();
  ASSERT_NE(nullptr, post);
  ASSERT_EQ(1u, post->GetElements()->GetSize());
  GRPELEMENT* plane = post->GetElements()->Get(0);
  ASSERT_NE(nullptr, plane->GetProgram());
  EXPECT_STREQ("PST", plane->GetProgram()->GetKey());
  // Its node is the first scene's.
  EXPECT_NE(-1, scene->GetNodes()->Find(plane->GetNode()));

  // Each frame draws into one image and shows the other, drawn the frame before: the first frame
  // shows the still empty "Pong" (all zero), then each shows its predecessor's clear colour.
  struct FRAME
  {
    GRPCOLOR clear;
    std::array<int, 4> shown;
    const XCHAR* material;
  };
  const FRAME frames[] = {
      {GRPCOLOR(1.0f, 0.0f, 0.0f, 1.0f), {0, 0, 0, 0}, XT("Pong")},
      {GRPCOLOR(0.0f, 1.0f, 0.0f, 1.0f), {255, 0, 0, 255}, XT("Ping")},
      {GRPCOLOR(0.0f, 0.0f, 1.0f, 1.0f), {0, 255, 0, 255}, XT("Pong")},
      {GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f), {0, 0, 255, 255}, XT("Ping")},
  };
  for (size_t index = 0; index < std::size(frames); index++)
  {
    renderer.SetClearColor(frames[index].clear);
    renderer.Render();
    EXPECT_EQ(frames[index].shown, Pixel(SIZE / 2, SIZE / 2)) << "frame " << index;
    EXPECT_EQ(frames[index].shown, Pixel(0, SIZE - 1)) << "frame " << index;
    EXPECT_EQ(library->FindMaterial(frames[index].material), plane->GetNode()->GetMaterial()) << index;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << index;
  }
  // The window's own framebuffer is bound again after each frame.
  GLint framebuffer = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  EXPECT_EQ(0, framebuffer);

  renderer.End();
  EXPECT_EQ(nullptr, renderer.GetPostProcessingObject());
}

TEST_F(GRPRendererGLTest, PostProcessingSetsTheResolutionAsFloats)
{
  GRPRENDERER renderer(window->GetScreen(), &context, true);
  renderer.AddScene(new GRPSCENE(window->GetScreen()));
  ASSERT_TRUE(renderer.Ini());
  // "PST" reads no resolution; the loading bar's program declares iResolution a vec2, as every built-in
  // program that has it does.
  GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("LDI");
  ASSERT_NE(nullptr, program);
  renderer.GetPostProcessingObject()->SetProgram(program);
  renderer.Render();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  ASSERT_TRUE(program->IsLinked());
  const GLint location = glGetUniformLocation(static_cast<GLuint>(program->GetHandle()), "iResolution");
  ASSERT_NE(-1, location);
  GLfloat resolution[2] = {};
  glGetUniformfv(static_cast<GLuint>(program->GetHandle()), location, resolution);
  EXPECT_FLOAT_EQ(static_cast<float>(SIZE), resolution[0]);
  EXPECT_FLOAT_EQ(static_cast<float>(SIZE), resolution[1]);
}

TEST_F(GRPRendererGLTest, ASceneDeletedElsewhereLeavesItsRenderer)
{
  GRPRENDERER* renderer = new GRPRENDERER(window->GetScreen(), &context, false);
  GRPSCENE* gone = new GRPSCENE();
  GRPSCENE* kept = new GRPSCENE();
  renderer->AddScene(gone);
  renderer->AddScene(kept);
  renderer->AddScene(kept);
  ASSERT_TRUE(renderer->Ini());
  delete gone;
  ASSERT_EQ(2u, renderer->GetScenes()->GetSize());
  EXPECT_EQ(kept, renderer->GetScene(0));
  // A scene listed twice is deleted once.
  delete renderer;
}

TEST_F(GRPRendererGLTest, PostProcessingRendererDeletedWithoutEnd)
{
  // The plane hangs on a node of the first scene: the renderer lets it go before the scenes.
  GRPRENDERER* renderer = new GRPRENDERER(window->GetScreen(), &context, true);
  renderer->AddScene(new GRPSCENE(window->GetScreen()));
  renderer->AddScene(nullptr);
  EXPECT_EQ(1u, renderer->GetScenes()->GetSize());
  ASSERT_TRUE(renderer->Ini());
  renderer->Render();
  delete renderer;
  EXPECT_EQ(0u, window->GetScreen()->GetViewports()->GetSize());
}

// The post-processing plane and its object hang on a node the first scene made: that scene ending, or
// deleted first while the renderer watches it, takes the node, and the renderer draws on without it.
TEST_F(GRPRendererGLTest, ThePostProcessingPlaneOutlivesTheNodeItsFirstSceneMade)
{
  for (const bool deleted : {false, true})
  {
    SCOPED_TRACE(deleted ? "deleted" : "ended");
    GRPRENDERER* renderer = new GRPRENDERER(window->GetScreen(), &context, true);
    GRPSCENE* first = new GRPSCENE(window->GetScreen());
    renderer->AddScene(first);
    ASSERT_TRUE(renderer->Ini());
    renderer->Render();
    GRPOBJECT* post = renderer->GetPostProcessingObject();
    ASSERT_NE(post, nullptr);
    ASSERT_NE(post->GetNode(), nullptr);
    GRPELEMENT* plane = post->GetElements()->Get(0);
    ASSERT_NE(plane, nullptr);

    if (deleted)
      delete first;
    else
      first->End();
    EXPECT_EQ(post->GetNode(), nullptr);
    EXPECT_EQ(plane->GetNode(), nullptr);
    EXPECT_EQ(plane->GetParent(), nullptr);
    renderer->Render();
    renderer->Render();
    delete renderer;
  }
}

// An observer of a scene the renderer walks, told as the scene starts its frame, resets, ends or is set
// up, deletes the renderer, the scene, the scene walked after or before it, ends the scene, or gives
// the renderer another scene. The walk goes on over the scenes that stay (one given waits for the next
// walk), or stops once the renderer went, and runs twice more.
TEST_F(GRPRendererGLTest, AnObserverOfASceneTheRendererWalksMayDeleteAnything)
{
  using walktest::CASE;
  using walktest::Gone;
  struct STATE
  {
    GRPRENDERER* renderer;
    GRPSCENE* scenes[3];
  };
  struct WALK
  {
    const char* name;
    int32_t code;
    std::function<void(GRPRENDERER*)> run;
  };
  const WALK walks[] = {
      {"frame", GRPMSG_PROGRESS, [](GRPRENDERER* renderer) { renderer->Render(); }},
      {"reset", GRPMSG_LIGHTSRESET, [](GRPRENDERER* renderer) { renderer->ResetScenes(); }},
      {"end", GRPMSG_DESTROYED, [](GRPRENDERER* renderer) { renderer->End(); }},
      {"set-up", GRPMSG_DESTROYED, [](GRPRENDERER* renderer) { renderer->Ini(); }},
  };
  const CASE<STATE> rows[] = {
      {"renderer deleted",
       [](STATE& s)
       {
         delete s.renderer;
         s.renderer = nullptr;
       }},
      {"scene deleted", [](STATE& s) { Gone(s.scenes, 1); }},
      {"next deleted", [](STATE& s) { Gone(s.scenes, 2); }},
      {"previous deleted", [](STATE& s) { Gone(s.scenes, 0); }},
      {"scene ended", [](STATE& s) { s.scenes[1]->End(); }},
      {"scene given", [](STATE& s) { s.renderer->AddScene(new GRPSCENE()); }},
  };
  for (const WALK& walk : walks)
    for (const auto& row : rows)
    {
      SCOPED_TRACE(std::string(walk.name) + ", " + row.name);
      STATE state{new GRPRENDERER(window->GetScreen(), &context, false), {}};
      for (GRPSCENE*& scene : state.scenes)
      {
        scene = new GRPSCENE();
        state.renderer->AddScene(scene);
      }
      ONNOTIFY observer(walk.code, [&row, &state]() { row.act(state); });
      observer.SubscribeTo(state.scenes[1]);

      for (int call = 0; call < 3 && state.renderer; call++)
        walk.run(state.renderer);
      EXPECT_TRUE(observer.Ran());
      if (!state.renderer)
        continue;
      for (int index = 0; index < 3; index++)
      {
        EXPECT_EQ(state.renderer->GetScenes()->Find(state.scenes[index]) != -1, state.scenes[index] != nullptr)
            << index;
      }
      EXPECT_EQ(state.renderer->GetScenes()->GetSize(), std::string(row.name) == "scene given" ? 4u
                                                        : std::string(row.name).find("deleted") != std::string::npos
                                                            ? 2u
                                                            : 3u);
      delete state.renderer;
    }

  // The renderer's deletion deletes its scenes, the last first: an observer of the middle one's end
  // deletes the first, which is then not deleted again.
  STATE state{new GRPRENDERER(window->GetScreen(), &context, false), {}};
  for (GRPSCENE*& scene : state.scenes)
  {
    scene = new GRPSCENE();
    state.renderer->AddScene(scene);
  }
  ONNOTIFY observer(GRPMSG_DESTROYED, [&state]() { Gone(state.scenes, 0); });
  observer.SubscribeTo(state.scenes[1]);
  delete state.renderer;
  EXPECT_TRUE(observer.Ran());
}
