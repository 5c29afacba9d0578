/*
 * Stores a state as a section with its accepted ids, followed by one child section per step of its
 * first track. Reading builds the state, checks its id against the file's read list, gives it to
 * the controller and prepares a track before the first step arrives. From there the step reader
 * adds each step to the state itself. The read list is shared by the states of one controller,
 * whose reader clears it beforehand.
 */
#include "ZEFLogicStateBuilder.h"

#include "AIAnimation.h"
#include "AIController.h"
#include "AIState.h"
#include "AITrack.h"
#include "GRPFile3DZEF.h"
#include "XTrace.h"
#include "ZEFCursor.h"
#include "ZEFSectionBlock.h"

#include <memory>
#include <new>

namespace
{
// Four U32 fields take 16 bytes; the other 7 are the section's head and the name's own overhead.
// An empty name and 2 accepted ids give 23 + 2 * 4 = 31.
constexpr uint64_t FIXEDSIZE = 23;
constexpr uint64_t IDSIZE = 4;
// The smallest step section.
constexpr uint64_t STEPSIZE = 39;
} // namespace

bool ZEFLOGIC_STATE_BUILDER::PrepareTrack(AI::STATE* state, uint32_t rooms)
{
  std::unique_ptr<AI::TRACK> track(new (std::nothrow) AI::TRACK());
  // The track is still owned here if the state refuses it, and is freed on return.
  if (!track || !state->AddTrack(track.get()))
    return false;
  // Room for the steps the file can hold at once, so that the lists are not copied again and again:
  // the track keeps the steps and the state observes each.
  track.release()->GetAnimations()->SetStep(rooms);
  state->GetSubjects().SetStep(rooms);
  return true;
}

ZEFSECTIONBLOCK* ZEFLOGIC_STATE_BUILDER::WriteBlock(GRPFILE3DZEF* file, GRPNAMED* value)
{
  AI::STATE* state = dynamic_cast<AI::STATE*>(value);
  if (!state)
    return nullptr;
  const XSTRING& name = *state->GetName();
  XVECTOR<uint32_t>* accepted = state->GetAcceptList();
  XVECTOR<AI::TRACK*>* tracks = state->GetTracks();
  AI::TRACK* track = tracks->Get(0);
  XVECTOR<AI::ANIMATION*>* steps = track ? track->GetAnimations() : nullptr;
  if (tracks->GetSize() > 1)
    XTRACE::PrintLevel(XTRACELEVEL_INFO,
                       XT("ZEFLOGIC_STATE_BUILDER::WriteBlock : state %s keeps its first track only"),
                       name.Get());
  if (!TextFits(name))
    return nullptr;
  std::unique_ptr<ZEFSECTIONBLOCK> block(
      CreateBlock(ZEF_SECTION_LOGIC_STATE,
                  FIXEDSIZE + 2 * ZEFSECTIONBLOCK::GetTextLength(name) + IDSIZE * accepted->GetSize(),
                  ZEF_SIZEFIELD_U32, name));
  if (!block)
    return nullptr;
  block->PutU32(file->GetID(state));
  block->PutString(name);
  block->PutU32(state->GetID());
  // This count has to equal the number of children added below. Without a track it is 0 and that
  // loop does not run.
  block->PutU32(steps ? steps->GetSize() : 0);
  block->PutU32(accepted->GetSize());
  for (uint32_t index = 0; index < accepted->GetSize(); index++)
    block->PutU32(accepted->Get(index));
  if (!CompleteBlock(block, name))
    return nullptr;
  for (uint32_t index = 0; steps && index < steps->GetSize(); index++)
    if (!block->AddChild(file->WriteSection(ZEF_SECTION_LOGIC_ANIMATION, steps->Get(index))))
      return nullptr;
  return block.release();
}

bool ZEFLOGIC_STATE_BUILDER::ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent)
{
  AI::CONTROLLER* controller = dynamic_cast<AI::CONTROLLER*>(parent);
  if (!controller)
    return false;
  const uint64_t start = cursor.GetPosition();
  if (!ReadType(cursor, ZEF_SECTION_LOGIC_STATE, XT("ZEF_SECTION_LOGIC_STATE Unexpected Section! : %d")) ||
      !OpenSection(cursor, start, ZEF_SIZEFIELD_U32, ZEF_SECTION_LOGIC_STATE))
    return false;
  uint32_t id, stateid, steps, count;
  XSTRING name;
  if (!cursor.ReadU32(id) || !file->ReadString(name, cursor) || !cursor.ReadU32(stateid) ||
      !cursor.ReadU32(steps) || !cursor.ReadU32(count))
    return Malformed(ZEF_SECTION_LOGIC_STATE, XT("its fields cut short"));
  // Tested before the state is made: the count sets the room for the list, and the reads in the
  // loop below rely on it and are not tested one by one.
  if (!cursor.Fits(count, IDSIZE))
    return Malformed(ZEF_SECTION_LOGIC_STATE, XT("more accepted states than bytes"));
  std::unique_ptr<AI::STATE> state(new (std::nothrow) AI::STATE(stateid, name.Get()));
  if (!state)
    return false;
  XVECTOR<uint32_t>* accepted = state->GetAcceptList();
  accepted->SetStep(count);
  for (uint32_t index = 0; index < count; index++)
  {
    uint32_t accept;
    cursor.ReadU32(accept);
    accepted->Add(accept);
  }
  CloseSection(cursor);
  // The controller keeps one state per id: a second would belong to nobody.
  if (!file->GetLists().stateids.insert(stateid).second)
    return Malformed(ZEF_SECTION_LOGIC_STATE, XT("the id of a state read before"));
  // The state joins the controller before its steps are read, so a step that fails leaves it there
  // with the steps read so far.
  if (!controller->AddState(stateid, state.get()))
    return false;
  AI::STATE* added = state.release();
  // A count of 0 makes no track here. Otherwise the room follows the bytes at hand: 390 bytes hold
  // at most 390 / 39 = 10 steps, whatever the count claims.
  if (steps && !PrepareTrack(added, cursor.Cap(steps, STEPSIZE)))
    return false;
  for (uint32_t index = 0; index < steps; index++)
    if (!file->ReadSection(ZEF_SECTION_LOGIC_ANIMATION, cursor, added))
      return false;
  return true;
}
