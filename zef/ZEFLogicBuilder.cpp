/*
 * Writes an object's logic as a short section with a controller count, followed by one child
 * section per controller, and reads it back in the same order. The controllers go through the
 * file's WriteSection and ReadSection, which get the logic's controller or the new logic as their
 * object. Reading touches the object only after the section's own fields are in, so a section cut
 * short leaves the old logic in place.
 */
#include "ZEFLogicBuilder.h"

#include "AIController.h"
#include "AILogic.h"
#include "GRPFile3DZEF.h"
#include "GRPObject.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// The id takes 4 bytes and the count 1; the other 7 are the section's head and the name's own
// overhead.
constexpr uint64_t FIXEDSIZE = 12;
} // namespace

ZEFSECTIONBLOCK* ZEFLOGIC_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  AI::LOGIC* logic = dynamic_cast<AI::LOGIC*>(value);
  if (!logic)
    return nullptr;
  const XSTRING& name = *logic->GetName();
  XVECTOR<AI::CONTROLLER*>* controllers = logic->GetControllers();
  if (!TextFits(name) || !CountFits(controllers->GetSize(), UINT8_MAX, XT("controllers"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_LOGIC, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(logic));
  block->PutString(name);
  // CountFits has held the count to 255, so the cast loses nothing; 256 would become 0.
  block->PutU8(static_cast<uint8_t>(controllers->GetSize()));
  if (!CompleteBlock(block, name))
    return nullptr;
  for (uint32_t index = 0; index < controllers->GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_LOGIC_CONTROLLER, controllers->Get(index))))
      return nullptr;
  return block.release();
}

bool ZEFLOGIC_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPOBJECT* object = dynamic_cast<GRPOBJECT*>(parent);
  if (!object)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_LOGIC, XT("ZEF_SECTION_LOGIC Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_LOGIC))
    return false;
  uint32_t id;
  XSTRING name;
  uint8_t count;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU8(count))
    return Malformed(ZEF_SECTION_LOGIC, XT("its fields cut short"));
  CloseSection(cursor);
  // Allocated before the old logic is deleted, so that a lack of memory leaves the object as it
  // was.
  AI::LOGIC* logic = new (std::nothrow) AI::LOGIC();
  if (!logic)
    return false;
  // The steps the link phase would search belong to the logic that goes: an object has one logic.
  file->GetLists().logicanimations.clear();
  delete object->GetLogic();
  object->SetLogic(logic);
  logic->SetName(name.Get());
  for (uint8_t index = 0; index < count; index++)
    if (!file->ReadSection(ZEF_SECTION_LOGIC_CONTROLLER, cursor, logic))
      return false;
  return true;
}
