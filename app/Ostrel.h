// The engine's own application: title "Ostrel Engine", application key "ostrel", a 640 x 480 window
// (the INI file overrides it), log, configuration, window, keyboard and mouse; it loads and plays the
// animated model "skin.fbx". The game derives from it.
#pragma once

#include "GRPApplication.h"

class OSTREL : public GRPAPPLICATION
{
public:
  OSTREL();
  ~OSTREL() override = default;

  // Title, application key and window defaults; the extra values 0, 0, 1. True.
  bool Configure() override;
  // Step flags back to the engine's (see Clean), frame statistics every second, then "skin.fbx" of the
  // graphics folder loaded (all of it, not verbose) with its stack under id 1, linked, stack 1 made
  // active, put into the main scene and played. False when the file does not load.
  bool LoadResources() override;
  // Every frame: the renderer clears to dark grey (0.2, 0.2, 0.2). True.
  bool OnUpdate() override;

  // As the graphic application's, without needing a main scene, and with a "Starting Load" trace.
  GRPOBJECT* LoadObject(GRPOBJECT* object, const XCHAR* filename, uint32_t loadflags, uint32_t logflags,
                        int32_t stackid) override;
  // The object LoadResources loaded; the scene owns it. Watched: null once it is deleted.
  GRPOBJECT* GetCurrentObject() const { return currentobject; }
  // GRPMSG_DESTROYED from the current object forgets it; the rest as the graphic application's.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;

  // Formats the text and writes it to the log (INFO, section "General") and to the trace; false.
  // Calls out to nothing: the trace's own output.
  virtual bool Output(const XCHAR* format, ...);

protected:
  // No current object (the one there was is no longer watched); step flags GRPAPPLICATIONSTEP_LOG,
  // _SCREEN, _CONFIG and _INPUTDEVICES: log, window, configuration, keyboard and mouse; no extra step.
  void Clean();

private:
  GRPOBJECT* currentobject;
};
