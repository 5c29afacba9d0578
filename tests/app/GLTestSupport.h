// What the tests that open windows share: one connection held for the whole program, and the
// treatment of the GL driver under LeakSanitizer.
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

// Mesa unloads its driver when a display closes; LeakSanitizer then counts the driver's own memory as
// leaked. Test programs keep every library loaded instead.
extern "C" int dlclose(void*) noexcept
{
  return 0;
}

// llvmpipe keeps a block of a multisampled depth-stencil buffer after its context is gone (a plain GLX
// program shows it too): the driver's leaks are not the engine's.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:_dri.so\n";
}
