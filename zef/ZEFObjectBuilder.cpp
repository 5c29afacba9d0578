/*
 * Saves and loads an object as a small header section followed by the sections of its children.
 * Writing first gathers the children that will really be stored, so that the counts in the header
 * match the sections after it, then lets the file write each child through its own builder.
 * Reading fills the file's one object from the header and asks the file for exactly as many
 * children of each kind as announced. The order of kinds is the only thing that tells the reader
 * what comes next, so both sides must keep it.
 */
#include "ZEFObjectBuilder.h"

#include "AILogic.h"
#include "GRPCamera.h"
#include "GRPElement.h"
#include "GRPFile3DZEF.h"
#include "GRPLight.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFElementBuilder.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <vector>

namespace
{
// Type 1, size field 4, id 4, five 16-bit counts 10, and 2 for the string besides its characters.
constexpr uint64_t FIXEDSIZE = 21;
} // namespace

ZEFSECTIONBLOCK* ZEFOBJECT_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPOBJECT* object = dynamic_cast<GRPOBJECT*>(value);
  if (!object)
    return nullptr;
  const XSTRING& name = *object->GetName();

  // The root node first: a reader makes the first locator the root of the object it fills.
  std::vector<GRPNODE*> nodes;
  // The root is put in front and skipped in the loop below, so it is written once even if the node
  // list holds it too. Nodes A, R, B with root R are written as R, A, B; a root missing from the
  // list is still written.
  if (object->GetNode())
    nodes.push_back(object->GetNode());
  for (uint32_t index = 0; index < object->GetNodes()->GetSize(); index++)
  {
    GRPNODE* node = object->GetNodes()->Get(index);
    if (node && node != object->GetNode())
      nodes.push_back(node);
  }
  std::vector<GRPELEMENT*> elements;
  for (uint32_t index = 0; index < object->GetElements()->GetSize(); index++)
  {
    GRPELEMENT* element = object->GetElements()->Get(index);
    if (ZEFELEMENT_BUILDER::ShowsFileMesh(element))
      elements.push_back(element);
    else if (element)
      XTRACE::PrintLevel(
          XTRACELEVEL_INFO,
          XT("ZEFOBJECT_BUILDER::WriteBlock : element %s left out: its mesh is not a scene file's"),
          element->GetName()->Get());
  }
  std::vector<GRPCAMERA*> cameras;
  for (uint32_t index = 0; index < object->GetCameras()->GetSize(); index++)
    if (GRPCAMERA* camera = object->GetCameras()->Get(index))
      cameras.push_back(camera);
  std::vector<GRPLIGHT*> lights;
  for (uint32_t index = 0; index < object->GetLights()->GetSize(); index++)
    if (GRPLIGHT* light = object->GetLights()->Get(index))
      lights.push_back(light);

  // The counts are those of the gathered lists, without null entries and left-out elements. Each
  // is stored in 16 bits, so more than 65535 of a kind fails the object.
  if (!TextFits(name) || !CountFits(nodes.size(), UINT16_MAX, XT("nodes"), name) ||
      !CountFits(elements.size(), UINT16_MAX, XT("elements"), name) ||
      !CountFits(cameras.size(), UINT16_MAX, XT("cameras"), name) ||
      !CountFits(lights.size(), UINT16_MAX, XT("lights"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_OBJECT, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(object));
  block->PutString(name);
  // The element count precedes the node count, although the locator sections come before the
  // element sections. ReadBlock takes the counts in this same order.
  block->PutU16(static_cast<uint16_t>(elements.size()));
  block->PutU16(static_cast<uint16_t>(nodes.size()));
  block->PutU16(static_cast<uint16_t>(cameras.size()));
  block->PutU16(static_cast<uint16_t>(lights.size()));
  AI::LOGIC* logic = object->GetLogic();
  block->PutU16(logic ? 1 : 0);
  // The block is completed before any child is added: its size covers the header alone, and the
  // reader likewise closes the section before it reads the children.
  if (!CompleteBlock(block, name))
    return nullptr;

  for (GRPNODE* node : nodes)
  {
    // Each child's id is registered with its section type before the child is written; the loops
    // below do the same for their kinds.
    file->Register(file->GetID(node), ZEF_SECTION_LOCATOR);
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_LOCATOR, node)))
      return nullptr;
  }
  for (GRPELEMENT* element : elements)
  {
    file->Register(file->GetID(element), ZEF_SECTION_ELEMENT);
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_ELEMENT, element)))
      return nullptr;
  }
  for (GRPCAMERA* camera : cameras)
  {
    file->Register(file->GetID(camera), ZEF_SECTION_CAMERA);
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_CAMERA, camera)))
      return nullptr;
  }
  for (GRPLIGHT* light : lights)
  {
    file->Register(file->GetID(light), ZEF_SECTION_LIGHT);
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_LIGHT, light)))
      return nullptr;
  }
  // The logic has no id in the dictionary: no link record names it.
  if (logic && !block->AddChild(file->WriteSection(ZEF_SECTION_LOGIC, logic)))
    return nullptr;
  return block.release();
}

bool ZEFOBJECT_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_OBJECT, XT("ZEFOBJECT_BUILDER::ReadBlock Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_OBJECT))
    return false;
  uint32_t id;
  XSTRING name;
  uint16_t elements, locators, cameras, lights, logic;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU16(elements) ||
      !cursor.ReadU16(locators) || !cursor.ReadU16(cameras) || !cursor.ReadU16(lights) ||
      !cursor.ReadU16(logic))
    return Malformed(ZEF_SECTION_OBJECT, XT("its fields cut short"));
  CloseSection(cursor);

  // With several OBJECT sections in a file, the children add up in this one object, while its id
  // and name end up as those of the last section.
  GRPOBJECT* object = file->GetOrCreateObject();
  if (!object)
    return false;
  // The object's own identifier: its SetGUID would hand the id to every element instead.
  object->GRPNAMED::SetGUID(id);
  object->SetName(name.Get());

  // The rows stand in the order in which WriteBlock adds the children, not in the order of the
  // counts above.
  const struct
  {
    ZEF_SECTION_TYPE type;
    uint16_t count;
    const XCHAR* message;
  } kinds[] = {
      {ZEF_SECTION_LOCATOR, locators, XT("Loaded %d/%d Locators")},
      {ZEF_SECTION_ELEMENT, elements, XT("Loaded %d/%d nelements")},
      {ZEF_SECTION_CAMERA, cameras, XT("Loaded %d/%d cameras")},
      {ZEF_SECTION_LIGHT, lights, XT("Loaded %d/%d lights")},
      {ZEF_SECTION_LOGIC, logic, XT("Loaded %d/%d logic")},
  };
  for (const auto& kind : kinds)
  {
    int32_t read = 0;
    // The count is tested first, so a kind with 0 children never touches the cursor. If the second
    // of 3 lights fails, read stays 1, the trace says 1/3 and the object fails; the children read
    // until then stay in it.
    while (read < kind.count && file->ReadSection(kind.type, cursor, object))
      read++;
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, kind.message, read, static_cast<int32_t>(kind.count));
    // The next kind would begin wherever the failed child stopped: the object fails instead.
    if (read < kind.count)
      return false;
  }

  // Reached without a root only if no locator supplied one and the object did not bring its own.
  if (!object->GetNode())
  {
    GRPNODE* root = object->CreateNode();
    if (!root)
      return false;
    object->SetNode(root);
  }
  return true;
}
