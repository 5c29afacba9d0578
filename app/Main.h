// Base of the process entry object: the command-line parameters and the two steps the process's main
// function drives after start-up (one frame, the end).
#pragma once

#include "XString.h"
#include "XVector.h"

class MAIN
{
public:
  MAIN() = default;
  // Runs MAIN::End (not an override) and frees the list's storage, not its strings.
  virtual ~MAIN();
  MAIN(const MAIN&) = delete;
  MAIN& operator=(const MAIN&) = delete;

  // One iteration of the frame loop; false ends the loop.
  virtual bool Update();
  virtual bool End();

  // The parameters, handed to the application, which keeps the pointer.
  XVECTOR<XSTRING*>* GetParams() { return &params; }
  // Deletes every parameter string and frees the list's storage.
  void DeleteParams();

protected:
  XVECTOR<XSTRING*> params;
};
