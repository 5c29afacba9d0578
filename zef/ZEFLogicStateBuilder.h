// One logic state: its id, name and accepted states, followed by the LOGIC_ANIMATION sections of its
// first track.
#pragma once

#include "ZEFSectionBuilder.h"

#include <cstdint>

namespace AI
{
class STATE;
}

class ZEFLOGIC_STATE_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is an AI::STATE. Its reject list and the steps of tracks after the first are not
  // written (the latter with a trace line).
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the AI::CONTROLLER, which takes the new state under its id before its steps are
  // read; an id the controller holds already fails the section.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;

private:
  // Gives the state the track its steps go to, with room for that many; false without memory.
  static bool PrepareTrack(AI::STATE* state, uint32_t rooms);
};
