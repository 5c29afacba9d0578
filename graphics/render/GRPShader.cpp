#include "GRPShader.h"

#include "XTrace.h"

#include <GL/glew.h>

#include <string>

namespace
{
// Larger line numbers than this are not a driver's: the log is read as naming no line.
constexpr int32_t MAXIMUMLINE = 0x7FFFFF;

// Reads the decimal digits at text[position]; false when there are none or too many.
bool ReadNumber(const char* text, size_t& position, int32_t& value)
{
  const size_t start = position;
  int64_t number = 0;
  while (text[position] >= '0' && text[position] <= '9')
  {
    number = number * 10 + (text[position] - '0');
    if (number > MAXIMUMLINE)
      return false;
    position++;
  }
  if (position == start)
    return false;
  value = static_cast<int32_t>(number);
  return true;
}
} // namespace

GRPSHADER::GRPSHADER(GRPSHADERPROGRAMTYPE stage, const XCHAR* text)
{
  Clean();
  type = stage;
  source.Set(text);
}

GRPSHADER::~GRPSHADER()
{
  if (handle)
    glDeleteShader(handle);
  Clean();
}

uint32_t GRPSHADER::GetHandle()
{
  if (!compiled)
    Compile();
  return handle;
}

void GRPSHADER::AddVersionHeader()
{
  if (source.IsEmpty())
    return;
  XSTRING header;
  header.Format(XT("#version %d\n\n"), GRPSHADER_GLSLVERSION);
  source.Insert(header, 0);
}

bool GRPSHADER::Compile()
{
  // One compile per shader: a source the driver refused is not handed to it again.
  if (compiled)
    return !failed;
  compiled = true;

  AddVersionHeader();
  handle = glCreateShader(type);
  if (!handle)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPSHADER::Compile: the GL made no shader"));
    failed = true;
    return false;
  }

  std::string narrow;
  narrow.reserve(static_cast<size_t>(source.GetSize()));
  for (const XCHAR* character = source.Get(); *character; character++)
    narrow.push_back(static_cast<char>(*character & 0xFF));
  const char* text = narrow.c_str();
  glShaderSource(handle, 1, &text, nullptr);
  glCompileShader(handle);
  GLint status = GL_FALSE;
  glGetShaderiv(handle, GL_COMPILE_STATUS, &status);
  failed = status != GL_TRUE;

  char log[GRPSHADER_LOGSIZE] = {};
  glGetShaderInfoLog(handle, GRPSHADER_LOGSIZE, nullptr, log);
  XSTRING logtext;
  if (log[0])
    logtext.Set(log);
  else
    logtext.Set(failed ? XT("Failed") : XT("Success"));
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("[%d] %s Shader Compilation : %s"), static_cast<int32_t>(handle),
                     type == GRPSHADERPROGRAMTYPE_FRAGMENT ? XT("Fragment") : XT("Vertex"), logtext.Get());

  if (failed)
    TraceSourceLines(text, GetErrorLine(log));
  return !failed;
}

int32_t GRPSHADER::GetErrorLine(const char* log)
{
  if (!log)
    return 0;
  size_t position = 0;
  int32_t first = 0;
  if (!ReadNumber(log, position, first))
    return 0;
  int32_t line = 0;
  if (log[position] == '(')
  {
    // "S(L)": source string S, line L.
    position++;
    if (!ReadNumber(log, position, line) || log[position] != ')')
      return 0;
    return line;
  }
  if (log[position] == ':')
  {
    // "S:L(C)": source string S, line L, column C.
    position++;
    if (!ReadNumber(log, position, line) || log[position] != '(')
      return 0;
    return line;
  }
  return 0;
}

void GRPSHADER::TraceSourceLines(const char* text, int32_t errorline)
{
  // Lines are numbered as the compiler numbers them: the version line is 1. A last line without a
  // line feed is listed too, since it may be the failing one.
  int32_t number = 1;
  const char* start = text;
  while (*start)
  {
    const char* end = start;
    while (*end && *end != '\n')
      end++;
    if (number > errorline - 3 && number < errorline + 3)
    {
      const XSTRING line(std::string(start, end).c_str());
      XTRACE::PrintLevel(number == errorline ? 4 : 0, XT("\t\t[%d] %s"), number, line.Get());
    }
    if (!*end)
      break;
    start = end + 1;
    number++;
  }
}

void GRPSHADER::Clean()
{
  type = GRPSHADERPROGRAMTYPE_UNKNOWN;
  handle = 0;
  compiled = false;
  failed = false;
}
