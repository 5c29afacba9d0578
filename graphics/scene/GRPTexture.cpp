/*
 * Turns raw pixels, a bitmap or a bitmap sequence into GL textures. Most Create calls only record
 * the source and its size; the GL work waits until GetHandle, GetHandles or Bind first needs a
 * name, so a GL context must be current then. Upload chooses the cube, animated or flat path from
 * the flags the Create call set. An animation has one name per frame, and SetTime selects which
 * one GetHandle answers. An upload that returns early leaves the texture marked as not uploaded,
 * so the next request tries again.
 */
#include "GRPTexture.h"

#include "GRPBitmap.h"
#include "GRPBitmapFrame.h"
#include "GRPBitmapSequence.h"
#include "GRPFactory.h"
#include "GRPOpenGLState.h"
#include "XTrace.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr uint32_t CUBEFACES = 6;

// Bytes the GL reads per pixel for a depth of that many bits: RGB for 24, RGBA for any other.
uint32_t UploadBytesPerPixel(uint32_t bitsperpixel)
{
  return bitsperpixel == 24 ? 3 : 4;
}

// Has to choose as UploadBytesPerPixel does: HoldsImage checks the size by that function, while
// the GL reads by this format.
GLenum UploadFormat(uint32_t bitsperpixel)
{
  return bitsperpixel == 24 ? GL_RGB : GL_RGBA;
}

// True when size bytes hold width x height pixels of the depth; otherwise one trace line and false, so
// the GL never reads past the pixels.
bool HoldsImage(uint64_t size, uint32_t width, uint32_t height, uint32_t bitsperpixel)
{
  // Widened to 64 bits first so that large sides cannot wrap. A 2 x 2 image needs 12 bytes at 24
  // bits and 16 at any other depth, so 4 bytes of 8-bit pixels are refused.
  const uint64_t needed =
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * UploadBytesPerPixel(bitsperpixel);
  if (size >= needed)
    return true;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                     XT("GRPTEXTURE::Upload: %lu bytes of pixels for %u x %u at %u bits need %lu"),
                     static_cast<int64_t>(size), width, height, bitsperpixel, static_cast<int64_t>(needed));
  return false;
}

void ReportReflexion()
{
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTURE: Unsupported texture type: reflexion"));
}

// Image rows are tightly packed: an RGB row whose width x 3 is no multiple of 4 has no padding. The
// previous alignment is given back for whoever uploads after.
class UNPACKALIGNMENT
{
public:
  // With an alignment of 4, a 5-pixel RGB row of 15 bytes would be read as 16, skewing the image
  // and running past its end.
  UNPACKALIGNMENT()
  {
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~UNPACKALIGNMENT() { glPixelStorei(GL_UNPACK_ALIGNMENT, previous); }
  // A copy would restore the alignment a second time, at the wrong moment.
  UNPACKALIGNMENT(const UNPACKALIGNMENT&) = delete;
  UNPACKALIGNMENT& operator=(const UNPACKALIGNMENT&) = delete;

private:
  // The GL's own default.
  GLint previous = 4;
};

GLuint GenerateName()
{
  // Stays 0 when the GL makes no name, for instance without a context; callers take 0 as failure.
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}

void UploadColor(GLenum target, uint32_t width, uint32_t height, uint32_t bitsperpixel, const uint8_t* data)
{
  const GLenum format = UploadFormat(bitsperpixel);
  glTexImage2D(target, 0, static_cast<GLint>(format), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, format, GL_UNSIGNED_BYTE, data);
}

void UploadDepth(GLenum target, uint32_t width, uint32_t height)
{
  // Null data reserves the storage without filling it: the depths are undefined until something is
  // rendered or cleared into it.
  glTexImage2D(target, 0, GL_DEPTH_COMPONENT, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
               GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
}

void SetParameters(GLenum target, GLint filter, GLint wrap)
{
  // Only level 0 is ever uploaded, so the filter must be one without mipmaps; with a mipmap filter
  // the texture would be incomplete.
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
}

GRPBITMAP* FrameBitmap(const GRPBITMAPSEQUENCE* sequence, uint32_t index)
{
  const GRPBITMAPFRAME* frame = sequence->GetFrame(index);
  return frame ? frame->GetBitmap() : nullptr;
}
} // namespace

GRPTEXTURE::GRPTEXTURE()
{
  Clean();
}

GRPTEXTURE::~GRPTEXTURE()
{
  // Clean only forgets pointers and names, so the sources and the GL names must be released before
  // it.
  ReleaseSources();
  DeleteHandles();
  Clean();
}

// Keeps its own copy, so the caller's data may go afterwards; null data gives zeroed pixels.
// Whether size suits the dimensions is not checked until the upload.
bool GRPTEXTURE::CreateFromData(const uint8_t* data, uint64_t size, uint32_t w, uint32_t h, uint8_t bytes,
                                uint8_t bits, int32_t texturetype)
{
  if (w > GRPBITMAP_MAXSIDE || h > GRPBITMAP_MAXSIDE || size > GRPBITMAP_MAXBUFFERSIZE)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("GRPTEXTURE::CreateFromData: %u x %u with %lu bytes passes the limits"), w, h,
                       static_cast<int64_t>(size));
    return false;
  }
  uint8_t* copy = new (std::nothrow) uint8_t[size ? size : 1];
  if (!copy)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTURE::CreateFromData: no memory for %lu bytes"),
                       static_cast<int64_t>(size));
    return false;
  }
  if (data)
    std::memcpy(copy, data, size);
  else
    std::memset(copy, 0, size);
  pixels = copy;
  ownspixels = true;
  datasize = size;
  width = static_cast<float>(w);
  height = static_cast<float>(h);
  bytesperpixel = bytes;
  bitsperpixel = bits;
  type = texturetype;
  return true;
}

bool GRPTEXTURE::CreateFromBitmap(GRPBITMAP* source, int32_t texturetype)
{
  if (!source)
    return false;
  // The texture takes the bitmap over and ReleaseBitmap disposes of it; the pixels are only
  // borrowed from its buffer, hence ownspixels is false.
  bitmap = source;
  type = texturetype;
  width = static_cast<float>(source->GetWidth());
  height = static_cast<float>(source->GetHeight());
  pixels = source->GetBuffer();
  ownspixels = false;
  datasize = source->GetBufferSize();
  bytesperpixel = static_cast<uint8_t>(source->GetBytesPerPixel());
  bitsperpixel = static_cast<uint8_t>(source->GetBitsPerPixel());
  return true;
}

// On success the sequence belongs to the texture, which deletes it in ReleaseBitmap; on false it
// stays with the caller.
bool GRPTEXTURE::CreateFromSequence(GRPBITMAPSEQUENCE* source, int32_t texturetype)
{
  if (!source || !source->GetNFrames())
    return false;
  type = texturetype;
  sequence = source;
  animated = true;
  // The size is the last frame's, as once every frame is uploaded.
  const GRPBITMAP* last = FrameBitmap(source, source->GetNFrames() - 1);
  if (last)
  {
    width = static_cast<float>(last->GetWidth());
    height = static_cast<float>(last->GetHeight());
  }
  return true;
}

bool GRPTEXTURE::CreateCubeMapFromSequence(GRPBITMAPSEQUENCE* source, int32_t texturetype)
{
  type = 0;
  if (!source || !source->GetNFrames())
    return false;
  GRPBITMAP* first = FrameBitmap(source, 0);
  if (!first)
    return false;
  type = texturetype;
  sequence = source;
  cubemap = true;
  // Borrowed from the sequence, which remains its owner. Its size and depth stand for the whole
  // cube.
  bitmap = first;
  width = static_cast<float>(first->GetWidth());
  height = static_cast<float>(first->GetHeight());
  bytesperpixel = static_cast<uint8_t>(first->GetBytesPerPixel());
  bitsperpixel = static_cast<uint8_t>(first->GetBitsPerPixel());
  return true;
}

bool GRPTEXTURE::CreateEmpty(uint32_t w, uint32_t h, uint8_t bytes, uint8_t channels, int32_t texturetype)
{
  if (w > GRPBITMAP_MAXSIDE || h > GRPBITMAP_MAXSIDE)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTURE::CreateEmpty: %u x %u passes the limits"), w, h);
    return false;
  }
  width = static_cast<float>(w);
  height = static_cast<float>(h);
  type = texturetype;
  cubemap = true;
  bitsperpixel = static_cast<uint8_t>(bytes * channels);
  bytesperpixel = bytes;
  // Keeps Upload from running: there is no source to read. The list of names stays empty, and
  // GetHandle answers 0, until a name is put in through GetHandles.
  uploaded = true;
  return true;
}

uint32_t GRPTEXTURE::GetHandle()
{
  if (!uploaded)
    Upload();
  // Covers a failed upload and an empty list; 0 is the GL's name for no texture.
  if (currentframe < 0 || static_cast<uint32_t>(currentframe) >= names.GetSize())
    return 0;
  return names.FastGet(static_cast<uint32_t>(currentframe));
}

XVECTOR<uint32_t>& GRPTEXTURE::GetHandles()
{
  if (!uploaded)
    Upload();
  return names;
}

bool GRPTEXTURE::Bind(uint32_t unit)
{
  // Fetched before binding because it may run Upload, which binds textures to unit 0 itself.
  const uint32_t handle = GetHandle();
  return GRPOPENGLSTATE::BindTexture(unit, cubemap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, handle);
}

void GRPTEXTURE::SetTime(float value)
{
  // The frame count is the number of names, so a time set before the upload has no effect.
  const uint32_t count = names.GetSize();
  if (!count || !std::isfinite(value))
    return;
  time = value;
  // A negative time counts back from the last frame rather than giving a negative index.
  double frame = std::fmod(std::floor(static_cast<double>(value)), static_cast<double>(count));
  if (frame < 0)
    frame += count;
  currentframe = static_cast<int32_t>(frame);
}

void GRPTEXTURE::ReleaseBitmap()
{
  // In these cases the bitmap is one of the sequence's frames and goes with it; deleting it here
  // too would free it twice.
  const bool bitmapinsequence = sequence && (cubemap || animated);
  if (bitmap && !bitmapinsequence)
  {
    GRPFACTORY* factory = GRPFACTORY::GetInstance();
    // The factory is asked first; the bitmap is deleted directly only if there is no factory or it
    // answers false.
    if (!factory || !factory->DeleteBitmap(bitmap))
      delete bitmap;
  }
  delete sequence;
  // Borrowed pixels lay in the bitmap just released. A private copy survives, as do the names, so
  // an uploaded texture can still be bound after its source is gone.
  if (!ownspixels)
  {
    pixels = nullptr;
    datasize = 0;
  }
  bitmap = nullptr;
  sequence = nullptr;
  animated = false;
}

void GRPTEXTURE::DeleteHandles()
{
  for (uint32_t i = 0; i < names.GetSize(); i++)
  {
    const GLuint name = names.FastGet(i);
    // The list can be filled from outside through GetHandles; an entry of -1 is taken as no
    // texture and skipped.
    if (name != static_cast<GLuint>(-1))
      GRPOPENGLSTATE::DeleteTexture(name);
  }
  // The uploaded flag is left as it is: after a finished upload, GetHandle then answers 0 instead
  // of uploading again.
  names.DeleteAll();
  currentframe = 0;
}

void GRPTEXTURE::Clean()
{
  // Frees nothing; whatever the pointers and names refer to must have been released already.
  uploaded = false;
  pixels = nullptr;
  ownspixels = false;
  width = 0.0f;
  height = 0.0f;
  datasize = 0;
  bytesperpixel = 0;
  bitsperpixel = 0;
  filename.Empty();
  time = 0.0f;
  type = 0;
  names.DeleteAll();
  cubemap = false;
  bitmap = nullptr;
  sequence = nullptr;
  animated = false;
  currentframe = 0;
}

void GRPTEXTURE::Upload()
{
  if (cubemap)
    UploadCube();
  else if (animated)
    UploadSequence();
  else
    UploadFlat();
}

void GRPTEXTURE::UploadFlat()
{
  if (type == GRPTEXTURE_TYPE_REFLEXION)
  {
    ReportReflexion();
    return;
  }
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t h = static_cast<uint32_t>(height);
  // A depth texture needs no source pixels, so only the other types are checked.
  if (type != GRPTEXTURE_TYPE_DEPTH && (!pixels || !HoldsImage(datasize, w, h, bitsperpixel)))
  {
    if (!pixels)
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTURE::Upload: no pixels"));
    return;
  }
  const GLuint name = GenerateName();
  if (!name)
    return;
  names.Add(name);
  GRPOPENGLSTATE::BindTexture(0, GL_TEXTURE_2D, name);
  if (type == GRPTEXTURE_TYPE_DEPTH)
  {
    UploadDepth(GL_TEXTURE_2D, w, h);
    SetParameters(GL_TEXTURE_2D, GL_NEAREST, GL_CLAMP_TO_BORDER);
    // Outside the map a lookup reads 1.0, the farthest depth, instead of repeating the edge.
    const GLfloat border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  }
  else
  {
    UNPACKALIGNMENT alignment;
    UploadColor(GL_TEXTURE_2D, w, h, bitsperpixel, pixels);
    SetParameters(GL_TEXTURE_2D, GL_LINEAR, GL_REPEAT);
  }
  uploaded = true;
}

void GRPTEXTURE::UploadSequence()
{
  // Every frame is checked before the first name is made, so a bad frame leaves no partial animation.
  const uint32_t count = sequence->GetNFrames();
  for (uint32_t i = 0; i < count; i++)
  {
    const GRPBITMAP* frame = FrameBitmap(sequence, i);
    if (!frame)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTURE::Upload: frame %u has no bitmap"), i);
      return;
    }
    if (!HoldsImage(frame->GetBufferSize(), frame->GetWidth(), frame->GetHeight(),
                    static_cast<uint32_t>(frame->GetBitsPerPixel())))
      return;
  }
  // Held for the whole loop, so the previous alignment returns on every way out.
  UNPACKALIGNMENT alignment;
  for (uint32_t i = 0; i < count; i++)
  {
    const GRPBITMAP* frame = FrameBitmap(sequence, i);
    const GLuint name = GenerateName();
    if (!name)
    {
      // Drops the frames already made, so that a retry starts from an empty list.
      DeleteHandles();
      return;
    }
    names.Add(name);
    GRPOPENGLSTATE::BindTexture(0, GL_TEXTURE_2D, name);
    UploadColor(GL_TEXTURE_2D, frame->GetWidth(), frame->GetHeight(),
                static_cast<uint32_t>(frame->GetBitsPerPixel()), frame->GetBuffer());
    SetParameters(GL_TEXTURE_2D, GL_LINEAR, GL_CLAMP_TO_EDGE);
  }
  uploaded = true;
}

void GRPTEXTURE::UploadCube()
{
  if (!bitmap)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTURE::Upload: cube map without a bitmap"));
    return;
  }
  const GLuint name = GenerateName();
  if (!name)
    return;
  names.Add(name);
  GRPOPENGLSTATE::BindTexture(0, GL_TEXTURE_CUBE_MAP, name);
  const uint32_t w = bitmap->GetWidth();
  const uint32_t h = bitmap->GetHeight();
  width = static_cast<float>(w);
  height = static_cast<float>(h);
  UNPACKALIGNMENT alignment;
  const uint32_t faces = sequence ? sequence->GetNFrames() : 1;
  // Frames past the sixth are ignored.
  for (uint32_t i = 0; i < CUBEFACES && i < faces; i++)
  {
    // The GL numbers the face targets consecutively: +X, -X, +Y, -Y, +Z, -Z for i = 0 to 5.
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + i;
    if (type == GRPTEXTURE_TYPE_REFLEXION)
    {
      ReportReflexion();
      continue;
    }
    if (type == GRPTEXTURE_TYPE_DEPTH)
    {
      UploadDepth(target, w, h);
      continue;
    }
    const GRPBITMAP* face = sequence ? FrameBitmap(sequence, i) : bitmap;
    if (!face)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("GRPTEXTURE::Upload: cube face %u has no bitmap"), i);
      continue;
    }
    const uint32_t bits = static_cast<uint32_t>(face->GetBitsPerPixel());
    // Every face is uploaded at the first bitmap's size, so its buffer is measured against that
    // size and not its own. A face that is too small is skipped and the others go on.
    if (!HoldsImage(face->GetBufferSize(), w, h, bits))
      continue;
    UploadColor(target, w, h, bits, face->GetBuffer());
  }
  SetParameters(GL_TEXTURE_CUBE_MAP, GL_LINEAR, GL_CLAMP_TO_EDGE);
  uploaded = true;
}

void GRPTEXTURE::ReleaseSources()
{
  // Runs while ownspikels still tells borrowed pixels from a private copy: it clears the former,
  // and the latter is deleted below.
  ReleaseBitmap();
  if (ownspixels)
    delete[] pixels;
  pixels = nullptr;
  ownspixels = false;
  datasize = 0;
}
