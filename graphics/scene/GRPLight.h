// A light source in the scene graph. It is a camera: its node gives the position, its target the
// direction, and its view matrix, viewport and depth render target serve the shadow passes. It packs
// its position, attenuation, cone and colours into the matrices the shaders read as
// "lightDataMatrix", "lightColorMatrix" and "lightSpaceMatrix". Main thread only, but for the readers
// that fill it: it makes GL objects only on the thread whose GL context is current.
#pragma once

#include "GRPCamera.h"
#include "GRPColor.h"
#include "GRPMatrix.h"
#include "GRPVector.h"

// Light types (the interchange format's numbers).
enum GRPLIGHT_TYPE : int32_t
{
  GRPLIGHT_TYPE_POINT = 0,
  GRPLIGHT_TYPE_DIRECTIONAL = 1,
  GRPLIGHT_TYPE_SPOT = 2,
};

// The animated properties of a light (SetAnimationValue types).
constexpr int32_t GRPLIGHT_ANIMATION_COLOR = 5;
constexpr int32_t GRPLIGHT_ANIMATION_INTENSITY = 16;

// Side of the square depth target of a shadow.
constexpr int32_t GRPLIGHT_SHADOWSIZE = 512;

class GRPLIGHT : public GRPCAMERA
{
public:
  // Named "Default Light Name", class tag GRPNAMEDCLASSTAG_LIGHT.
  GRPLIGHT();
  // Publishes GRPMSG_DESTROYED, then the camera part deletes the render target.
  ~GRPLIGHT() override;

  // GRPLIGHT_TYPE.
  int32_t GetType() const { return type; }
  void SetType(int32_t value) { type = value; }
  // The file's decay type; stored and copied.
  int32_t GetDecayType() const { return decaytype; }
  void SetDecayType(int32_t value) { decaytype = value; }
  float GetMultiplier() const { return multiplier; }
  void SetMultiplier(float value) { multiplier = value; }
  float GetIntensity() const { return intensity; }
  void SetIntensity(float value) { intensity = value; }
  float GetConstantAttenuation() const { return constantattenuation; }
  void SetConstantAttenuation(float value) { constantattenuation = value; }
  float GetLinearAttenuation() const { return linearattenuation; }
  void SetLinearAttenuation(float value) { linearattenuation = value; }
  float GetQuadraticAttenuation() const { return quadraticattenuation; }
  void SetQuadraticAttenuation(float value) { quadraticattenuation = value; }
  float GetCubicAttenuation() const { return cubicattenuation; }
  void SetCubicAttenuation(float value) { cubicattenuation = value; }
  void SetAttenuation(float constant, float linear, float quadratic, float cubic);
  // The diffuse colour.
  void SetColor(GRPCOLOR color);
  // A copy of the specular colour, which tints the material colours.
  GRPCOLOR GetColor() const;
  GRPCOLOR& GetDiffuseColor() { return diffusecolor; }
  GRPCOLOR& GetAmbientColor() { return ambientcolor; }
  GRPCOLOR& GetSpecularColor() { return specularcolor; }
  // Spot cone, degrees.
  float GetInnerAngle() const { return innerangle; }
  void SetInnerAngle(float value) { innerangle = value; }
  float GetOuterAngle() const { return outerangle; }
  void SetOuterAngle(float value) { outerangle = value; }
  // The file's unit-scale ratio.
  float GetScaleFactor() const { return scalefactor; }
  void SetScaleFactor(float value) { scalefactor = value; }
  // Factor of the window size SetViewport gives the light's viewport.
  float GetViewportScale() const { return viewportscale; }
  void SetViewportScale(float value) { viewportscale = value; }
  float GetShadowBias() const { return shadowbias; }
  void SetShadowBias(float value) { shadowbias = value; }
  // Towards the target, recomputed for targeted lights.
  const GRPVECTOR& GetDirection() const { return direction; }

  GRPMATRIX* GetLightDataMatrix() { return &lightdatamatrix; }
  GRPMATRIX* GetLightColorMatrix() { return &lightcolormatrix; }
  GRPMATRIX* GetLightSpaceMatrix() { return &lightspacematrix; }

  // Rebuilds the light data and light colour matrices. A spot light without a shadow target gets one
  // when the call runs on the thread whose GL context is current; a reader's call on a loading thread
  // leaves it to the next call on the main thread.
  void UpdateShaderMatrices();
  // When the node moved, brings the light data matrix to the camera of the view matrix and rebuilds
  // the light space matrix (the viewport's projection times the light's view).
  void UpdateViewSpace(const GRPMATRIX& view);
  // Replaces the render target by a 512 x 512 depth target when the viewport has a projection
  // (2D for a targeted light, a cube map for a free one); true.
  bool CreateShadowTarget();

  // Copies the viewport in with its window size times the viewport scale, rebuilds the projection and
  // sets the field of view to 45; true.
  bool SetViewport(GRPVIEWPORT* viewport) override;
  // GRPLIGHT_ANIMATION_COLOR sets one diffuse component (channel X or RED, Y or GREEN, Z or BLUE,
  // ALPHA), GRPLIGHT_ANIMATION_INTENSITY the intensity, every other type goes to the node; then the
  // matrices are rebuilt.
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override;
  // Colours, attenuation, intensity, type and factors, then the mode by type (a directional light takes
  // over the other's target and hangs it below itself), field of view, focal length and up node. False
  // for null.
  bool CopyFrom(GRPLIGHT* other);

  int32_t GetSubjectType() override;
  void Clean() override;

private:
  int32_t decaytype;
  int32_t type;
  GRPVECTOR direction;
  float intensity;
  float multiplier;
  float constantattenuation;
  float linearattenuation;
  float quadraticattenuation;
  float cubicattenuation;
  GRPCOLOR diffusecolor;
  GRPCOLOR ambientcolor;
  GRPCOLOR specularcolor;
  float innerangle;
  float outerangle;
  GRPMATRIX lightdatamatrix;
  GRPMATRIX lightcolormatrix;
  GRPMATRIX lightspacematrix;
  float scalefactor;
  float viewportscale;
  float shadowbias;
};
