/*
 * Turns a material into one binary section and back. Writing works out the size from the name,
 * puts the fields in a fixed order and then gives the file one link per texture layer. Reading
 * takes the same fields into locals, and only then builds the material, adds it to the library and
 * lists it under its file id. Nothing marks the single fields, so a change to one sequence needs
 * the same change in the other.
 */
#include "ZEFMaterialBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPMaterial.h"
#include "GRPMaterialLibrary.h"
#include "GRPTexture.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Bytes without the name's characters: type 1, size field 1, id 4, 23 floats 92, layer count 1,
// and 2 more for the string. At 2 bytes a character, a name of 77 gives 101 + 154 = 255, the most
// a one-byte size can hold; 78 would give 257.
constexpr uint64_t FIXEDSIZE = 101;

void PutColor(ZEFSECTIONBLOCK& block, const GRPCOLOR& color)
{
  block.PutF32(color.GetRed());
  block.PutF32(color.GetGreen());
  block.PutF32(color.GetBlue());
  block.PutF32(color.GetAlpha());
}

bool ReadColor(ZEFCURSOR& cursor, GRPCOLOR& color)
{
  // The color is set only when all four floats were read, so a short section leaves it unchanged.
  float red, green, blue, alpha;
  if (!cursor.ReadF32(red) || !cursor.ReadF32(green) || !cursor.ReadF32(blue) || !cursor.ReadF32(alpha))
    return false;
  color.Set(red, green, blue, alpha);
  return true;
}
} // namespace

ZEFSECTIONBLOCK* ZEFMATERIAL_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPMATERIAL* material = dynamic_cast<GRPMATERIAL*>(value);
  if (!material)
    return nullptr;
  const XSTRING& name = *material->GetName();
  const XMAP<uint32_t, GRPTEXTURE*>& layers = material->GetLayers();
  // The layer count is stored in one byte: more than 255 layers fail here instead of being cut by
  // the cast below.
  if (!TextFits(name) || !CountFits(layers.GetSize(), UINT8_MAX, XT("texture layers"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_MATERIAL, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U8, name));
  if (!block)
    return nullptr;
  GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
  const uint32_t id = file->GetID(material);
  block->PutU32(id);
  block->PutString(name);
  block->PutF32(attributes.GetValueA());
  block->PutF32(attributes.GetShininessExponent());
  block->PutF32(attributes.GetValueB());
  block->PutF32(attributes.GetShininess());
  block->PutF32(attributes.GetSpecularFactor());
  PutColor(*block, attributes.GetAmbient());
  PutColor(*block, attributes.GetDiffuse());
  PutColor(*block, attributes.GetSpecular());
  PutColor(*block, attributes.GetEmissive());
  block->PutF32(attributes.GetDiffuseFactor());
  block->PutF32(attributes.GetOpacity());
  block->PutU8(static_cast<uint8_t>(layers.GetSize()));
  if (!CompleteBlock(block, name))
    return nullptr;
  // Links are added only once the block is complete, so a material that fails above leaves no link
  // records behind.
  for (uint32_t index = 0; index < layers.GetSize(); index++)
    file->AddLink(layers.GetKey(index), ZEF_SECTION_MATERIAL, id, ZEF_SECTION_TEXTURE,
                  file->GetID(layers.GetElement(index)));
  return block.release();
}

bool ZEFMATERIAL_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  // Taken before the type byte is read, because the section's size counts the type byte and the
  // size field too.
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_MATERIAL, XT("ZEFMATERIAL_BUILDER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U8, ZEF_SECTION_MATERIAL))
    return false;
  uint32_t id;
  XSTRING name;
  float valuea, shininessexponent, valueb, shininess, specularfactor, diffusefactor, opacity;
  GRPCOLOR ambient, diffuse, specular, emissive;
  uint8_t layers;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadF32(valuea) ||
      !cursor.ReadF32(shininessexponent) || !cursor.ReadF32(valueb) || !cursor.ReadF32(shininess) ||
      !cursor.ReadF32(specularfactor) || !ReadColor(cursor, ambient) || !ReadColor(cursor, diffuse) ||
      !ReadColor(cursor, specular) || !ReadColor(cursor, emissive) || !cursor.ReadF32(diffusefactor) ||
      !cursor.ReadF32(opacity) || !cursor.ReadU8(layers))
    return Malformed(ZEF_SECTION_MATERIAL, XT("its fields cut short"));
  CloseSection(cursor);
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  std::unique_ptr<GRPMATERIAL> material(new (std::nothrow) GRPMATERIAL(name.Get()));
  if (!library || !material)
    return false;
  material->SetGUID(id);
  GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
  attributes.SetValueA(valuea);
  attributes.SetShininessExponent(shininessexponent);
  attributes.SetValueB(valueb);
  attributes.SetShininess(shininess);
  attributes.SetSpecularFactor(specularfactor);
  attributes.SetAmbient(ambient);
  attributes.SetDiffuse(diffuse);
  attributes.SetSpecular(specular);
  attributes.SetEmissive(emissive);
  attributes.SetDiffuseFactor(diffusefactor);
  attributes.SetOpacity(opacity);
  attributes.SetDirty(true);
  // The pointer is released only after the library has accepted the material; on a refusal the
  // unique_ptr still deletes it.
  if (!library->AddMaterial(material.get()))
    return false;
  file->GetLists().materials.Add(id, material.release());
  return true;
}
