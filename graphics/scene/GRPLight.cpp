/*
 * Turns the light's plain fields into shader matrices in two stages that share lightdatamatrix.
 * UpdateShaderMatrices writes the fields as they stand; UpdateViewSpace then overwrites parts of
 * the same matrix with view-space values, so the later of the two calls decides what a shader
 * reads. Setters such as SetColor and SetAttenuation only store, and their values wait for the
 * next rebuild, while SetAnimationValue rebuilds at once. Shadow targets are made on the GL
 * context thread alone, on request or when a spot light without one is rebuilt there.
 */
#include "GRPLight.h"

#include "GRPOpenGLState.h"

#include "XTrace.h"

GRPLIGHT::GRPLIGHT()
{
  Clean();
  SetClassTag(GRPNAMEDCLASSTAG_LIGHT);
}

// Publishes from this body because the object is still a whole light here; once the body ends, the
// light's own members are destroyed before the camera part.
GRPLIGHT::~GRPLIGHT()
{
  PublishDestroyed();
}

void GRPLIGHT::SetAttenuation(float constant, float linear, float quadratic, float cubic)
{
  constantattenuation = constant;
  linearattenuation = linear;
  quadraticattenuation = quadratic;
  cubicattenuation = cubic;
}

void GRPLIGHT::SetColor(GRPCOLOR color)
{
  diffusecolor = color;
}

// GRPMATERIALATTRIBUTES::UploadLit multiplies the material's specular column by this colour, so
// the white that Clean sets leaves the material as it is.
GRPCOLOR GRPLIGHT::GetColor() const
{
  return specularcolor;
}

void GRPLIGHT::UpdateShaderMatrices()
{
  const GRPVECTOR* position = GetPosition();
  // Without a target the direction keeps its last value, at first the (-1, -1, -1) from Clean. A
  // light at (0, 10, 0) aimed at the origin gets (0, -10, 0), normalized to (0, -1, 0).
  if (GetTarget())
  {
    direction = GetTarget()->GetWorldPosition() - *position;
    direction.Normalize();
  }
  float* data = lightdatamatrix.GetData();
  // Three columns of four floats: position, attenuation with intensity, and cone. The constant
  // term goes in with 1 added, so the default of 1 is sent as 2. Elements 12 to 15 are not written
  // here.
  const float columns[12] = {position->x,
                             position->y,
                             position->z,
                             1.0f,
                             constantattenuation + 1.0f,
                             linearattenuation,
                             quadraticattenuation,
                             intensity,
                             innerangle,
                             outerangle,
                             1.0f,
                             1.0f};
  for (int index = 0; index < 12; index++)
    data[index] = columns[index];

  // The array order fixes the column order the shaders see: ambient, diffuse, specular. Each
  // fourth component is forced to 1, so an alpha animated on the diffuse colour does not reach
  // this matrix.
  const GRPCOLOR* colours[3] = {&ambientcolor, &diffusecolor, &specularcolor};
  float* colour = lightcolormatrix.GetData();
  for (int column = 0; column < 3; column++)
  {
    colour[column * 4 + 0] = colours[column]->GetRed();
    colour[column * 4 + 1] = colours[column]->GetGreen();
    colour[column * 4 + 2] = colours[column]->GetBlue();
    colour[column * 4 + 3] = 1.0f;
  }
  colour[12] = 0.0f;
  colour[13] = 0.0f;
  colour[14] = 0.0f;
  colour[15] = 1.0f;

  // Readers fill lights on the loading thread; the target is made once the main thread takes the
  // light in.
  if (type == GRPLIGHT_TYPE_SPOT && !GetRenderTarget() && GRPOPENGLSTATE::IsContextThread())
    CreateShadowTarget();
}

void GRPLIGHT::UpdateViewSpace(const GRPMATRIX& view)
{
  // An unmoved node keeps the matrices of the previous pass, the light space matrix included.
  if (!IsWorldChanged())
    return;
  float* data = lightdatamatrix.GetData();
  const GRPVECTOR position = view.TransformPoint(*GetPosition());
  data[0] = position.x;
  data[1] = position.y;
  data[2] = position.z;
  data[3] = 1.0f;
  // Replaces the raw intensity with a ratio in which 100 means full strength: 100 with both
  // factors at 1 gives 1.0, and 50 with a multiplier of 2 gives 1.0 too.
  data[7] = intensity / 100.0f * scalefactor * multiplier;

  // For a targeted light the third column changes meaning: the target's view-space position takes
  // the place of the cone angles. The node and the look-at matrix are brought up to date before
  // the light space product below reads the view matrix.
  if (GetTarget())
  {
    GRPNODE::Update();
    BuildLookAtMatrix();
    const GRPVECTOR targetposition = view.TransformPoint(*GetTarget()->GetPosition());
    data[8] = targetposition.x;
    data[9] = targetposition.y;
    data[10] = targetposition.z;
    data[11] = 1.0f;
  }

  const GRPMATRIX* projection = GetViewport()->GetProjectionMatrix();
  if (projection)
    lightspacematrix = *projection * *GetViewMatrixPointer();
}

bool GRPLIGHT::CreateShadowTarget()
{
  // Checked before anything is deleted, so a call from a loading thread leaves an existing target
  // untouched.
  if (!GRPOPENGLSTATE::IsContextThread())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPLIGHT::CreateShadowTarget: no GL context on this thread"));
    return false;
  }
  DeleteRenderTarget();
  GRPVIEWPORT* viewport = GetViewport();
  // The old target is already gone at this point. Having no projection counts as success, and a
  // spot light still without a target tries again at its next UpdateShaderMatrices on the context
  // thread.
  if (!viewport->GetProjectionMatrix())
    return true;
  // The square window size must be set before the projection is rebuilt, so that the projection is
  // built for the shape of the depth target.
  viewport->SetWindowSize(static_cast<float>(GRPLIGHT_SHADOWSIZE), static_cast<float>(GRPLIGHT_SHADOWSIZE));
  viewport->UpdateProjection();
  return CreateDepthRenderTarget(GRPLIGHT_SHADOWSIZE, GRPLIGHT_SHADOWSIZE);
}

bool GRPLIGHT::SetViewport(GRPVIEWPORT* other)
{
  if (!other)
    return false;
  GRPVIEWPORT* viewport = GetViewport();
  viewport->CopyFrom(other);
  float width = 0.0f;
  float height = 0.0f;
  other->GetWindowSize(width, height);
  // A 1920 x 1080 window with a viewport scale of 0.5 becomes 960 x 540 for the light.
  viewport->SetWindowSize(width * viewportscale, height * viewportscale);
  viewport->UpdateProjection();
  SetFieldOfView(45.0f);
  return true;
}

bool GRPLIGHT::SetAnimationValue(int32_t animationtype, int32_t channel, double value, double base)
{
  bool result = true;
  const float component = static_cast<float>(value);
  switch (animationtype)
  {
  case GRPLIGHT_ANIMATION_COLOR:
    switch (channel)
    {
    case GRPANIMATIONCHANNEL_X:
    case GRPANIMATIONCHANNEL_RED:
      diffusecolor.SetRed(component);
      break;
    case GRPANIMATIONCHANNEL_Y:
    case GRPANIMATIONCHANNEL_GREEN:
      diffusecolor.SetGreen(component);
      break;
    case GRPANIMATIONCHANNEL_Z:
    case GRPANIMATIONCHANNEL_BLUE:
      diffusecolor.SetBlue(component);
      break;
    case GRPANIMATIONCHANNEL_ALPHA:
      diffusecolor.SetAlpha(component);
      break;
    // A channel that colours do not take changes nothing, yet the call still answers true.
    default:
      break;
    }
    break;
  case GRPLIGHT_ANIMATION_INTENSITY:
    intensity = component;
    break;
  default:
    result = GRPNODE::SetAnimationValue(animationtype, channel, value, base);
    break;
  }
  // Reached for every type, even one the node refused. For a spot light the rebuild may also
  // create the shadow target.
  SetDirty(true);
  UpdateShaderMatrices();
  return result;
}

bool GRPLIGHT::CopyFrom(GRPLIGHT* other)
{
  if (!other)
    return false;
  diffusecolor = other->diffusecolor;
  ambientcolor = other->ambientcolor;
  specularcolor = other->specularcolor;
  decaytype = other->decaytype;
  SetAttenuation(other->constantattenuation, other->linearattenuation, other->quadraticattenuation,
                 other->cubicattenuation);
  intensity = other->intensity;
  type = other->type;
  scalefactor = other->scalefactor;
  multiplier = other->multiplier;
  shadowbias = other->shadowbias;

  // The mode also selects the kind of shadow target: a free point light gets a cube map, the
  // targeted types a 2D one.
  switch (type)
  {
  case GRPLIGHT_TYPE_POINT:
    SetMode(GRPCAMERA_MODE_FREE);
    break;
  case GRPLIGHT_TYPE_DIRECTIONAL:
    if (other->GetTarget())
    {
      SetTarget(other->GetTarget());
      GetTarget()->SetParent(this);
    }
    GetViewport()->SetType(GRPVIEWPORTTYPE_ORTHOGRAPHIC);
    SetMode(GRPCAMERA_MODE_TARGETED);
    break;
  default:
    SetMode(GRPCAMERA_MODE_TARGETED);
    break;
  }

  SetFieldOfView(other->GetFieldOfView());
  SetFocalLength(other->GetFocalLength());
  if (other->GetUpNode())
  {
    SetUpNode(other->GetUpNode());
    GetUpNode()->SetParent(this);
  }
  return true;
}

int32_t GRPLIGHT::GetSubjectType()
{
  return GRPSUBJECTTYPE_LIGHT;
}

void GRPLIGHT::Clean()
{
  // The camera part is reset first, so that the name and values set below are the ones that
  // remain.
  GRPCAMERA::Clean();
  SetName(XT("Default Light Name"));
  decaytype = 0;
  type = GRPLIGHT_TYPE_POINT;
  direction.Set(-1.0f, -1.0f, -1.0f);
  intensity = 100.0f;
  multiplier = 1.0f;
  SetAttenuation(1.0f, 1.0f, 1.0f, 1.0f);
  diffusecolor.Set(1.0f, 1.0f, 1.0f, 1.0f);
  ambientcolor.Set(0.1f, 0.1f, 0.1f, 1.0f);
  specularcolor.Set(1.0f, 1.0f, 1.0f, 1.0f);
  innerangle = 45.0f;
  outerangle = 48.0f;
  lightdatamatrix = GRPMATRIX(0);
  lightcolormatrix = GRPMATRIX(0);
  lightspacematrix = GRPMATRIX(0);
  scalefactor = 1.0f;
  viewportscale = 1.0f;
  shadowbias = 0.00031775407842360437f;
}
