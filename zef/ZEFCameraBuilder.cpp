/*
 * Writes a camera's settings with the name of its target, and on reading gives the camera the
 * transform and place of the locator that shares its name. All fields are read before the camera
 * is created, so a short section leaves the object as it was. Then the settings are applied, the
 * locator is replaced, the target is looked up by name and the view is rebuilt. This order
 * matters, since replacing the locator deletes a node that a target lookup could otherwise return.
 */
#include "ZEFCameraBuilder.h"

#include "GRPCamera.h"
#include "GRPFile3DZEF.h"
#include "GRPObject.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>

namespace
{
// Type 1, size field 4, id 4, name length 2, mode 1, three vectors 48, twelve floats 48, focal
// length flag 1, target length 1: 110 bytes. A name and a target of three characters each make 110
// + 6 + 6 = 122.
constexpr uint64_t FIXEDSIZE = 110;
// The target's name has a one-byte length.
constexpr uint64_t MAXTARGETNAME = UINT8_MAX;

// x, y, z and a fourth value of 0.
void PutVector(ZEFSECTIONBLOCK& block, const GRPVECTOR& vector)
{
  block.PutF32(vector.x);
  block.PutF32(vector.y);
  block.PutF32(vector.z);
  block.PutF32(0.0f);
}

// The fourth value is dropped but has to be read, or the next field would start 4 bytes early.
bool ReadVector(ZEFCURSOR& cursor, GRPVECTOR& vector)
{
  float ignored;
  return cursor.ReadF32(vector.x) && cursor.ReadF32(vector.y) && cursor.ReadF32(vector.z) &&
         cursor.ReadF32(ignored);
}

// Holds a section's values until all of them are read. The arrays keep the file's order, which the
// assignments in ReadBlock rely on.
struct CAMERAFIELDS
{
  uint32_t id = 0;
  XSTRING name;
  uint8_t mode = 0;
  GRPVECTOR position;
  GRPVECTOR up;
  GRPVECTOR interest;
  float aspect[2] = {};
  float clipping[2] = {};
  // Field of view, spare value, focal length, the three spare values, the second width and height.
  float lens[8] = {};
  uint8_t focallengthgiven = 0;
  XSTRING target;
};

// The name of the target a targeted camera keeps; empty for the others.
XSTRING TargetName(GRPCAMERA* camera)
{
  XSTRING name;
  if (camera->GetMode() == GRPCAMERA_MODE_TARGETED && camera->GetTarget())
    name.Set(camera->GetTarget()->GetName()->Get());
  return name;
}

// The locator that has the camera's name gives the camera its transform and its place: a locator
// read before (the object's root included), never a camera or light.
void TakeLocatorPlace(GRPFILE3DZEF* file, GRPOBJECT* object, GRPCAMERA* camera)
{
  ZEFREADLISTS& lists = file->GetLists();
  GRPNODE* node = nullptr;
  // The search runs from the end, so of several locators with the same name the one read last is
  // taken.
  for (uint32_t index = lists.locators.GetSize(); !node && index > 0; index--)
  {
    GRPNODE* locator = lists.locators.Get(index - 1);
    if (locator->GetName()->Compare(*camera->GetName()) == 0)
      node = locator;
  }
  if (!node)
    return;
  // A locator that is not in this object's node list is left alone, and the camera keeps its own
  // transform.
  const int32_t place = object->GetNodes()->Find(node);
  if (place < 0)
    return;
  camera->CopyTransformFrom(node);
  // The camera goes into the locator's slot, so the other nodes keep their indices. If the locator
  // was the object's root, the camera becomes the root.
  object->GetNodes()->Set(static_cast<uint32_t>(place), camera);
  if (object->GetNode() == node)
    object->SetNode(camera);
  // Both lists must forget the locator before it is deleted, or later lookups would meet a freed
  // node. The transform was copied above for the same reason.
  lists.nodes.Remove(node);
  lists.locators.Remove(node);
  delete node;
}
} // namespace

ZEFSECTIONBLOCK* ZEFCAMERA_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  GRPCAMERA* camera = dynamic_cast<GRPCAMERA*>(value);
  if (!camera)
    return nullptr;
  const XSTRING& name = *camera->GetName();
  const XSTRING target = TargetName(camera);
  const uint64_t targetlength = ZEFSECTIONBLOCK::GetTextLength(target);
  // A length of 256 would be stored as 0 in its single byte, so a longer target name refuses the
  // camera.
  if (!TextFits(name) || !CountFits(targetlength, MAXTARGETNAME, XT("target name characters"), name))
    return nullptr;
  // The size counts the target's name only where it is written, so that no byte is left unwritten.
  std::unique_ptr<ZEFSECTIONBLOCK> block(
      CreateBlock(ZEF_SECTION_CAMERA, FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name) + 2 * targetlength,
                  ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(camera));
  block->PutString(name);
  block->PutU8(static_cast<uint8_t>(camera->GetMode()));
  PutVector(*block, *camera->GetSpareVector());
  PutVector(*block, camera->GetUpVector());
  PutVector(*block, *camera->GetInterestPosition());
  block->PutF32(camera->GetAspectWidth());
  block->PutF32(camera->GetAspectHeight());
  block->PutF32(camera->GetNear());
  block->PutF32(camera->GetFar());
  block->PutF32(camera->GetFieldOfView());
  block->PutF32(camera->GetSpareFloat());
  block->PutF32(camera->GetFocalLength());
  for (int index = 0; index < 3; index++)
    block->PutF32(camera->GetSpareFloats()[index]);
  block->PutF32(camera->GetSecondWidth());
  block->PutF32(camera->GetSecondHeight());
  block->PutU8(camera->IsFocalLengthGiven() ? 1 : 0);
  block->PutU8(static_cast<uint8_t>(targetlength));
  block->PutUnits(target);
  if (!CompleteBlock(block, name))
    return nullptr;
  return block.release();
}

bool ZEFCAMERA_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  GRPOBJECT* object = dynamic_cast<GRPOBJECT*>(parent);
  if (!object)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_CAMERA, XT("ZEFCAMERA_BUILDER::ReadBlock Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_CAMERA))
    return false;
  CAMERAFIELDS fields;
  bool read = cursor.ReadU32(fields.id) && file->ReadString(fields.name, cursor) &&
              cursor.ReadU8(fields.mode) && ReadVector(cursor, fields.position) &&
              ReadVector(cursor, fields.up) && ReadVector(cursor, fields.interest);
  // Once a read has failed, read stays false and the remaining reads are skipped, so one test
  // after the last field is enough.
  for (float& value : fields.aspect)
    read = read && cursor.ReadF32(value);
  for (float& value : fields.clipping)
    read = read && cursor.ReadF32(value);
  for (float& value : fields.lens)
    read = read && cursor.ReadF32(value);
  uint8_t targetlength = 0;
  // The length byte is at most 255, the size of this buffer. The text has no terminator, so it is
  // set with its length below.
  XCHAR target[MAXTARGETNAME];
  read = read && cursor.ReadU8(fields.focallengthgiven) && cursor.ReadU8(targetlength) &&
         cursor.ReadUnits(target, targetlength);
  if (!read)
    return Malformed(ZEF_SECTION_CAMERA, XT("its fields cut short"));
  if (targetlength)
    fields.target.Set(target, targetlength);
  CloseSection(cursor);

  GRPCAMERA* camera = object->CreateCamera();
  if (!camera)
    return false;
  camera->SetGUID(fields.id);
  camera->SetName(fields.name.Get());
  camera->SetMode(fields.mode);
  // The first vector goes to the spare vector and does not move the camera, whose transform comes
  // from the locator.
  camera->GetSpareVector()->Set(fields.position.x, fields.position.y, fields.position.z);
  camera->SetUpVector(fields.up.x, fields.up.y, fields.up.z);
  camera->GetInterestPosition()->Set(fields.interest.x, fields.interest.y, fields.interest.z);
  camera->SetAspect(fields.aspect[0], fields.aspect[1]);
  camera->SetNear(fields.clipping[0]);
  camera->SetFar(fields.clipping[1]);
  camera->SetFieldOfView(fields.lens[0]);
  camera->SetSpareFloat(fields.lens[1]);
  camera->SetFocalLength(fields.lens[2]);
  // Entries 3 to 5 of lens are the spare floats; 6 and 7 are the second width and height.
  for (int index = 0; index < 3; index++)
    camera->GetSpareFloats()[index] = fields.lens[3 + index];
  camera->SetSecondSize(fields.lens[6], fields.lens[7]);
  camera->SetFocalLengthGiven(fields.focallengthgiven != 0);

  // This comes before the target lookup: a target with the camera's own name could otherwise
  // resolve to the locator that is deleted here.
  TakeLocatorPlace(file, object, camera);
  if (fields.mode == GRPCAMERA_MODE_TARGETED && targetlength)
  {
    GRPNODE* targetnode = object->FindNode(fields.target.Get());
    // A name that matches no node, or the camera itself, sets no target, and the section still
    // succeeds.
    if (targetnode && targetnode != camera)
      camera->SetTarget(targetnode);
  }
  camera->SetChanged(true, true, true);
  camera->SetDirty(true);
  camera->Update();
  // Building the view turns post-rotation off; the flag stays as the file gave it, so that a camera
  // read and written again is written as it was read.
  const bool postrotation = camera->IsPostRotationEnabled();
  camera->BuildLookAtMatrix();
  camera->SetPostRotationEnabled(postrotation);
  ZEFREADLISTS& lists = file->GetLists();
  // The camera joins the list of all nodes in place of the locator, but not the list of locators,
  // so a later camera with the same name cannot replace it.
  lists.cameras.Add(fields.id, camera);
  lists.nodes.Add(fields.id, camera);
  return true;
}
