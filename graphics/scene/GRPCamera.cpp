/*
 * Turns a scene node's placement into what a render pass needs: eye, target point, world up, view
 * matrix and frustum. BuildLookAtMatrix drives that path: it refreshes the node, lets Update
 * derive the three vectors for the current mode, then forms the axes and the matrix, which GetRay
 * later inverts. The target and up node are borrowed and watched as subjects, so replacing one
 * goes through Unwatch and their destruction arrives in Notify. One render target serves both the
 * depth and the colour texture; the textures belong to the material library, the render target to
 * the camera.
 */
#include "GRPCamera.h"

#include "GRPMaterialLibrary.h"
#include "GRPOpenGLState.h"
#include "GRPRenderTarget.h"
#include "GRPTexture.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <cmath>
#include <new>

// Last: the X headers define macros (None, Bool) that would break the headers above.

namespace
{
constexpr uint32_t CUBEFACES = 6;

// An empty cube map of the size whose GL texture is made here, as render targets need it: the texture
// classes upload cube maps only from bitmaps. Null when the size passes the limits or GL gives no name.
GRPTEXTURE* CreateCubeTexture(int32_t width, int32_t height, bool depth)
{
  GRPTEXTURE* texture = new (std::nothrow) GRPTEXTURE();
  if (!texture)
    return nullptr;
  const uint8_t bytes = depth ? 2 : 1;
  const uint8_t channels = depth ? 1 : 4;
  if (!texture->CreateEmpty(static_cast<uint32_t>(width), static_cast<uint32_t>(height), bytes, channels,
                            depth ? GRPTEXTURE_TYPE_DEPTH : 0))
  {
    delete texture;
    return nullptr;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  if (!name)
  {
    delete texture;
    return nullptr;
  }
  texture->GetHandles().Add(name);
  GRPOPENGLSTATE::BindTexture(0, GL_TEXTURE_CUBE_MAP, name);
  for (uint32_t face = 0; face < CUBEFACES; face++)
  {
    // The six face targets are consecutive GL constants (+X, -X, +Y, -Y, +Z, -Z), so adding the
    // index reaches each. The null data only reserves storage.
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
    if (depth)
      glTexImage2D(target, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    else
      glTexImage2D(target, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  // Only level 0 exists, so the minifying filter must be one without mipmaps; GL's default expects
  // them and would leave the texture incomplete.
  const GLint filter = depth ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  return texture;
}

// A zero-filled 2D texture; null when the size passes the limits or GL gives no name.
GRPTEXTURE* CreateFlatTexture(int32_t width, int32_t height, bool depth)
{
  GRPTEXTURE* texture = new (std::nothrow) GRPTEXTURE();
  if (!texture)
    return nullptr;
  const uint8_t bytes = depth ? 2 : 4;
  // Widened before multiplying: 65536 x 65536 x 4 bytes would not fit 32 bits.
  const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * bytes;
  if (!texture->CreateFromData(nullptr, size, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                               bytes, static_cast<uint8_t>(bytes * 8), depth ? GRPTEXTURE_TYPE_DEPTH : 0) ||
      !texture->GetHandle())
  {
    delete texture;
    return nullptr;
  }
  return texture;
}
} // namespace

GRPCAMERA::GRPCAMERA()
{
  // Clean reads target, upnode and rendertarget, which is why those have initialisers in the
  // class. It also sets a field of view of 45, so the 54 below has to come after it.
  Clean();
  SetName(XT("Default Camera Name"));
  SetClassTag(GRPNAMEDCLASSTAG_CAMERA);
  viewmatrix.LoadIdentity();
  worldup.Set(0.0f, 1.0f, 0.0f);
  upvector.Set(0.0f, 1.0f, 0.0f);
  interestposition.Set(0.0f, 0.0f, -1.0f);
  eye.Set(0.0f, 0.0f, 0.0f);
  fieldofview = 54.0f;
}

GRPCAMERA::~GRPCAMERA()
{
  PublishDestroyed();
  delete rendertarget;
  rendertarget = nullptr;
}

void GRPCAMERA::SetTarget(GRPNODE* node)
{
  if (!node)
  {
    // The stored target stays watched and Orbit still circles it, although Update no longer reads
    // it in this mode.
    mode = GRPCAMERA_MODE_FREE;
    return;
  }
  // The member is replaced before Unwatch runs, since Unwatch keeps a node that is still the
  // target, the up node or the parent. A former target that is also the up node therefore stays
  // watched.
  GRPNODE* previous = target;
  target = node;
  mode = GRPCAMERA_MODE_TARGETED;
  SubscribeTo(node);
  if (previous != node)
    Unwatch(previous);
}

void GRPCAMERA::SetUpNode(GRPNODE* node)
{
  GRPNODE* previous = upnode;
  upnode = node;
  if (node)
    SubscribeTo(node);
  if (previous != node)
    Unwatch(previous);
}

void GRPCAMERA::SetUpVector(float x, float y, float z)
{
  upvector.Set(x, y, z);
}

void GRPCAMERA::Update()
{
  // Notify only clears the pointer; the fall back to free mode happens here.
  if (!target)
    mode = GRPCAMERA_MODE_FREE;

  if (mode == GRPCAMERA_MODE_FREE)
  {
    const GRPMATRIX* placement = GetWorldMatrixPointer();
    eye = placement->TransformPoint(0.0f, 0.0f, 0.0f);
    targetpoint = placement->TransformPoint(0.0f, 0.0f, -1.0f);
    worldup = GetRotationMatrix()->TransformPoint(upvector);
  }
  else if (mode == GRPCAMERA_MODE_TARGETED)
  {
    GRPNODE* nodes[] = {target, upnode};
    for (GRPNODE* node : nodes)
    {
      if (!node)
        continue;
      // The node's own update: a target that is a camera aiming back must not update this one again.
      node->SetDirty(true);
      node->GRPNODE::Update();
      node->UpdateWorldMatrix();
    }
    eye = GetWorldMatrixPointer()->TransformPoint(0.0f, 0.0f, 0.0f);
    targetpoint = target->GetWorldMatrixPointer()->TransformPoint(0.0f, 0.0f, 0.0f);
    // The up node's world position itself serves as the up direction, measured from the world
    // origin: a node at (0,10,0) gives straight up once BuildLookAtMatrix has normalised it.
    // Without an up node the camera's own Y axis is used, not upvector.
    if (upnode)
      worldup = upnode->GetWorldMatrixPointer()->TransformPoint(0.0f, 0.0f, 0.0f);
    else
      worldup = GetRotationMatrix()->TransformPoint(0.0f, 1.0f, 0.0f);
  }
  else
  {
    return;
  }
  frustum.Update(this);
}

void GRPCAMERA::BuildLookAtMatrix()
{
  // The order matters: the world matrix must be current before Update reads the eye from it, and
  // Update must have run before the axes are formed. Post-rotation stays off after the call.
  SetDirty(true);
  SetPostRotationEnabled(false);
  GRPNODE::Update();
  UpdateWorldMatrix();
  Update();

  worldup.Normalize();
  // Points from the target back to the eye, because the view looks along its -Z axis. With the eye
  // at (0,0,5), the target at the origin and Y up, forward is (0,0,1), right (1,0,0) and up
  // (0,1,0). World up must not be parallel to it, or the cross product has no length to normalise.
  forwardaxis = eye - targetpoint;
  forwardaxis.Normalize();
  rightaxis = worldup.CrossProduct(forwardaxis);
  rightaxis.Normalize();
  upaxis = forwardaxis.CrossProduct(rightaxis);
  upaxis.Normalize();

  const GRPVECTOR& r = rightaxis;
  const GRPVECTOR& u = upaxis;
  const GRPVECTOR& f = forwardaxis;
  // The inverse of the camera's placement: the axes are laid out transposed, and the last four
  // values move the eye to the origin. In the example above the translation is (0,0,-5), so the
  // target lands five units ahead on -Z.
  viewmatrix =
      GRPMATRIX(r.x, u.x, f.x, 0.0f, r.y, u.y, f.y, 0.0f, r.z, u.z, f.z, 0.0f, -GRPVECTOR::DotProduct(r, eye),
                -GRPVECTOR::DotProduct(u, eye), -GRPVECTOR::DotProduct(f, eye), 1.0f);

  SetDirty(false);
  SetWorldChanged(true);
}

void GRPCAMERA::UpdateFieldOfView()
{
  // The angle falls as the focal length grows: the default 35 gives a ratio of 2.447 and about
  // 54.5 degrees, 14.30451 gives a ratio of 1 and about 104. A negative length would make pow
  // return NaN.
  const double ratio = static_cast<double>(focallength) / 14.30451;
  fieldofview = static_cast<float>(204.838326 / (std::pow(ratio, 1.180062) + 1.0) + 1.595374);
  BuildLookAtMatrix();
}

bool GRPCAMERA::SetViewport(GRPVIEWPORT* other)
{
  viewport.CopyFrom(other);
  return true;
}

bool GRPCAMERA::SetAnimationValue(int32_t type, int32_t channel, double value, double base)
{
  switch (type)
  {
  case GRPCAMERA_ANIMATION_FIELDOFVIEW:
    // Neither the focal length nor the view matrix follows; a later UpdateFieldOfView replaces
    // this value with one from the focal length.
    fieldofview = static_cast<float>(value);
    return true;
  case GRPCAMERA_ANIMATION_FIELDOFVIEWX:
  case GRPCAMERA_ANIMATION_FIELDOFVIEWY:
    return false;
  default:
    return GRPNODE::SetAnimationValue(type, channel, value, base);
  }
}

void GRPCAMERA::CopyFrom(GRPCAMERA* other)
{
  if (!other)
    return;
  aspectwidth = other->aspectwidth;
  aspectheight = other->aspectheight;
  secondwidth = other->secondwidth;
  secondheight = other->secondheight;
  for (int index = 0; index < 3; index++)
    sparefloats[index] = other->sparefloats[index];
  SetMaterialAttributes(*other->GetMaterialAttributes());
  nearplane = other->nearplane;
  farplane = other->farplane;
  focallength = other->focallength;
  fieldofview = other->fieldofview;
  interestposition = other->interestposition;
  sparefloat = other->sparefloat;
  // Copied without the target, so a camera that has none of its own turns free again at its next
  // Update.
  mode = other->mode;
  sparevector = other->sparevector;
  upvector = other->upvector;
  SetPreRotationEnabled(other->IsPreRotationEnabled());
  SetPostRotationEnabled(other->IsPostRotationEnabled());
  SetDirty(true);
  SetChanged(true, true, true);
}

bool GRPCAMERA::CreateDepthRenderTarget(int32_t width, int32_t height)
{
  if (width <= 0 || height <= 0)
    return false;
  if (!GRPOPENGLSTATE::IsContextThread())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPCAMERA::CreateDepthRenderTarget: no GL context on this thread"));
    return false;
  }
  if (DrawsInto(depthtexture, width, height))
    return true;
  // The mode at this moment decides the kind of texture. Switching it later makes DrawsInto fail,
  // so the next request builds a new target even for the same size.
  const bool flat = mode == GRPCAMERA_MODE_TARGETED;
  GRPTEXTURE* texture =
      flat ? CreateFlatTexture(width, height, true) : CreateCubeTexture(width, height, true);
  if (!texture)
    return false;
  if (!CreateRenderTarget(texture, XT("%s::DepthRenderTexture"), width, height, GL_DEPTH_ATTACHMENT))
    return false;
  depthtexture = texture;
  return true;
}

bool GRPCAMERA::CreateColourRenderTarget(int32_t width, int32_t height)
{
  if (width <= 0 || height <= 0)
    return false;
  if (!GRPOPENGLSTATE::IsContextThread())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPCAMERA::CreateColourRenderTarget: no GL context on this thread"));
    return false;
  }
  if (DrawsInto(colourtexture, width, height))
    return true;
  const bool flat = mode == GRPCAMERA_MODE_TARGETED;
  GRPTEXTURE* texture =
      flat ? CreateFlatTexture(width, height, false) : CreateCubeTexture(width, height, false);
  if (!texture)
    return false;
  if (!CreateRenderTarget(texture, XT("%s::DiffuseRenderTexture"), width, height, GL_COLOR_ATTACHMENT0))
    return false;
  // The depth texture pointer is left alone, but the shared render target now draws into the
  // colour texture, so a following depth request builds a new one.
  colourtexture = texture;
  return true;
}

bool GRPCAMERA::CreateRenderTarget(GRPTEXTURE* texture, const XCHAR* mask, int32_t width, int32_t height,
                                   uint32_t attachment)
{
  XSTRING name;
  name.Format(mask, GetName()->Get());
  texture->SetName(name.Get());
  // From here on the library owns the texture, also when it refuses it.
  if (!GRPMATERIALLIBRARY::GetInstance()->CreateMaterialFromTexture(texture))
    return false;

  // The old render target is dropped only once the library has accepted the texture, so a refusal
  // leaves the camera with the one it had.
  delete rendertarget;
  rendertarget = new (std::nothrow) GRPRENDERTARGET(width, height);
  if (!rendertarget)
    return false;
  if (!rendertarget->Create(texture, attachment))
  {
    delete rendertarget;
    rendertarget = nullptr;
    return false;
  }
  rendertarget->Unbind();
  texturehandle = texture->GetHandle();
  return true;
}

bool GRPCAMERA::DrawsInto(GRPTEXTURE* texture, int32_t width, int32_t height)
{
  return texture && rendertarget && texturehandle == texture->GetHandle() &&
         texture->IsCubeMap() == (mode != GRPCAMERA_MODE_TARGETED) &&
         texture->GetWidth() == static_cast<float>(width) && texture->GetHeight() == static_cast<float>(height);
}

GRPRAY GRPCAMERA::GetRay(float x, float y)
{
  float width = 0.0f;
  float height = 0.0f;
  viewport.GetPixelSize(width, height);
  // Maps pixels to -1..1 across the viewport: in a width of 1080, x 0 gives -1, 540 gives 0 and
  // 1080 gives 1. The viewport must have a size, since it divides here.
  const float nx = x / width * 2.0f - 1.0f;
  const float ny = y / height * 2.0f - 1.0f;

  // Half the vertical angle, in radians: 54 degrees gives tan 27, about 0.51.
  const float tangent = static_cast<float>(std::tan(static_cast<double>(fieldofview) / 2.0 * M_PI / 180.0));
  const GRPVECTOR direction(tangent * viewport.GetAspectRatio() * nx, tangent * ny, -nearplane);

  // The inverse takes view space to world space, so the view matrix has to be current before a ray
  // is asked for.
  GRPMATRIX inverse = viewmatrix;
  inverse.Inverse();
  GRPRAY ray;
  ray.start = inverse.TransformPoint(0.0f, 0.0f, 0.0f);
  const GRPVECTOR farpoint = inverse.TransformPoint(direction);
  // Subtracting the start cancels the translation and leaves a pure direction.
  ray.direction = farpoint - ray.start;
  ray.direction.Normalize();

  const GRPVECTOR* position = GetPosition();
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Screen pos: [%f,%f]"), static_cast<double>(x),
                     static_cast<double>(y));
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Camera pos: [%f,%f,%f]"), static_cast<double>(position->x),
                     static_cast<double>(position->y), static_cast<double>(position->z));
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Ray start: [%f,%f,%f]"), static_cast<double>(ray.start.x),
                     static_cast<double>(ray.start.y), static_cast<double>(ray.start.z));
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Ray direction: [%f,%f,%f]"), static_cast<double>(ray.direction.x),
                     static_cast<double>(ray.direction.y), static_cast<double>(ray.direction.z));
  return ray;
}

bool GRPCAMERA::Orbit(float a, float b)
{
  GRPVECTOR centre(0.0f, 0.0f, 0.0f);
  if (target)
    centre = *target->GetPosition();
  const GRPVECTOR* position = GetPosition();
  const float distance = (*position - centre).GetLength();
  // With a distance of 10, b = 0 puts the camera 10 above the centre on z, and a = 0 with b = pi/2
  // puts it 10 along x. The view matrix is not rebuilt here.
  SetPosition(centre.x + std::cos(a) * distance * std::sin(b),
              centre.y + std::sin(a) * distance * std::sin(b), centre.z + std::cos(b) * distance);
  return true;
}

void GRPCAMERA::SetAspect(float width, float height)
{
  aspectwidth = width;
  aspectheight = height;
}

void GRPCAMERA::SetSecondSize(float width, float height)
{
  secondwidth = width;
  secondheight = height;
}

bool GRPCAMERA::Notify(int32_t code, GRPSUBJECT* subject)
{
  if (code == GRPMSG_DESTROYED && subject)
  {
    // Compared as subjects: the node is half destroyed already.
    if (target && static_cast<GRPSUBJECT*>(target) == subject)
      target = nullptr;
    if (upnode && static_cast<GRPSUBJECT*>(upnode) == subject)
      upnode = nullptr;
  }
  return GRPNODE::Notify(code, subject);
}

int32_t GRPCAMERA::GetSubjectType()
{
  return GRPSUBJECTTYPE_CAMERA;
}

void GRPCAMERA::Clean()
{
  // The members are cleared before Unwatch, which would otherwise keep watching them as the
  // current target and up node.
  GRPNODE* oldtarget = target;
  GRPNODE* oldupnode = upnode;
  target = nullptr;
  upnode = nullptr;
  Unwatch(oldtarget);
  Unwatch(oldupnode);

  GRPNODE::Clean();
  SetPreRotationEnabled(true);
  SetPostRotationEnabled(true);
  SetChanged(true, true, true);
  SetDirty(true);

  mode = GRPCAMERA_MODE_FREE;
  viewmatrix.LoadIdentity();
  sparevector.Set(0.0f, 0.0f, 0.0f, 0.0f);
  upvector.Set(0.0f, 1.0f, 0.0f);
  interestposition.Set(0.0f, 0.0f, -1.0f);
  aspectwidth = 1080.0f;
  aspectheight = 960.0f;
  secondwidth = 1080.0f;
  secondheight = 960.0f;
  nearplane = 1.0f;
  farplane = 10000000.0f;
  fieldofview = 45.0f;
  sparefloat = 43.456f;
  focallength = 35.0f;
  for (float& value : sparefloats)
    value = 0.0f;
  focallengthgiven = false;
  forwardaxis.Set(0.0f, 0.0f, 0.0f, 0.0f);
  rightaxis.Set(0.0f, 0.0f, 0.0f, 0.0f);
  upaxis.Set(0.0f, 0.0f, 0.0f, 0.0f);
  eye.Set(0.0f, 0.0f, 0.0f, 0.0f);
  targetpoint.Set(0.0f, 0.0f, 0.0f, 0.0f);
  worldup.Set(0.0f, 1.0f, 0.0f);
  delete rendertarget;
  rendertarget = nullptr;
  depthtexture = nullptr;
  colourtexture = nullptr;
  texturehandle = 0;
  frustum.Clean();
}

void GRPCAMERA::PublishDestroyed()
{
  // Children must not keep a parent that is going; then observers hear of the end while the camera
  // is still whole.
  XVECTOR<GRPOBSERVER*>& observers = GetObservers();
  for (uint32_t index = 0; index < observers.GetSize(); index++)
  {
    // Children observe their parent, but so do cameras aiming at this one; only observers whose
    // parent is this camera are detached, the others just get the message.
    GRPATTACHEABLE* child = dynamic_cast<GRPATTACHEABLE*>(observers.FastGet(index));
    if (child && child->GetParent() == this)
      child->Detach();
  }
  Publish(GRPMSG_DESTROYED);
}

void GRPCAMERA::DeleteRenderTarget()
{
  // The texture pointers and the handle remain; DrawsInto also tests the render target, so the
  // next request still makes a new one.
  delete rendertarget;
  rendertarget = nullptr;
}

void GRPCAMERA::Unwatch(GRPNODE* node)
{
  // A node can be target, up node and parent at once, so watching may end only when no role is
  // left. Callers change the member first.
  if (node && node != target && node != upnode && node != GetParent())
    RemoveSubject(node);
}
