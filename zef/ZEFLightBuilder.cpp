#include "ZEFLightBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPLight.h"
#include "GRPObject.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>

namespace
{
constexpr uint64_t FIXEDSIZE = 105;

void PutColor(ZEFSECTIONBLOCK& block, const GRPCOLOR& color)
{
  block.PutF32(color.GetRed());
  block.PutF32(color.GetGreen());
  block.PutF32(color.GetBlue());
  block.PutF32(color.GetAlpha());
}

bool ReadColor(ZEFCURSOR& cursor, GRPCOLOR& color)
{
  float red, green, blue, alpha;
  if (!cursor.ReadF32(red) || !cursor.ReadF32(green) || !cursor.ReadF32(blue) || !cursor.ReadF32(alpha))
    return false;
  color.Set(red, green, blue, alpha);
  return true;
}

struct LIGHTFIELDS
{
  uint32_t id = 0;
  XSTRING name;
  uint8_t decaytype = 0;
  uint8_t type = 0;
  // Intensity, multiplier, then the constant, linear, quadratic and cubic attenuation.
  float values[6] = {};
  GRPCOLOR diffuse;
  GRPCOLOR ambient;
  GRPCOLOR specular;
  // Inner and outer angle, scale factor, viewport scale, shadow bias.
  float shape[5] = {};
};

// A light that stood in its object's node list was written as a locator as well, under the same id:
// it takes that locator's place in the node list (and as root), with its transform, so that the
// hierarchy and the links of that id reach the light as they did. False when the file read no
// locator of that id.
bool TakeLocatorPlace(ZEFREADLISTS& lists, GRPOBJECT* object, GRPLIGHT* light, uint32_t id)
{
  GRPNODE* locator = lists.locators.FindFirst(id);
  const int32_t place = locator ? object->GetNodes()->Find(locator) : -1;
  if (place < 0)
    return false;
  light->CopyTransformFrom(locator);
  object->GetNodes()->Set(static_cast<uint32_t>(place), light);
  if (object->GetNode() == locator)
    object->SetNode(light);
  lists.nodes.Remove(locator);
  lists.locators.Remove(locator);
  delete locator;
  return true;
}
} // namespace

ZEFSECTIONBLOCK* ZEFLIGHT_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPLIGHT* light = dynamic_cast<GRPLIGHT*>(value);
  if (!light)
    return nullptr;
  const XSTRING& name = *light->GetName();
  if (!TextFits(name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_LIGHT, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(light));
  block->PutString(name);
  block->PutU8(static_cast<uint8_t>(light->GetDecayType()));
  block->PutU8(static_cast<uint8_t>(light->GetType()));
  block->PutF32(light->GetIntensity());
  block->PutF32(light->GetMultiplier());
  block->PutF32(light->GetConstantAttenuation());
  block->PutF32(light->GetLinearAttenuation());
  block->PutF32(light->GetQuadraticAttenuation());
  block->PutF32(light->GetCubicAttenuation());
  PutColor(*block, light->GetDiffuseColor());
  PutColor(*block, light->GetAmbientColor());
  PutColor(*block, light->GetColor());
  block->PutF32(light->GetInnerAngle());
  block->PutF32(light->GetOuterAngle());
  block->PutF32(light->GetScaleFactor());
  block->PutF32(light->GetViewportScale());
  block->PutF32(light->GetShadowBias());
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFLIGHT_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPOBJECT* object = dynamic_cast<GRPOBJECT*>(parent);
  if (!object)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_LIGHT, XT("ZEFLIGHT_BUILDER::ReadBlock  Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_LIGHT))
    return false;
  LIGHTFIELDS fields;
  bool read = cursor.ReadU32(fields.id) && file->ReadString(fields.name, cursor) &&
              cursor.ReadU8(fields.decaytype) && cursor.ReadU8(fields.type);
  for (float& value : fields.values)
    read = read && cursor.ReadF32(value);
  read = read && ReadColor(cursor, fields.diffuse) && ReadColor(cursor, fields.ambient) &&
         ReadColor(cursor, fields.specular);
  for (float& value : fields.shape)
    read = read && cursor.ReadF32(value);
  if (!read)
    return Malformed(ZEF_SECTION_LIGHT, XT("its fields cut short"));
  CloseSection(cursor);

  GRPLIGHT* light = object->CreateLight();
  if (!light)
    return false;
  light->SetGUID(fields.id);
  light->SetName(fields.name.Get());
  light->SetDecayType(fields.decaytype);
  light->SetType(fields.type);
  light->SetIntensity(fields.values[0]);
  light->SetMultiplier(fields.values[1]);
  light->SetConstantAttenuation(fields.values[2]);
  light->SetLinearAttenuation(fields.values[3]);
  light->SetQuadraticAttenuation(fields.values[4]);
  light->SetCubicAttenuation(fields.values[5]);
  light->SetColor(fields.diffuse);
  light->GetAmbientColor() = fields.ambient;
  light->GetSpecularColor() = fields.specular;
  light->SetInnerAngle(fields.shape[0]);
  light->SetOuterAngle(fields.shape[1]);
  light->SetScaleFactor(fields.shape[2]);
  light->SetViewportScale(fields.shape[3]);
  light->SetShadowBias(fields.shape[4]);

  // A light of its own id takes the transform of the node of its name, which stays where it is.
  ZEFREADLISTS& lists = file->GetLists();
  if (!TakeLocatorPlace(lists, object, light, fields.id))
  {
    GRPNODE* node = object->FindNode(fields.name.Get());
    if (node && node != light)
      light->CopyTransformFrom(node);
  }
  lists.lights.Add(fields.id, light);
  lists.nodes.Add(fields.id, light);
  light->Update();
  light->UpdateShaderMatrices();
  return true;
}
