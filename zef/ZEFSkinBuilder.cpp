/*
 * Stores a skin as a small section of its own fields, with its poses and clusters as separate
 * child sections behind it. The two counts in the parent are all that tells the reader how many
 * children follow, so both directions go through poses first and clusters second. Reading builds
 * the skin apart from the element and attaches it as the last step, so a failed child leaves the
 * element without a half-read skin.
 */
#include "ZEFSkinBuilder.h"

#include "GRPElement.h"
#include "GRPFile3DZEF.h"
#include "GRPSkin.h"
#include "GRPSkinCluster.h"
#include "GRPSkinPose.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Own fields only: 4 for the id, 1 for each count, 2 reserved, 1 for the size field, 3 for the
// section type and string overhead. The children are not part of this size.
constexpr uint64_t FIXEDSIZE = 12;
} // namespace

ZEFSECTIONBLOCK* ZEFSKIN_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPSKIN* skin = dynamic_cast<GRPSKIN*>(value);
  if (!skin)
    return nullptr;
  const XSTRING& name = *skin->GetName();
  XVECTOR<GRPSKINPOSE*>& poses = skin->GetPoses();
  XVECTOR<GRPSKINCLUSTER*>& clusters = skin->GetClusters();
  // Each count is stored in one byte, so this check must precede the casts below: 256 poses would
  // be written as 0 and the reader would take the first pose for something else.
  if (!TextFits(name) || !CountFits(poses.GetSize(), UINT8_MAX, XT("poses"), name) ||
      !CountFits(clusters.GetSize(), UINT8_MAX, XT("clusters"), name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_SKIN, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U8, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(skin));
  block->PutString(name);
  block->PutU8(static_cast<uint8_t>(poses.GetSize()));
  block->PutU8(static_cast<uint8_t>(clusters.GetSize()));
  // Two reserved bytes.
  block->PutU16(0);
  if (!CompleteBlock(block, name))
    return nullptr;
  for (uint32_t index = 0; index < poses.GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_SKINPOSE, poses.Get(index))))
      return nullptr;
  for (uint32_t index = 0; index < clusters.GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_SKINCLUSTER, clusters.Get(index))))
      return nullptr;
  return block.release();
}

bool ZEFSKIN_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPELEMENT* element = dynamic_cast<GRPELEMENT*>(parent);
  if (!element)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_SKIN, XT("ZEFSKIN_BUILDER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U8, ZEF_SECTION_SKIN))
    return false;
  uint32_t id;
  XSTRING name;
  uint8_t poses;
  uint8_t clusters;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU8(poses) ||
      !cursor.ReadU8(clusters))
    return Malformed(ZEF_SECTION_SKIN, XT("its fields cut short"));
  // Past the reserved bytes.
  CloseSection(cursor);
  std::unique_ptr<GRPSKIN> skin(new (std::nothrow) GRPSKIN());
  if (!skin)
    return false;
  skin->SetGUID(id);
  skin->SetName(name.Get());
  // With the largest count, 255, the index stops at 255 without wrapping, so a byte is wide enough
  // here. On failure the unique_ptr deletes the skin, while poses already read stay with the
  // keeper.
  for (uint8_t index = 0; index < poses; index++)
    if (!file->ReadSection(ZEF_SECTION_SKINPOSE, cursor, skin.get()))
      return false;
  for (uint8_t index = 0; index < clusters; index++)
    if (!file->ReadSection(ZEF_SECTION_SKINCLUSTER, cursor, skin.get()))
      return false;
  element->SetSkin(skin.release());
  return true;
}
