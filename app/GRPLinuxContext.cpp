/*
 * Brings up and tears down a GLX context together with the screen it belongs to. Create needs a
 * current context before GLEW can load, and a format chosen before the final window exists, so it
 * goes through window, context, GLEW, format, then window and context again. The chosen format
 * travels as a numeric id held by the screen, while handle holds first the temporary and then the
 * final context. A failing step undoes what the earlier ones made and returns false.
 */
#include "GRPLinuxContext.h"

#include "GRPLinuxScreen.h"
#include "GRPOpenGLState.h"
#include "XString.h"
#include "XTrace.h"

// GLEW before any other GL header.
#include <GL/glew.h>

#include <GL/glx.h>

#include <cstring>

namespace
{
// GLEW's entry points do not depend on the context under GLX: they are loaded once, with the first
// context that becomes current, and serve every later one.
bool glewinitialised = false;

bool InitGLEW()
{
  if (glewinitialised)
    return true;
  // Has to be set before glewInit, which reads it to decide whether to load entry points that the
  // driver does not advertise.
  glewExperimental = GL_TRUE;
  const GLenum result = glewInit();
  if (result != GLEW_OK)
  {
    const char* text = reinterpret_cast<const char*>(glewGetErrorString(result));
    XSTRING description;
    description.ConvertFromUTF8(reinterpret_cast<const uint8_t*>(text), static_cast<int>(strlen(text)));
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPLINUXCONTEXT::Create: GLEW could not be initialised: %s"),
                       description.Get());
    return false;
  }
  // Set only on success, so after a failure the next Create tries again.
  glewinitialised = true;
  return true;
}
} // namespace

GRPLINUXCONTEXT::GRPLINUXCONTEXT()
{
  Clean();
}

bool GRPLINUXCONTEXT::Create(int32_t option)
{
  GRPLINUXSCREEN* screen = dynamic_cast<GRPLINUXSCREEN*>(GetScreen());
  if (!screen)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPLINUXCONTEXT::Create: there is no screen"));
    return false;
  }

  // Temporary window and context: the basic pixel format, current so that GLEW can load.
  if (!screen->Create(option))
    return false;
  handle = CreateCurrentContext(screen, screen->FindPixelFormat(screen->GetPixelFormatIndex()));
  if (!handle)
  {
    screen->Delete();
    return false;
  }
  if (!InitGLEW())
  {
    // The context goes before the screen, because Destroy needs the screen's display and does
    // nothing without one.
    Destroy();
    screen->Delete();
    return false;
  }

  const int32_t format = ChoosePixelFormat(screen);
  if (!format)
  {
    Destroy();
    screen->Delete();
    return false;
  }
  screen->SetPixelFormatIndex(format);
  screen->Delete();

  // Final window and context.
  const bool shown = screen->CreateFinalWindow();
  // Runs before shown is tested, so the temporary context is also let go when the window failed,
  // and before handle is overwritten below.
  Destroy();
  if (!shown)
    return false;
  handle = CreateCurrentContext(screen, screen->FindPixelFormat(format));
  if (!handle)
  {
    screen->Delete();
    return false;
  }
  // Only the final context is registered with the screen; Destroy takes it back out, so the screen
  // keeps no handle to a destroyed context.
  screen->SetGLContext(handle);
  GRPOPENGLSTATE::ResetState();
  return true;
}

bool GRPLINUXCONTEXT::Destroy()
{
  GRPLINUXSCREEN* screen = dynamic_cast<GRPLINUXSCREEN*>(GetScreen());
  if (!handle || !screen || !screen->GetDisplay())
    return true;
  // GLX puts off destroying a context that is still current, so it is released first.
  if (glXGetCurrentContext() == handle)
    glXMakeCurrent(screen->GetDisplay(), None, nullptr);
  glXDestroyContext(screen->GetDisplay(), handle);
  GRPOPENGLSTATE::ForgetContext();
  if (screen->GetGLContext() == handle)
    screen->SetGLContext(nullptr);
  handle = nullptr;
  return true;
}

bool GRPLINUXCONTEXT::IsLost()
{
  // GLX tracks the current context per thread: this answers for the calling thread, and any
  // current context counts, not just handle.
  return glXGetCurrentContext() == nullptr;
}

void GRPLINUXCONTEXT::Clean()
{
  handle = nullptr;
}

int32_t GRPLINUXCONTEXT::ChoosePixelFormat(GRPLINUXSCREEN* screen)
{
  Display* display = screen->GetDisplay();
  // With 4 samples the main list asks for 1 sample buffer and 4 samples; with 0, for neither.
  const int samples = GetSamples();
  // clang-format off
  const int mainlist[] = {
    GLX_DRAWABLE_TYPE,  GLX_WINDOW_BIT, // drawn into a window
    GLX_X_RENDERABLE,   True,           // by OpenGL, through an X visual
    GLX_CONFIG_CAVEAT,  GLX_NONE,       // not a slow configuration
    GLX_BUFFER_SIZE,    32,
    GLX_ALPHA_SIZE,     8,
    GLX_DEPTH_SIZE,     16,
    GLX_STENCIL_SIZE,   8,
    GLX_DOUBLEBUFFER,   True,
    GLX_RENDER_TYPE,    GLX_RGBA_BIT,
    GLX_SAMPLE_BUFFERS, samples != 0 ? 1 : 0,
    GLX_SAMPLES,        samples,
    None};
  // Drops the multisample, alpha and caveat demands, but wants at least 24 depth bits instead of
  // 16.
  const int fallbacklist[] = {
    GLX_DRAWABLE_TYPE,  GLX_WINDOW_BIT,
    GLX_X_RENDERABLE,   True,
    GLX_DOUBLEBUFFER,   True,
    GLX_RENDER_TYPE,    GLX_RGBA_BIT,
    GLX_BUFFER_SIZE,    32,
    GLX_DEPTH_SIZE,     24,
    GLX_STENCIL_SIZE,   8,
    None};
  // clang-format on

  // A choice that matched no format is a failure, whatever the call returned.
  auto choose = [display](const int* attributes) -> int32_t
  {
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    int id = 0;
    if (configs && count > 0)
      glXGetFBConfigAttrib(display, configs[0], GLX_FBCONFIG_ID, &id);
    // Frees only the array; the id stays valid, and 0 means no match.
    if (configs)
      XFree(configs);
    return id;
  };

  int32_t format = choose(mainlist);
  if (format)
    return format;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Invalid Pixel Format! Try back..."));
  format = choose(fallbacklist);
  if (format)
    return format;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("\n\n\n\nInvalid Pixel Format!"));
  return 0;
}

GLXContext GRPLINUXCONTEXT::CreateCurrentContext(GRPLINUXSCREEN* screen, GLXFBConfig config)
{
  Display* display = screen->GetDisplay();
  if (!display || !config)
    return nullptr;
  // A context made without attributes is a compatibility-profile context.
  GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
  if (!context)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPLINUXCONTEXT::Create: the GL context could not be created"));
    return nullptr;
  }
  if (!glXMakeCurrent(display, screen->GetWindow(), context))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPLINUXCONTEXT::Create: the GL context could not be made current"));
    // Nothing is left for the caller to destroy but its window.
    glXDestroyContext(display, context);
    return nullptr;
  }
  return context;
}
