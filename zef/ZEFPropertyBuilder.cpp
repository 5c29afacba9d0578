/*
 * Turns the file's link records into one block of bytes and back into a list in the same order. A
 * write copies what the file holds at that moment, so the root builder asks for this section after
 * the others have added their links. A read comes before the objects are built, because the root
 * builder picks the limb ids out of the records.
 */
#include "ZEFPropertyBuilder.h"

#include "GRPFile3DZEF.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

ZEFSECTIONBLOCK* ZEFPROPERTY_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED*)
{
  const std::vector<ZEFPROPERTY>& links = file->GetLinks();
  const XSTRING name(XT("the link records"));
  if (!CountFits(links.size(), UINT32_MAX, XT("link records"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(new (std::nothrow) ZEFSECTIONBLOCK(ZEF_SECTION_PROPERTY));
  // The five puts below write 20 bytes a record, which ZEFPROPERTY_SIZE must equal or
  // CompleteBlock refuses the block: three links need 4 + 60 = 64 bytes.
  if (!block || !block->Alloc(4 + ZEFPROPERTY_SIZE * links.size()))
    return nullptr;
  block->PutU32(static_cast<uint32_t>(links.size()));
  for (const ZEFPROPERTY& link : links)
  {
    block->PutU32(link.kind);
    block->PutU32(link.ownertype);
    block->PutU32(link.ownerid);
    block->PutU32(link.targettype);
    block->PutU32(link.targetid);
  }
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFPROPERTY_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED*)
{
  const uint64_t before = cursor.GetPosition();
  uint32_t count;
  // Checking the count against the bytes left bounds the reserve below and lets the loop read its
  // fields without testing each result.
  if (!cursor.ReadU32(count) || !cursor.Fits(count, ZEFPROPERTY_SIZE))
    return Malformed(ZEF_SECTION_PROPERTY, XT("more link records than bytes"));
  std::vector<ZEFPROPERTY>& links = file->GetLinks();
  links.clear();
  links.reserve(count);
  for (uint32_t index = 0; index < count; index++)
  {
    ZEFPROPERTY link;
    cursor.ReadU32(link.kind);
    cursor.ReadU32(link.ownertype);
    cursor.ReadU32(link.ownerid);
    cursor.ReadU32(link.targettype);
    cursor.ReadU32(link.targetid);
    links.push_back(link);
  }
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Loaded %d/%d Properties"), static_cast<int32_t>(links.size()),
                     static_cast<int32_t>(count));
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Position %lld %lld"), static_cast<int64_t>(before),
                     static_cast<int64_t>(cursor.GetPosition()));
  return true;
}
