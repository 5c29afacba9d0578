// One GL texture as the scene sees it: its pixel source (copied pixels, a bitmap or a bitmap sequence),
// size, depth and kind, and the GL names it was uploaded to, one per frame of an animated texture.
// Making a texture touches no GL, so loaders may make textures on any thread; the GL texture is made
// and filled on the first handle request, on the main thread.
#pragma once

#include "GRPNamed.h"
#include "XString.h"
#include "XVector.h"

class GRPBITMAP;
class GRPBITMAPSEQUENCE;

// Types with a meaning of their own; every other type (the material layer numbers) is a colour texture.
constexpr int32_t GRPTEXTURE_TYPE_REFLEXION = 3;
constexpr int32_t GRPTEXTURE_TYPE_DEPTH = 4;

class GRPTEXTURE : public GRPNAMED
{
public:
  GRPTEXTURE();
  ~GRPTEXTURE() override;
  GRPTEXTURE(const GRPTEXTURE&) = delete;
  GRPTEXTURE& operator=(const GRPTEXTURE&) = delete;

  // Copies size bytes of pixels into a buffer of the texture's own, or zero-fills it when pixels is
  // null. False when a side or the size passes the bitmap limits or the buffer cannot be allocated.
  bool CreateFromData(const uint8_t* pixels, uint64_t size, uint32_t width, uint32_t height,
                      uint8_t bytesperpixel, uint8_t bitsperpixel, int32_t type);
  // Takes the bitmap over and uses its buffer as it is; false for null.
  bool CreateFromBitmap(GRPBITMAP* bitmap, int32_t type);
  // A flat animated texture, one GL texture per frame; the sequence is taken over. False for null or
  // an empty sequence (which then stays the caller's).
  bool CreateFromSequence(GRPBITMAPSEQUENCE* sequence, int32_t type);
  // A cube map whose faces are the first six frames; the sequence is taken over. False for null, an
  // empty sequence or a first frame without a bitmap (the sequence then stays the caller's).
  bool CreateCubeMapFromSequence(GRPBITMAPSEQUENCE* sequence, int32_t type);
  // For render targets whose GL texture the creator makes and appends through GetHandles: a cube map
  // counted as uploaded, with no names. False when a side passes the bitmap limit.
  bool CreateEmpty(uint32_t width, uint32_t height, uint8_t bytesperpixel, uint8_t channels, int32_t type);

  // Upload on first use, then the GL name of the current frame; 0 when there is none.
  uint32_t GetHandle();
  // Upload on first use, then the GL names, one per frame.
  XVECTOR<uint32_t>& GetHandles();
  // Binds the current frame on the unit through the GL state cache (cube map or 2D); false for a unit
  // the cache refuses.
  bool Bind(uint32_t unit);
  // Shows frame floor(time) modulo the number of names; nothing without names or for a time that is
  // not finite.
  void SetTime(float time);
  float GetTime() const { return time; }
  int32_t GetCurrentFrame() const { return currentframe; }
  bool IsUploaded() const { return uploaded; }

  int32_t GetType() const { return type; }
  void SetType(int32_t value) { type = value; }
  XSTRING& GetFileName() { return filename; }
  bool SetFileName(const XSTRING& name) { return filename.Set(name); }
  float GetWidth() const { return width; }
  float GetHeight() const { return height; }
  uint8_t GetBytesPerPixel() const { return bytesperpixel; }
  uint8_t GetBitsPerPixel() const { return bitsperpixel; }
  uint64_t GetDataSize() const { return datasize; }
  bool IsCubeMap() const { return cubemap; }
  void SetCubeMap(bool on) { cubemap = on; }
  GRPBITMAP* GetBitmap() const { return bitmap; }
  GRPBITMAPSEQUENCE* GetSequence() const { return sequence; }

  // Deletes the bitmap (through the graphics factory) and the sequence; a texture not yet uploaded
  // then has no pixels left to upload.
  void ReleaseBitmap();
  // Deletes every GL name and forgets them.
  void DeleteHandles();

private:
  void Clean();
  void Upload();
  void UploadFlat();
  void UploadSequence();
  void UploadCube();
  // Frees what the texture owns: the sequence, the bitmap unless the sequence holds it, owned pixels.
  void ReleaseSources();

  bool uploaded;
  uint8_t* pixels;
  bool ownspixels;
  float width;
  float height;
  uint64_t datasize;
  uint8_t bytesperpixel;
  uint8_t bitsperpixel;
  XSTRING filename;
  float time;
  int32_t type;
  XVECTOR<uint32_t> names;
  bool cubemap;
  GRPBITMAP* bitmap;
  GRPBITMAPSEQUENCE* sequence;
  // The sequence is a flat animation whose frames are uploaded on first use.
  bool animated;
  int32_t currentframe;
};
