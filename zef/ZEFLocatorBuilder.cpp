/*
 * Saves one node of an object, with its transform, pivots and visibility, and makes it again.
 * Writing fills one fixed record, reports the parent, material and user data to the file as links
 * between ids, and adds the user data section as a child. Reading collects the record first, then
 * creates either a plain node or a skin limb, applies the values, computes the matrices and lists
 * the node by id. The hierarchy is not set here, since the record holds no parent. Both directions
 * go through the flags and vectors by position, so their orders must change together.
 */
#include "ZEFLocatorBuilder.h"

#include "GRPFile3DZEF.h"
#include "GRPMaterial.h"
#include "GRPNode.h"
#include "GRPObject.h"
#include "GRPSkinLimb.h"
#include "GRPUserDataContainer.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Type 1, size 4, id 4, text length 2, mode 1, user value 8, flags 10, visibility 8, two bytes,
// pivots 96, inherit type 1 and transform 96 make 233. Each group of six vectors takes 6 * 16 =
// 96.
constexpr uint64_t FIXEDSIZE = 233;
constexpr int TRANSFORMFLAGS = 10;
constexpr int PIVOTVECTORS = 6;
constexpr int TRANSFORMVECTORS = 6;

void PutVector(ZEFSECTIONBLOCK& block, const GRPVECTOR& vector)
{
  block.PutF32(vector.x);
  block.PutF32(vector.y);
  block.PutF32(vector.z);
  block.PutF32(vector.w);
}

bool ReadVector(ZEFCURSOR& cursor, GRPVECTOR& vector)
{
  return cursor.ReadF32(vector.x) && cursor.ReadF32(vector.y) && cursor.ReadF32(vector.z) &&
         cursor.ReadF32(vector.w);
}

// The node's members as the section holds them, read before any node is made.
struct LOCATORFIELDS
{
  uint32_t id = 0;
  XSTRING name;
  uint8_t transformmode = 0;
  double uservalue = 0.0;
  // Geometric transform, translation, scaling and rotation, then rotation offset, rotation pivot,
  // scaling offset, scaling pivot, pre-rotation and post-rotation.
  uint8_t flags[TRANSFORMFLAGS] = {};
  double visibility = 0.0;
  uint8_t inheritvisibility = 0;
  uint8_t formatflag = 0;
  // Rotation offset, rotation pivot, scaling offset, scaling pivot, pre-rotation, post-rotation.
  GRPVECTOR pivots[PIVOTVECTORS];
  uint8_t inherittype = 0;
  // Position, rotation, scale, then the geometric translation, rotation and scaling.
  GRPVECTOR transform[TRANSFORMVECTORS];
};
} // namespace

ZEFSECTIONBLOCK* ZEFLOCATOR_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPNODE* node = dynamic_cast<GRPNODE*>(value);
  if (!node)
    return nullptr;
  const XSTRING& name = *node->GetName();
  if (!TextFits(name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(CreateBlock(
      ZEF_SECTION_LOCATOR, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name), ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  const uint32_t id = file->GetID(node);
  block->PutU32(id);
  block->PutString(name);
  block->PutU8(static_cast<uint8_t>(node->GetTransformMode()));
  block->PutF64(node->GetUserValue());
  const bool flags[TRANSFORMFLAGS] = {node->HasGeometricTransform(), node->HasGeometricTranslation(),
                                      node->HasGeometricScaling(),   node->HasGeometricRotation(),
                                      node->IsRotationOffsetGiven(), node->IsRotationPivotGiven(),
                                      node->IsScalingOffsetGiven(),  node->IsScalingPivotGiven(),
                                      node->IsPreRotationEnabled(),  node->IsPostRotationEnabled()};
  for (bool flag : flags)
    block->PutU8(flag ? 1 : 0);
  block->PutF64(node->GetVisibility());
  block->PutU8(node->GetInheritVisibility() ? 1 : 0);
  block->PutU8(node->GetFormatFlag() ? 1 : 0);
  for (const GRPVECTOR* vector :
       {node->GetRotationOffset(), node->GetRotationPivot(), node->GetScalingOffset(),
        node->GetScalingPivot(), node->GetPreRotation(), node->GetPostRotation()})
    PutVector(*block, *vector);
  block->PutU8(static_cast<uint8_t>(node->GetInheritType()));
  for (const GRPVECTOR* vector :
       {node->GetPosition(), node->GetRotation(), node->GetScale(), node->GetGeometricTranslation(),
        node->GetGeometricRotation(), node->GetGeometricScale()})
    PutVector(*block, *vector);
  if (!CompleteBlock(block, name))
    return nullptr;

  GRPNODE* parent = node->GetParent();
  // Here the node itself comes first and its parent second. A node without a parent gets a link as
  // well, with LOCATOR as the type of the other end.
  file->AddLink(ZEF_SECTION_LOCATOR, ZEF_SECTION_LOCATOR, id,
                parent ? GetLinkType(parent) : static_cast<uint32_t>(ZEF_SECTION_LOCATOR),
                file->GetID(parent));
  // The first argument is ELEMENT although the id that follows belongs to a node, so it cannot be
  // derived from the second one.
  if (GRPMATERIAL* material = node->GetMaterial())
    file->AddLink(ZEF_SECTION_ELEMENT, ZEF_SECTION_LOCATOR, id, ZEF_SECTION_MATERIAL, file->GetID(material));
  GRPUSERDATACONTAINER* userdata = node->GetUserDataContainer();
  // An empty container gets no link, because reading a data section without entries gives no
  // container to link to.
  if (userdata->GetCount() > 0)
    file->AddLink(ZEF_SECTION_LOCATOR, ZEF_SECTION_LOCATOR, id, ZEF_SECTION_DATA, file->GetID(userdata));
  // Added even when there are no entries, since the reader expects a data section after each
  // locator.
  if (!block->AddChild(file->WriteSection(ZEF_SECTION_DATA, userdata)))
    return nullptr;
  return block.release();
}

bool ZEFLOCATOR_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPOBJECT* object = dynamic_cast<GRPOBJECT*>(parent);
  if (!object)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_LOCATOR, XT("ZEFLOCATOR_BUILDER::ReadBlock Unexpected section!")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_LOCATOR))
    return false;
  LOCATORFIELDS fields;
  // After one failed read the later ones are skipped, and the single test at the end reports it
  // while the object is still untouched.
  bool read = cursor.ReadU32(fields.id) && file->ReadString(fields.name, cursor) &&
              cursor.ReadU8(fields.transformmode) && cursor.ReadF64(fields.uservalue);
  for (uint8_t& flag : fields.flags)
    read = read && cursor.ReadU8(flag);
  read = read && cursor.ReadF64(fields.visibility) && cursor.ReadU8(fields.inheritvisibility) &&
         cursor.ReadU8(fields.formatflag);
  for (GRPVECTOR& vector : fields.pivots)
    read = read && ReadVector(cursor, vector);
  read = read && cursor.ReadU8(fields.inherittype);
  for (GRPVECTOR& vector : fields.transform)
    read = read && ReadVector(cursor, vector);
  if (!read)
    return Malformed(ZEF_SECTION_LOCATOR, XT("its fields cut short"));
  CloseSection(cursor);

  ZEFREADLISTS& lists = file->GetLists();
  GRPNODE* node = nullptr;
  // The class of a node is fixed when it is created, so the ids of skin limbs must be in this set
  // before their locators are read.
  if (lists.limbids.count(fields.id))
  {
    GRPSKINLIMB* limb = new (std::nothrow) GRPSKINLIMB();
    // A limb the object did not take belongs to nobody else, so it is deleted here and the null
    // pointer fails the section below.
    if (limb && !object->AddNode(limb))
    {
      delete limb;
      limb = nullptr;
    }
    if (limb)
      limb->SetCreatedByObject(true);
    node = limb;
  }
  else
    node = object->CreateNode();
  if (!node)
    return false;

  node->SetName(fields.name.Get());
  node->SetGUID(fields.id);
  node->SetTransformMode(fields.transformmode);
  node->SetAnimationValue(GRPNODE_ANIMATION_USERVALUE, GRPANIMATIONCHANNEL_NONE, fields.uservalue, 0.0);
  node->SetHasGeometricTransform(fields.flags[0] != 0);
  // The setter takes translation, rotation, scaling while the section stores translation, scaling,
  // rotation, hence the indices 1, 3, 2.
  node->SetGeometricPresence(fields.flags[1] != 0, fields.flags[3] != 0, fields.flags[2] != 0);
  node->SetPivotsGiven(fields.flags[4] != 0, fields.flags[5] != 0, fields.flags[6] != 0,
                       fields.flags[7] != 0);
  node->SetPreRotationEnabled(fields.flags[8] != 0);
  node->SetPostRotationEnabled(fields.flags[9] != 0);
  node->SetVisibility(fields.visibility);
  node->SetInheritVisibility(fields.inheritvisibility != 0);
  node->SetFormatFlag(fields.formatflag != 0);
  // These point at the node's own vectors in the order they were written, so the assignment below
  // restores all four components, unlike the setters used for the transform.
  GRPVECTOR* pivots[PIVOTVECTORS] = {node->GetRotationOffset(), node->GetRotationPivot(),
                                     node->GetScalingOffset(),  node->GetScalingPivot(),
                                     node->GetPreRotation(),    node->GetPostRotation()};
  for (int index = 0; index < PIVOTVECTORS; index++)
    *pivots[index] = fields.pivots[index];
  node->SetInheritType(fields.inherittype);
  // The setters take x, y and z: the fourth value of these vectors is not restored.
  const GRPVECTOR* transform = fields.transform;
  node->SetPosition(transform[0].x, transform[0].y, transform[0].z);
  node->SetRotation(transform[1].x, transform[1].y, transform[1].z);
  node->SetScale(transform[2].x, transform[2].y, transform[2].z);
  node->SetGeometricTranslation(transform[3].x, transform[3].y, transform[3].z);
  node->SetGeometricRotation(transform[4].x, transform[4].y, transform[4].z);
  node->SetGeometricScale(transform[5].x, transform[5].y, transform[5].z);
  // The matrices are computed after all values above are in place; a value set later would not be
  // part of this update.
  node->SetChanged(true, true, true);
  node->SetDirty(true);
  node->UpdateLocalMatrix();
  node->Update();

  lists.nodes.Add(fields.id, node);
  // The light reader searches this list: a light with the same id takes over this node's transform
  // and place in the object, removes it from both lists and deletes it.
  lists.locators.Add(fields.id, node);
  // The writer puts an object's root node first.
  if (!object->GetNode())
    object->SetNode(node);
  // No parent is passed, because the entries reach the node through its link and not from here.
  // The result of this section decides that of the locator, although the node already belongs to
  // the object.
  return file->ReadSection(ZEF_SECTION_DATA, cursor, nullptr);
}
