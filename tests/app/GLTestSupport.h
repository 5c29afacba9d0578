// What the tests that open windows share: one connection held for the whole program, and the
// driver's own leaks kept out of LeakSanitizer's report.
#pragma once

#include "AppTestSupport.h"

#include <X11/Xlib.h>

#include <unistd.h>

// An X server started without -noreset restarts when its last client leaves and refuses connections
// meanwhile: one connection, opened when the server is ready, lasts as long as the test program.
class DisplayEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    for (int attempt = 0; attempt < 200 && !display; attempt++)
    {
      display = XOpenDisplay(nullptr);
      if (!display)
        usleep(50000);
    }
  }
  void TearDown() override
  {
    if (display)
      XCloseDisplay(display);
    display = nullptr;
  }

private:
  Display* display = nullptr;
};

// llvmpipe keeps a block of a multisampled depth-stencil buffer after its context is gone (a plain GLX
// program shows it too): the driver's leaks are not the engine's.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:_dri.so\n";
}
