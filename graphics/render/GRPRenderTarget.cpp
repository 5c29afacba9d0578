/*
 * Owns a GL framebuffer that draws into a borrowed texture, and carries the result through memory
 * to a file. Create builds the framebuffer and leaves framebuffer 0 bound, so drawing into the
 * target starts with Bind. ReadPixels reads whatever is bound at the time, so it belongs between
 * Bind and Unbind. SaveFrame needs only the pixels kept in memory and may come after Unbind, but
 * not after another Create, which drops them.
 */
#include "GRPRenderTarget.h"

#include "GRPTexture.h"
#include "XFactory.h"
#include "XFile.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <new>

namespace
{
constexpr int32_t CUBEFACES = 6;

void ReportIncomplete(const XCHAR* reason)
{
  XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPRENDERTARGET::Ini Unable to create Framebuffer : %s"),
                     reason);
}
} // namespace

GRPRENDERTARGET::GRPRENDERTARGET(int32_t w, int32_t h)
{
  // Clean comes first: it zeroes the size too, and gives the bytesperpixel used below.
  Clean();
  width = w;
  height = h;
  // Widened before multiplying: 32768 x 32768 x 4 is 4294967296, which 32 bits can't hold. A size
  // that is not positive leaves 0, which ReadPixels refuses.
  if (w > 0 && h > 0)
    pixelbuffersize =
        static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * static_cast<uint64_t>(bytesperpixel);
}

GRPRENDERTARGET::~GRPRENDERTARGET()
{
  // Release has to run while the pointer and GL names are still known; Clean only overwrites them.
  Release();
  Clean();
}

bool GRPRENDERTARGET::Create(GRPTEXTURE* target, uint32_t point)
{
  if (!target)
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPRENDERTARGET::Create: no texture"));
    return false;
  }
  if (width <= 0 || height <= 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPRENDERTARGET::Create: size %d x %d"), width, height);
    return false;
  }
  // Lets Create be called again on the same target: the former framebuffer and pixels go, the size
  // stays.
  Release();
  // The texture's GL name first: a texture not yet uploaded binds itself while it uploads.
  const GLuint name = target->GetHandle();

  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  texture = target;
  glFramebufferTexture2D(GL_FRAMEBUFFER, point,
                         target->IsCubeMap() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D, name, 0);
  // Kept because Bind attaches the texture again at this same point.
  attachment = point;
  // A colour target has no depth storage of its own, and without it the depth test would have no
  // effect. Any other attachment gets no renderbuffer.
  if (point == GL_COLOR_ATTACHMENT0)
  {
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
  }
  return Ini();
}

bool GRPRENDERTARGET::Ini()
{
  if (!framebuffer)
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPRENDERTARGET::Ini: no framebuffer"));
    return false;
  }
  // The target's own framebuffer is checked, whatever is bound: a depth target is as much at risk as a
  // colour one.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Whether or not it is complete, drawing goes back to the window: an incomplete framebuffer left
  // bound would swallow every later draw.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  switch (status)
  {
  case GL_FRAMEBUFFER_COMPLETE:
    return true;
  case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
    ReportIncomplete(XT("GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"));
    return false;
  case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
    ReportIncomplete(XT("GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"));
    return false;
  case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
    ReportIncomplete(XT("GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS"));
    return false;
  case GL_FRAMEBUFFER_UNSUPPORTED:
    ReportIncomplete(XT("GL_FRAMEBUFFER_UNSUPPORTED"));
    return false;
  default:
    ReportIncomplete(XT("Unknown Reason"));
    return false;
  }
}

bool GRPRENDERTARGET::Bind(int32_t face)
{
  if (!texture)
    return false;
  const bool cube = texture->IsCubeMap();
  if (cube && (face < 0 || face >= CUBEFACES))
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPRENDERTARGET::Bind: cube face %d"), face);
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // The six face targets are consecutive GL values, so face 2 gives +Y. For a 2D texture the face
  // is ignored.
  const GLenum target = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face) : GL_TEXTURE_2D;
  glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, texture->GetHandle(), 0);
  return true;
}

void GRPRENDERTARGET::Unbind()
{
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GRPRENDERTARGET::ReadPixels()
{
  if (!pixelbuffersize)
  {
    XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPRENDERTARGET::ReadPixels: size %d x %d"), width, height);
    return false;
  }
  // Allocated on the first read and reused by later ones, as the size is fixed at construction.
  if (!pixels)
  {
    pixels = new (std::nothrow) uint8_t[pixelbuffersize];
    if (!pixels)
    {
      XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("GRPRENDERTARGET::ReadPixels: no memory for %lu bytes"),
                         static_cast<int64_t>(pixelbuffersize));
      return false;
    }
  }
  // RGBA rows are whole multiples of 4 bytes: the default pack alignment packs them tightly.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  return true;
}

bool GRPRENDERTARGET::SaveFrame(const XCHAR* path)
{
  if (!pixels)
  {
    XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("GRPRENDERTARGET::SaveFrame: no pixels read back"));
    return false;
  }
  XFACTORY* factory = XFACTORY::GetInstance();
  XFILE* file = factory ? factory->CreateFile() : nullptr;
  if (!file)
  {
    XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Unable to save Frame"));
    return false;
  }
  // Create replaces the file: an older, longer file keeps no stale bytes at its end.
  if (!path || !file->Create(path))
  {
    factory->DeleteFile(file);
    XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("Unable to save Frame"));
    return false;
  }
  // GL delivered the bottom row first, so the rows are written from the last to the first. For 2 x
  // 3 pixels a row is 8 bytes and the offsets run 16, 8, 0.
  const int32_t rowsize = width * bytesperpixel;
  bool saved = true;
  for (int32_t row = height - 1; saved && row >= 0; row--)
    saved = file->Write(pixels + static_cast<uint64_t>(row) * static_cast<uint64_t>(rowsize), rowsize);
  // Close stands first so that it runs even after a failed write; its own failure also makes the
  // result false.
  saved = file->Close() && saved;
  factory->DeleteFile(file);
  if (!saved)
    XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("GRPRENDERTARGET::SaveFrame: writing failed"));
  return saved;
}

// Frees nothing: on a target that still holds pixels or GL objects it would leak them.
void GRPRENDERTARGET::Clean()
{
  width = 0;
  height = 0;
  bytesperpixel = 4;
  pixelbuffersize = 0;
  framebuffer = 0;
  renderbuffer = 0;
  texture = nullptr;
  pixels = nullptr;
  attachment = 0;
}

void GRPRENDERTARGET::Release()
{
  delete[] pixels;
  pixels = nullptr;
  // A target that was never created makes no GL call here. A renderbuffer name of 0, as a depth
  // target has, is ignored by GL.
  if (framebuffer || renderbuffer)
  {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
  }
  framebuffer = 0;
  renderbuffer = 0;
  texture = nullptr;
}
