// What every test program does about the GL driver. Before the driver loads, unless the caller chose
// its own settings: the software rasteriser draws on the calling thread and keeps no shader cache, so
// no driver thread is still at work when the program exits and the leak checker stops the world (such
// a thread can make the checker's tracer fail). Programs a test starts inherit them.
#include <cstdlib>

namespace
{
const bool applied = [] {
  setenv("LP_NUM_THREADS", "0", 0);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  return true;
}();
} // namespace

// Once loaded, the driver stays. Mesa unloads it when the last display that used it closes, which a
// program does after each test that made its own screen, or at its end; what the driver had set aside
// once per load is then held only by its unmapped data, and LeakSanitizer counts it as leaked. Test
// programs keep every library loaded instead.
extern "C" int dlclose(void*) noexcept
{
  return 0;
}
