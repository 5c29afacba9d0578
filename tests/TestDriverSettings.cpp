// Settings every test program gives the GL driver before it loads, unless the caller chose its own:
// the software rasteriser draws on the calling thread and keeps no shader cache, so no driver thread
// is still at work when the program exits and the leak checker stops the world (such a thread can
// make the checker's tracer fail). Programs a test starts inherit them.
#include <cstdlib>

namespace
{
const bool applied = [] {
  setenv("LP_NUM_THREADS", "0", 0);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  return true;
}();
} // namespace
