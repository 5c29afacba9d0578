/*
 * Compares requested render state with one file-local struct and calls OpenGL where the two
 * differ, updating the struct alongside. This holds only while struct and context agree, so
 * ResetState has to run on the context's thread before the setters are used, and a direct GL call
 * elsewhere that changes the same state makes later comparisons stale. Blending is layered:
 * SetBlending picks a mode, SetBlendMode turns it into a function and an equation, and two lower
 * setters compare those. Texture binds go through a record per unit, which DeleteTexture also
 * updates. The struct has no lock; the context's thread id is atomic because other threads may ask
 * about it.
 */
#include "GRPOpenGLState.h"

#include "GRPElement.h"
#include "GRPFrameStatistics.h"
#include "GRPShaderProgram.h"

#include "XTrace.h"

#include <GL/glew.h>

#include <atomic>
#include <thread>

namespace
{
// The last bind made on one unit. GL keeps a separate binding per target, but this holds just the
// latest target, so alternating two targets on a unit calls the GL each time.
struct TEXTURERECORD
{
  GLuint name;
  // False until the first bind after a reset, so that even a request for texture 0 then reaches
  // the GL instead of matching the zeroed name.
  bool bound;
  GLenum target;
};

// The cache, with the values it holds at program start.
struct CACHE
{
  float clearcolor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  bool colorwrites = false;
  bool colormask[4] = {true, true, true, true};
  bool dither = false;
  bool texturing = false;
  bool depthtest = false;
  bool depthwrite = false;
  GLenum depthfunc = GL_LESS;
  float cleardepth = 1.0f;
  bool culling = false;
  int32_t cullmode = GRPOPENGLSTATE_CULL_BACK;
  bool scissor = false;
  int32_t scissorrect[4] = {0, 0, 0, 0};
  bool blending = false;
  int32_t blendmode = GRPBLENDINGMODE_ALPHA;
  // Zero is GL_ZERO, the value ResetState gives to glBlendFunc; the stencil operations below start
  // the same way.
  GLenum blendsource = 0;
  GLenum blenddestination = 0;
  GLenum blendequation = GL_FUNC_ADD;
  bool stenciltest = false;
  GLenum stencilface = GL_FRONT_AND_BACK;
  GLenum stencilop[3] = {0, 0, 0};
  GLenum stencilfunc = GL_ALWAYS;
  GLint stencilreference = 0;
  GLuint stencilmask = 0xFF;
  uint32_t activetexture = 0;
  TEXTURERECORD textures[GRPOPENGLSTATE_MAXTEXTUREUNITS] = {};
  bool attribarrays[GRPOPENGLSTATE_MAXVERTEXATTRIBS] = {};
  // With -1 SetVertexAttribPointer refuses every index, until ResetState has asked the GL for its
  // limit.
  int32_t maxvertexattribs = -1;
  // Signed 64 bits hold every 32-bit buffer name and still leave -1 free as a marker.
  int64_t arraybuffer = -1;
  int64_t elementarraybuffer = -1;
};

CACHE cache;

// The thread the GL context is current on; none before a context is made.
std::atomic<std::thread::id> contextthread;

// Used by the colour mask, texturing, depth, culling and blending setters. Changes of clear
// colour, dither, scissor, stencil and active unit reach the GL uncounted.
void CountStateChange()
{
  GRPFRAMESTATISTICS::GetCounters().statechanges++;
}

void SetCapability(GLenum capability, bool on)
{
  if (on)
    glEnable(capability);
  else
    glDisable(capability);
}
} // namespace

void GRPOPENGLSTATE::SetClearColor(float red, float green, float blue, float alpha)
{
  float* c = cache.clearcolor;
  if (c[0] == red && c[1] == green && c[2] == blue && c[3] == alpha)
    return;
  glClearColor(red, green, blue, alpha);
  c[0] = red;
  c[1] = green;
  c[2] = blue;
  c[3] = alpha;
}

// The GL applies the current scissor, colour mask, depth mask and stencil mask to a clear, so the
// setters for these must run first; with depth writes off, for example, the depth buffer keeps its
// contents.
void GRPOPENGLSTATE::Clear(uint32_t mask)
{
  glClear(mask);
}

void GRPOPENGLSTATE::SetColorMask(bool on, bool red, bool green, bool blue, bool alpha)
{
  if (on == cache.colorwrites)
    return;
  if (on)
  {
    glColorMask(red, green, blue, alpha);
    cache.colormask[0] = red;
    cache.colormask[1] = green;
    cache.colormask[2] = blue;
    cache.colormask[3] = alpha;
  }
  else
  {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  }
  cache.colorwrites = on;
  CountStateChange();
}

void GRPOPENGLSTATE::SetDither(bool on)
{
  if (on == cache.dither)
    return;
  SetCapability(GL_DITHER, on);
  cache.dither = on;
}

// The flag does not record which capability it stands for, so turning off must name the one that
// was turned on.
void GRPOPENGLSTATE::SetTexturing(bool on, uint32_t capability)
{
  if (on == cache.texturing)
    return;
  SetCapability(capability, on);
  cache.texturing = on;
  CountStateChange();
}

void GRPOPENGLSTATE::SetDepthTest(bool on)
{
  if (on == cache.depthtest)
    return;
  SetCapability(GL_DEPTH_TEST, on);
  cache.depthtest = on;
  CountStateChange();
}

void GRPOPENGLSTATE::SetDepthWrite(bool on)
{
  if (on == cache.depthwrite)
    return;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  cache.depthwrite = on;
  CountStateChange();
}

void GRPOPENGLSTATE::SetDepthFunc(uint32_t function)
{
  if (function == cache.depthfunc)
    return;
  glDepthFunc(function);
  cache.depthfunc = function;
  CountStateChange();
}

void GRPOPENGLSTATE::SetClearDepth(float depth)
{
  if (depth == cache.cleardepth)
    return;
  glClearDepth(depth);
  cache.cleardepth = depth;
  CountStateChange();
}

void GRPOPENGLSTATE::SetCulling(bool on, int32_t mode)
{
  if (!on)
  {
    // The cull mode stays cached while culling is off, because glDisable leaves the GL's cull face
    // as it was.
    if (!cache.culling)
      return;
    glDisable(GL_CULL_FACE);
    cache.culling = false;
    CountStateChange();
    return;
  }

  if (cache.culling && mode == cache.cullmode)
    return;
  glEnable(GL_CULL_FACE);
  cache.culling = true;
  CountStateChange();
  // Turning culling back on with the mode used before needs glEnable alone. From the reset state,
  // off and then on with GRPOPENGLSTATE_CULL_BACK never calls glCullFace.
  if (mode != cache.cullmode)
  {
    if (mode == GRPOPENGLSTATE_CULL_BACK)
      glCullFace(GL_BACK);
    else if (mode == GRPOPENGLSTATE_CULL_FRONT)
      glCullFace(GL_FRONT);
    cache.cullmode = mode;
  }
}

void GRPOPENGLSTATE::SetScissor(bool on, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
  if (on != cache.scissor)
  {
    SetCapability(GL_SCISSOR_TEST, on);
    cache.scissor = on;
  }
  // The cached rectangle survives switching the test off, as the GL's own does, so turning it on
  // again with the same corners sends no glScissor.
  if (!on)
    return;
  int32_t* r = cache.scissorrect;
  if (r[0] == x1 && r[1] == y1 && r[2] == x2 && r[3] == y2)
    return;
  // Corners become origin and size: (10, 20) to (110, 70) gives glScissor(10, 20, 100, 50). The
  // second corner must not lie below the first, since the GL rejects a negative width or height.
  glScissor(x1, y1, x2 - x1, y2 - y1);
  r[0] = x1;
  r[1] = y1;
  r[2] = x2;
  r[3] = y2;
}

// One call can count several state changes. Right after a reset, turning on GRPBLENDINGMODE_ALPHA
// counts two, one for the function and one here, as the equation is GL_FUNC_ADD already;
// GRPBLENDINGMODE_SUBTRACTIVE counts three.
void GRPOPENGLSTATE::SetBlending(bool on, int32_t mode)
{
  if (!on)
  {
    if (!cache.blending)
      return;
    glDisable(GL_BLEND);
    cache.blending = false;
    CountStateChange();
    return;
  }

  if (cache.blending && mode == cache.blendmode)
    return;
  if (!cache.blending)
  {
    glEnable(GL_BLEND);
    // Must be set before SetBlendMode, because SetBlendFunc and SetBlendEquation return at once
    // while this flag is false.
    cache.blending = true;
  }
  SetBlendMode(mode);
  CountStateChange();
}

void GRPOPENGLSTATE::SetBlendMode(int32_t mode)
{
  switch (mode)
  {
  case GRPBLENDINGMODE_NONE:
    SetBlendFunc(GL_ZERO, GL_ZERO);
    SetBlendEquation(GL_FUNC_ADD);
    break;
  case GRPBLENDINGMODE_ADDITIVE:
    SetBlendFunc(GL_ONE, GL_ONE);
    SetBlendEquation(GL_FUNC_ADD);
    break;
  // Result is source * destination + destination: 0.5 over 0.4 gives 0.2 + 0.4 = 0.6.
  case GRPBLENDINGMODE_MULTIPLYADD:
    SetBlendFunc(GL_DST_COLOR, GL_ONE);
    SetBlendEquation(GL_FUNC_ADD);
    break;
  // GL_FUNC_SUBTRACT takes the destination from the source: 0.8 over 0.3 gives 0.5.
  case GRPBLENDINGMODE_SUBTRACTIVE:
    SetBlendFunc(GL_ONE, GL_ONE);
    SetBlendEquation(GL_FUNC_SUBTRACT);
    break;
  // Source weighted by its alpha, destination by the rest: 0.8 at alpha 0.25 over 0.4 gives 0.2 +
  // 0.3 = 0.5.
  case GRPBLENDINGMODE_ALPHA:
    SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SetBlendEquation(GL_FUNC_ADD);
    break;
  default:
    break;
  }
  // Remembered even while blending is off and the two calls above did nothing. SetBlending skips
  // equal modes only when blending is already on, so the mode is applied in full once it is
  // enabled.
  cache.blendmode = mode;
}

void GRPOPENGLSTATE::SetBlendFunc(uint32_t source, uint32_t destination)
{
  if (!cache.blending)
    return;
  if (source == cache.blendsource && destination == cache.blenddestination)
    return;
  glBlendFunc(source, destination);
  cache.blendsource = source;
  cache.blenddestination = destination;
  CountStateChange();
}

void GRPOPENGLSTATE::SetBlendEquation(uint32_t equation)
{
  if (!cache.blending)
    return;
  if (equation == cache.blendequation)
    return;
  glBlendEquation(equation);
  cache.blendequation = equation;
  CountStateChange();
}

void GRPOPENGLSTATE::SetStencilTest(bool on)
{
  if (on == cache.stenciltest)
    return;
  SetCapability(GL_STENCIL_TEST, on);
  cache.stenciltest = on;
}

void GRPOPENGLSTATE::SetStencilOp(uint32_t face, uint32_t fail, uint32_t depthfail, uint32_t pass)
{
  // The face takes part in the comparison, so a new face with unchanged operations still calls
  // glStencilOp.
  if (face == cache.stencilface && fail == cache.stencilop[0] && depthfail == cache.stencilop[1] &&
      pass == cache.stencilop[2])
    return;
  glStencilOp(fail, depthfail, pass);
  cache.stencilface = face;
  cache.stencilop[0] = fail;
  cache.stencilop[1] = depthfail;
  cache.stencilop[2] = pass;
}

void GRPOPENGLSTATE::SetStencilFunc(uint32_t function, int32_t reference)
{
  if (function == cache.stencilfunc && reference == cache.stencilreference)
    return;
  glStencilFunc(function, reference, 0xFF);
  cache.stencilfunc = function;
  cache.stencilreference = reference;
}

void GRPOPENGLSTATE::SetStencilMask(uint32_t mask)
{
  if (mask == cache.stencilmask)
    return;
  glStencilMask(mask);
  cache.stencilmask = mask;
}

void GRPOPENGLSTATE::SetActiveTexture(uint32_t unit)
{
  if (unit == cache.activetexture)
    return;
  glActiveTexture(unit < GRPOPENGLSTATE_MAXTEXTUREUNITS ? GL_TEXTURE0 + unit : GL_TEXTURE0);
  // Keeps the unit as asked, not as selected: after unit 40 the GL is on GL_TEXTURE0 while the
  // cache says 40, so a following request for unit 0 calls the GL once more.
  cache.activetexture = unit;
}

bool GRPOPENGLSTATE::BindTexture(uint32_t unit, uint32_t target, uint32_t texture)
{
  if (unit >= GRPOPENGLSTATE_MAXTEXTUREUNITS)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPOPENGLSTATE::BindTexture: texture unit %u out of range"),
                       unit);
    return false;
  }
  TEXTURERECORD& record = cache.textures[unit];
  // On a match the active unit is left alone; a caller about to change the bound texture's
  // parameters or image must call SetActiveTexture itself.
  if (record.bound && record.target == target && record.name == texture)
    return true;
  record.target = target;
  record.name = texture;
  record.bound = true;
  // glBindTexture acts on the active unit, so the unit has to be selected first.
  SetActiveTexture(unit);
  glBindTexture(target, texture);
  GRPFRAMESTATISTICS::GetCounters().texturebinds++;
  return true;
}

void GRPOPENGLSTATE::DeleteTexture(uint32_t texture)
{
  if (!texture)
    return;
  glDeleteTextures(1, &texture);
  // With texture 7 on units 0 and 3, both records fall back to name 0, the binding the GL itself
  // reverts to. A later texture that is given name 7 then differs from the records and is bound.
  for (TEXTURERECORD& record : cache.textures)
    if (record.bound && record.name == texture)
      record.name = 0;
}

bool GRPOPENGLSTATE::EnableVertexAttribArray(uint32_t index)
{
  if (index >= GRPOPENGLSTATE_MAXVERTEXATTRIBS)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPOPENGLSTATE::EnableVertexAttribArray: index %u out of range"), index);
    return false;
  }
  if (!cache.attribarrays[index])
  {
    glEnableVertexAttribArray(index);
    cache.attribarrays[index] = true;
  }
  return true;
}

bool GRPOPENGLSTATE::DisableVertexAttribArray(uint32_t index)
{
  if (index >= GRPOPENGLSTATE_MAXVERTEXATTRIBS)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPOPENGLSTATE::DisableVertexAttribArray: index %u out of range"), index);
    return false;
  }
  if (cache.attribarrays[index])
  {
    glDisableVertexAttribArray(index);
    cache.attribarrays[index] = false;
  }
  return true;
}

void GRPOPENGLSTATE::SetVertexAttribPointer(uint32_t index, int32_t size, uint32_t type, bool normalised,
                                            int32_t stride, const void* pointer)
{
  if (!GRPSHADERPROGRAM::GetCurrent())
    return;
  // The index is widened to signed 64 bits because comparing it directly with the signed limit
  // would turn -1 into the largest unsigned value and let every index through.
  if (static_cast<int64_t>(index) >= cache.maxvertexattribs)
    return;
  // Also stops indices from 32 up when the GL's own limit is higher, as there is no record for
  // them.
  if (!EnableVertexAttribArray(index))
    return;
  // Sent on every call without comparison: the GL ties the pointer to the array buffer bound at
  // that moment, so equal arguments can still mean different data.
  glVertexAttribPointer(index, size, type, normalised ? GL_TRUE : GL_FALSE, stride, pointer);
}

int64_t GRPOPENGLSTATE::GetArrayBuffer()
{
  return cache.arraybuffer;
}

void GRPOPENGLSTATE::SetArrayBuffer(int64_t name)
{
  cache.arraybuffer = name;
}

int64_t GRPOPENGLSTATE::GetElementArrayBuffer()
{
  return cache.elementarraybuffer;
}

void GRPOPENGLSTATE::SetElementArrayBuffer(int64_t name)
{
  cache.elementarraybuffer = name;
}

// The defaults in CACHE and the GL calls here must agree value by value: a default changed in one
// place only would make the next setter skip a call that is needed. Depth test, depth writes,
// culling and colour writes default to false but are switched on here, so their flags are set
// after the assignment. Texture records and buffer names start as unknown, which sends the next
// bind to the GL.
void GRPOPENGLSTATE::ResetState()
{
  contextthread.store(std::this_thread::get_id());
  // Whatever the cache held belonged to another context or to none: each value is given to the GL
  // rather than compared.
  cache = CACHE();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glBlendFunc(GL_ZERO, GL_ZERO);
  glBlendEquation(GL_FUNC_ADD);
  glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
  glStencilMask(0xFF);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);

  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DITHER);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  glDisable(GL_SCISSOR_TEST);
  glScissor(0, 0, 0, 0);
  glEnable(GL_DEPTH_TEST);
  cache.depthtest = true;
  glDepthMask(GL_TRUE);
  cache.depthwrite = true;
  glClearDepth(1.0);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  cache.culling = true;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  cache.colorwrites = true;
  glDisable(GL_BLEND);

  // A new context has no program bound: the program cache must bind again at the next use.
  GRPSHADERPROGRAM::ResetCurrent();

  // Stays 0 if the query writes nothing, and then no vertex attribute index is accepted.
  GLint maximum = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maximum);
  cache.maxvertexattribs = maximum;
  // Matches the cleared array flags. The loop stops at the lower of the two limits: a GL maximum
  // of 16 disables indices 0 to 15.
  for (GLint index = 0; index < maximum && index < GRPOPENGLSTATE_MAXVERTEXATTRIBS; index++)
    glDisableVertexAttribArray(static_cast<GLuint>(index));
}

void GRPOPENGLSTATE::ForgetContext()
{
  // A default-constructed id belongs to no running thread, so IsContextThread is false everywhere
  // from here on. The cached values stay until the next ResetState replaces them.
  contextthread.store(std::thread::id());
}

bool GRPOPENGLSTATE::IsContextThread()
{
  return contextthread.load() == std::this_thread::get_id();
}

void GRPOPENGLSTATE::ClearErrors()
{
  // Each glGetError call returns and clears one flag, and several may be set, hence the loop. It
  // needs a current context.
  while (glGetError() != GL_NO_ERROR)
  {
  }
}

bool GRPOPENGLSTATE::IsBlending()
{
  return cache.blending;
}

int32_t GRPOPENGLSTATE::GetBlendMode()
{
  return cache.blendmode;
}

int32_t GRPOPENGLSTATE::GetCullMode()
{
  return cache.cullmode;
}

uint32_t GRPOPENGLSTATE::GetActiveTexture()
{
  return cache.activetexture;
}

int32_t GRPOPENGLSTATE::GetMaxVertexAttribs()
{
  return cache.maxvertexattribs;
}
