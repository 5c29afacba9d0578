// The engine's own application: title "Ostrel Engine", application key "ostrel", a 640 x 480 window
// (the INI file overrides it), log, configuration, window, keyboard and mouse. The game derives from
// it.
#pragma once

#include "GRPApplication.h"

class OSTREL : public GRPAPPLICATION
{
public:
  OSTREL();
  ~OSTREL() override = default;

  // Title, application key and window defaults; the extra values 0, 0, 1. True.
  bool Configure() override;
  // Step flags back to 0x5C, frame statistics every second. True.
  bool LoadResources() override;
  // Every frame: the renderer clears to dark grey (0.2, 0.2, 0.2). True.
  bool OnUpdate() override;

  // Formats the text and writes it to the log (INFO, section "General") and to the trace; false.
  virtual bool Output(const XCHAR* format, ...);

protected:
  // Step flags 0x5C: log, window, configuration, keyboard and mouse; no extra step.
  void Clean();
};
