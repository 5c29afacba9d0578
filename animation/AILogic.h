// The animation logic of one object: its logic controllers, driven once per frame. A character
// description builds one logic with one controller; the object owns the logic.
#pragma once

#include "GRPObserver.h"
#include "GRPSubject.h"
#include "XVector.h"

class INPDEVICE;

namespace AI
{
class CONTROLLER;

class LOGIC : public GRPOBSERVER, public GRPSUBJECT
{
public:
  LOGIC() = default;
  // Deletes the controllers.
  ~LOGIC() override;

  // Notifications are not the logic's business. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  // Steps every controller in order; with a device, then fires each controller's commands whose
  // button is held. Always false. Stops at once when an observer of what a controller notifies
  // deletes the logic, and passes over a controller taken off the list (deleted, or given to another
  // logic) meanwhile.
  virtual bool Update(INPDEVICE* device);
  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_LOGIC; }

  // Appends the controller; the logic then owns it.
  bool AddController(CONTROLLER* controller) { return controllers.Add(controller); }
  XVECTOR<CONTROLLER*>* GetControllers() { return &controllers; }

private:
  XVECTOR<CONTROLLER*> controllers;
};
} // namespace AI
