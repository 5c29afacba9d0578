// One frame of a scene of 500 passes and 10,000 elements, as a large game scene draws: 500 objects of
// 20 square elements, each element on a node of its own, drawn by the main pass with their own programs
// and again by one of 499 further passes (20 each, every other pass with its own program), in a 64 x 64
// window. The frame is timed to its end on the GL (glFinish), so that what the passes' walks add over
// their lists is measured beside the drawing they drive. Run it on a display of its own
// (scripts/own-display); Mesa's software renderer draws.
#include "GRPCamera.h"
#include "GRPContext.h"
#include "GRPElement.h"
#include "GRPLinuxFactory.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPPassManager.h"
#include "GRPScene.h"
#include "GRPScreen.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPViewport.h"
#include "LinuxMessagePump.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XPublisher.h"
#include "XTrace.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t PASSES = 500;
constexpr int32_t OBJECTS = 500;
constexpr int32_t ELEMENTSPEROBJECT = 20;
constexpr uint32_t SIDE = 64;

void Silent(const char*, size_t) {}

// A square of side 1 in the xy plane, facing +z.
GRPMESH* MakeSquare()
{
  const float positions[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0,
                             -0.5f, -0.5f, 0, 0.5f, 0.5f,  0, -0.5f, 0.5f, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  const float texcoords[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  GRPMESH* mesh = new GRPMESH();
  mesh->LoadModel(6, positions, normals, texcoords);
  return mesh;
}

// The window with its current context, the built-in programs, and the scene: made once, for every
// iteration of the benchmark.
class WORLD
{
public:
  WORLD()
  {
    XFACTORY::SetInstance(&platform);
    XTRACE::SetSink(Silent);
    // The server restarts when its last client leaves: one connection lasts as long as the program.
    display = XOpenDisplay(nullptr);
    screen = graphics.CreateScreen();
    context = graphics.CreateContext();
    if (!display || !screen || !context)
      return;
    screen->SetPosition(0, 0);
    screen->SetWidth(SIDE);
    screen->SetHeight(SIDE);
    context->SetScreen(screen);
    if (!context->Create(0))
      return;
    GRPSHADERLIBRARY::GetInstance()->Ini();
    ready = BuildScene();
  }
  ~WORLD()
  {
    delete scene;
    GRPPASSMANAGER::DelInstance();
    GRPSHADERLIBRARY::DelInstance();
    if (screen)
      graphics.DeleteScreen(screen);
    if (context)
      graphics.DeleteContext(context);
    LINUXMESSAGEPUMP::DelInstance();
    XPUBLISHER::DelInstance();
    if (display)
      XCloseDisplay(display);
    XTRACE::SetSink(nullptr);
    XFACTORY::SetInstance(nullptr);
  }

  bool ready = false;
  GRPSCENE* scene = nullptr;

private:
  bool BuildScene()
  {
    scene = new GRPSCENE();
    if (!scene->CreateViewport(GRPSCENESETUP_MAINPASS | GRPSCENESETUP_VIEWPORT))
      return false;
    GRPVIEWPORT* viewport = scene->GetCurrentViewport();
    viewport->SetWindowSize(static_cast<float>(SIDE), static_cast<float>(SIDE));
    viewport->UpdateProjection();
    GRPCAMERA* camera = scene->CreateCamera();
    camera->SetTarget(scene->CreateNode(0.0f, 0.0f, 0.0f));
    camera->SetPosition(0.0f, 0.0f, 60.0f);
    scene->SelectCamera(static_cast<uint32_t>(scene->GetCameras()->Find(camera)));
    GRPPASS* main = scene->GetMainPass();
    main->SetClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("SDF");
    std::vector<GRPELEMENT*> elements;
    for (int32_t o = 0; o < OBJECTS; o++)
    {
      GRPOBJECT* object = new GRPOBJECT();
      GRPNODE* root = object->CreateNode();
      object->SetNode(root);
      for (int32_t e = 0; e < ELEMENTSPEROBJECT; e++)
      {
        GRPNODE* node = object->CreateNode();
        node->LinkTo(root);
        node->SetPosition(static_cast<float>(o % 25 - 12), static_cast<float>(o / 25 - 10),
                          -0.01f * static_cast<float>(e));
        GRPELEMENT* element = new GRPELEMENT();
        element->SetMesh(MakeSquare());
        element->SetNode(node);
        element->SetColor(GRPCOLOR(1.0f, 0.5f, 0.25f, 1.0f));
        element->SetProgram(program);
        if (!object->AddElement(element))
          return false;
        elements.push_back(element);
      }
      if (!scene->Add(object))
        return false;
    }
    for (int32_t p = 1; p < PASSES; p++)
    {
      GRPPASS* pass = scene->CreatePass(XT("plain"), GRPPASSPRIORITY_DEFAULT + p, true);
      if (!pass)
        return false;
      pass->SetUsePassProgram(p % 2 == 0);
      pass->SetProgram(program);
      for (int32_t e = 0; e < ELEMENTSPEROBJECT; e++)
        pass->Add(elements[static_cast<size_t>((p - 1) * ELEMENTSPEROBJECT + e)]);
    }
    return true;
  }

  XLINUXFACTORY platform;
  GRPLINUXFACTORY graphics;
  Display* display = nullptr;
  GRPSCREEN* screen = nullptr;
  GRPCONTEXT* context = nullptr;
};

WORLD& World()
{
  static WORLD world;
  return world;
}

void RenderScene(benchmark::State& state)
{
  WORLD& world = World();
  if (!world.ready)
  {
    state.SkipWithError("no GL context or scene (run on a display: scripts/own-display)");
    return;
  }
  // The first frame uploads the meshes and links the programs.
  world.scene->Render();
  glFinish();
  for (auto _ : state)
  {
    world.scene->Render();
    glFinish();
  }
  state.counters["passes"] = static_cast<double>(world.scene->GetPasses()->GetSize());
  state.counters["elements"] = static_cast<double>(OBJECTS * ELEMENTSPEROBJECT);
}
BENCHMARK(RenderScene)->Unit(benchmark::kMillisecond)->MinTime(5.0);
} // namespace
