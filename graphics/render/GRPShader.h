// One GLSL stage of a shader program: its source text, and the GL shader made from it the first time
// its GL name is asked for. Main thread only, with the GL context current from the first compile on.
#pragma once

#include "XString.h"

// The stage of a shader, as the GL's own shader-type values.
enum GRPSHADERPROGRAMTYPE : uint32_t
{
  GRPSHADERPROGRAMTYPE_UNKNOWN = 0,
  GRPSHADERPROGRAMTYPE_FRAGMENT = 0x8B30,
  GRPSHADERPROGRAMTYPE_VERTEX = 0x8B31,
};

// The GLSL version every source is compiled as; the sources themselves carry no version line.
constexpr int GRPSHADER_GLSLVERSION = 120;
// Size of the buffer the compile log is read into (so at most one character less of log).
constexpr int GRPSHADER_LOGSIZE = 500;

class GRPSHADER
{
public:
  // Keeps the stage and a copy of the source; no GL call.
  GRPSHADER(GRPSHADERPROGRAMTYPE type, const XCHAR* source);
  virtual ~GRPSHADER();
  GRPSHADER(const GRPSHADER&) = delete;
  GRPSHADER& operator=(const GRPSHADER&) = delete;

  // The GL shader name, compiling the shader on the first call. A failed compile keeps its name and
  // is not compiled again.
  uint32_t GetHandle();
  GRPSHADERPROGRAMTYPE GetType() const { return type; }
  // The source as compiled: with the version header once it has been compiled.
  const XSTRING& GetSource() const { return source; }

  // Puts the version header in front of the source, creates the GL shader and compiles it; traces the
  // driver's log and, for a failure, the source lines around the failing one. True when the GL reports
  // the compile a success.
  bool Compile();
  // Inserts "#version 120" and a blank line at the start of a source that is not empty.
  void AddVersionHeader();

  bool IsCompiled() const { return compiled; }
  // True once compiled and the GL refused the source.
  bool HasFailed() const { return failed; }

  // The source line a compile log names first: "S(L)" or "S:L(C)" (Mesa) at the start of the log give
  // L; 0 when the log starts otherwise.
  static int32_t GetErrorLine(const char* log);

private:
  void Clean();
  // Traces the lines of the narrow source from two before the failing line to two after it.
  static void TraceSourceLines(const char* source, int32_t errorline);

  GRPSHADERPROGRAMTYPE type;
  uint32_t handle;
  XSTRING source;
  bool compiled;
  bool failed;
};
