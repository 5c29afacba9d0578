/*
 * Writes an animation take with its layers and milestones, and rebuilds it inside the animation
 * control of the file's object. Writing first picks the milestones to keep, so that the stored
 * count agrees with the sections that follow. Reading fills a new stack, hands it to the control
 * and then reads the children into it. The active flags come last, when the layers they act on are
 * there. The parent argument is not used in reading.
 */
#include "ZEFAnimationStackBuilder.h"

#include "GRPAnimationControl.h"
#include "GRPAnimationLayer.h"
#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPFile3DZEF.h"
#include "GRPObject.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>
#include <vector>

namespace
{
// Type 1, size field 4, id 4, name length 2, stack id 4, four times 32, default flag 1, three
// floats 12, loop mode 1, two counts 4: 65 bytes.
constexpr uint64_t FIXEDSIZE = 65;
} // namespace

ZEFSECTIONBLOCK* ZEFANIMATION_STACK_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPANIMATIONSTACK* stack = dynamic_cast<GRPANIMATIONSTACK*>(value);
  if (!stack)
    return nullptr;
  const XSTRING& name = *stack->GetName();
  XVECTOR<GRPANIMATIONLAYER*>* layers = stack->GetLayers();
  // Null entries and other subject types are left out here. Everything below has to use this list
  // and not the stack's own, or the reader would expect more sections than were written.
  std::vector<GRPANIMATIONSTACKMILESTONE*> milestones;
  for (uint32_t index = 0; index < stack->GetMilestones()->GetSize(); index++)
  {
    GRPANIMATIONSTACKMILESTONE* milestone = stack->GetMilestones()->Get(index);
    if (milestone && milestone->GetSubjectType() == GRPSUBJECTTYPE_MILESTONE)
      milestones.push_back(milestone);
  }
  // Both counts are stored in 16 bits, where 65536 would become 0, so larger lists are refused
  // before the casts below.
  if (!TextFits(name) || !CountFits(layers->GetSize(), UINT16_MAX, XT("layers"), name) ||
      !CountFits(milestones.size(), UINT16_MAX, XT("milestones"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_ANIMATION_STACK,
                                                     FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name),
                                                     ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(stack));
  block->PutString(name);
  block->PutU32(stack->GetID());
  // The take's own stop time stands where the format keeps its frame count.
  block->PutI64(stack->GetStopTime());
  block->PutI64(stack->GetTimeOffset());
  block->PutI64(stack->GetMaxTime());
  block->PutI64(stack->GetMinTime());
  block->PutU8(stack->IsDefaultActive() ? 1 : 0);
  block->PutF32(stack->GetSpeed());
  block->PutF32(stack->GetAcceleration());
  block->PutF32(stack->GetDeceleration());
  block->PutU8(static_cast<uint8_t>(stack->GetLoopMode()));
  // The milestone count stands before the layer count, although the layer sections come first. The
  // reader depends on both orders.
  block->PutU16(static_cast<uint16_t>(milestones.size()));
  block->PutU16(static_cast<uint16_t>(layers->GetSize()));
  if (!CompleteBlock(block, name))
    return nullptr;
  for (uint32_t index = 0; index < layers->GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_ANIMATION_LAYER, layers->Get(index))))
      return nullptr;
  for (GRPANIMATIONSTACKMILESTONE* milestone : milestones)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_ANIMATION_EVENT, milestone)))
      return nullptr;
  return block.release();
}

bool ZEFANIMATION_STACK_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_ANIMATION_STACK,
                XT("ZEFANIMATION_STACK_BUILDER::ReadBlock  Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_ANIMATION_STACK))
    return false;
  uint32_t id;
  XSTRING name;
  uint32_t stackid;
  int64_t stoptime, timeoffset, maxtime, mintime;
  uint8_t defaultactive, loopmode;
  float speed, acceleration, deceleration;
  uint16_t events, layers;
  // The fields are read in exactly the order they were written. A failed read ends the chain, and
  // nothing has been created or added by then.
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU32(stackid) ||
      !cursor.ReadI64(stoptime) || !cursor.ReadI64(timeoffset) || !cursor.ReadI64(maxtime) ||
      !cursor.ReadI64(mintime) || !cursor.ReadU8(defaultactive) || !cursor.ReadF32(speed) ||
      !cursor.ReadF32(acceleration) || !cursor.ReadF32(deceleration) || !cursor.ReadU8(loopmode) ||
      !cursor.ReadU16(events) || !cursor.ReadU16(layers))
    return Malformed(ZEF_SECTION_ANIMATION_STACK, XT("its fields cut short"));
  CloseSection(cursor);
  // The stack can only be read when the file's object exists and has an animation control.
  GRPOBJECT* object = file->GetObject();
  GRPANIMATIONCONTROL* control = object ? object->GetAnimationControl() : nullptr;
  if (!control)
    return false;
  std::unique_ptr<GRPANIMATIONSTACK> stack(new (std::nothrow) GRPANIMATIONSTACK());
  if (!stack)
    return false;
  stack->SetGUID(id);
  stack->SetName(name.Get());
  stack->SetID(stackid);
  stack->SetStopTime(stoptime);
  stack->SetTimeOffset(timeoffset);
  stack->SetMaxTime(maxtime);
  stack->SetMinTime(mintime);
  stack->SetSpeed(speed);
  stack->SetAcceleration(acceleration);
  stack->SetDeceleration(deceleration);
  stack->SetLoopMode(loopmode);
  // The control keeps one stack per id: a second one would belong to nobody. A writer refuses the scenes
  // whose objects share a stack id, since their file fills one object.
  if (control->GetStack(stackid))
    return Malformed(ZEF_SECTION_ANIMATION_STACK, XT("the id of a stack read before"));
  // Until the control accepts the stack, the unique_ptr owns it and frees it on each return above
  // and on a refusal here.
  if (!control->AddStack(stack.get(), stackid))
    return false;
  // The stack now stays with the control even if a layer or milestone below fails to read.
  GRPANIMATIONSTACK* added = stack.release();
  for (uint16_t index = 0; index < layers; index++)
    if (!file->ReadSection(ZEF_SECTION_ANIMATION_LAYER, cursor, added))
      return false;
  for (uint16_t index = 0; index < events; index++)
    if (!file->ReadSection(ZEF_SECTION_ANIMATION_EVENT, cursor, added))
      return false;
  // Layers are read as inactive, so the stack can only activate them after they have been added.
  // Any value but 0 counts as active, while the writer stores 0 or 1.
  added->SetDefaultActive(defaultactive != 0);
  added->SetActive(defaultactive != 0);
  return true;
}
