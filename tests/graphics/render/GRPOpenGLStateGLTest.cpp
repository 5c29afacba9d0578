// The state cache in a real GL context: which GL calls reach the driver, and the GL's own state after.
// The GL 1.1 entry points are interposed here and counted; the GLEW entry points are swapped for
// counting ones while the tests run.
#include "GRPElement.h"
#include "GRPFrameStatistics.h"
#include "GRPOpenGLState.h"
#include "GRPShaderProgram.h"

#include "GLQueryTestSupport.h"
#include "RenderGLTestSupport.h"

#include <GL/glew.h>

#include <map>
#include <string>

namespace
{
// Initialising this pointer runs the registration before main, so the environment is in place when
// the test run starts. GoogleTest takes ownership of the object, so it must not be deleted here.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RenderGLEnvironment);

// Keyed by GL function name. Reading a missing key with operator[] inserts 0, so a test can expect
// 0 for a function that was not called. A misspelt name would also read as 0.
std::map<std::string, int> calls;
// Capability of each glEnable and glDisable, counted apart.
std::map<GLenum, int> enables;
// Kept apart from enables because a setter that turns a capability off and on again would
// otherwise look like two equal calls.
std::map<GLenum, int> disables;

using gltest::GetInteger;
using gltest::Next;
} // namespace

// C linkage keeps the names unmangled, so calls to these entry points from the code under test
// resolve to the definitions here. Signatures and calling convention must match the GL's own.
extern "C"
{
  // Counts first, then forwards, so the GL's state really changes and glIsEnabled can be checked
  // afterwards. Direct calls from a test body are counted just like those made by the cache.
  void GLAPIENTRY glEnable(GLenum capability)
  {
    enables[capability]++;
    // The function-local static looks the next definition up once, on the first call, and reuses
    // the pointer. Calling glEnable by name here would recurse into this function.
    static auto next = Next<void(GLAPIENTRY*)(GLenum)>("glEnable");
    next(capability);
  }
  void GLAPIENTRY glDisable(GLenum capability)
  {
    disables[capability]++;
    static auto next = Next<void(GLAPIENTRY*)(GLenum)>("glDisable");
    next(capability);
  }
  void GLAPIENTRY glBlendFunc(GLenum source, GLenum destination)
  {
    calls["glBlendFunc"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLenum, GLenum)>("glBlendFunc");
    next(source, destination);
  }
  void GLAPIENTRY glCullFace(GLenum mode)
  {
    calls["glCullFace"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLenum)>("glCullFace");
    next(mode);
  }
  void GLAPIENTRY glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
  {
    calls["glColorMask"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLboolean, GLboolean, GLboolean, GLboolean)>("glColorMask");
    next(r, g, b, a);
  }
  void GLAPIENTRY glDepthMask(GLboolean on)
  {
    calls["glDepthMask"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLboolean)>("glDepthMask");
    next(on);
  }
  void GLAPIENTRY glDepthFunc(GLenum function)
  {
    calls["glDepthFunc"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLenum)>("glDepthFunc");
    next(function);
  }
  void GLAPIENTRY glClearDepth(GLclampd depth)
  {
    calls["glClearDepth"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLclampd)>("glClearDepth");
    next(depth);
  }
  void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
  {
    calls["glClearColor"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLclampf, GLclampf, GLclampf, GLclampf)>("glClearColor");
    next(r, g, b, a);
  }
  void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
  {
    calls["glScissor"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei)>("glScissor");
    next(x, y, width, height);
  }
  void GLAPIENTRY glStencilOp(GLenum fail, GLenum depthfail, GLenum pass)
  {
    calls["glStencilOp"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLenum, GLenum, GLenum)>("glStencilOp");
    next(fail, depthfail, pass);
  }
  void GLAPIENTRY glStencilFunc(GLenum function, GLint reference, GLuint mask)
  {
    calls["glStencilFunc"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLenum, GLint, GLuint)>("glStencilFunc");
    next(function, reference, mask);
  }
  void GLAPIENTRY glStencilMask(GLuint mask)
  {
    calls["glStencilMask"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLuint)>("glStencilMask");
    next(mask);
  }
  void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
  {
    calls["glBindTexture"]++;
    static auto next = Next<void(GLAPIENTRY*)(GLenum, GLuint)>("glBindTexture");
    next(target, texture);
  }
}

namespace
{
// GLEW reaches these functions through pointer variables, not linked symbols, so they can't be
// interposed like the GL 1.1 ones. The previous pointers are kept here for the counting functions
// to forward to; they are null until the suite is set up.
PFNGLBLENDEQUATIONPROC realblendequation = nullptr;
PFNGLACTIVETEXTUREPROC realactivetexture = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYPROC realenableattrib = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC realattribpointer = nullptr;

void GLAPIENTRY CountBlendEquation(GLenum mode)
{
  calls["glBlendEquation"]++;
  realblendequation(mode);
}
void GLAPIENTRY CountActiveTexture(GLenum unit)
{
  calls["glActiveTexture"]++;
  realactivetexture(unit);
}
void GLAPIENTRY CountEnableAttrib(GLuint index)
{
  calls["glEnableVertexAttribArray"]++;
  realenableattrib(index);
}
// Counts calls for all attribute indices together; a test that needs to tell the indices apart has
// to do so by the order of its calls.
void GLAPIENTRY CountAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalised,
                                   GLsizei stride, const void* pointer)
{
  calls["glVertexAttribPointer"]++;
  realattribpointer(index, size, type, normalised, stride, pointer);
}

// Each test starts with the base fixture's set-up and zeroed counts, and ends with a check of the
// GL error flag. The swapped pointers last for the whole suite, the counts for one test.
class GRPOpenGLStateGLTest : public RenderGLTest
{
protected:
  static void SetUpTestSuite()
  {
    RenderGLTest::SetUpTestSuite();
    // Without an opened context nothing is swapped, and the real pointers stay null.
    if (!opened)
      return;
    swaps.Swap(__glewBlendEquation, CountBlendEquation, realblendequation);
    swaps.Swap(__glewActiveTexture, CountActiveTexture, realactivetexture);
    swaps.Swap(__glewEnableVertexAttribArray, CountEnableAttrib, realenableattrib);
    swaps.Swap(__glewVertexAttribPointer, CountAttribPointer, realattribpointer);
  }
  static void TearDownTestSuite()
  {
    // The GLEW pointers are put back before the base class tears down, so that what follows no
    // longer passes through the counting functions.
    swaps.Restore();
    RenderGLTest::TearDownTestSuite();
  }

  void SetUp() override
  {
    // A fatal failure in the base set-up returns from here at once. The counts are cleared last
    // because the base set-up makes GL calls of its own, which would otherwise be charged to the
    // test.
    ASSERT_NO_FATAL_FAILURE(RenderGLTest::SetUp());
    Forget();
  }

  // An error stays flagged until glGetError reads it, so one query at the end catches an error
  // raised anywhere in the test body.
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  // Clears the driver-side counts and the statistics together, so both start from the same point.
  // Called again within a test, it limits the counts to the calls that follow.
  static void Forget()
  {
    calls.clear();
    enables.clear();
    disables.clear();
    GRPFRAMESTATISTICS::StartFrame();
  }

  // The cache's own tally, which need not equal the number of GL calls: some setters reach the GL
  // without adding to it, and one change may take two calls.
  static int StateChanges() { return GRPFRAMESTATISTICS::GetCounters().statechanges; }

  static inline gltest::GLEWSWAPS swaps;
};
} // namespace

TEST_F(GRPOpenGLStateGLTest, ContextStartsWithTheResetState)
{
  // A fresh GL context has depth test and culling off and dithering on, so these three lines show
  // that the reset reached the driver. The other values checked up to the attribute limit match
  // the GL's defaults.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_DITHER));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  EXPECT_FALSE(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));
  EXPECT_EQ(GetInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LESS);
  EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_BACK);
  EXPECT_EQ(GRPOPENGLSTATE::GetMaxVertexAttribs(), GetInteger(GL_MAX_VERTEX_ATTRIBS));
  EXPECT_GT(GRPOPENGLSTATE::GetMaxVertexAttribs(), 0);
}

// State changed behind the cache's back is put right by the next reset, not hidden by it.
TEST_F(GRPOpenGLStateGLTest, ResetGivesEveryValueToTheGL)
{
  // These two go through the cache, while the four calls below go straight to the GL. The cache
  // therefore still holds the old depth and dither values, and a reset that compared against it
  // would skip them.
  GRPOPENGLSTATE::SetBlending(true, GRPBLENDINGMODE_ADDITIVE);
  GRPOPENGLSTATE::SetCulling(true, GRPOPENGLSTATE_CULL_FRONT);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_DITHER);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_GREATER);

  GRPOPENGLSTATE::ResetState();
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_DITHER));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(GetInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_LESS);
  EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_BACK);

  // After the reset, blending mode 5 reaches the GL in full.
  Forget();
  GRPOPENGLSTATE::SetBlending(true, GRPBLENDINGMODE_ALPHA);
  // A count of 1 shows that the reset did not leave the cache believing this function was already
  // set.
  EXPECT_EQ(calls["glBlendFunc"], 1);
  EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
  EXPECT_EQ(GetInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(GRPOpenGLStateGLTest, BlendingIsSetOnceAndModesChangeOnlyWhatDiffers)
{
  GRPOPENGLSTATE::SetBlending(true, GRPBLENDINGMODE_ALPHA);
  GRPOPENGLSTATE::SetBlending(true, GRPBLENDINGMODE_ALPHA);
  // Two identical requests give one enable and one function call. The equation is already the one
  // this mode needs, so it is not sent.
  EXPECT_EQ(enables[GL_BLEND], 1);
  EXPECT_EQ(calls["glBlendFunc"], 1);
  EXPECT_EQ(calls["glBlendEquation"], 0);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  // The enable and the function.
  EXPECT_EQ(StateChanges(), 2);

  GRPOPENGLSTATE::SetBlending(true, GRPBLENDINGMODE_ADDITIVE);
  // Blending stays on, so only the function is sent: its count goes from 1 to 2.
  EXPECT_EQ(enables[GL_BLEND], 1);
  EXPECT_EQ(calls["glBlendFunc"], 2);
  EXPECT_EQ(calls["glBlendEquation"], 0);
  EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_ONE);
  EXPECT_EQ(GetInteger(GL_BLEND_DST_RGB), GL_ONE);

  // Mode 4 has the same function and subtracts.
  GRPOPENGLSTATE::SetBlending(true, GRPBLENDINGMODE_SUBTRACTIVE);
  // Both factors are already GL_ONE, so the function count stays at 2 and the equation alone is
  // sent.
  EXPECT_EQ(calls["glBlendFunc"], 2);
  EXPECT_EQ(calls["glBlendEquation"], 1);
  EXPECT_EQ(GetInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);

  GRPOPENGLSTATE::SetBlending(false, GRPBLENDINGMODE_SUBTRACTIVE);
  GRPOPENGLSTATE::SetBlending(false, GRPBLENDINGMODE_SUBTRACTIVE);
  EXPECT_EQ(disables[GL_BLEND], 1);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GRPOpenGLStateGLTest, BlendFunctionWhileBlendingIsOffChangesNothing)
{
  // Guards the premise: with blending on, the two setters below would be expected to reach the GL.
  ASSERT_FALSE(GRPOPENGLSTATE::IsBlending());
  GRPOPENGLSTATE::SetBlendFunc(GL_ONE, GL_ONE);
  GRPOPENGLSTATE::SetBlendEquation(GL_FUNC_SUBTRACT);
  EXPECT_EQ(calls["glBlendFunc"], 0);
  EXPECT_EQ(calls["glBlendEquation"], 0);
  EXPECT_EQ(StateChanges(), 0);

  // The cache did not take the values either: mode 2 still sets its function.
  GRPOPENGLSTATE::SetBlending(true, GRPBLENDINGMODE_ADDITIVE);
  // The additive mode uses GL_ONE, GL_ONE, the same pair that was refused above. Had the cache
  // stored it while blending was off, the mode would look unchanged and this count would be 0.
  EXPECT_EQ(calls["glBlendFunc"], 1);
}

TEST_F(GRPOpenGLStateGLTest, CullingModeOutsideTheTableKeepsTheCullFace)
{
  // The reset left culling on with mode 1.
  GRPOPENGLSTATE::SetCulling(true, GRPOPENGLSTATE_CULL_BACK);
  // Same flag and same mode as the cache holds, so nothing is sent.
  EXPECT_EQ(enables[GL_CULL_FACE], 0);
  EXPECT_EQ(StateChanges(), 0);

  GRPOPENGLSTATE::SetCulling(true, 3);
  // Mode 3 differs from the cached mode 1, so the setter acts and enables again although culling
  // is already on. No face belongs to mode 3, so glCullFace is left out and the GL keeps GL_BACK.
  EXPECT_EQ(enables[GL_CULL_FACE], 1);
  EXPECT_EQ(calls["glCullFace"], 0);
  EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_BACK);
  GRPOPENGLSTATE::SetCulling(true, 3);
  // The unknown mode was stored all the same, which is why the repeat is skipped.
  EXPECT_EQ(enables[GL_CULL_FACE], 1);

  // A new mode enables again, then turns the face.
  GRPOPENGLSTATE::SetCulling(true, GRPOPENGLSTATE_CULL_FRONT);
  EXPECT_EQ(enables[GL_CULL_FACE], 2);
  EXPECT_EQ(calls["glCullFace"], 1);
  EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_FRONT);

  GRPOPENGLSTATE::SetCulling(false, GRPOPENGLSTATE_CULL_FRONT);
  // With culling already off, a different mode is not a change.
  GRPOPENGLSTATE::SetCulling(false, GRPOPENGLSTATE_CULL_BACK);
  EXPECT_EQ(disables[GL_CULL_FACE], 1);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  // One for mode 3, one for the front mode and one for switching off. The enable and the face
  // turned together count once, unlike blending, where the enable and the function count
  // separately.
  EXPECT_EQ(StateChanges(), 3);
}

TEST_F(GRPOpenGLStateGLTest, ColorMaskFollowsOnlyTheOnOffFlag)
{
  GRPOPENGLSTATE::SetColorMask(false, true, true, true, true);
  // The channels differ from the call before but the flag does not, so this call is dropped.
  GRPOPENGLSTATE::SetColorMask(false, true, false, true, false);
  EXPECT_EQ(calls["glColorMask"], 1);
  // Starts all true, so the check below can pass only if the query wrote the zeros. Switching off
  // masks every channel, although the first call passed true for all four.
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);

  GRPOPENGLSTATE::SetColorMask(true, true, false, true, true);
  // Asks for green as well, but the flag is already on, so the mask from the line above stays and
  // green remains off. Changing channels while on takes an off call in between.
  GRPOPENGLSTATE::SetColorMask(true, true, true, true, true);
  EXPECT_EQ(calls["glColorMask"], 2);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0]);
  EXPECT_FALSE(mask[1]);
  EXPECT_EQ(StateChanges(), 2);
}

TEST_F(GRPOpenGLStateGLTest, DepthSettersCallTheGLOnlyOnChange)
{
  // Fifteen calls with five distinct settings: the first round changes each one, the next two
  // rounds repeat it.
  for (int i = 0; i < 3; i++)
  {
    GRPOPENGLSTATE::SetDepthTest(false);
    GRPOPENGLSTATE::SetDepthWrite(false);
    GRPOPENGLSTATE::SetDepthFunc(GL_EQUAL);
    GRPOPENGLSTATE::SetClearDepth(0.5f);
    GRPOPENGLSTATE::SetTexturing(true, GL_TEXTURE_2D);
  }
  EXPECT_EQ(disables[GL_DEPTH_TEST], 1);
  EXPECT_EQ(calls["glDepthMask"], 1);
  EXPECT_EQ(calls["glDepthFunc"], 1);
  EXPECT_EQ(calls["glClearDepth"], 1);
  // Texturing is a fixed-function capability. A core profile context would flag an error for it,
  // which TearDown would report.
  EXPECT_EQ(enables[GL_TEXTURE_2D], 1);
  EXPECT_EQ(StateChanges(), 5);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(GetInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
  EXPECT_EQ(GetInteger(GL_DEPTH_FUNC), GL_EQUAL);
  GRPOPENGLSTATE::SetTexturing(false, GL_TEXTURE_2D);
}

TEST_F(GRPOpenGLStateGLTest, UncountedSettersAlsoSkipRepeats)
{
  // Seven setters, three rounds: each reaches the GL in the first round only, yet none adds to the
  // state change tally.
  for (int i = 0; i < 3; i++)
  {
    GRPOPENGLSTATE::SetClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    GRPOPENGLSTATE::SetDither(true);
    GRPOPENGLSTATE::SetStencilTest(true);
    // The face argument has no counterpart in glStencilOp, which sets both faces. The last three
    // arguments are the fail, depth-fail and pass operations, so GL_REPLACE is read back below as
    // the pass operation.
    GRPOPENGLSTATE::SetStencilOp(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_REPLACE);
    GRPOPENGLSTATE::SetStencilFunc(GL_EQUAL, 1);
    GRPOPENGLSTATE::SetStencilMask(0x0F);
    // The last two numbers are the right and far edges, not a size. The GL receives width 10 - 2 =
    // 8 and height 20 - 3 = 17, and the origin 2, 3 goes through unchanged.
    GRPOPENGLSTATE::SetScissor(true, 2, 3, 10, 20);
  }
  EXPECT_EQ(calls["glClearColor"], 1);
  EXPECT_EQ(enables[GL_DITHER], 1);
  EXPECT_EQ(enables[GL_STENCIL_TEST], 1);
  EXPECT_EQ(calls["glStencilOp"], 1);
  EXPECT_EQ(calls["glStencilFunc"], 1);
  EXPECT_EQ(calls["glStencilMask"], 1);
  EXPECT_EQ(enables[GL_SCISSOR_TEST], 1);
  EXPECT_EQ(calls["glScissor"], 1);
  EXPECT_EQ(StateChanges(), 0);

  GLint box[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(box[0], 2);
  EXPECT_EQ(box[1], 3);
  EXPECT_EQ(box[2], 8);
  EXPECT_EQ(box[3], 17);
  EXPECT_EQ(GetInteger(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
  EXPECT_EQ(GetInteger(GL_STENCIL_FUNC), GL_EQUAL);
  EXPECT_EQ(GetInteger(GL_STENCIL_WRITEMASK), 0x0F);

  // Off, the rectangle is not given.
  GRPOPENGLSTATE::SetScissor(false, 0, 0, 1, 1);
  // The new rectangle is dropped, so the count stays at 1 and only the scissor test is switched
  // off.
  EXPECT_EQ(calls["glScissor"], 1);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GRPOpenGLStateGLTest, TextureBindsAreCachedPerUnit)
{
  GLuint textures[2] = {0, 0};
  // This only reserves names. The first bind below makes each one a 2D texture.
  glGenTextures(2, textures);

  EXPECT_TRUE(GRPOPENGLSTATE::BindTexture(3, GL_TEXTURE_2D, textures[0]));
  // The repeat also returns true: the result says that the unit was accepted, not that a bind took
  // place.
  EXPECT_TRUE(GRPOPENGLSTATE::BindTexture(3, GL_TEXTURE_2D, textures[0]));
  EXPECT_EQ(calls["glBindTexture"], 1);
  EXPECT_EQ(calls["glActiveTexture"], 1);
  EXPECT_EQ(GRPFRAMESTATISTICS::GetCounters().texturebinds, 1);
  EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
  EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));

  // Another name on the same unit binds; the unit is already active.
  EXPECT_TRUE(GRPOPENGLSTATE::BindTexture(3, GL_TEXTURE_2D, textures[1]));
  EXPECT_EQ(calls["glBindTexture"], 2);
  EXPECT_EQ(calls["glActiveTexture"], 1);

  // Units past the 32 records are refused without touching the GL.
  EXPECT_FALSE(GRPOPENGLSTATE::BindTexture(32, GL_TEXTURE_2D, textures[0]));
  EXPECT_FALSE(GRPOPENGLSTATE::BindTexture(0xFFFFFFFF, GL_TEXTURE_2D, textures[0]));
  EXPECT_EQ(calls["glBindTexture"], 2);
  // Two real binds in all: the cached repeat and the refused units are not counted.
  EXPECT_EQ(GRPFRAMESTATISTICS::GetCounters().texturebinds, 2);

  // A unit past 31 selects unit 0.
  GRPOPENGLSTATE::SetActiveTexture(40);
  // Unlike BindTexture, which refuses a unit out of range, SetActiveTexture falls back, so 40
  // makes unit 0 active.
  EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  GRPOPENGLSTATE::SetActiveTexture(0);

  glDeleteTextures(2, textures);
}

TEST_F(GRPOpenGLStateGLTest, VertexAttributesNeedAProgramAndARange)
{
  // The pointer is only handed over; no draw call follows that would read the floats.
  const float data[8] = {};
  // The first case depends on no program being bound. A program left over from an earlier test
  // would make it meaningless, so the test stops here.
  ASSERT_EQ(GetInteger(GL_CURRENT_PROGRAM), 0);
  GRPOPENGLSTATE::SetVertexAttribPointer(0, 2, GL_FLOAT, false, 0, data);
  EXPECT_EQ(calls["glVertexAttribPointer"], 0);
  EXPECT_EQ(calls["glEnableVertexAttribArray"], 0);

  EXPECT_TRUE(GRPOPENGLSTATE::EnableVertexAttribArray(2));
  // Already on, so it returns true without a second GL call.
  EXPECT_TRUE(GRPOPENGLSTATE::EnableVertexAttribArray(2));
  EXPECT_EQ(calls["glEnableVertexAttribArray"], 1);
  // Index 32 is the first past the cache's records; both functions return false and leave the GL
  // alone.
  EXPECT_FALSE(GRPOPENGLSTATE::EnableVertexAttribArray(32));
  EXPECT_FALSE(GRPOPENGLSTATE::DisableVertexAttribArray(32));
  EXPECT_EQ(calls["glEnableVertexAttribArray"], 1);
  EXPECT_TRUE(GRPOPENGLSTATE::DisableVertexAttribArray(2));

  // A program bound behind the program cache's back is no current program object.
  GRPSHADERPROGRAM::ResetCurrent();
  GRPSHADERPROGRAM program;
  program.AddShader(
      new GRPSHADER(GRPSHADERPROGRAMTYPE_VERTEX,
                    XT("attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n")));
  program.AddShader(
      new GRPSHADER(GRPSHADERPROGRAMTYPE_FRAGMENT, XT("void main() { gl_FragColor = vec4(1.0); }\n")));
  // A positive handle is needed before binding by hand. Without it the checks below would pass for
  // lack of a program, not because of the rule they test.
  ASSERT_GT(program.GetHandle(), 0);
  // The GL now has a program bound, but GRPSHADERPROGRAM was not told. The setter follows the
  // program object and not the GL's binding, so the pointer is still refused.
  glUseProgram(static_cast<GLuint>(program.GetHandle()));
  GRPOPENGLSTATE::SetVertexAttribPointer(1, 2, GL_FLOAT, false, 0, data);
  EXPECT_EQ(calls["glVertexAttribPointer"], 0);

  // Made current through the cache, the pointer is set once the index is below the GL's maximum.
  GRPSHADERPROGRAM::Use(&program);
  GRPOPENGLSTATE::SetVertexAttribPointer(1, 2, GL_FLOAT, false, 0, data);
  EXPECT_EQ(calls["glVertexAttribPointer"], 1);
  // The first enable was for index 2 earlier in this test. The second is for index 1, which
  // SetVertexAttribPointer switches on itself before a pointer can be of use.
  EXPECT_EQ(calls["glEnableVertexAttribArray"], 2);
  // Valid indices run from 0 to the maximum less one, so the maximum itself is the first to be
  // refused, even with a program current.
  GRPOPENGLSTATE::SetVertexAttribPointer(static_cast<uint32_t>(GRPOPENGLSTATE::GetMaxVertexAttribs()), 2,
                                         GL_FLOAT, false, 0, data);
  EXPECT_EQ(calls["glVertexAttribPointer"], 1);

  // Bound by name only, the program is bound but no program object is current.
  GRPSHADERPROGRAM::UseHandle(0);
  // Unbinding first drops the current program object; binding by handle then restores the GL's
  // program without restoring the object. The pointer count therefore stays at 1.
  GRPSHADERPROGRAM::UseHandle(program.GetHandle());
  EXPECT_EQ(GetInteger(GL_CURRENT_PROGRAM), program.GetHandle());
  GRPOPENGLSTATE::SetVertexAttribPointer(1, 2, GL_FLOAT, false, 0, data);
  EXPECT_EQ(calls["glVertexAttribPointer"], 1);

  // Array 1 was enabled as a side effect of setting its pointer, so it is switched off by hand,
  // and the program is unbound while the local object still exists.
  GRPOPENGLSTATE::DisableVertexAttribArray(1);
  GRPSHADERPROGRAM::UseHandle(0);
}

TEST_F(GRPOpenGLStateGLTest, ClearAlwaysCallsAndClearErrorsEmptiesTheQueue)
{
  GRPOPENGLSTATE::SetClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  GRPOPENGLSTATE::Clear(GL_COLOR_BUFFER_BIT);
  GLubyte pixel[4] = {0, 0, 0, 0};
  // Reads one pixel back from the framebuffer, which shows that both the colour and the clear
  // itself took effect: red is 255 and green 0.
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);

  // Not a valid capability, so the GL flags an error that stays until it is read. ClearErrors has
  // to consume it for the query below to find none.
  glEnable(0xFFFF);
  GRPOPENGLSTATE::ClearErrors();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
