// A named surface: material attributes, a shading-model name and texture layers, each a texture on
// a texture unit. Materials are animation targets for their colours and factors.
#pragma once

#include "GRPInterfaceAnimable.h"
#include "GRPMaterialAttributes.h"
#include "XMap.h"
#include "XString.h"

#include <cstdint>

class GRPTEXTURE;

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

  // Colour types 5, 7, 8, 9 take the component the channel names (1 or 7 red, 2 or 8 green, 3 or 9
  // blue, 10 alpha); 6 diffuse factor, 10 shininess exponent, 11 specular factor, 12 opacity,
  // 18 value B. These types mark the attributes dirty and answer true; the base is not used.
  bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) override;

private:
  void Construct();

  XMAP<uint32_t, GRPTEXTURE*> layers;
  GRPMATERIALATTRIBUTES attributes;
  XSTRING shadingmodel;
};
