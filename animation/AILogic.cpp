#include "AILogic.h"

#include "AIController.h"
#include "GRPWalk.h"
#include "GRPWatch.h"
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
  // What the controllers notify may delete the logic (with the object that owns it), or a controller
  // taken off the list or given to another logic: the walk stops, or passes over that controller.
  if (!GRPWALK(this, controllers).CallEach([](CONTROLLER* controller) { controller->Step(); }) || !device)
    return false;
  GRPWALK walk(this, controllers);
  while (CONTROLLER* controller = walk.Next())
  {
    // The commands are the controller's, and go with it alone.
    GRPWATCH controllerwatch(controller);
    XMAP<uint32_t, COMMAND*>* commands = controller->GetKeyCommands();
    for (uint32_t entry = 0; !controllerwatch.IsGone() && entry < commands->GetSize(); entry++)
    {
      const uint32_t id = commands->GetKey(entry);
      INPBUTTON* button = device->GetButton(static_cast<int32_t>(id & COMMANDBUTTONMASK));
      if (button && button->GetState() == INPBUTTON_STATE_HELD)
        controller->ProcessCommandByID(id);
      if (walk.IsOwnerGone())
        return false;
    }
  }
  return false;
}
} // namespace AI
