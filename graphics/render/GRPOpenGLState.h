// Process-wide cache of the OpenGL render state: every setter remembers what it last gave the GL and
// calls the GL only when the requested value differs; state changes and texture binds are counted in the
// frame statistics. Main thread only, with the one GL context current.
#pragma once

#include "XBase.h"

// Texture units and vertex-attribute arrays the cache keeps records for.
constexpr int GRPOPENGLSTATE_MAXTEXTUREUNITS = 32;
constexpr int GRPOPENGLSTATE_MAXVERTEXATTRIBS = 32;

// Culling modes: the faces culled.
constexpr int32_t GRPOPENGLSTATE_CULL_BACK = 1;
constexpr int32_t GRPOPENGLSTATE_CULL_FRONT = 2;

class GRPOPENGLSTATE
{
public:
  GRPOPENGLSTATE() = delete;

  // GL enums and names are passed as the GL's own unsigned values.
  static void SetClearColor(float red, float green, float blue, float alpha);
  // glClear every time.
  static void Clear(uint32_t mask);
  // On: the four channel values (remembered); off: no channel. A call that does not change on/off
  // does nothing, whatever its channel values.
  static void SetColorMask(bool on, bool red, bool green, bool blue, bool alpha);
  static void SetDither(bool on);
  // Enables or disables the capability (the passes give GL_TEXTURE_2D) under one shared flag.
  static void SetTexturing(bool on, uint32_t capability);
  static void SetDepthTest(bool on);
  static void SetDepthWrite(bool on);
  static void SetDepthFunc(uint32_t function);
  static void SetClearDepth(float depth);
  // GRPOPENGLSTATE_CULL_BACK or _FRONT; another mode enables culling and leaves the cull face alone.
  static void SetCulling(bool on, int32_t mode);
  // The rectangle (glScissor x1, y1, x2 - x1, y2 - y1) is given only while the test is on.
  static void SetScissor(bool on, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The GRPBLENDINGMODE_* modes (GRPElement.h).
  static void SetBlending(bool on, int32_t mode);
  // The GL function and equation of a GRPBLENDINGMODE_*; other modes change nothing but are remembered.
  static void SetBlendMode(int32_t mode);
  // Both act only while blending is on.
  static void SetBlendFunc(uint32_t source, uint32_t destination);
  static void SetBlendEquation(uint32_t equation);
  static void SetStencilTest(bool on);
  // The operations apply to both faces; the face is only remembered.
  static void SetStencilOp(uint32_t face, uint32_t fail, uint32_t depthfail, uint32_t pass);
  // Compare mask 0xFF.
  static void SetStencilFunc(uint32_t function, int32_t reference);
  static void SetStencilMask(uint32_t mask);
  // Units above 31 select GL_TEXTURE0.
  static void SetActiveTexture(uint32_t unit);
  // Units 0 to 31; a larger unit is refused (false). True when the unit holds the texture after it.
  static bool BindTexture(uint32_t unit, uint32_t target, uint32_t texture);
  // Deletes the GL texture and forgets every unit that holds it, as the GL does: a name the GL hands
  // out again must not be taken for bound.
  static void DeleteTexture(uint32_t texture);
  // Indices 0 to 31; a larger index is refused (false).
  static bool EnableVertexAttribArray(uint32_t index);
  static bool DisableVertexAttribArray(uint32_t index);
  // Nothing when the program cache holds no current program object (GRPSHADERPROGRAM::Use) or the
  // index is not below the GL's maximum vertex attributes; otherwise enables the array when needed
  // and sets the pointer.
  static void SetVertexAttribPointer(uint32_t index, int32_t size, uint32_t type, bool normalised,
                                     int32_t stride, const void* pointer);
  // The vertex and index buffers element drawing last bound, as names; -1 when none is known, so that
  // the next draw binds again. Recorded only: whoever records a name binds it.
  static int64_t GetArrayBuffer();
  static void SetArrayBuffer(int64_t name);
  static int64_t GetElementArrayBuffer();
  static void SetElementArrayBuffer(int64_t name);
  // Synchronises the cache with the current context: every cached value is given to the GL, and the
  // program cache forgets its current program. The GL context calls it when it has been made, on the
  // thread the context is current on.
  static void ResetState();
  // The GL context calls it when it is released; until the next ResetState no thread draws.
  static void ForgetContext();
  // True on the thread whose context the cache follows: GL objects are made there only (loaders run on
  // other threads).
  static bool IsContextThread();
  // Reads GL errors until there is none.
  static void ClearErrors();

  // Cached values, as the next setter compares against them.
  static bool IsBlending();
  static int32_t GetBlendMode();
  static int32_t GetCullMode();
  static uint32_t GetActiveTexture();
  static int32_t GetMaxVertexAttribs();
};
