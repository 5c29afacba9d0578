// Process-wide factory and owner of the render passes made by type name; scenes only list them. The
// manager deletes the passes it made when it goes; it watches each, so that one deleted first (by an
// observer, say) leaves its list. The scenes and objects that list one watch it too, so they may go
// before or after the manager.
// Scene readers make passes on loading threads while the main thread may look one up: the list has
// its own lock, and the instance is made under a guard.
#pragma once
#include "GRPObserver.h"
#include "XBase.h"
#include "XVector.h"

#include <cstdint>
#include <mutex>

class GRPPASS;

using GRPPASSMAKER = GRPPASS* (*)();

class GRPPASSMANAGER : public GRPOBSERVER
{
public:
  // Null when the manager cannot be made, and while it is being deleted.
  static GRPPASSMANAGER* GetInstance();
  // Deletes the manager and every pass it made that is still there. An observer of a pass's end may
  // delete the passes still listed, and may ask for the manager, which answers null until it is gone.
  static void DelInstance();
  // The widget pass lives in a library above this one, which this one does not name: the pass hands
  // its maker over as the program starts (linking the widget pass in is enough), and "widget" makes
  // it from then on. Before that, "widget" gives a plain pass like any unknown name.
  static void SetWidgetPassMaker(GRPPASSMAKER maker);

  ~GRPPASSMANAGER() override;

  // A pass of the class the type name stands for, compared without case; any other name, or none,
  // gives a plain pass named "pass". The priority replaces the class's own. Null without memory.
  GRPPASS* Create(const XCHAR* type, int32_t priority);
  // The first pass made with that name (case counts); null when none.
  GRPPASS* FindPass(const XCHAR* name);
  // The list itself, for the thread that alone makes passes at the time.
  XVECTOR<GRPPASS*>* GetPasses() { return &passes; }

  // GRPMSG_DESTROYED from a pass it made takes the pass off the list. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

private:
  GRPPASSMANAGER() = default;

  XVECTOR<GRPPASS*> passes;
  std::mutex lock;
};
