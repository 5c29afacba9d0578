/*
 * Stores one milestone of an animation stack as a fixed-size section and adds it to its stack
 * again when read. The fields go out and come in in the same order, and reading makes the
 * milestone only once they are all there. The stack is the parent handed to the reader, which
 * refuses to start without one.
 */
#include "ZEFAnimationEventBuilder.h"

#include "GRPAnimationStack.h"
#include "GRPAnimationStackMilestone.h"
#include "GRPFile3DZEF.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// The fields take 23 bytes: 4 for the id, three single bytes, 4 for the passes and 12 for the
// three floats; the other 5 go before them.
constexpr uint64_t SECTIONSIZE = 28;
} // namespace

ZEFSECTIONBLOCK* ZEFANIMATION_EVENT_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPANIMATIONSTACKMILESTONE* milestone = dynamic_cast<GRPANIMATIONSTACKMILESTONE*>(value);
  if (!milestone)
    return nullptr;
  const XSTRING& name = *milestone->GetName();
  std::unique_ptr<ZEFSECTIONBLOCK> block(
      CreateBlock(ZEF_SECTION_ANIMATION_EVENT, SECTIONSIZE, ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(milestone));
  block->PutU8(static_cast<uint8_t>(milestone->GetSubjectType()));
  block->PutU8(static_cast<uint8_t>(milestone->GetType()));
  // The byte says that the milestone is off, the reverse of the curve section's active flag: 1 is
  // disabled, and the reader turns 0 back into active.
  block->PutU8(milestone->IsDisabled() ? 1 : 0);
  // The passes are signed but travel as 32 unsigned bits: -1 is stored as 0xFFFFFFFF, and the cast
  // in ReadBlock makes it -1 again.
  block->PutU32(static_cast<uint32_t>(milestone->GetPasses()));
  block->PutF32(milestone->GetStartFrame());
  block->PutF32(milestone->GetEndFrame());
  block->PutF32(milestone->GetParameter());
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFANIMATION_EVENT_BUILDER::ReadBlock(GRPFILE3DZEF*, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPANIMATIONSTACK* stack = dynamic_cast<GRPANIMATIONSTACK*>(parent);
  if (!stack)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_ANIMATION_EVENT,
                XT("ZEF_SECTION_ANIMATION_EVENT::ReadBlock  Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_ANIMATION_EVENT))
    return false;
  uint32_t id, passes;
  uint8_t subjecttype, type, inactive;
  float startframe, endframe, parameter;
  if (!cursor.ReadU32(id) || !cursor.ReadU8(subjecttype) || !cursor.ReadU8(type) ||
      !cursor.ReadU8(inactive) || !cursor.ReadU32(passes) || !cursor.ReadF32(startframe) ||
      !cursor.ReadF32(endframe) || !cursor.ReadF32(parameter))
    return Malformed(ZEF_SECTION_ANIMATION_EVENT, XT("its fields cut short"));
  CloseSection(cursor);
  std::unique_ptr<GRPANIMATIONSTACKMILESTONE> milestone(new (std::nothrow) GRPANIMATIONSTACKMILESTONE());
  if (!milestone)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Not enought memory!"));
    return false;
  }
  milestone->SetGUID(id);
  milestone->SetType(type);
  milestone->SetPasses(static_cast<int32_t>(passes));
  milestone->SetStartFrame(startframe);
  milestone->SetParameter(parameter);
  milestone->SetEndFrame(endframe);
  milestone->SetActive(inactive == 0);
  // Ownership moves only when the stack accepts the milestone; if it does not, the pointer still
  // held here deletes it and the read fails.
  if (!stack->AddMilestone(milestone.get()))
    return false;
  milestone.release();
  return true;
}
