/*
 * Stores a morph target as a section with just its id and name. Reading needs the deformer as
 * parent, which is checked before any byte is consumed. The new target is offered to the deformer
 * first and enters the file's list only once accepted.
 */
#include "ZEFSubDeformerBuilder.h"

#include "GRPDeformer.h"
#include "GRPFile3DZEF.h"
#include "GRPSubDeformer.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// The id takes 4 bytes, the size field 1, the section type and string overhead 3. A text length of
// 10 gives 8 + 20 = 28.
constexpr uint64_t FIXEDSIZE = 8;
} // namespace

ZEFSECTIONBLOCK* ZEFSUBDEFORMER_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPSUBDEFORMER* target = dynamic_cast<GRPSUBDEFORMER*>(value);
  if (!target)
    return nullptr;
  const XSTRING& name = *target->GetName();
  if (!TextFits(name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_SUBDEFORMER, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U8, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(target));
  block->PutString(name);
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFSUBDEFORMER_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPDEFORMER* deformer = dynamic_cast<GRPDEFORMER*>(parent);
  if (!deformer)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_SUBDEFORMER, XT("ZEFSUBDEFORMER_BUILDER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U8, ZEF_SECTION_SUBDEFORMER))
    return false;
  uint32_t id;
  XSTRING name;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor))
    return Malformed(ZEF_SECTION_SUBDEFORMER, XT("its fields cut short"));
  CloseSection(cursor);
  std::unique_ptr<GRPSUBDEFORMER> target(new (std::nothrow) GRPSUBDEFORMER());
  if (!target)
    return false;
  target->SetGUID(id);
  target->SetName(name.Get());
  // The id and name must be set before this call, since the deformer files the target by its id.
  // On refusal the unique_ptr still owns the target and deletes it.
  if (!deformer->AddSubDeformer(target.get()))
    return Malformed(ZEF_SECTION_SUBDEFORMER, XT("the id of another target"));
  // Releasing ends the local ownership; the list merely points at the target.
  file->GetLists().subdeformers.Add(id, target.release());
  return true;
}
