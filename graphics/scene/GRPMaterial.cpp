/*
 * Keeps the texture layers as a map from unit to texture and passes animated values on to the
 * attributes. Drawing goes through Select, which uploads the textures before binding them.
 * Animation goes through SetAnimationValue, which writes colours in place and then marks the
 * attributes dirty, so the packed matrix is rebuilt at the next upload and not once per animated
 * component.
 */
#include "GRPMaterial.h"

#include "GRPTexture.h"

namespace
{
// The colour component an animation channel names, or null for a channel colours do not take.
float* ColorComponent(float* rgba, int32_t channel)
{
  switch (channel)
  {
  case GRPANIMATIONCHANNEL_X:
  case GRPANIMATIONCHANNEL_RED:
    return &rgba[0];
  case GRPANIMATIONCHANNEL_Y:
  case GRPANIMATIONCHANNEL_GREEN:
    return &rgba[1];
  case GRPANIMATIONCHANNEL_Z:
  case GRPANIMATIONCHANNEL_BLUE:
    return &rgba[2];
  case GRPANIMATIONCHANNEL_ALPHA:
    return &rgba[3];
  default:
    return nullptr;
  }
}

// Reads all four components, replaces one and writes them back, so the other three survive: GREEN
// at 0.25 turns (1, 1, 1, 1) into (1, 0.25, 1, 1). It does not touch the dirty flag, which is left
// to the caller.
void SetComponent(GRPCOLOR& color, int32_t channel, float value)
{
  float rgba[4];
  color.GetRGBA(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  float* component = ColorComponent(rgba, channel);
  if (!component)
    return;
  *component = value;
  color.Set(rgba[0], rgba[1], rgba[2], rgba[3]);
}
} // namespace

GRPMATERIAL::GRPMATERIAL()
{
  Construct();
}

GRPMATERIAL::GRPMATERIAL(const XCHAR* name) : GRPNAMED(name)
{
  Construct();
}

void GRPMATERIAL::Construct()
{
  // Has to come first, since it sets specular and ambient to white and would undo the black given
  // below. The setters that follow mark the attributes dirty again, so the matrix packed by Clean
  // is rebuilt before it is first uploaded.
  Clean();
  attributes.SetValueA(1.0f);
  attributes.SetShininessExponent(1.0f);
  attributes.SetSpecular(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  attributes.SetAmbient(GRPCOLOR(0.0f, 0.0f, 0.0f, 1.0f));
  attributes.SetEmissive(GRPCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
  SetClassTag(GRPNAMEDCLASSTAG_MATERIAL);
}

GRPMATERIAL::~GRPMATERIAL()
{
  Clean();
}

void GRPMATERIAL::Clean()
{
  shadingmodel.Set(XT("lambert"));
  layers.DeleteAll();
  attributes.SetDiffuse(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  attributes.SetAmbient(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  attributes.SetSpecular(GRPCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
  attributes.SetDiffuseFactor(1.0f);
  attributes.SetDirty(true);
  attributes.Update();
}

bool GRPMATERIAL::AddLayer(uint32_t unit, GRPTEXTURE* texture)
{
  // A null layer would be bound at the next Select.
  if (!texture)
    return false;
  return layers.Add(unit, texture);
}

bool GRPMATERIAL::AddTexture(GRPTEXTURE* texture)
{
  // The unit is a count, not a search for a free one. With layers on units 0 and 1 the texture
  // goes to 2; with layers on 0 and 2 the count is again 2, that unit is taken and the call
  // answers false.
  return AddLayer(layers.GetSize(), texture);
}

GRPTEXTURE* GRPMATERIAL::GetLayer(uint32_t unit) const
{
  return layers.Get(unit);
}

void GRPMATERIAL::SetShadingModel(const XSTRING& name)
{
  shadingmodel = name;
}

bool GRPMATERIAL::Select()
{
  // A texture uploads through unit 0 on first use: every layer is uploaded before any is bound, or a
  // later upload would take unit 0 from the layer bound there.
  for (uint32_t index = 0; index < layers.GetSize(); index++)
    layers.GetElement(index)->GetHandle();
  for (uint32_t index = 0; index < layers.GetSize(); index++)
    layers.GetElement(index)->Bind(layers.GetKey(index));
  return true;
}

bool GRPMATERIAL::SetAnimationValue(int32_t type, int32_t channel, double value, double)
{
  const float number = static_cast<float>(value);
  switch (type)
  {
  case GRPMATERIAL_ANIMATION_DIFFUSECOLOR:
    SetComponent(attributes.GetDiffuse(), channel, number);
    break;
  case GRPMATERIAL_ANIMATION_DIFFUSEFACTOR:
    attributes.SetDiffuseFactor(number);
    break;
  case GRPMATERIAL_ANIMATION_SPECULARCOLOR:
    SetComponent(attributes.GetSpecular(), channel, number);
    break;
  case GRPMATERIAL_ANIMATION_EMISSIVECOLOR:
    SetComponent(attributes.GetEmissive(), channel, number);
    break;
  case GRPMATERIAL_ANIMATION_AMBIENTCOLOR:
    SetComponent(attributes.GetAmbient(), channel, number);
    break;
  case GRPMATERIAL_ANIMATION_SHININESSEXPONENT:
    attributes.SetShininessExponent(number);
    break;
  case GRPMATERIAL_ANIMATION_SPECULARFACTOR:
    attributes.SetSpecularFactor(number);
    break;
  case GRPMATERIAL_ANIMATION_OPACITY:
    attributes.SetOpacity(number);
    break;
  case GRPMATERIAL_ANIMATION_VALUEB:
    attributes.SetValueB(number);
    break;
  default:
    // Leaves before the dirty flag is set, so a refused type costs no rebuild.
    return false;
  }
  // Needed because the colours were changed through references and SetDiffuseFactor does not set
  // the flag itself.
  attributes.SetDirty(true);
  return true;
}
