// Shader programs in a real GL context: attribute locations and sampler units as the GL reports them,
// compile and link failures, the current-program cache and the uniform setters. The GLEW entry points
// that compile, link and bind are swapped for counting ones while the tests run.
#include "GRPFrameStatistics.h"
#include "GRPOpenGLState.h"
#include "GRPShaderProgram.h"

#include "../../foundation/TraceCapture.h"
#include "GLQueryTestSupport.h"
#include "RenderGLTestSupport.h"

#include <GL/glew.h>

#include <map>
#include <set>
#include <string>

namespace
{
// Namespace-scope initialisation registers the environment before main runs, ahead of the first
// test.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// Calls counted by GL function name. Reading a name that was never counted inserts it with 0, so
// the tests can compare any entry without checking that it exists.
std::map<std::string, int> calls;

// The real entry points, null until SetUpTestSuite stores them. The counting functions must call
// through these: GLEW's own names read the swapped pointers, so a counter calling glUseProgram
// would call itself without end.
PFNGLUSEPROGRAMPROC realuseprogram = nullptr;
PFNGLCOMPILESHADERPROC realcompileshader = nullptr;
PFNGLCREATEPROGRAMPROC realcreateprogram = nullptr;
PFNGLLINKPROGRAMPROC reallinkprogram = nullptr;

// GLAPIENTRY gives the function the GL's calling convention, which it needs to stand in for GLEW's
// pointer.
void GLAPIENTRY CountUseProgram(GLuint program)
{
  calls["glUseProgram"]++;
  realuseprogram(program);
}
void GLAPIENTRY CountCompileShader(GLuint shader)
{
  calls["glCompileShader"]++;
  realcompileshader(shader);
}
GLuint GLAPIENTRY CountCreateProgram()
{
  calls["glCreateProgram"]++;
  return realcreateprogram();
}
void GLAPIENTRY CountLinkProgram(GLuint program)
{
  calls["glLinkProgram"]++;
  reallinkprogram(program);
}

using gltest::GetInteger;

// Program selections as the engine counts them for the frame. This is not the number of
// glUseProgram calls: a temporary switch to the program already bound adds a selection but no
// bind.
int Selections()
{
  return GRPFRAMESTATISTICS::GetCounters().programs;
}

const XCHAR* const POSITIONVERTEX = XT("uniform mat4 modelviewprojectionMat;\n"
                                       "attribute vec3 a_position;\n"
                                       "void main()\n"
                                       "{\n"
                                       "  gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);\n"
                                       "}\n");
// Both uniforms go into the colour so that the linker keeps them. If one were dropped, its
// location would be -1 and the setter tests could not reach it.
const XCHAR* const WHITEFRAGMENT = XT("uniform float gradient_factor;\n"
                                      "uniform int mode;\n"
                                      "void main()\n"
                                      "{\n"
                                      "  gl_FragColor = vec4(gradient_factor, float(mode), 1.0, 1.0);\n"
                                      "}\n");

// Only puts the object together; compiling and linking wait for the first GetHandle, Use or
// uniform setter. The tests delete the returned program themselves.
GRPSHADERPROGRAM* MakeProgram(const XCHAR* vertex, const XCHAR* fragment, const XCHAR* name)
{
  GRPSHADERPROGRAM* program = new GRPSHADERPROGRAM();
  program->AddShader(new GRPSHADER(GRPSHADERPROGRAMTYPE_VERTEX, vertex));
  program->AddShader(new GRPSHADER(GRPSHADERPROGRAMTYPE_FRAGMENT, fragment));
  program->SetName(name);
  return program;
}

std::string Captured()
{
  // The captured text is shared with the trace sink, so the lock is held until the returned string
  // has been made.
  std::lock_guard<std::mutex> hold(tracecapture::TraceMutex());
  return tracecapture::TracedText();
}
} // namespace

// The counting entry points are put in once for the suite and taken out at its end, while each
// test starts with no program bound, an unknown cache and zeroed counters. TearDown unbinds the
// program, removes the trace sink and fails the test on a pending GL error.
class GRPShaderProgramGLTest : public RenderGLTest
{
protected:
  static void SetUpTestSuite()
  {
    // This static function hides the one in the base class, so that has to be called by name, and
    // first: the GLEW pointers must be loaded before they are swapped.
    RenderGLTest::SetUpTestSuite();
    if (!opened)
      return;
    swaps.Swap(__glewUseProgram, CountUseProgram, realuseprogram);
    swaps.Swap(__glewCompileShader, CountCompileShader, realcompileshader);
    swaps.Swap(__glewCreateProgram, CountCreateProgram, realcreateprogram);
    swaps.Swap(__glewLinkProgram, CountLinkProgram, reallinkprogram);
  }
  static void TearDownTestSuite()
  {
    // The real entry points go back in before the base class shuts down.
    swaps.Restore();
    RenderGLTest::TearDownTestSuite();
  }

  void SetUp() override
  {
    // A fatal failure inside the base SetUp only returns from that function; the macro makes this
    // one stop as well.
    ASSERT_NO_FATAL_FAILURE(RenderGLTest::SetUp());
    // The cache is set to unknown first because the glUseProgram after it goes past the cache. A
    // remembered program would then no longer match what the GL has bound, and the next use could
    // skip a bind it needs.
    GRPSHADERPROGRAM::ResetCurrent();
    glUseProgram(0);
    // Comes last, since the glUseProgram(0) above is itself counted.
    Forget();
  }

  void TearDown() override
  {
    GRPSHADERPROGRAM::UseHandle(0);
    XTRACE::SetSink(nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  static void Forget()
  {
    // The call counts and the frame's statistics are cleared together, so that calls and
    // Selections() start from 0 at the same point.
    calls.clear();
    GRPFRAMESTATISTICS::StartFrame();
  }

  // Static because the swap is made once per suite and has to outlast the single tests.
  static inline gltest::GLEWSWAPS swaps;
};

TEST_F(GRPShaderProgramGLTest, AttributesFollowTheVertexRecordAndSamplersTheirUnits)
{
  // The locations expected below hold only for a limit of exactly 16; with a higher one the last
  // morph targets would not be left to the linker.
  ASSERT_EQ(GRPOPENGLSTATE::GetMaxVertexAttribs(), 16);
  // Fifteen attributes, as the morphing stage reads them: morph targets 10 to 12 would sit at 16 to
  // 18, past the GL's 16, and are left to the linker.
  std::string text =
      "uniform mat4 modelviewprojectionMat;\n"
      "uniform vec4 channelsMorph;\nuniform vec4 channelsMorph2;\nuniform vec4 channelsMorph3;\n"
      "attribute vec3 a_position;\nattribute vec3 a_normal;\nattribute vec2 a_texCoord;\n";
  for (int morph = 1; morph <= 12; morph++)
    text += "attribute vec3 a_positionMorph" + std::to_string(morph) + ";\n";
  // Each attribute feeds the position or the varying, as the linker could drop an unused one and
  // free its location. The twelve targets take their weights from the three vec4 in order, so
  // target 5 uses channelsMorph2.x.
  text += "varying vec2 v_texCoord;\n"
          "void main()\n{\n  vec3 q = a_position + a_normal;\n"
          "  q += a_positionMorph1 * channelsMorph.x + a_positionMorph2 * channelsMorph.y;\n"
          "  q += a_positionMorph3 * channelsMorph.z + a_positionMorph4 * channelsMorph.w;\n"
          "  q += a_positionMorph5 * channelsMorph2.x + a_positionMorph6 * channelsMorph2.y;\n"
          "  q += a_positionMorph7 * channelsMorph2.z + a_positionMorph8 * channelsMorph2.w;\n"
          "  q += a_positionMorph9 * channelsMorph3.x + a_positionMorph10 * channelsMorph3.y;\n"
          "  q += a_positionMorph11 * channelsMorph3.z + a_positionMorph12 * channelsMorph3.w;\n"
          "  v_texCoord = a_texCoord;\n  gl_Position = modelviewprojectionMat * vec4(q, 1.0);\n}\n";
  // Holds the converted text, and stays in scope while the program is built from the pointer Get
  // gives.
  const XSTRING vertex(text.c_str());
  const XCHAR* fragment =
      XT("uniform sampler2D s_texture;\nuniform sampler2D textureChannel1;\n"
         "uniform sampler2D textureChannel3;\nuniform samplerCube textureChannel10;\n"
         "uniform sampler2D textureChannel11;\nuniform vec2 textureSize5;\n"
         "varying vec2 v_texCoord;\n"
         "void main()\n{\n"
         "  gl_FragColor = texture2D(s_texture, v_texCoord) + texture2D(textureChannel1, v_texCoord)"
         " + texture2D(textureChannel3, v_texCoord) + textureCube(textureChannel10, vec3(v_texCoord, "
         "1.0)) + texture2D(textureChannel11, v_texCoord * textureSize5);\n}\n");
  GRPSHADERPROGRAM* morph = MakeProgram(vertex.Get(), fragment, XT("MorphTest"));
  GRPSHADERPROGRAM* plain = MakeProgram(POSITIONVERTEX, WHITEFRAGMENT, XT("PlainTest"));

  // Linking leaves the current program as it was.
  ASSERT_GT(GRPSHADERPROGRAM::Use(plain), 0);
  // GetHandle links the program on demand, which is the step under test: plain is current
  // beforehand and must still be current afterwards, in the cache and in the GL.
  ASSERT_GT(morph->GetHandle(), 0);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrentHandle(), plain->GetHandle());
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), plain);
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), plain->GetHandle());

  const GLuint name = static_cast<GLuint>(morph->GetHandle());
  // A reference into morph, so it must not be used once morph is deleted.
  const GRPSHADERLOCATIONS& l = morph->GetLocations();
  EXPECT_EQ(l.position, 0);
  EXPECT_EQ(l.normal, 1);
  EXPECT_EQ(l.texcoord, 4);
  // The vertex text declares neither a binormal nor bone indices, and a missing name is stored as
  // -1.
  EXPECT_EQ(l.binormal, -1);
  EXPECT_EQ(l.boneindices, -1);
  std::set<int32_t> placed;
  for (int target = 0; target < 12; target++)
  {
    // The array counts from 0 and the names from 1: positionmorph[0] belongs to a_positionMorph1.
    const std::string attribute = "a_positionMorph" + std::to_string(target + 1);
    EXPECT_EQ(l.positionmorph[target], glGetAttribLocation(name, attribute.c_str())) << attribute;
    // Entries 0 to 8 sit at 7 to 15. Entry 9 would need 16, so it and the two after it are only
    // collected for the check below.
    if (target < 9)
      EXPECT_EQ(l.positionmorph[target], 7 + target) << attribute;
    else
      placed.insert(l.positionmorph[target]);
  }
  // The linker puts the last three in three of the free locations 2, 3, 5 and 6.
  EXPECT_EQ(placed.size(), 3u);
  // Of the 16 locations, 0, 1 and 4 hold position, normal and texture coordinate and 7 to 15 hold
  // nine morph targets, which leaves these four.
  for (int32_t location : placed)
    EXPECT_TRUE(location == 2 || location == 3 || location == 5 || location == 6) << location;
  for (int weights = 0; weights < 3; weights++)
    EXPECT_NE(l.channelsmorph[weights], -1);
  EXPECT_EQ(l.channelsmorph[1], glGetUniformLocation(name, "channelsMorph2"));
  // texturesize is indexed by the number in the name, as textureSize0 exists, whereas
  // texturechannel counts from 0 for names that start at 1: texturechannel[9] is textureChannel10.
  EXPECT_EQ(l.texturesize[5], glGetUniformLocation(name, "textureSize5"));
  EXPECT_NE(l.texturesize[5], -1);
  EXPECT_EQ(l.texturesize[0], -1);
  EXPECT_EQ(l.viewmat, -1);
  EXPECT_NE(l.modelviewprojectionmat, -1);

  // Units as the GL holds them: s_texture and textureChannel1 share unit 0, textureChannel11 reads 7.
  const struct
  {
    int32_t location;
    GLint unit;
  } samplers[] = {{l.texture, 0},
                  {l.texturechannel[0], 0},
                  {l.texturechannel[2], 2},
                  {l.texturechannel[9], 10},
                  {l.texturechannel[10], 7}};
  for (const auto& sampler : samplers)
  {
    ASSERT_NE(sampler.location, -1);
    // Starts at -1 so that a query that writes nothing cannot pass for unit 0.
    GLint unit = -1;
    glGetUniformiv(name, sampler.location, &unit);
    EXPECT_EQ(unit, sampler.unit);
  }

  // No morph attribute: all twelve and the three weight vectors stay unset.
  const GRPSHADERLOCATIONS& p = plain->GetLocations();
  EXPECT_EQ(p.position, 0);
  for (int target = 0; target < 12; target++)
    EXPECT_EQ(p.positionmorph[target], -1);
  for (int weights = 0; weights < 3; weights++)
    EXPECT_EQ(p.channelsmorph[weights], -1);

  delete morph;
  delete plain;
}

TEST_F(GRPShaderProgramGLTest, CompileFailureIsTracedOnceWithTheFailingLine)
{
  // The error is on line 3 of the source, line 5 once the version line and the blank line are in front.
  GRPSHADERPROGRAM* broken = MakeProgram(POSITIONVERTEX,
                                         XT("void main()\n"
                                            "{\n"
                                            "  gl_FragColor = undeclaredcolour;\n"
                                            "}\n"),
                                         XT("BrokenTest"));
  GRPSHADERPROGRAM* good = MakeProgram(POSITIONVERTEX, WHITEFRAGMENT, XT("GoodTest"));
  // A working program is made current first, so the 0 found later shows that using the broken one
  // unbound it.
  ASSERT_GT(GRPSHADERPROGRAM::Use(good), 0);

  tracecapture::StartCapture();
  EXPECT_EQ(GRPSHADERPROGRAM::Use(broken), 0);
  // The sink is removed before the text is read, so later traces do not get into it.
  XTRACE::SetSink(nullptr);
  const std::string traced = Captured();
  EXPECT_TRUE(broken->HasFailed());
  EXPECT_FALSE(broken->IsLinked());
  // A failed program has handle -1, while Use answers 0 for it, the name that was actually bound.
  EXPECT_EQ(broken->GetHandle(), -1);
  EXPECT_TRUE(broken->GetShader(GRPSHADERPROGRAMTYPE_FRAGMENT)->HasFailed());
  EXPECT_FALSE(broken->GetShader(GRPSHADERPROGRAMTYPE_VERTEX)->HasFailed());

  // The driver's log (Mesa writes "0:LINE(COLUMN)") and the lines around the failing one.
  EXPECT_NE(traced.find("Fragment Shader Compilation : 0:5("), std::string::npos) << traced;
  EXPECT_NE(traced.find("\t\t[5]   gl_FragColor = undeclaredcolour;"), std::string::npos) << traced;
  EXPECT_NE(traced.find("\t\t[3] void main()"), std::string::npos) << traced;
  EXPECT_NE(traced.find("\t\t[6] }"), std::string::npos) << traced;
  EXPECT_EQ(traced.find("\t\t[2]"), std::string::npos) << traced;
  EXPECT_NE(traced.find("BrokenTest not linked"), std::string::npos) << traced;

  // Using it binds no program and leaves no program object for the attribute pointers.
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), 0);
  // 0 means the cache knows that no program is bound; -1 would mean it does not know what is
  // bound.
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrentHandle(), 0);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), nullptr);

  // The next uses neither compile nor link nor trace again.
  ASSERT_GT(GRPSHADERPROGRAM::Use(good), 0);
  // Cleared after good is current again, so the counts below belong to the broken program alone.
  Forget();
  tracecapture::StartCapture();
  EXPECT_EQ(GRPSHADERPROGRAM::Use(broken), 0);
  EXPECT_EQ(GRPSHADERPROGRAM::Use(broken), 0);
  EXPECT_FALSE(broken->SetUniformFloat("gradient_factor", 1.0f));
  XTRACE::SetSink(nullptr);
  EXPECT_EQ(Captured(), "");
  EXPECT_EQ(calls["glCompileShader"], 0);
  EXPECT_EQ(calls["glCreateProgram"], 0);
  EXPECT_EQ(calls["glLinkProgram"], 0);
  // The first use replaces good with 0. The second finds 0 already current, and the setter gives
  // up on the failed program without binding it.
  EXPECT_EQ(calls["glUseProgram"], 1);
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), 0);

  delete broken;
  delete good;
}

TEST_F(GRPShaderProgramGLTest, FailureOnALastLineWithoutLineFeedListsThatLine)
{
  GRPSHADERPROGRAM* broken =
      MakeProgram(POSITIONVERTEX, XT("void main() { gl_FragColor = undeclaredcolour; }"), XT("LastLineTest"));
  tracecapture::StartCapture();
  // GetHandle alone starts the compile; no Use is needed.
  EXPECT_EQ(broken->GetHandle(), -1);
  XTRACE::SetSink(nullptr);
  const std::string traced = Captured();
  EXPECT_NE(traced.find("\t\t[3] void main() { gl_FragColor = undeclaredcolour; }"), std::string::npos)
      << traced;
  EXPECT_NE(traced.find("\t\t[1] #version 120"), std::string::npos) << traced;
  delete broken;
}

TEST_F(GRPShaderProgramGLTest, LinkFailureIsReadTracedAndNotRetried)
{
  // Both stages compile; the varying's types disagree, which only the linker sees.
  GRPSHADERPROGRAM* broken = MakeProgram(
      XT("attribute vec3 a_position;\nvarying vec4 shade;\n"
         "void main() { shade = vec4(1.0); gl_Position = vec4(a_position, 1.0); }\n"),
      XT("varying vec3 shade;\nvoid main() { gl_FragColor = vec4(shade, 1.0); }\n"), XT("MismatchTest"));
  tracecapture::StartCapture();
  EXPECT_EQ(GRPSHADERPROGRAM::Use(broken), 0);
  XTRACE::SetSink(nullptr);
  EXPECT_TRUE(tracecapture::Traced("MismatchTest failed to link: ")) << Captured();
  // Shows that the failure came from the link step, not from a stage.
  EXPECT_FALSE(tracecapture::Traced("Shader Compilation : Failed"));
  EXPECT_TRUE(broken->HasFailed());
  EXPECT_EQ(calls["glLinkProgram"], 1);
  EXPECT_EQ(broken->GetHandle(), -1);
  // Even an explicit Compile answers false without trying again, so the link count stays at 1.
  EXPECT_FALSE(broken->Compile());
  EXPECT_EQ(calls["glLinkProgram"], 1);
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), 0);
  delete broken;
}

TEST_F(GRPShaderProgramGLTest, CacheBindsOnlyWhenTheProgramChanges)
{
  GRPSHADERPROGRAM* first = MakeProgram(POSITIONVERTEX, WHITEFRAGMENT, XT("First"));
  GRPSHADERPROGRAM* second = MakeProgram(POSITIONVERTEX, WHITEFRAGMENT, XT("Second"));
  // Both programs are linked before Forget, so binds made while linking do not disturb the counts.
  ASSERT_GT(first->GetHandle(), 0);
  ASSERT_GT(second->GetHandle(), 0);
  const int32_t a = first->GetHandle();
  const int32_t b = second->GetHandle();
  Forget();

  // Only the first of these three binds. Using the current program again does nothing, and null
  // keeps the current program and answers its handle.
  EXPECT_EQ(GRPSHADERPROGRAM::Use(first), a);
  EXPECT_EQ(GRPSHADERPROGRAM::Use(first), a);
  EXPECT_EQ(GRPSHADERPROGRAM::Use(nullptr), a);
  EXPECT_EQ(calls["glUseProgram"], 1);
  EXPECT_EQ(Selections(), 1);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), first);

  // By name: the current name keeps the program object, another name clears it.
  EXPECT_EQ(GRPSHADERPROGRAM::UseHandle(a), a);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), first);
  EXPECT_EQ(calls["glUseProgram"], 1);
  // Only the GL name is known here, not the object that owns it, so GetCurrent becomes null.
  EXPECT_EQ(GRPSHADERPROGRAM::UseHandle(b), b);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), nullptr);
  EXPECT_EQ(calls["glUseProgram"], 2);
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), b);
  // b is already bound, so this only fills in the program object: no further bind and no further
  // selection.
  EXPECT_EQ(GRPSHADERPROGRAM::Use(second), b);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), second);
  EXPECT_EQ(calls["glUseProgram"], 2);
  EXPECT_EQ(Selections(), 2);

  // The temporary pair counts one selection each, bound or not.
  EXPECT_EQ(GRPSHADERPROGRAM::UseTemporarily(b), b);
  EXPECT_EQ(GRPSHADERPROGRAM::RestoreCurrent(), b);
  EXPECT_EQ(calls["glUseProgram"], 2);
  EXPECT_EQ(Selections(), 4);
  // With another program the pair really binds twice, to a and back to b, taking the binds from 2
  // to 4. GetCurrent keeps answering second in between, which is how RestoreCurrent knows where to
  // return.
  EXPECT_EQ(GRPSHADERPROGRAM::UseTemporarily(a), b);
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), a);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), second);
  EXPECT_EQ(GRPSHADERPROGRAM::RestoreCurrent(), b);
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), b);
  EXPECT_EQ(calls["glUseProgram"], 4);
  EXPECT_EQ(Selections(), 6);

  // After the cache is reset (a scene's end) the next use binds again.
  GRPSHADERPROGRAM::ResetCurrent();
  // -1 stands for unknown, so no handle matches it and the next use has to bind, even though b is
  // in fact still bound.
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrentHandle(), -1);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), nullptr);
  EXPECT_EQ(GRPSHADERPROGRAM::Use(second), b);
  EXPECT_EQ(calls["glUseProgram"], 5);

  // So does the state cache's reset, which a new context starts with.
  GRPOPENGLSTATE::ResetState();
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrentHandle(), -1);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), nullptr);
  EXPECT_EQ(GRPSHADERPROGRAM::Use(second), b);
  EXPECT_EQ(calls["glUseProgram"], 6);

  // A deleted program's name may be given to the next program made: the cache forgets it.
  delete second;
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrentHandle(), -1);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), nullptr);
  delete first;
}

TEST_F(GRPShaderProgramGLTest, UniformSettersReachTheirProgramWhicheverIsBound)
{
  GRPSHADERPROGRAM* bound = MakeProgram(POSITIONVERTEX, WHITEFRAGMENT, XT("Bound"));
  GRPSHADERPROGRAM* target = MakeProgram(POSITIONVERTEX, WHITEFRAGMENT, XT("Target"));
  ASSERT_GT(target->GetHandle(), 0);
  ASSERT_GT(GRPSHADERPROGRAM::Use(bound), 0);
  const int32_t current = bound->GetHandle();
  const GLuint name = static_cast<GLuint>(target->GetHandle());
  // Forget comes after linking and binding, so only the setters' own binds are counted.
  Forget();

  EXPECT_TRUE(target->SetUniformFloat("gradient_factor", 0.25f));
  EXPECT_TRUE(target->SetUniformInt("mode", 3));
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), current);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrentHandle(), current);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), bound);
  // Each setter binds target and then binds the earlier program again: two calls for the float and
  // two for the int.
  EXPECT_EQ(calls["glUseProgram"], 4);
  GLfloat factor = 0.0f;
  glGetUniformfv(name, glGetUniformLocation(name, "gradient_factor"), &factor);
  EXPECT_EQ(factor, 0.25f);
  GLint mode = 0;
  glGetUniformiv(name, glGetUniformLocation(name, "mode"), &mode);
  EXPECT_EQ(mode, 3);
  // The program that was bound got nothing.
  const GLuint other = static_cast<GLuint>(current);
  glGetUniformfv(other, glGetUniformLocation(other, "gradient_factor"), &factor);
  EXPECT_EQ(factor, 0.0f);

  // A uniform the program lacks: false, nothing bound.
  Forget();
  // The name is looked up before anything is bound, so an unknown or null one costs no
  // glUseProgram.
  EXPECT_FALSE(target->SetUniformFloat("missing", 1.0f));
  EXPECT_FALSE(target->SetUniformInt(nullptr, 1));
  EXPECT_EQ(calls["glUseProgram"], 0);

  // A program not yet linked is linked by the setter, and the current program stays.
  GRPSHADERPROGRAM* later = MakeProgram(POSITIONVERTEX, WHITEFRAGMENT, XT("Later"));
  EXPECT_TRUE(later->SetUniformFloat("gradient_factor", 0.5f));
  EXPECT_TRUE(later->IsLinked());
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), current);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrent(), bound);
  const GLuint latername = static_cast<GLuint>(later->GetHandle());
  glGetUniformfv(latername, glGetUniformLocation(latername, "gradient_factor"), &factor);
  EXPECT_EQ(factor, 0.5f);

  // With no current program known, none is bound afterwards.
  GRPSHADERPROGRAM::ResetCurrent();
  EXPECT_TRUE(target->SetUniformFloat("gradient_factor", 0.75f));
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), 0);
  EXPECT_EQ(GRPSHADERPROGRAM::GetCurrentHandle(), -1);

  delete later;
  delete target;
  delete bound;
}
