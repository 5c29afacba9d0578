// What the render tests that open a window share: the platform factory, one X connection held for
// the whole program, one window with its GL context, the fixture every GL suite derives from, pixel and
// stencil reads, and the driver's own leaks kept out of LeakSanitizer's report.
#pragma once

// Before the X headers, whose macro None would break it.
#include <gtest/gtest.h>

#include "GRPLinuxContext.h"
#include "GRPLinuxFactory.h"
#include "GRPLinuxScreen.h"
#include "GRPOpenGLState.h"
#include "GRPShaderLibrary.h"
#include "LinuxMessagePump.h"
#include "XFactory.h"
#include "XLinuxFactory.h"
#include "XPublisher.h"

#include <GL/glew.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <array>
#include <cstdint>

// An X server started without -noreset restarts when its last client leaves and refuses connections
// meanwhile: one connection, opened when the server is ready, lasts as long as the test program.
class RenderGLEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    XFACTORY::SetInstance(&platform);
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
    XFACTORY::SetInstance(nullptr);
  }

private:
  XLINUXFACTORY platform;
  Display* display = nullptr;
};

// A small window with its current GL context, made once for a test suite.
class RenderGLWindow
{
public:
  bool Open(uint32_t width, uint32_t height)
  {
    screen = factory.CreateScreen();
    context = factory.CreateContext();
    if (!screen || !context)
      return false;
    screen->SetPosition(0, 0);
    screen->SetWidth(width);
    screen->SetHeight(height);
    context->SetScreen(screen);
    return context->Create(0);
  }
  void Close()
  {
    if (screen)
      factory.DeleteScreen(screen);
    if (context)
      factory.DeleteContext(context);
    screen = nullptr;
    context = nullptr;
    LINUXMESSAGEPUMP::DelInstance();
    XPUBLISHER::DelInstance();
  }
  GRPSCREEN* GetScreen() const { return screen; }

private:
  GRPLINUXFACTORY factory;
  GRPSCREEN* screen = nullptr;
  GRPCONTEXT* context = nullptr;
};

// A GL test suite: one 64 x 64 window with its context for the whole suite, and every test starting
// from the state cache's reset state. A suite's own SetUp calls this one first, inside
// ASSERT_NO_FATAL_FAILURE, so that nothing touches the GL when the window did not open.
class RenderGLTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    window = new RenderGLWindow();
    opened = window->Open(64, 64);
  }
  static void TearDownTestSuite()
  {
    window->Close();
    delete window;
    window = nullptr;
    opened = false;
  }
  void SetUp() override
  {
    ASSERT_TRUE(opened) << "no window or GL context";
    GRPOPENGLSTATE::ResetState();
  }

  static inline RenderGLWindow* window = nullptr;
  static inline bool opened = false;
};

// A suite that draws with the built-in programs: the shader library is filled once the window is open.
class RenderGLProgramsTest : public RenderGLTest
{
protected:
  static void SetUpTestSuite()
  {
    RenderGLTest::SetUpTestSuite();
    if (opened)
      GRPSHADERLIBRARY::GetInstance()->Ini();
  }
  static void TearDownTestSuite()
  {
    GRPSHADERLIBRARY::DelInstance();
    RenderGLTest::TearDownTestSuite();
  }
};

// The window pixel of the bound framebuffer, RGBA bytes.
inline std::array<int, 4> Pixel(int x, int y)
{
  uint8_t rgba[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// Its red, green and blue.
inline std::array<int, 3> PixelRGB(int x, int y)
{
  const std::array<int, 4> rgba = Pixel(x, y);
  return {rgba[0], rgba[1], rgba[2]};
}

// Its stencil value; a value no test writes when nothing was read.
inline int Stencil(int x, int y)
{
  uint8_t value = 0xAA;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
  return value;
}

// llvmpipe keeps a block of a multisampled depth-stencil buffer after its context is gone: the driver's
// leaks are not the engine's.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:_dri.so\n";
}
