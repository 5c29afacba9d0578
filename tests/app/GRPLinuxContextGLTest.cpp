// The GLX context in two rounds on the display: main pixel-format list, fallback list, GLEW loaded once,
// and a final compatibility context in which GLSL 1.20 programs compile.
#include "GRPLinuxContext.h"
#include "GRPLinuxFactory.h"
#include "GRPLinuxScreen.h"
#include "LinuxMessagePump.h"
#include "XPublisher.h"

#include "GLTestSupport.h"
#include "XServerTestSupport.h"

#include <GL/glew.h>

#include <GL/glx.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);
const ::testing::Environment* const displayenvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

int glewinits = 0;
} // namespace

// Counts the calls of the engine, then lets GLEW do its work.
extern "C" GLenum GLEWAPIENTRY glewInit()
{
  ++glewinits;
  // The symbol's address becomes a function pointer without a cast between the two kinds of pointer.
  using GLEWINIT = GLenum (*)();
  void* symbol = dlsym(RTLD_NEXT, "glewInit");
  GLEWINIT real = nullptr;
  std::memcpy(&real, &symbol, sizeof(real));
  return real();
}

namespace
{
class GRPLinuxContextGLTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    screen = static_cast<GRPLINUXSCREEN*>(factory.CreateScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetDisplay(), nullptr) << "no X display";
    context = static_cast<GRPLINUXCONTEXT*>(factory.CreateContext());
    ASSERT_NE(context, nullptr);
    screen->SetPosition(0, 0);
    screen->SetWidth(320);
    screen->SetHeight(200);
    context->SetScreen(screen);
  }

  void TearDown() override
  {
    // The graphic application's order: the screen first, then the context.
    EXPECT_TRUE(factory.DeleteScreen(screen));
    EXPECT_TRUE(factory.DeleteContext(context));
    LINUXMESSAGEPUMP::DelInstance();
    XPUBLISHER::DelInstance();
  }

  // A GLX attribute of the configuration the final window was made with.
  int FinalAttribute(int attribute)
  {
    GLXFBConfig config = screen->FindPixelFormat(screen->GetPixelFormatIndex());
    int value = -1;
    EXPECT_NE(config, nullptr);
    if (config)
      glXGetFBConfigAttrib(screen->GetDisplay(), config, attribute, &value);
    return value;
  }

  bool CompileAndLink(const char* vertex, const char* fragment, std::string& log)
  {
    GLuint program = glCreateProgram();
    const char* sources[2] = {vertex, fragment};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    bool ok = true;
    for (int index = 0; index < 2; index++)
    {
      GLuint shader = glCreateShader(kinds[index]);
      glShaderSource(shader, 1, &sources[index], nullptr);
      glCompileShader(shader);
      GLint compiled = GL_FALSE;
      glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
      if (!compiled)
      {
        char text[1024] = {};
        glGetShaderInfoLog(shader, sizeof(text), nullptr, text);
        log += text;
        ok = false;
      }
      glAttachShader(program, shader);
      glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glDeleteProgram(program);
    return ok && linked == GL_TRUE;
  }

  GRPLINUXFACTORY factory;
  GRPLINUXSCREEN* screen = nullptr;
  GRPLINUXCONTEXT* context = nullptr;
};
} // namespace

TEST_F(GRPLinuxContextGLTest, MainListGivesAMultisampledFinalContextCurrentOnTheShownWindow)
{
  TraceCapture trace;
  context->SetSamples(4);
  ASSERT_TRUE(context->Create(0));

  EXPECT_FALSE(trace.Contains("Invalid Pixel Format"));
  EXPECT_TRUE(screen->IsCreated());
  EXPECT_NE(screen->GetWindow(), 0ul);
  EXPECT_FALSE(context->IsLost());
  EXPECT_EQ(glXGetCurrentContext(), context->GetHandle());
  EXPECT_EQ(glXGetCurrentDrawable(), screen->GetWindow());
  EXPECT_EQ(screen->GetGLContext(), context->GetHandle());

  EXPECT_EQ(FinalAttribute(GLX_SAMPLE_BUFFERS), 1);
  EXPECT_GE(FinalAttribute(GLX_SAMPLES), 4);
  EXPECT_GE(FinalAttribute(GLX_ALPHA_SIZE), 8);
  EXPECT_GE(FinalAttribute(GLX_DEPTH_SIZE), 16);
  EXPECT_GE(FinalAttribute(GLX_STENCIL_SIZE), 8);
  EXPECT_EQ(FinalAttribute(GLX_DOUBLEBUFFER), True);

  // The window is the final one: the map went through and the frame can be shown.
  XWindowAttributes attributes = {};
  ASSERT_TRUE(XGetWindowAttributes(screen->GetDisplay(), screen->GetWindow(), &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_TRUE(screen->Update());
}

TEST_F(GRPLinuxContextGLTest, NoSamplesAsksForNoSampleBuffers)
{
  context->SetSamples(0);
  ASSERT_TRUE(context->Create(0));
  EXPECT_EQ(FinalAttribute(GLX_SAMPLE_BUFFERS), 0);
  EXPECT_EQ(FinalAttribute(GLX_SAMPLES), 0);
}

TEST_F(GRPLinuxContextGLTest, ASampleCountNoFormatOffersFallsBackToTheSecondList)
{
  TraceCapture trace;
  context->SetSamples(64);
  ASSERT_TRUE(context->Create(0));

  const std::vector<std::string> lines = trace.GetLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Invalid Pixel Format! Try back...");
  EXPECT_FALSE(context->IsLost());
  // The fallback list: 24-bit depth and a stencil, no multisampling.
  EXPECT_EQ(FinalAttribute(GLX_SAMPLE_BUFFERS), 0);
  EXPECT_GE(FinalAttribute(GLX_DEPTH_SIZE), 24);
  EXPECT_GE(FinalAttribute(GLX_STENCIL_SIZE), 8);
  EXPECT_GE(FinalAttribute(GLX_BUFFER_SIZE), 32);
}

TEST_F(GRPLinuxContextGLTest, GLSL120ProgramCompilesInTheFinalCompatibilityContext)
{
  context->SetSamples(4);
  ASSERT_TRUE(context->Create(0));

  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  EXPECT_EQ(mask & GL_CONTEXT_CORE_PROFILE_BIT, 0) << "a core-profile context";

  const char* vertex = "#version 120\n\n"
                       "attribute vec3 a_position;\n"
                       "uniform mat4 modelviewprojectionMat;\n"
                       "varying vec4 color;\n"
                       "void main()\n"
                       "{\n"
                       "  color = gl_Color;\n"
                       "  gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);\n"
                       "}\n";
  const char* fragment = "#version 120\n\n"
                         "varying vec4 color;\n"
                         "void main()\n"
                         "{\n"
                         "  gl_FragColor = color;\n"
                         "}\n";
  std::string log;
  EXPECT_TRUE(CompileAndLink(vertex, fragment, log)) << log;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GRPLinuxContextGLTest, GLEWIsInitialisedOnceForEveryContextOfTheProcess)
{
  ASSERT_TRUE(context->Create(0));

  // A second screen with its own context, as after a restart of the graphics.
  std::unique_ptr<GRPLINUXSCREEN> second(static_cast<GRPLINUXSCREEN*>(factory.CreateScreen()));
  std::unique_ptr<GRPLINUXCONTEXT> secondcontext(static_cast<GRPLINUXCONTEXT*>(factory.CreateContext()));
  second->SetWidth(100);
  second->SetHeight(100);
  secondcontext->SetScreen(second.get());
  ASSERT_TRUE(secondcontext->Create(0));
  // GLEW's entry points serve the second context too.
  GLuint shader = glCreateShader(GL_VERTEX_SHADER);
  EXPECT_NE(shader, 0u);
  glDeleteShader(shader);

  // Once in the process, whichever test made its first context.
  EXPECT_EQ(glewinits, 1);
  secondcontext.reset();
  second.reset();
}

TEST_F(GRPLinuxContextGLTest, IsLostWhenTheWindowIsClosedAndDestroyReleasesTheContext)
{
  ASSERT_TRUE(context->Create(0));
  EXPECT_FALSE(context->IsLost());
  EXPECT_TRUE(screen->Delete());
  EXPECT_TRUE(context->IsLost());
  EXPECT_TRUE(context->Destroy());
  EXPECT_EQ(context->GetHandle(), nullptr);
  EXPECT_EQ(screen->GetGLContext(), nullptr);
}

TEST(GRPLinuxContextNoScreenGLTest, CreateWithoutAScreenFails)
{
  TraceCapture trace;
  GRPLINUXCONTEXT context;
  EXPECT_FALSE(context.Create(0));
  EXPECT_TRUE(trace.Contains("GRPLINUXCONTEXT::Create"));
}

TEST(GRPLinuxContextSixteenBitGLTest, NoFormatInEitherListFailsWithBothTraceLines)
{
  // 16 bits per pixel and no 32-bit visual, so that no configuration offers the 32-bit colour buffer
  // both pixel-format lists ask for.
  OwnXServer server("640x480x16", {"-extension", "Composite"});
  if (server.GetName().empty())
    GTEST_SKIP() << "Xvfb could not be started";

  const char* previous = getenv("DISPLAY");
  const std::string saved = previous ? previous : "";
  setenv("DISPLAY", server.GetName().c_str(), 1);
  {
    TraceCapture trace;
    GRPLINUXSCREEN screen;
    setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_NE(screen.GetDisplay(), nullptr);
    // The basic format follows the pixel mode: 16 bits are there, 32 are not.
    screen.SetMode(GRPPROPERTYMODE_RGB565);
    screen.SetWidth(64);
    screen.SetHeight(64);
    GRPLINUXCONTEXT context;
    context.SetScreen(&screen);
    EXPECT_FALSE(context.Create(0));

    const std::vector<std::string> lines = trace.GetLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Invalid Pixel Format! Try back...");
    EXPECT_EQ(lines[1], "\n\n\n\nInvalid Pixel Format!");
    // Nothing is left behind: no window, no context current.
    EXPECT_FALSE(screen.IsCreated());
    EXPECT_EQ(screen.GetWindow(), 0ul);
    EXPECT_EQ(context.GetHandle(), nullptr);
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
  }
  XPUBLISHER::DelInstance();
  if (!previous)
    unsetenv("DISPLAY");
}
