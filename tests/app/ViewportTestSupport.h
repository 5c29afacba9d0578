// What GL on a display draws into at the most, asked of GL itself by the tests that check the engine's
// window sizes against it.
#pragma once

// Before X11's headers, whose None would break it.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <array>

// The largest viewport width and height GL draws into on the display, through a context of the
// test's own on a one-pixel buffer; 0, 0 when it cannot be asked. Leaves no context current.
inline std::array<int, 2> LargestViewport(Display* display)
{
  std::array<int, 2> largest = {0, 0};
  const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  if (!configs || count == 0)
    return largest;
  const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
  const GLXPbuffer buffer = glXCreatePbuffer(display, configs[0], size);
  const GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
  GLint dimensions[2] = {0, 0};
  if (context && glXMakeContextCurrent(display, buffer, buffer, context))
  {
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dimensions);
    glXMakeContextCurrent(display, None, None, nullptr);
  }
  if (context)
    glXDestroyContext(display, context);
  glXDestroyPbuffer(display, buffer);
  XFree(configs);
  largest = {dimensions[0], dimensions[1]};
  return largest;
}
