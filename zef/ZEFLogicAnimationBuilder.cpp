/*
 * Turns one step of a logic state into a section and back. Writing checks the name, creates a
 * block of the computed size, puts the fields and completes the block before any link is added.
 * Reading takes the same fields in the same order, builds the step, hands it to the parent state
 * and lists it by stack id, the key that the link records use too.
 */
#include "ZEFLogicAnimationBuilder.h"

#include "AIAnimation.h"
#include "AIState.h"
#include "GRPFile3DZEF.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Eight U32 fields take 32 bytes; the other 7 are the section's head and the name's own overhead.
// A text length of 4 adds 2 * 4, which gives 47.
constexpr uint64_t FIXEDSIZE = 39;
} // namespace

ZEFSECTIONBLOCK* ZEFLOGIC_ANIMATION_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  AI::ANIMATION* step = dynamic_cast<AI::ANIMATION*>(value);
  if (!step)
    return nullptr;
  const XSTRING& name = *step->GetName();
  if (!TextFits(name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(ZEF_SECTION_LOGIC_ANIMATION,
                                                     FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name),
                                                     ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(step));
  block->PutString(name);
  block->PutU32(step->GetStackID());
  block->PutU32(step->GetLoops());
  // No milestone (-1) is stored as 0xFFFFFFFF.
  block->PutU32(static_cast<uint32_t>(step->GetMilestone()));
  block->PutU32(step->IsDone() ? 1 : 0);
  block->PutU32(step->GetStartFlags());
  block->PutU32(step->GetEndFlags());
  block->PutU32(static_cast<uint32_t>(step->GetAcceptance()));
  if (!CompleteBlock(block, name))
    return nullptr;
  // Links are added only once the block is complete, so a write that failed above leaves none
  // behind. Null entries are skipped.
  XVECTOR<AI::ANIMATION*>* attached = step->GetAttachedAnimations();
  for (uint32_t index = 0; index < attached->GetSize(); index++)
    if (AI::ANIMATION* other = attached->Get(index))
      file->AddLink(ZEF_SECTION_LOGIC_ANIMATION, ZEF_SECTION_LOGIC_ANIMATION, step->GetStackID(),
                    ZEF_SECTION_LOGIC_ANIMATION, other->GetStackID());
  return block.release();
}

bool ZEFLOGIC_ANIMATION_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  AI::STATE* state = dynamic_cast<AI::STATE*>(parent);
  if (!state)
    return false;
  // Taken before the type is read, because OpenSection needs the position where the section
  // begins.
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_LOGIC_ANIMATION,
                XT("ZEF_SECTION_LOGIC_ANIMATION Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_LOGIC_ANIMATION))
    return false;
  uint32_t id, stackid, loops, milestone, done, startflags, endflags, acceptance;
  XSTRING name;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU32(stackid) ||
      !cursor.ReadU32(loops) || !cursor.ReadU32(milestone) || !cursor.ReadU32(done) ||
      !cursor.ReadU32(startflags) || !cursor.ReadU32(endflags) || !cursor.ReadU32(acceptance))
    return Malformed(ZEF_SECTION_LOGIC_ANIMATION, XT("its fields cut short"));
  CloseSection(cursor);
  // The cast turns a stored 0xFFFFFFFF back into -1.
  std::unique_ptr<AI::ANIMATION> step(new (std::nothrow)
                                          AI::ANIMATION(stackid, loops, static_cast<int32_t>(milestone)));
  if (!step)
    return false;
  step->SetName(name.Get());
  step->SetDone(done != 0);
  step->SetStartFlags(startflags);
  step->SetEndFlags(endflags);
  step->SetAcceptance(static_cast<int32_t>(acceptance));
  // Ownership passes only after the state accepts the step; a refused one is freed here and is not
  // listed.
  if (!state->AddAnimation(step.get()))
    return false;
  AI::ANIMATION* added = step.release();
  file->GetLists().logicanimations.emplace(stackid, added);
  return true;
}
