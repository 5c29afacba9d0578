#include "GRPEnvironmentMapPass.h"

#include "GRPCamera.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPRenderTarget.h"
#include "GRPScene.h"
#include "GRPViewport.h"
#include "XTrace.h"

#include <GL/glew.h>

namespace
{
constexpr int32_t SIDE = 512;
// Camera rotation (x, y, z degrees; the node turns about x, then y, then z) of each cube face, in the
// GL's face order: the camera looks along +X, -X, +Y, -Y, +Z, -Z with the up the GL's cube map lookup
// expects (-Y, and +Z, -Z for the Y faces), so that each face holds what lies in its direction.
constexpr float FACEROTATIONS[6][3] = {{0, 90, 180}, {0, -90, 180}, {90, 0, 0},
                                       {-90, 0, 0},  {0, 180, 180}, {0, 0, 180}};
} // namespace

GRPENVIRONMENTMAPPASS::GRPENVIRONMENTMAPPASS() : GRPPASS(XT("EnvironmentMapping"))
{
  Clean();
  renderstate =
      GRPPASSSTATE_DEPTHTEST | GRPPASSSTATE_DEPTHWRITE | GRPPASSSTATE_COLORWRITE | GRPPASSSTATE_CULLING;
  culling = true;
  depthwrite = true;
  depthtest = true;
  colorwrite = true;
  uploadlights = true;
  priority = GRPPASSPRIORITY_DEPTHMAPS;
  clearmask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  iterations = 6;
  material = GRPMATERIALLIBRARY::GetInstance()->CreateMaterial(GetName()->Get());
  passtype = GRPPASSTYPE_ENVIRONMENTMAP;
}

void GRPENVIRONMENTMAPPASS::Clean()
{
  node = nullptr;
  camera = nullptr;
  texture = nullptr;
  material = nullptr;
}

bool GRPENVIRONMENTMAPPASS::Ini()
{
  if (!scene)
    return true;
  // A camera of an earlier Ini that stood in for the node belongs to the scene, which may have deleted
  // it since: the new camera takes its place.
  if (createdowncamera && node == camera)
    node = nullptr;
  CreateViewport(GRPVIEWPORTTYPE_ORTHOGRAPHIC);
  if (!viewport)
    return true;
  viewport->SetName(XT("EnvView"));
  viewport->SetWindowSize(static_cast<float>(SIDE), static_cast<float>(SIDE));
  viewport->SetPosition(0.0f, 0.0f);
  viewport->SetSize(1.0f, 1.0f);
  viewport->SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
  viewport->SetNearFar(0.01f, 100000.0f);
  viewport->SetFieldOfView(90.0f);
  viewport->UpdateProjection();

  CreateCamera(GRPCAMERA_MODE_FREE);
  if (!camera)
    return true;
  if (node)
    camera->LinkTo(node);
  else
    node = camera;
  camera->SetPosition(0.0f, 0.0f, 0.0f);
  camera->SetFieldOfView(90.0f);
  camera->SetViewport(viewport);

  if (!camera->CreateColourRenderTarget(SIDE, SIDE))
    return true;
  texture = camera->GetColourTexture();
  // The reflective programs sample the environment as a cube map on the reflection layer's unit.
  if (material && !material->AddLayer(GRPMATERIAL_LAYER_REFLECTION, texture))
    XTRACE::PrintLevel(XTRACELEVEL_INFO,
                       XT("GRPENVIRONMENTMAPPASS::Ini: the material keeps its earlier environment map"));
  return true;
}

void GRPENVIRONMENTMAPPASS::SetTarget(GRPNODE* value)
{
  GRPNODE* before = node;
  node = value;
  if (!Rewatch(value, before))
  {
    node = nullptr;
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPENVIRONMENTMAPPASS::SetTarget: no memory to watch the node of %s"),
                       GetName()->Get());
  }
  // The camera set up around the earlier node moves to the new one, or, without one, stands in for it.
  if (node == before || !camera || !createdowncamera)
    return;
  if (node)
  {
    camera->LinkTo(node);
    return;
  }
  camera->Detach();
  node = camera;
}

void GRPENVIRONMENTMAPPASS::LeaveScene()
{
  // A camera standing in for the node is the scene's, and goes with the rest of what the scene made.
  if (createdowncamera && node == camera)
    node = nullptr;
  GRPPASS::LeaveScene();
}

bool GRPENVIRONMENTMAPPASS::Keeps(const GRPSUBJECT* subject) const
{
  return GRPPASS::Keeps(subject) || (subject && subject == static_cast<const GRPSUBJECT*>(node));
}

bool GRPENVIRONMENTMAPPASS::Notify(int32_t code, GRPSUBJECT* subject)
{
  // Matched by address: the node is half destroyed.
  if (code != GRPMSG_DESTROYED || !subject || subject != static_cast<GRPSUBJECT*>(node))
    return GRPPASS::Notify(code, subject);
  const bool standin = node == camera;
  node = nullptr;
  // The camera that stood in is the pass's camera, which the pass forgets as any.
  if (standin)
    return GRPPASS::Notify(code, subject);
  if (scene)
    XTRACE::PrintLevel(XTRACELEVEL_WARNING,
                       XT("GRPENVIRONMENTMAPPASS::Notify: the node of %s went; its camera stands in"),
                       GetName()->Get());
  node = camera;
  return true;
}

void GRPENVIRONMENTMAPPASS::SetupIteration()
{
  if (viewport)
    viewport->UpdateProjection();
  if (!camera)
    return;
  const float* rotation = FACEROTATIONS[currentiteration % 6];
  camera->SetRotation(rotation[0], rotation[1], rotation[2]);
  camera->GRPNODE::Update();
  camera->Update();
}

void GRPENVIRONMENTMAPPASS::Begin()
{
  if (camera && camera->GetRenderTarget())
    camera->GetRenderTarget()->Bind(currentiteration);
  GRPPASS::Begin();
}

void GRPENVIRONMENTMAPPASS::End()
{
  if (camera && camera->GetRenderTarget())
    camera->GetRenderTarget()->Unbind();
}
