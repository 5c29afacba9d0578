#include "GRPFileBitmapPNG.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "GRPBitmap.h"
#include "GRPFactory.h"
#include "XFile.h"
#include "XTrace.h"

namespace
{
// Decoded bytes a file may ask for per byte of its own size: above deflate's best ratio (about
// 1032), so no real file is refused and a small file cannot ask for gigabytes.
constexpr uint64_t BYTESPERFILEBYTE = 1100;
// What libpng may allocate for one chunk (a text, a profile) whatever the library's own setting: no
// chunk this reader uses comes near it, and a longer one refuses the file.
constexpr png_alloc_size_t CHUNKLIMIT = 8 * 1024 * 1024;

struct READSTATE
{
  const uint8_t* data;
  uint64_t size;
  uint64_t position;
  // Filled by the reader: the decoded rows, one after the other, and their geometry.
  std::vector<uint8_t>* rows;
  std::vector<png_bytep>* rowpointers;
  uint32_t width;
  uint32_t height;
  int32_t mode;
  const XCHAR* refusal;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
  READSTATE* state = static_cast<READSTATE*>(png_get_io_ptr(png));
  if (count > state->size - state->position)
    png_error(png, "file cut short");
  std::memcpy(out, state->data + state->position, count);
  state->position += count;
}

// Must not return: libpng's fallback for a handler that does would print the error on standard error
// as well, past the trace.
void TraceError(png_structp png, png_const_charp text)
{
  {
    XSTRING message(text);
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("GRPFILEBITMAPPNG: libpng: %s"), message.Get());
  }
  png_longjmp(png, 1);
}

void TraceWarning(png_structp, png_const_charp text)
{
  XSTRING message(text);
  XTRACE::PrintLevel(XTRACELEVEL_INFO, XT("GRPFILEBITMAPPNG: libpng warning: %s"), message.Get());
}

// Whether a warning is about a chunk's length or about memory. libpng only warns about a chunk longer
// than the limit and then allocates what the chunk claims anyway; after an allocation it could not
// make it goes on without the chunk.
bool IsAboutSizeOrMemory(png_const_charp text)
{
  std::string lower(text ? text : "");
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* words : {"too large", "too long", "length", "memory", "limit"})
    if (lower.find(words) != std::string::npos)
      return true;
  return false;
}

// Such a warning refuses the file before anything is allocated for the chunk; other warnings are
// traced and the file loads.
void RefuseOnSizeWarning(png_structp png, png_const_charp text)
{
  TraceWarning(png, text);
  if (!IsAboutSizeOrMemory(text))
    return;
  static_cast<READSTATE*>(png_get_error_ptr(png))->refusal = XT("a chunk is too long or memory ran out");
  png_error(png, "refused after the warning");
}

// Between setjmp and the library calls only plain data changes; the vectors live with the caller.
void DecodeInto(READSTATE* state)
{
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, TraceError, RefuseOnSizeWarning);
  if (!png)
  {
    state->refusal = XT("out of memory");
    return;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png)))
  {
    png_destroy_read_struct(&png, &info, nullptr);
    if (!state->refusal)
      state->refusal = XT("the library refused the file");
    return;
  }
  png_set_user_limits(png, GRPBITMAP_MAXSIDE, GRPBITMAP_MAXSIDE);
  png_set_chunk_malloc_max(png, CHUNKLIMIT);
  png_set_read_fn(png, state, ReadFromMemory);
  png_set_sig_bytes(png, 8);
  state->position = 8;
  png_read_info(png, info);

  const int colourtype = png_get_color_type(png, info);
  if (colourtype != PNG_COLOR_TYPE_RGB && colourtype != PNG_COLOR_TYPE_RGB_ALPHA)
  {
    state->refusal = XT("only RGB and RGBA pictures are read");
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  // An RGB picture with a colour key has alpha: the pixels of the key's colour are transparent. The
  // key is matched before 16-bit samples lose their low bytes.
  const bool keyed = colourtype == PNG_COLOR_TYPE_RGB && png_get_valid(png, info, PNG_INFO_tRNS);
  if (keyed)
    png_set_tRNS_to_alpha(png);
  if (png_get_bit_depth(png, info) == 16)
    png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  state->width = png_get_image_width(png, info);
  state->height = png_get_image_height(png, info);
  state->mode = colourtype == PNG_COLOR_TYPE_RGB && !keyed ? GRPPROPERTYMODE_RGB : GRPPROPERTYMODE_RGBA;
  const uint64_t rowbytes = png_get_rowbytes(png, info);
  uint64_t buffersize;
  if (rowbytes != static_cast<uint64_t>(state->width) * (state->mode == GRPPROPERTYMODE_RGB ? 3 : 4) ||
      rowbytes * state->height > state->size * BYTESPERFILEBYTE ||
      !GRPBITMAP::ComputeBufferSize(state->width, state->height, state->mode, buffersize))
  {
    state->refusal = XT("the image is too large for its file");
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  state->rows->resize(static_cast<size_t>(rowbytes * state->height));
  state->rowpointers->resize(state->height);
  for (uint32_t r = 0; r < state->height; r++)
    (*state->rowpointers)[r] = state->rows->data() + r * rowbytes;
  png_read_image(png, state->rowpointers->data());
  png_destroy_read_struct(&png, &info, nullptr);
}

struct WRITESTATE
{
  XFILE* file;
  GRPBITMAP* bitmap;
  std::vector<png_bytep>* rowpointers;
  bool done;
};

void WriteToFile(png_structp png, png_bytep data, png_size_t count)
{
  WRITESTATE* state = static_cast<WRITESTATE*>(png_get_io_ptr(png));
  if (count > INT32_MAX || !state->file->Write(data, static_cast<int32_t>(count)))
    png_error(png, "write failed");
}

void EncodeInto(WRITESTATE* state)
{
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, TraceError, TraceWarning);
  if (!png)
    return;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    return;
  }
  png_set_write_fn(png, state, WriteToFile, nullptr);
  png_set_IHDR(png, info, state->bitmap->GetWidth(), state->bitmap->GetHeight(), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, state->rowpointers->data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  state->done = true;
}
} // namespace

GRPBITMAP* GRPFILEBITMAPPNG::CreateBitmapFromFile(const XCHAR* path)
{
  std::vector<uint8_t> data;
  if (!ReadFile(path, XT("GRPFILEBITMAPPNG"), data))
    return nullptr;
  return Decode(data.data(), data.size());
}

GRPBITMAP* GRPFILEBITMAPPNG::Decode(const uint8_t* data, uint64_t size)
{
  std::vector<uint8_t> rows;
  std::vector<png_bytep> rowpointers;
  READSTATE state = {data, size, 0, &rows, &rowpointers, 0, 0, 0, nullptr};
  GRPFACTORY* factory = GRPFACTORY::GetInstance();
  if (!data || size < 8 || png_sig_cmp(data, 0, 8))
    state.refusal = XT("not a PNG file");
  else if (!factory)
    state.refusal = XT("no graphics factory");
  else
    DecodeInto(&state);

  GRPBITMAP* bitmap = nullptr;
  if (!state.refusal)
  {
    bitmap = factory->CreateBitmap(state.width, state.height, state.mode);
    if (!bitmap || !bitmap->IsValid() || bitmap->GetBufferSize() != rows.size())
    {
      factory->DeleteBitmap(bitmap);
      bitmap = nullptr;
      state.refusal = XT("out of memory");
    }
  }
  if (state.refusal)
  {
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("GRPFILEBITMAPPNG::CreateBitmapFromFile: %s"), state.refusal);
    return nullptr;
  }
  // File row r is bitmap row r, which is array row height - 1 - r.
  const size_t rowbytes = state.height ? rows.size() / state.height : 0;
  for (uint32_t r = 0; r < state.height; r++)
    std::memcpy(bitmap->GetBuffer() + (state.height - 1 - r) * rowbytes, rows.data() + r * rowbytes,
                rowbytes);
  return bitmap;
}

bool GRPFILEBITMAPPNG::CreateFileFromBitmap(const XCHAR* path, GRPBITMAP* bitmap)
{
  // PNG sides run to 2^31 - 1; an empty bitmap has no PNG form.
  if (!bitmap || !bitmap->GetWidth() || !bitmap->GetHeight() || !Create(path))
    return false;
  const uint32_t width = bitmap->GetWidth();
  const uint32_t height = bitmap->GetHeight();
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
  std::vector<png_bytep> rowpointers(height);
  for (uint32_t y = 0; y < height; y++)
  {
    rowpointers[y] = rows.data() + static_cast<size_t>(y) * width * 4;
    for (uint32_t x = 0; x < width; x++)
    {
      const GRPBUFFERCOLORRGBA8* c = bitmap->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
      png_bytep p = rowpointers[y] + static_cast<size_t>(x) * 4;
      p[0] = c->r;
      p[1] = c->g;
      p[2] = c->b;
      p[3] = c->a;
    }
  }
  WRITESTATE state = {GetFileObject(), bitmap, &rowpointers, false};
  EncodeInto(&state);
  if (!state.done)
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("GRPFILEBITMAPPNG::CreateFileFromBitmap: the picture could not be written"));
  return Close() && state.done;
}
