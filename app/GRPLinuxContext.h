// The OpenGL context on Linux, made with GLX in two rounds: a temporary window and context of the basic
// pixel format let GLEW load the entry points, the multisample-capable pixel format is then chosen, and
// the final window gets it with a compatibility-profile context (GLSL 1.20 programs compile there).
#pragma once

#include "GRPContext.h"

struct __GLXcontextRec;
struct __GLXFBConfigRec;
class GRPLINUXSCREEN;

class GRPLINUXCONTEXT : public GRPCONTEXT
{
public:
  GRPLINUXCONTEXT();
  // The final context stays: the screen destroys it before it closes its display.
  ~GRPLINUXCONTEXT() override = default;

  // False without a Linux screen, when a window or context cannot be made, when GLEW cannot be
  // initialised, or when neither the main nor the fallback pixel-format choice matches a format.
  bool Create(int32_t option) override;
  // Destroys the context (the final one, once created).
  bool Destroy() override;
  bool IsLost() override;

  __GLXcontextRec* GetHandle() const { return handle; }

private:
  void Clean();
  // The multisample-capable format of the main list, else the fallback list's; 0 when both match none.
  int32_t ChoosePixelFormat(GRPLINUXSCREEN* screen);
  // A context of the format made current on the screen's window; null on failure.
  __GLXcontextRec* CreateCurrentContext(GRPLINUXSCREEN* screen, __GLXFBConfigRec* config);

  __GLXcontextRec* handle;
};
