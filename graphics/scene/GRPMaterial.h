// A named surface: material attributes, a shading-model name and texture layers, each a texture on
// a texture unit. Materials are animation targets for their colours and factors.
#pragma once

#include "GRPInterfaceAnimable.h"
#include "GRPMaterialAttributes.h"
#include "XMap.h"
#include "XString.h"

#include <cstdint>

class GRPTEXTURE;

// The animated properties of a material (SetAnimationValue types); the colours take the colour channels
// (GRPANIMATIONCHANNEL_X/_RED... in GRPInterfaceAnimable.h).
constexpr int32_t GRPMATERIAL_ANIMATION_DIFFUSECOLOR = 5;
constexpr int32_t GRPMATERIAL_ANIMATION_DIFFUSEFACTOR = 6;
constexpr int32_t GRPMATERIAL_ANIMATION_SPECULARCOLOR = 7;
constexpr int32_t GRPMATERIAL_ANIMATION_EMISSIVECOLOR = 8;
constexpr int32_t GRPMATERIAL_ANIMATION_AMBIENTCOLOR = 9;
constexpr int32_t GRPMATERIAL_ANIMATION_SHININESSEXPONENT = 10;
constexpr int32_t GRPMATERIAL_ANIMATION_SPECULARFACTOR = 11;
constexpr int32_t GRPMATERIAL_ANIMATION_OPACITY = 12; // the files' "TransparencyFactor"
constexpr int32_t GRPMATERIAL_ANIMATION_VALUEB = 18;

// Texture units with a fixed meaning; the readers use further units for other maps.
constexpr uint32_t GRPMATERIAL_LAYER_BASE = 0;
constexpr uint32_t GRPMATERIAL_LAYER_REFLECTION = 10;

class GRPMATERIAL : public GRPINTERFACEANIMABLE
{
public:
  GRPMATERIAL();
  explicit GRPMATERIAL(const XCHAR* name);
  // The layer textures stay: a material never owns them.
  ~GRPMATERIAL() override;

  // Shading model "lambert", no layers, white colours, diffuse factor 1, attributes packed once.
  void Clean();

  GRPMATERIALATTRIBUTES& GetAttributes() { return attributes; }

  // Puts the texture on the unit; false for a null texture or a unit that already holds one.
  bool AddLayer(uint32_t unit, GRPTEXTURE* texture);
  // AddLayer on the next unit: the current number of layers.
  bool AddTexture(GRPTEXTURE* texture);
  // The texture on the unit, null when none.
  GRPTEXTURE* GetLayer(uint32_t unit) const;
  // Unit to texture, in the order the layers were added.
  const XMAP<uint32_t, GRPTEXTURE*>& GetLayers() const { return layers; }

  const XSTRING& GetShadingModel() const { return shadingmodel; }
  void SetShadingModel(const XSTRING& name);

  // Binds every layer texture to its unit, uploading it on first use (main thread only).
  bool Select();

  // The GRPMATERIAL_ANIMATION_* types. The colours take the component the channel names (X or RED,
  // Y or GREEN, Z or BLUE, ALPHA; another channel changes nothing). These types mark the attributes
  // dirty and answer true; the base is not used.
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override;

private:
  void Construct();

  XMAP<uint32_t, GRPTEXTURE*> layers;
  GRPMATERIALATTRIBUTES attributes;
  XSTRING shadingmodel;
};
