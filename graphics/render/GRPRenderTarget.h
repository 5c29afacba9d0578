// One GL framebuffer drawing into a texture (2D, or one face of a cube map), with a depth renderbuffer
// for colour targets, and a read-back of what was drawn. Main thread only.
#pragma once

#include "XBase.h"

class GRPTEXTURE;

class GRPRENDERTARGET
{
public:
  GRPRENDERTARGET(int32_t width, int32_t height);
  // Leaves the texture alone: it stays its owner's (the material library holds the textures of render
  // targets, and materials and cameras point to them as well).
  virtual ~GRPRENDERTARGET();
  GRPRENDERTARGET(const GRPRENDERTARGET&) = delete;
  GRPRENDERTARGET& operator=(const GRPRENDERTARGET&) = delete;

  // Makes the framebuffer with the texture (its first cube face for a cube map) at the attachment,
  // GL_COLOR_ATTACHMENT0 (with a 24-bit depth renderbuffer) or GL_DEPTH_ATTACHMENT; then Ini. False,
  // with a trace line, for a null texture, a size that is not positive, or an incomplete framebuffer.
  bool Create(GRPTEXTURE* texture, uint32_t attachment);
  // Checks the target's own framebuffer for completeness; framebuffer 0 is bound afterwards.
  bool Ini();
  // Binds the framebuffer and attaches the texture again: cube face 0 to 5 (from +X) for a cube map.
  // False without a texture or for another face.
  bool Bind(int32_t face);
  void Unbind();
  // Reads the bound framebuffer's RGBA pixels, bottom row first, into the pixel buffer.
  bool ReadPixels();
  // Writes the pixel buffer as headerless RGBA rows, top row first, replacing the file. False when
  // nothing was read back or the file cannot be written.
  bool SaveFrame(const XCHAR* path);

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  uint32_t GetFramebuffer() const { return framebuffer; }
  uint32_t GetRenderbuffer() const { return renderbuffer; }
  GRPTEXTURE* GetTexture() const { return texture; }
  uint32_t GetAttachment() const { return attachment; }
  // The read-back pixels, null before the first ReadPixels.
  const uint8_t* GetPixels() const { return pixels; }
  uint64_t GetPixelBufferSize() const { return pixelbuffersize; }

private:
  void Clean();
  // Frees the pixels and deletes the GL objects.
  void Release();

  int32_t width;
  int32_t height;
  int32_t bytesperpixel;
  uint64_t pixelbuffersize;
  uint32_t framebuffer;
  uint32_t renderbuffer;
  GRPTEXTURE* texture;
  uint8_t* pixels;
  uint32_t attachment;
};
