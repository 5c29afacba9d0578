// A scene-graph node that looks at the scene: free (along its node's -Z axis with its own up vector)
// or targeted (at a target node, optionally with an up node). It keeps the view matrix of the render
// passes, the viewport whose projection it supplies, its viewing frustum and, for shadows and
// environment maps, a render target. Main thread only.
#pragma once

#include "GRPFrustum.h"
#include "GRPMatrix.h"
#include "GRPNode.h"
#include "GRPVector.h"
#include "GRPViewport.h"

class GRPRENDERTARGET;
class GRPTEXTURE;

enum GRPCAMERA_MODE : int32_t
{
  GRPCAMERA_MODE_FREE = 0,
  GRPCAMERA_MODE_TARGETED = 1,
};

// The camera's animated property (SetAnimationValue type); FIELDOFVIEWX and FIELDOFVIEWY are refused,
// and ROLL, which the 3D reader reads, is left to the node, which refuses it too.
constexpr int32_t GRPCAMERA_ANIMATION_FIELDOFVIEW = 13;
constexpr int32_t GRPCAMERA_ANIMATION_FIELDOFVIEWX = 14;
constexpr int32_t GRPCAMERA_ANIMATION_FIELDOFVIEWY = 15;
constexpr int32_t GRPCAMERA_ANIMATION_ROLL = 17;

// A picking ray in world space.
struct GRPRAY
{
  GRPVECTOR start;
  GRPVECTOR direction;
};

class GRPCAMERA : public GRPNODE
{
public:
  // Named "Default Camera Name", class tag GRPNAMEDCLASSTAG_CAMERA, field of view 54.
  GRPCAMERA();
  // Publishes GRPMSG_DESTROYED, then deletes the render target.
  ~GRPCAMERA() override;

  // A node makes the camera targeted; null makes it free and keeps the stored target. The camera
  // watches its target and up node and forgets either when it is destroyed.
  void SetTarget(GRPNODE* node);
  GRPNODE* GetTarget() const { return target; }
  void SetUpNode(GRPNODE* node);
  GRPNODE* GetUpNode() const { return upnode; }
  // GRPCAMERA_MODE.
  void SetMode(int32_t value) { mode = value; }
  int32_t GetMode() const { return mode; }
  // The up direction in the node's frame, used in free mode.
  void SetUpVector(float x, float y, float z);
  const GRPVECTOR& GetUpVector() const { return upvector; }

  // Eye, target point and world up from the node (free) or the target and up nodes (targeted), then
  // the frustum. A camera whose target is gone becomes free.
  void Update() override;
  // Updates the node and the camera, then the right-handed view matrix from eye, target point and
  // world up.
  void BuildLookAtMatrix();
  // The field of view from the focal length, then BuildLookAtMatrix.
  void UpdateFieldOfView();
  // Copies the viewport in; true.
  virtual bool SetViewport(GRPVIEWPORT* viewport);
  GRPVIEWPORT* GetViewport() { return &viewport; }
  GRPMATRIX GetViewMatrix() const { return viewmatrix; }
  GRPMATRIX* GetViewMatrixPointer() { return &viewmatrix; }

  // GRPCAMERA_ANIMATION_FIELDOFVIEW sets the field of view; FIELDOFVIEWX and FIELDOFVIEWY are refused;
  // every other type goes to the node.
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override;
  // The values a camera takes from a file, the mode and the up vector; target and up node stay.
  void CopyFrom(GRPCAMERA* other);

  // A width x height depth texture (2D when targeted, a cube map when free), kept by the material
  // library, in a new render target that replaces the old one. False for a size that is not positive
  // or when the texture, its material or the framebuffer cannot be made. Asked again for the target it
  // has (a pass set up anew), the camera keeps it: the library keeps every texture it is given until
  // its end, so a new one at every set-up would pile up there.
  bool CreateDepthRenderTarget(int32_t width, int32_t height);
  // The same with an RGBA colour texture.
  bool CreateColourRenderTarget(int32_t width, int32_t height);
  GRPRENDERTARGET* GetRenderTarget() const { return rendertarget; }
  GRPTEXTURE* GetDepthTexture() const { return depthtexture; }
  GRPTEXTURE* GetColourTexture() const { return colourtexture; }
  uint32_t GetTextureHandle() const { return texturehandle; }

  // The world-space ray through the viewport pixel (x to the right, y up), from the eye.
  GRPRAY GetRay(float x, float y);
  // Places the camera on the sphere around its target (or the origin) through its current distance,
  // at angle a about z and b from the z axis (radians); true.
  bool Orbit(float a, float b);

  GRPFRUSTUM* GetFrustum() { return &frustum; }
  const GRPVECTOR& GetEye() const { return eye; }
  const GRPVECTOR& GetTargetPoint() const { return targetpoint; }
  const GRPVECTOR& GetWorldUp() const { return worldup; }
  void SetWorldUp(const GRPVECTOR& up) { worldup = up; }
  const GRPVECTOR& GetForwardAxis() const { return forwardaxis; }
  const GRPVECTOR& GetRightAxis() const { return rightaxis; }
  const GRPVECTOR& GetUpAxis() const { return upaxis; }

  float GetNear() const { return nearplane; }
  void SetNear(float value) { nearplane = value; }
  float GetFar() const { return farplane; }
  void SetFar(float value) { farplane = value; }
  // Degrees, vertical.
  float GetFieldOfView() const { return fieldofview; }
  void SetFieldOfView(float value) { fieldofview = value; }
  // Millimetres.
  float GetFocalLength() const { return focallength; }
  void SetFocalLength(float value) { focallength = value; }
  bool IsFocalLengthGiven() const { return focallengthgiven; }
  void SetFocalLengthGiven(bool on) { focallengthgiven = on; }
  GRPVECTOR* GetInterestPosition() { return &interestposition; }
  void SetAspect(float width, float height);
  float GetAspectWidth() const { return aspectwidth; }
  float GetAspectHeight() const { return aspectheight; }
  // Values the scene files carry and the camera only copies and saves.
  void SetSecondSize(float width, float height);
  float GetSecondWidth() const { return secondwidth; }
  float GetSecondHeight() const { return secondheight; }
  GRPVECTOR* GetSpareVector() { return &sparevector; }
  float GetSpareFloat() const { return sparefloat; }
  void SetSpareFloat(float value) { sparefloat = value; }
  float* GetSpareFloats() { return sparefloats; }

  // GRPMSG_DESTROYED of the target or up node forgets that node.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  int32_t GetSubjectType() override;
  void Clean() override;

protected:
  // Detaches the children, then publishes GRPMSG_DESTROYED while the object is whole.
  void PublishDestroyed();
  // Deletes the render target; its texture stays the material library's.
  void DeleteRenderTarget();

private:
  // The texture in the material library and a new render target with it at the attachment.
  bool CreateRenderTarget(GRPTEXTURE* texture, const XCHAR* mask, int32_t width, int32_t height,
                          uint32_t attachment);
  // Whether the render target draws into the texture, of that size and of the kind the camera's mode
  // makes (2D or cube map).
  bool DrawsInto(GRPTEXTURE* texture, int32_t width, int32_t height);
  // Stops watching the node unless it is still the target, the up node or the parent.
  void Unwatch(GRPNODE* node);

  int32_t mode;
  GRPMATRIX viewmatrix;
  GRPVECTOR sparevector;
  GRPVECTOR upvector;
  GRPVECTOR interestposition;
  float aspectwidth;
  float aspectheight;
  float secondwidth;
  float secondheight;
  float nearplane;
  float farplane;
  float fieldofview;
  float sparefloat;
  float focallength;
  float sparefloats[3];
  bool focallengthgiven;
  GRPNODE* target = nullptr;
  GRPNODE* upnode = nullptr;
  GRPVIEWPORT viewport;
  GRPVECTOR forwardaxis;
  GRPVECTOR rightaxis;
  GRPVECTOR upaxis;
  GRPVECTOR eye;
  GRPVECTOR targetpoint;
  GRPVECTOR worldup;
  GRPRENDERTARGET* rendertarget = nullptr;
  GRPTEXTURE* depthtexture;
  GRPTEXTURE* colourtexture;
  uint32_t texturehandle;
  GRPFRUSTUM frustum;
};
