#include "GRPShadowPointLightPass.h"

#include "GRPLight.h"
#include "GRPOpenGLState.h"
#include "GRPRenderTarget.h"
#include "GRPScene.h"
#include "GRPShaderLibrary.h"
#include "GRPShaderProgram.h"
#include "GRPViewport.h"

#include <GL/glew.h>

namespace
{
// Camera rotation (x, y, z degrees; the node turns about x, then y, then z) of each cube face, in the
// GL's face order: the camera looks along +X, -X, +Y, -Y, +Z, -Z with the up the GL's cube map lookup
// expects (-Y, and +Z, -Z for the Y faces), so that each face holds what lies in its direction.
constexpr float FACEROTATIONS[6][3] = {{0, 90, 180}, {0, -90, 180}, {90, 0, 0},
                                       {-90, 0, 0},  {0, 180, 180}, {0, 0, 180}};
// Near enough for casters close to the light while the depth map keeps its precision out to far.
constexpr float NEARPLANE = 0.1f;
constexpr float FARPLANE = 100000.0f;
} // namespace

GRPSHADOWPOINTLIGHTPASS::GRPSHADOWPOINTLIGHTPASS()
{
  iterations = 6;
  passtype = GRPPASSTYPE_SHADOWPOINTLIGHT;
  // Each face camera's matrix goes to the program at Begin; the light's would only be replaced.
  uploadlights = false;
}

bool GRPSHADOWPOINTLIGHTPASS::Ini()
{
  if (!light)
  {
    XSTRING name;
    name.Set(lightname);
    SetLightByName(name.Get());
  }
  if (!light || !scene)
    return true;

  // Set up anew in its scene (set to another light), the pass keeps the viewport and camera it made
  // there: new ones would stay the scene's until its end.
  if (!createdownviewport || !viewport)
    CreateViewport(GRPVIEWPORTTYPE_ORTHOGRAPHIC);
  if (!viewport)
    return true;
  viewport->SetName(XT("OmniView"));
  viewport->SetWindowSize(shadowmapsize, shadowmapsize);
  viewport->SetPosition(0.0f, 0.0f);
  viewport->SetSize(1.0f, 1.0f);
  viewport->SetType(GRPVIEWPORTTYPE_PERSPECTIVE);
  viewport->SetNearFar(NEARPLANE, FARPLANE);
  viewport->SetFieldOfView(90.0f);
  viewport->UpdateProjection();

  if (!createdowncamera || !camera)
    CreateCamera(GRPCAMERA_MODE_FREE);
  if (!camera)
    return true;
  const GRPVECTOR position = light->GetWorldPosition();
  camera->SetPosition(position.x, position.y, position.z);
  camera->SetFieldOfView(90.0f);
  camera->SetViewport(viewport);
  const int32_t side = static_cast<int32_t>(shadowmapsize);
  camera->CreateDepthRenderTarget(side, side);
  CollectShadowCasters();
  program = GRPSHADERLIBRARY::GetInstance()->GetProgramByKey("LSP");
  return true;
}

void GRPSHADOWPOINTLIGHTPASS::SetupIteration()
{
  if (!light || !camera)
    return;
  // The light's world position: its position is already part of its world matrix.
  const GRPVECTOR position = light->GetWorldPosition();
  camera->SetPosition(position.x, position.y, position.z);
  if (viewport)
    viewport->UpdateProjection();
  const float* rotation = FACEROTATIONS[currentiteration % 6];
  camera->SetRotation(rotation[0], rotation[1], rotation[2]);
  camera->GRPNODE::Update();
  camera->Update();
}

void GRPSHADOWPOINTLIGHTPASS::Begin()
{
  if (!light || !camera)
    return;
  if (GRPRENDERTARGET* target = camera->GetRenderTarget())
    target->Bind(currentiteration);
  GRPPASS::Begin();
  // The light-space program places the casters by lightSpaceMatrix: for this face that is the face
  // camera's view and projection, which no light upload gives. Use links the program on its first
  // draw, so its locations are known only after it.
  if (program && GRPSHADERPROGRAM::Use(program) > 0 && program->GetLocations().lightspacematrix != -1)
    glUniformMatrix4fv(program->GetLocations().lightspacematrix, 1, GL_FALSE, viewprojectionmatrix.GetData());
}

void GRPSHADOWPOINTLIGHTPASS::End()
{
  if (!light || !camera)
    return;
  GRPOPENGLSTATE::SetCulling(true, GRPOPENGLSTATE_CULL_BACK);
  if (GRPRENDERTARGET* target = camera->GetRenderTarget())
    target->Unbind();
}
