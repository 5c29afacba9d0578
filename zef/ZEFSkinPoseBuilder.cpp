/*
 * Stores a pose as one section of fixed fields around its name, and ties it to its node by a link
 * record as well as by an id in the section. Reading checks all fields before it creates the pose,
 * then hands the pose to the keeper, fills it in and adds it to the file's list and the skin. The
 * skin is only borrowed from the caller.
 */
#include "ZEFSkinPoseBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPNode.h"
#include "GRPSkin.h"
#include "GRPSkinPose.h"
#include "ZEFCursor.h"
#include "ZEFPartsKeeper.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// The matrix takes 16 * 4 = 64 bytes, the three ids 12, the size field 1, the section type and
// string overhead 3.
constexpr uint64_t FIXEDSIZE = 80;
constexpr int MATRIXVALUES = 16;
} // namespace

ZEFSECTIONBLOCK* ZEFSKINPOSE_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPSKINPOSE* pose = dynamic_cast<GRPSKINPOSE*>(value);
  if (!pose)
    return nullptr;
  const XSTRING& name = *pose->GetName();
  if (!TextFits(name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_SKINPOSE, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U8, name));
  if (!block)
    return nullptr;
  const uint32_t id = file->GetID(pose);
  // Kept in a variable because the section and the link record must name the node by the same id.
  // It is separate from GetNodeID, which is written unchanged.
  const uint32_t nodeid = file->GetID(pose->GetNode());
  block->PutU32(id);
  block->PutString(name);
  block->PutU32(pose->GetNodeID());
  for (int index = 0; index < MATRIXVALUES; index++)
    block->PutF32(pose->GetMatrix().GetData()[index]);
  block->PutU32(nodeid);
  if (!CompleteBlock(block, name))
    return nullptr;
  file->AddLink(ZEF_SECTION_SKINPOSE, ZEF_SECTION_SKINPOSE, id, ZEF_SECTION_LOCATOR, nodeid);
  return block.release();
}

bool ZEFSKINPOSE_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPSKIN* skin = dynamic_cast<GRPSKIN*>(parent);
  if (!skin)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_SKINPOSE, XT("ZEFSKINPOSE_BUILDER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U8, ZEF_SECTION_SKINPOSE))
    return false;
  uint32_t id;
  XSTRING name;
  uint32_t bindnode;
  float matrix[MATRIXVALUES];
  bool read = cursor.ReadU32(id) && file->ReadString(name, cursor) && cursor.ReadU32(bindnode);
  // After the first failed read the flag stops all further ones, so the matrix may be partly
  // unset; the check below returns before it is used.
  for (float& value : matrix)
    read = read && cursor.ReadF32(value);
  // The id of the pose's node at writing: the link record carries it to the node itself.
  uint32_t nodeid;
  if (!read || !cursor.ReadU32(nodeid))
    return Malformed(ZEF_SECTION_SKINPOSE, XT("its fields cut short"));
  CloseSection(cursor);
  ZEFPARTSKEEPER* keeper = file->GetKeeper();
  // Without a keeper no pose is created, as nothing would own it.
  GRPSKINPOSE* pose = keeper ? new (std::nothrow) GRPSKINPOSE() : nullptr;
  if (!pose)
    return false;
  // A skin only points at its poses: the loaded object's keeper deletes them with it.
  keeper->Keep(pose);
  pose->SetGUID(id);
  pose->SetName(name.Get());
  pose->SetNodeID(bindnode);
  pose->GetMatrix().Set(matrix);
  file->GetLists().poses.Add(id, pose);
  skin->AddPose(pose);
  return true;
}
