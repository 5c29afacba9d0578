// GL helpers the GL tests share: reading state and texture images back from the GL, and putting
// counting functions between the engine and the GL.
#pragma once

#include <GL/glew.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <vector>

namespace gltest
{
inline GLint GetInteger(GLenum name)
{
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

// The GL's copy of a 2D texture by name, read without binding it, tightly packed (RGB or RGBA bytes).
inline std::vector<uint8_t> ReadTexture(GLuint name, GLenum format, uint32_t width, uint32_t height)
{
  const size_t size = size_t{width} * height * (format == GL_RGB ? 3 : 4);
  std::vector<uint8_t> bytes(size, 0xEE);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(name, 0, format, GL_UNSIGNED_BYTE, static_cast<GLsizei>(size), bytes.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return bytes;
}

// The library's own definition of a GL entry point that a test program defines again to watch it.
template <class FUNCTION> FUNCTION Next(const char* name)
{
  void* symbol = dlsym(RTLD_NEXT, name);
  FUNCTION function = nullptr;
  std::memcpy(&function, &symbol, sizeof(function));
  return function;
}

// GLEW entry points swapped for counting ones while a test suite runs, each put back by Restore.
class GLEWSWAPS
{
public:
  // Keeps the entry point in real, for the replacement to call, and puts the replacement in its place.
  template <class FUNCTION> void Swap(FUNCTION& entry, FUNCTION replacement, FUNCTION& real)
  {
    real = entry;
    entry = replacement;
    restores.push_back([&entry, &real] { entry = real; });
  }
  void Restore()
  {
    for (auto restore = restores.rbegin(); restore != restores.rend(); ++restore)
      (*restore)();
    restores.clear();
  }

private:
  std::vector<std::function<void()>> restores;
};
} // namespace gltest
