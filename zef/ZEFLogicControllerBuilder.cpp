/*
 * Converts a state machine to and from a section that holds its commands in its own bytes and has
 * its states and overlays as children. Writing adds up the commands' size, puts them, then adds
 * the children. Reading fills a controller that nobody else knows up to its last command, hands it
 * to the logic, and only then reads the children into it. The file's read lists carry the ids seen
 * so far to the state and overlay readers, so they have to be cleared before the first child.
 */
#include "ZEFLogicControllerBuilder.h"

#include "AICommand.h"
#include "AIController.h"
#include "AILogic.h"
#include "AIOverlay.h"
#include "AIState.h"
#include "GRPFile3DZEF.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>
#include <unordered_set>

namespace
{
// Five U32 fields take 20 bytes; the other 7 are the section's head and the name's own overhead.
constexpr uint64_t FIXEDSIZE = 27;
// A command without overlay statuses, and one overlay-status pair.
constexpr uint64_t COMMANDSIZE = 16;
// A command with 3 pairs takes 16 + 3 * 8 = 40 bytes.
constexpr uint64_t PAIRSIZE = 8;

// The smallest state and overlay sections: the readers of a controller's children need that many bytes
// for each, which bounds the room its maps are given.
constexpr uint64_t STATESIZE = 23;
// Both sizes equal FIXEDSIZE in the builder of that section and have to follow it when its layout
// changes.
constexpr uint64_t OVERLAYSIZE = 32;
} // namespace

std::unique_ptr<AI::COMMAND> ZEFLOGIC_CONTROLLER_BUILDER::ReadCommand(ZEFCURSOR& cursor)
{
  uint32_t id, type, target, pairs;
  if (!cursor.ReadU32(id) || !cursor.ReadU32(type) || !cursor.ReadU32(target) || !cursor.ReadU32(pairs))
    return nullptr;
  std::unique_ptr<AI::COMMAND> command(new (std::nothrow) AI::COMMAND());
  // The pairs come straight after the four fixed fields, so the cursor then stands at the next
  // command.
  if (!command || !ReadPairs(cursor, pairs, *command->GetOverlayStatuses()))
    return nullptr;
  command->SetID(id);
  command->SetType(static_cast<int32_t>(type));
  command->SetTarget(target);
  return command;
}

ZEFSECTIONBLOCK* ZEFLOGIC_CONTROLLER_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  AI::CONTROLLER* controller = dynamic_cast<AI::CONTROLLER*>(value);
  if (!controller)
    return nullptr;
  const XSTRING& name = *controller->GetName();
  XMAP<uint32_t, AI::COMMAND*>* commands = controller->GetKeyCommands();
  XMAP<uint32_t, AI::STATE*>* states = controller->GetStates();
  XMAP<uint32_t, AI::OVERLAY*>* overlays = controller->GetOverlays();
  if (!TextFits(name))
    return nullptr;
  uint64_t size = FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name);
  // This sum has to match what the loop further down puts. A null command still counts its 16
  // bytes: with an empty name, one command of 2 pairs and one null command give 27 + (16 + 16) +
  // 16 = 75.
  for (uint32_t index = 0; index < commands->GetSize(); index++)
  {
    AI::COMMAND* command = commands->GetElement(index);
    size += COMMANDSIZE + PAIRSIZE * (command ? command->GetOverlayStatuses()->GetSize() : 0);
  }
  std::unique_ptr<ZEFSECTIONBLOCK> block(
      CreateBlock(ZEF_SECTION_LOGIC_CONTROLLER, size, ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(controller));
  block->PutString(name);
  block->PutU32(controller->GetDefaultStateID());
  block->PutU32(states->GetSize());
  block->PutU32(overlays->GetSize());
  block->PutU32(commands->GetSize());
  for (uint32_t index = 0; index < commands->GetSize(); index++)
  {
    AI::COMMAND* command = commands->GetElement(index);
    // The id comes from the map's key, so a null command has one too; its type, target and pair
    // count go as 0.
    block->PutU32(commands->GetKey(index));
    block->PutU32(command ? static_cast<uint32_t>(command->GetType()) : 0);
    block->PutU32(command ? command->GetTarget() : 0);
    XMAP<uint32_t, uint32_t>* statuses = command ? command->GetOverlayStatuses() : nullptr;
    const uint32_t pairs = statuses ? statuses->GetSize() : 0;
    block->PutU32(pairs);
    for (uint32_t pair = 0; pair < pairs; pair++)
    {
      block->PutU32(statuses->GetKey(pair));
      block->PutU32(statuses->GetElement(pair));
    }
  }
  if (!CompleteBlock(block, name))
    return nullptr;
  // The reader takes the states before the first overlay, so the two loops cannot change places.
  for (uint32_t index = 0; index < states->GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_LOGIC_STATE, states->GetElement(index))))
      return nullptr;
  for (uint32_t index = 0; index < overlays->GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_LOGIC_OVERLAY, overlays->GetElement(index))))
      return nullptr;
  return block.release();
}

bool ZEFLOGIC_CONTROLLER_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  AI::LOGIC* logic = dynamic_cast<AI::LOGIC*>(parent);
  if (!logic)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_LOGIC_CONTROLLER,
                XT("ZEF_SECTION_LOGIC_CONTROLLER Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_LOGIC_CONTROLLER))
    return false;
  std::unique_ptr<AI::CONTROLLER> controller(new (std::nothrow) AI::CONTROLLER());
  if (!controller)
    return false;
  uint32_t id, defaultstate, states, overlays, count;
  XSTRING name;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU32(defaultstate) ||
      !cursor.ReadU32(states) || !cursor.ReadU32(overlays) || !cursor.ReadU32(count))
    return Malformed(ZEF_SECTION_LOGIC_CONTROLLER, XT("its fields cut short"));
  controller->SetName(name.Get());
  // The commands are part of the section's own bytes and are read before the logic knows the
  // controller, so a bad command drops the whole controller.
  if (!ReadCommands(cursor, count, *controller->GetKeyCommands()))
    return false;
  CloseSection(cursor);

  // The logic owns the controller from here on, whatever its states and overlays do.
  AI::CONTROLLER* added = controller.get();
  if (!logic->AddController(added))
    return false;
  controller.release();
  added->SetObject(file->GetObject());
  added->SetDefaultState(defaultstate);
  // The state and overlay readers tell ids apart through the read lists: the controller's maps
  // would search every key they hold for each one added.
  ZEFREADLISTS& lists = file->GetLists();
  // Cleared for each controller: two controllers may both hold a state 1, and only a repeat within
  // one of them fails.
  lists.stateids.clear();
  lists.overlayids.clear();
  XMAP<uint32_t, AI::STATE*>* statemap = added->GetStates();
  XMAP<uint32_t, AI::OVERLAY*>* overlaymap = added->GetOverlays();
  // Room for what the file can hold at once, so that the lists are not copied again and again; the
  // controller observes each state and overlay.
  const uint32_t staterooms = cursor.Cap(states, STATESIZE);
  // The counts come from the file and may claim too much. 2300 bytes hold at most 2300 / 23 = 100
  // states, so a count of a million calls for no more room than that.
  const uint32_t overlayrooms = cursor.Cap(overlays, OVERLAYSIZE);
  statemap->SetStep(staterooms);
  overlaymap->SetStep(overlayrooms);
  added->GetSubjects().SetStep(staterooms + overlayrooms);
  // Multi mode spares the maps their own search for a key. That is sound only because the child
  // readers reject a repeated id before they add.
  statemap->SetIsMulti(true);
  overlaymap->SetIsMulti(true);
  bool read = true;
  // A failure ends both loops through the flag instead of a return, so that the maps leave multi
  // mode on that path too. Children read before it stay with the controller.
  for (uint32_t index = 0; read && index < states; index++)
    read = file->ReadSection(ZEF_SECTION_LOGIC_STATE, cursor, added);
  for (uint32_t index = 0; read && index < overlays; index++)
    read = file->ReadSection(ZEF_SECTION_LOGIC_OVERLAY, cursor, added);
  statemap->SetIsMulti(false);
  overlaymap->SetIsMulti(false);
  return read;
}

bool ZEFLOGIC_CONTROLLER_BUILDER::ReadCommands(ZEFCURSOR& cursor, uint32_t count,
                                               XMAP<uint32_t, AI::COMMAND*>& commands)
{
  // Each command needs at least 16 bytes, so 10 commands need 160. The check comes first because
  // the count then sets the room the map is given.
  if (!cursor.Fits(count, COMMANDSIZE))
    return Malformed(ZEF_SECTION_LOGIC_CONTROLLER, XT("more commands than bytes"));
  std::unordered_set<uint32_t> ids;
  commands.SetStep(count);
  // The map takes keys unchecked while this is on; the set of ids above finds the repeats instead.
  commands.SetIsMulti(true);
  bool read = true;
  for (uint32_t index = 0; read && index < count; index++)
  {
    std::unique_ptr<AI::COMMAND> command = ReadCommand(cursor);
    if (!command)
      read = Malformed(ZEF_SECTION_LOGIC_CONTROLLER, XT("more overlay statuses than bytes"));
    // The map keeps one command per id: a second would belong to nobody.
    else if (!ids.insert(command->GetID()).second)
      read = Malformed(ZEF_SECTION_LOGIC_CONTROLLER, XT("the id of a command read before"));
    else
    {
      // The command is released only after the map has taken it; otherwise the unique_ptr frees
      // it.
      read = commands.Add(command->GetID(), command.get());
      if (read)
        command.release();
    }
  }
  commands.SetIsMulti(false);
  return read;
}
