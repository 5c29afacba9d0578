#include "AILogic.h"

#include "AIController.h"
#include "INPButton.h"
#include "INPDevice.h"

namespace AI
{
namespace
{
// The part of a command id that names its button.
constexpr uint32_t COMMANDBUTTONMASK = 0xFFFF;
} // namespace

LOGIC::~LOGIC()
{
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  controllers.DeleteContents();
}

bool LOGIC::Notify(int32_t, GRPSUBJECT*)
{
  return true;
}

bool LOGIC::Update(INPDEVICE* device)
{
  for (uint32_t index = 0; index < controllers.GetSize(); index++)
  {
    if (controllers.Get(index))
      controllers.Get(index)->Step();
  }
  if (!device)
    return false;
  for (uint32_t index = 0; index < controllers.GetSize(); index++)
  {
    CONTROLLER* controller = controllers.Get(index);
    if (!controller)
      continue;
    XMAP<uint32_t, COMMAND*>* commands = controller->GetKeyCommands();
    for (uint32_t entry = 0; entry < commands->GetSize(); entry++)
    {
      const uint32_t id = commands->GetKey(entry);
      INPBUTTON* button = device->GetButton(static_cast<int32_t>(id & COMMANDBUTTONMASK));
      if (button && button->GetState() == INPBUTTON_STATE_HELD)
        controller->ProcessCommandByID(id);
    }
  }
  return false;
}
} // namespace AI
