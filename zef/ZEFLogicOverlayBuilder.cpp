/*
 * Stores an overlay as one section without children: its fixed fields, three lists of ids and a
 * list of id and status pairs. The four counts stand together ahead of the lists, so the reader
 * knows them all before it takes the first id. Reading fills a new overlay directly, checks its
 * stack id against the file's read list and then gives it to the controller. That list is shared
 * by the overlays of one controller, whose reader clears it beforehand.
 */
#include "ZEFLogicOverlayBuilder.h"

#include "AIController.h"
#include "AIOverlay.h"
#include "GRPFile3DZEF.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Six U32 fields and the status byte take 25 bytes; the other 7 are the section's head and the
// name's own overhead.
constexpr uint64_t FIXEDSIZE = 32;
constexpr uint64_t IDSIZE = 4;
constexpr uint64_t PAIRSIZE = 8;

void PutIDs(ZEFSECTIONBLOCK& block, XVECTOR<uint32_t>& ids)
{
  for (uint32_t index = 0; index < ids.GetSize(); index++)
    block.PutU32(ids.Get(index));
}

// Appends count ids from the cursor; false when they pass the section.
bool ReadIDs(ZEFCURSOR& cursor, uint32_t count, XVECTOR<uint32_t>& ids)
{
  // Tested once for the whole list: 3 ids need 12 bytes. The reads below can then not run short,
  // and the room asked for stays within what the section holds.
  if (!cursor.Fits(count, IDSIZE))
    return false;
  ids.SetStep(count);
  for (uint32_t index = 0; index < count; index++)
  {
    uint32_t id;
    cursor.ReadU32(id);
    ids.Add(id);
  }
  return true;
}
} // namespace

ZEFSECTIONBLOCK* ZEFLOGIC_OVERLAY_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  AI::OVERLAY* overlay = dynamic_cast<AI::OVERLAY*>(value);
  if (!overlay)
    return nullptr;
  const XSTRING& name = *overlay->GetName();
  XVECTOR<uint32_t>* valid = overlay->GetValidStates();
  XVECTOR<uint32_t>* accepted = overlay->GetAcceptList();
  XVECTOR<uint32_t>* rejected = overlay->GetRejectList();
  XMAP<uint32_t, uint32_t>* links = overlay->GetLinkedOverlays();
  if (!TextFits(name))
    return nullptr;
  // The first count is widened so that the sum of the three is made in 64 bits and cannot wrap.
  // With an empty name, 2 valid, 1 accepted, no rejected and 1 linked give 32 + 4 * 3 + 8 = 52.
  const uint64_t size = FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name) +
                        IDSIZE * (uint64_t{valid->GetSize()} + accepted->GetSize() + rejected->GetSize()) +
                        PAIRSIZE * links->GetSize();
  std::unique_ptr<ZEFSECTIONBLOCK> block(
      CreateBlock(ZEF_SECTION_LOGIC_OVERLAY, size, ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(overlay));
  block->PutString(name);
  block->PutU32(overlay->GetAnimationID());
  block->PutU8(static_cast<uint8_t>(overlay->GetStatus()));
  block->PutU32(valid->GetSize());
  block->PutU32(accepted->GetSize());
  block->PutU32(rejected->GetSize());
  block->PutU32(links->GetSize());
  // The lists carry no marks of their own, so their order has to be the one ReadBlock uses: valid,
  // accepted, rejected, linked.
  PutIDs(*block, *valid);
  PutIDs(*block, *accepted);
  PutIDs(*block, *rejected);
  for (uint32_t index = 0; index < links->GetSize(); index++)
  {
    block->PutU32(links->GetKey(index));
    block->PutU32(links->GetElement(index));
  }
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFLOGIC_OVERLAY_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  AI::CONTROLLER* controller = dynamic_cast<AI::CONTROLLER*>(parent);
  if (!controller)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_LOGIC_OVERLAY,
                XT("ZEF_SECTION_LOGIC_OVERLAY Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_LOGIC_OVERLAY))
    return false;
  std::unique_ptr<AI::OVERLAY> overlay(new (std::nothrow) AI::OVERLAY());
  if (!overlay)
    return false;
  uint32_t id, animationid, valid, accepted, rejected, links;
  uint8_t status;
  XSTRING name;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU32(animationid) ||
      !cursor.ReadU8(status) || !cursor.ReadU32(valid) || !cursor.ReadU32(accepted) ||
      !cursor.ReadU32(rejected) || !cursor.ReadU32(links))
    return Malformed(ZEF_SECTION_LOGIC_OVERLAY, XT("its fields cut short"));
  // The first list that does not fit stops the chain, and the overlay is freed before the
  // controller has seen it.
  if (!ReadIDs(cursor, valid, *overlay->GetValidStates()) ||
      !ReadIDs(cursor, accepted, *overlay->GetAcceptList()) ||
      !ReadIDs(cursor, rejected, *overlay->GetRejectList()) ||
      !ReadPairs(cursor, links, *overlay->GetLinkedOverlays()))
    return Malformed(ZEF_SECTION_LOGIC_OVERLAY, XT("more ids than bytes"));
  CloseSection(cursor);
  overlay->SetGUID(id);
  overlay->SetName(name.Get());
  overlay->SetAnimationID(animationid);
  overlay->SetStatus(status);
  // The controller keeps one overlay per stack: a second would belong to nobody.
  if (!file->GetLists().overlayids.insert(animationid).second)
    return Malformed(ZEF_SECTION_LOGIC_OVERLAY, XT("the stack id of an overlay read before"));
  // The id is already in the read list here, so the controller's map, in multi mode during this
  // read, gets no repeated key. A refused overlay is freed by the unique_ptr.
  if (!controller->AddOverlay(animationid, overlay.get()))
    return false;
  overlay.release();
  return true;
}
