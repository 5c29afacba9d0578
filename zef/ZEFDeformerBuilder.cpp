/*
 * Turns an element's morph deformer into a section and back. Writing puts the id, name and target
 * count in the deformer's own block, then adds a child section for each target. Reading takes the
 * same fields, builds the deformer apart from the element, lets the target sections fill it, and
 * attaches it last, so an earlier failure leaves the element as it was.
 */
#include "ZEFDeformerBuilder.h"

#include "GRPDeformer.h"
#include "GRPElement.h"
#include "GRPFile3DZEF.h"
#include "GRPSubDeformer.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Type 1, size 1, id 4, text length 2 and target count 1; the name adds two bytes per unit, so a
// length of 5 gives 9 + 10 = 19 bytes.
constexpr uint64_t FIXEDSIZE = 9;
} // namespace

ZEFSECTIONBLOCK* ZEFDEFORMER_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPDEFORMER* deformer = dynamic_cast<GRPDEFORMER*>(value);
  if (!deformer)
    return nullptr;
  const XSTRING& name = *deformer->GetName();
  XMAP<uint64_t, GRPSUBDEFORMER*>& targets = deformer->GetSubDeformers();
  if (!TextFits(name) || !CountFits(targets.GetSize(), UINT8_MAX, XT("morph targets"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_DEFORMER, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U8, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(deformer));
  block->PutString(name);
  block->PutU8(static_cast<uint8_t>(targets.GetSize()));
  if (!CompleteBlock(block, name))
    return nullptr;
  for (uint32_t index = 0; index < targets.GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_SUBDEFORMER, targets.GetElement(index))))
      return nullptr;
  return block.release();
}

bool ZEFDEFORMER_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPELEMENT* element = dynamic_cast<GRPELEMENT*>(parent);
  if (!element)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_DEFORMER, XT("ZEFDEFORMER_BUILDER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U8, ZEF_SECTION_DEFORMER))
    return false;
  uint32_t id;
  XSTRING name;
  uint8_t count;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU8(count))
    return Malformed(ZEF_SECTION_DEFORMER, XT("its fields cut short"));
  // The target sections come after this one, so it is closed before they are read.
  CloseSection(cursor);
  std::unique_ptr<GRPDEFORMER> deformer(new (std::nothrow) GRPDEFORMER());
  if (!deformer)
    return false;
  deformer->SetGUID(id);
  deformer->SetName(name.Get());
  // The byte index cannot wrap: with the largest count, 255, the loop ends when index reaches 255.
  for (uint8_t index = 0; index < count; index++)
    if (!file->ReadSection(ZEF_SECTION_SUBDEFORMER, cursor, deformer.get()))
      return false;
  deformer->SetElement(element);
  element->AddDeformer(deformer.get());
  // The element frees only what its list holds: a deformer the list could not take stays ours.
  if (element->GetDeformers().Find(deformer.get()) < 0)
  {
    element->RemoveDeformer(deformer.get());
    return false;
  }
  deformer.release();
  return true;
}
