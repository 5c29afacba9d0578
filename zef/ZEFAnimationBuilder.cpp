/*
 * Turns the playback settings of an object's animation control into one fixed-size section and
 * back, with the control's stacks as sections of their own behind it. Writing starts from the
 * object, takes the ids from the file and has the file write the stacks one by one. Reading fills
 * the control that the file's object already has, then reads as many stack sections as the stored
 * count tells.
 */
#include "ZEFAnimationBuilder.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationStack.h"
#include "GRPFile3DZEF.h"
#include "GRPObject.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>

namespace
{
// The fields take 13 bytes: 4 for the id, 4 for the speed, three single bytes and 2 for the stack
// count; the other 5 go before them. The stacks are not part of this size.
constexpr uint64_t SECTIONSIZE = 18;
} // namespace

ZEFSECTIONBLOCK* ZEFANIMATION_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPOBJECT* object = dynamic_cast<GRPOBJECT*>(value);
  GRPANIMATIONCONTROL* control = object ? object->GetAnimationControl() : nullptr;
  if (!control)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("ZEFANIMATION_BUILDER::WriteBlock : no animation control"));
    return nullptr;
  }
  const XSTRING& name = *object->GetName();
  XMAP<uint32_t, GRPANIMATIONSTACK*>* stacks = control->GetStacks();
  // The count is stored in 16 bits, so 65536 stacks would be written as 0 and a reader would skip
  // them all.
  if (!CountFits(stacks->GetSize(), UINT16_MAX, XT("animation stacks"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(
      CreateBlock(ZEF_SECTION_ANIMATION, SECTIONSIZE, ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  const uint32_t id = file->GetID(control);
  block->PutU32(id);
  block->PutF32(control->GetSpeed());
  block->PutU8(static_cast<uint8_t>(control->IsStarted()));
  block->PutU8(static_cast<uint8_t>(control->GetTimeMode()));
  block->PutU8(static_cast<uint8_t>(control->GetTimeProtocol()));
  block->PutU16(static_cast<uint16_t>(stacks->GetSize()));
  if (!CompleteBlock(block, name))
    return nullptr;
  for (uint32_t index = 0; index < stacks->GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_ANIMATION_STACK, stacks->GetElement(index))))
      return nullptr;
  // Links nothing when read; it tells which object the control belongs to.
  file->AddLink(ZEF_SECTION_ANIMATION, ZEF_SECTION_OBJECT, file->GetID(object), ZEF_SECTION_ANIMATION, id);
  return block.release();
}

bool ZEFANIMATION_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_ANIMATION,
                XT("ZEFANIMATION_BUILDER::ReadBlock  Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_ANIMATION))
    return false;
  uint32_t id;
  float speed;
  uint8_t started, timemode, timeprotocol;
  uint16_t count;
  if (!cursor.ReadU32(id) || !cursor.ReadF32(speed) || !cursor.ReadU8(started) || !cursor.ReadU8(timemode) ||
      !cursor.ReadU8(timeprotocol) || !cursor.ReadU16(count))
    return Malformed(ZEF_SECTION_ANIMATION, XT("its fields cut short"));
  // The stacks lie behind this section, not in it, so it is closed before they are read.
  CloseSection(cursor);
  GRPOBJECT* object = file->GetObject();
  GRPANIMATIONCONTROL* control = object ? object->GetAnimationControl() : nullptr;
  if (!control)
    return Malformed(ZEF_SECTION_ANIMATION, XT("no object to animate"));
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("loading animation control %s"), object->GetName()->Get());
  // Nothing is set until all the fields are read, so a section cut short leaves the control as it
  // was; a stack that fails later does not undo these settings.
  control->SetSpeed(speed);
  control->SetStarted(started);
  control->SetTimeMode(timemode);
  control->SetTimeProtocol(timeprotocol);
  for (uint16_t index = 0; index < count; index++)
    if (!file->ReadSection(ZEF_SECTION_ANIMATION_STACK, cursor, nullptr))
      return false;
  return true;
}
