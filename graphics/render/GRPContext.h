// The engine's rendering context: the OpenGL state holder of one screen. Made and deleted through the
// graphics factory; the screen and the sample count are set before Create. The screen is borrowed and
// read by Create and Destroy alone: it may go before the context (the application deletes the screen,
// which destroys the GL context, then the context).
#pragma once

#include "XBase.h"

class GRPSCREEN;

class GRPCONTEXT
{
public:
  GRPCONTEXT();
  virtual ~GRPCONTEXT() = default;
  GRPCONTEXT(const GRPCONTEXT&) = delete;
  GRPCONTEXT& operator=(const GRPCONTEXT&) = delete;

  // Opens the screen's window and makes the context current on it; the option goes to the screen.
  virtual bool Create(int32_t option);
  virtual bool Destroy();
  // True when the thread has no current context.
  virtual bool IsLost();
  // Called once per frame; false ends the program.
  virtual bool Update();

  GRPSCREEN* GetScreen() const { return screen; }
  void SetScreen(GRPSCREEN* value) { screen = value; }
  // Multisample count wanted; 0 for none.
  int32_t GetSamples() const { return samples; }
  void SetSamples(int32_t value) { samples = value; }

private:
  void Clean();

  GRPSCREEN* screen;
  int32_t samples;
};
