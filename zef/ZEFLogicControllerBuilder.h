// One state machine of an animation logic: its name, default state and commands (their type, target
// state and overlay statuses), followed by its LOGIC_STATE and then its LOGIC_OVERLAY sections.
#pragma once

#include "ZEFSectionBuilder.h"

#include <cstdint>
#include <memory>

namespace AI
{
class COMMAND;
}

class ZEFLOGIC_CONTROLLER_BUILDER : public ZEFSECTIONBUILDER
{
public:
  // The object is an AI::CONTROLLER. Command names and variable values, and the controller's own
  // variables, are not written.
  ZEFSECTIONBLOCK* WriteBlock(GRPFILE3DZEF* file, GRPNAMED* object) override;
  // The parent is the AI::LOGIC, which takes the new controller before its states and overlays are
  // read; the controller drives the file's object. Two commands of one id fail the section.
  bool ReadBlock(GRPFILE3DZEF* file, ZEFCURSOR& cursor, GRPNAMED* parent) override;

private:
  // One command at the cursor, with its overlay statuses; null when it passes the section.
  static std::unique_ptr<AI::COMMAND> ReadCommand(ZEFCURSOR& cursor);
  // The count commands at the cursor into the map; false, with a trace line, when they pass the
  // section or two share an id.
  static bool ReadCommands(ZEFCURSOR& cursor, uint32_t count, XMAP<uint32_t, AI::COMMAND*>& commands);
};
