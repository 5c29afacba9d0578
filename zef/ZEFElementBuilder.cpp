/*
 * Saves a drawable element as a fixed record of settings followed by its mesh, morph deformer and
 * skin sections, and rebuilds it from them. The record tells which of those sections follow, so
 * the writer's order of children and the reader's must stay the same. The node, mesh and shader
 * program are handed to the file as links between ids, and the reader lists the new element under
 * its stored id. The element is built completely before the object receives it.
 */
#include "ZEFElementBuilder.h"

#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPFile3DZEF.h"
#include "GRPMesh.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPShaderProgram.h"
#include "GRPSkin.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Type 1, size 4, id 4, text length 2, two setting bytes, colour 16, seven more setting bytes and
// four bytes about the child sections make 40; a name of length 4 adds 8.
constexpr uint64_t FIXEDSIZE = 40;

// The morph deformer of the element: the current deformer when it is not the skin.
GRPDEFORMER* GetMorphDeformer(GRPELEMENT* element)
{
  GRPDEFORMER* deformer = element->GetDeformer();
  // When the skin is the current deformer this gives null, so the section records no morph
  // deformer and the skin is written through its own section.
  return deformer != element->GetSkin() ? deformer : nullptr;
}

// Holds the section's values in byte order until all of them were read, so a section cut short is
// refused before an element is made.
struct ELEMENTFIELDS
{
  uint32_t id = 0;
  XSTRING name;
  uint8_t transparent = 0;
  uint8_t blendingmode = 0;
  float color[4] = {};
  uint8_t rendermode = 0;
  uint8_t renderflags = 0;
  uint8_t castsshadows = 0;
  uint8_t formatflag1 = 0;
  uint8_t reflective = 0;
  uint8_t formatflag2 = 0;
  uint8_t priority = 0;
  uint8_t meshshared = 0;
  uint8_t meshes = 0;
  uint8_t deformer = 0;
  uint8_t skin = 0;
};

bool ReadFields(GRPFILE3DZEF* file, ZEFCURSOR& cursor, ELEMENTFIELDS& fields)
{
  bool read = cursor.ReadU32(fields.id) && file->ReadString(fields.name, cursor) &&
              cursor.ReadU8(fields.transparent) && cursor.ReadU8(fields.blendingmode);
  // Once a read has failed, the short circuit keeps the later ones from running.
  for (float& component : fields.color)
    read = read && cursor.ReadF32(component);
  return read && cursor.ReadU8(fields.rendermode) && cursor.ReadU8(fields.renderflags) &&
         cursor.ReadU8(fields.castsshadows) && cursor.ReadU8(fields.formatflag1) &&
         cursor.ReadU8(fields.reflective) && cursor.ReadU8(fields.formatflag2) &&
         cursor.ReadU8(fields.priority) && cursor.ReadU8(fields.meshshared) && cursor.ReadU8(fields.meshes) &&
         cursor.ReadU8(fields.deformer) && cursor.ReadU8(fields.skin);
}

void ApplyFields(GRPELEMENT* element, const ELEMENTFIELDS& fields)
{
  element->SetName(fields.name.Get());
  element->SetGUID(fields.id);
  // GRPBLENDINGMODE_NONE clears the transparent flag: the flag is set after it, so that it keeps what the
  // file says.
  element->SetBlendingMode(fields.blendingmode);
  element->SetTransparent(fields.transparent != 0);
  element->SetColor(GRPCOLOR(fields.color[0], fields.color[1], fields.color[2], fields.color[3]));
  element->SetRenderMode(fields.rendermode);
  element->SetFlags(fields.renderflags);
  element->SetCastsShadows(fields.castsshadows != 0);
  element->SetFormatFlag1(fields.formatflag1 != 0);
  element->SetReflective(fields.reflective != 0);
  element->SetFormatFlag2(fields.formatflag2 != 0);
  element->SetPriority(fields.priority);
}
} // namespace

ZEFSECTIONBLOCK* ZEFELEMENT_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPELEMENT* element = dynamic_cast<GRPELEMENT*>(value);
  // This also turns away a null element, which is what the cast gives for an object of another
  // type.
  if (!ShowsFileMesh(element))
    return nullptr;
  GRPMESH* mesh = element->GetMesh();
  const XSTRING& name = *element->GetName();
  if (!TextFits(name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_ELEMENT, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  GRPDEFORMER* deformer = GetMorphDeformer(element);
  GRPSKIN* skin = element->GetSkin();
  const GRPCOLOR& color = element->GetColor();
  const uint32_t id = file->GetID(element);
  block->PutU32(id);
  block->PutString(name);
  block->PutU8(element->IsTransparent() ? 1 : 0);
  // The 32-bit settings keep their low byte, as the format holds them.
  block->PutU8(static_cast<uint8_t>(element->GetBlendingMode()));
  block->PutF32(color.GetRed());
  block->PutF32(color.GetGreen());
  block->PutF32(color.GetBlue());
  block->PutF32(color.GetAlpha());
  block->PutU8(static_cast<uint8_t>(element->GetRenderMode()));
  block->PutU8(static_cast<uint8_t>(element->GetFlags()));
  block->PutU8(element->GetCastsShadows() ? 1 : 0);
  block->PutU8(element->GetFormatFlag1() ? 1 : 0);
  block->PutU8(element->IsReflective() ? 1 : 0);
  block->PutU8(element->GetFormatFlag2() ? 1 : 0);
  block->PutU8(static_cast<uint8_t>(element->GetPriority()));
  // Asked once, so that the flag in the record and the mesh child added below agree.
  const bool carried = file->CarriesMesh(element);
  block->PutU8(carried ? 0 : 1);
  // The mesh count is 1 even when another section holds the mesh. The byte before it decides: with
  // 1 and 1 the reader expects no mesh section, with 0 and 1 it reads one.
  block->PutU8(1);
  block->PutU8(deformer ? 1 : 0);
  block->PutU8(skin ? 1 : 0);
  if (!CompleteBlock(block, name))
    return nullptr;

  // A mesh shown by several elements is written once, and reached through the link.
  if (carried && !block->AddChild(file->WriteSection(ZEF_SECTION_MESH, mesh)))
    return nullptr;
  // The deformer goes before the skin because the reader looks for them in that order.
  if (deformer && !block->AddChild(file->WriteSection(ZEF_SECTION_DEFORMER, deformer)))
    return nullptr;
  if (skin && !block->AddChild(file->WriteSection(ZEF_SECTION_SKIN, skin)))
    return nullptr;

  // The links come after the block and its children have succeeded, so an element that fails on
  // the way leaves no links of its own.
  if (GRPNODE* node = element->GetNode())
    file->AddLink(ZEF_SECTION_LOCATOR, ZEF_SECTION_LOCATOR, file->GetID(node), ZEF_SECTION_ELEMENT, id);
  file->AddLink(ZEF_SECTION_ELEMENT, ZEF_SECTION_ELEMENT, id, ZEF_SECTION_MESH, file->GetID(mesh));
  if (GRPSHADERPROGRAM* program = element->GetProgram())
    file->AddLink(ZEF_SECTION_ELEMENT, ZEF_SECTION_ELEMENT, id, ZEF_SECTION_SHADER, file->GetID(program));
  return block.release();
}

// False for a null element and for one without a mesh; otherwise the mesh's kept channels decide.
bool ZEFELEMENT_BUILDER::ShowsFileMesh(const GRPELEMENT* element)
{
  return element && element->GetMesh() && !element->GetMesh()->GetChannelsKept();
}

bool ZEFELEMENT_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPOBJECT* object = dynamic_cast<GRPOBJECT*>(parent);
  if (!object)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_ELEMENT, XT("ZEFELEMENT_BUILDER::ReadBlock Unexpected Section")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_ELEMENT))
    return false;
  ELEMENTFIELDS fields;
  if (!ReadFields(file, cursor, fields))
    return Malformed(ZEF_SECTION_ELEMENT, XT("its fields cut short"));
  // Below, each of these is used as a yes or no. A 2 would leave the second section unread, and
  // the next reader would start on it.
  if (fields.meshes > 1 || fields.deformer > 1 || fields.skin > 1)
    return Malformed(ZEF_SECTION_ELEMENT, XT("more than one mesh, deformer or skin"));
  CloseSection(cursor);

  std::unique_ptr<GRPELEMENT> element(new (std::nothrow) GRPELEMENT());
  if (!element)
    return false;
  // The child readers get this element as their parent, so its name, id and settings are set
  // first.
  ApplyFields(element.get(), fields);
  // An element that uses another's mesh gets it through its link; a mesh section is its owner's.
  if (!fields.meshshared && fields.meshes && !file->ReadSection(ZEF_SECTION_MESH, cursor, element.get()))
    return false;
  if (fields.deformer && !file->ReadSection(ZEF_SECTION_DEFORMER, cursor, element.get()))
    return false;
  if (fields.skin && !file->ReadSection(ZEF_SECTION_SKIN, cursor, element.get()))
    return false;
  // If the object does not take the element, the unique_ptr still owns it and frees it on return.
  if (!object->AddElement(element.get()))
    return false;
  // The object's from here on.
  GRPELEMENT* listed = element.release();
  // Filed under the id from the section, which is the id that the link records use.
  file->GetLists().elements.Add(fields.id, listed);
  return file->Follow(listed);
}
