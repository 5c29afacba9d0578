#include "GRPFileBitmapJPG.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "GRPBitmap.h"
#include "GRPFactory.h"
#include "XFile.h"
#include "XTrace.h"

namespace
{
// Decoded pixels a file may ask for per byte of its own size: far beyond what real pictures
// compress to, and small enough that a tiny file cannot make a huge bitmap.
constexpr uint64_t PIXELSPERFILEBYTE = 1024;

struct JPEGERROR
{
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// Library errors return to the pass that met them instead of ending the process.
void ErrorExit(j_common_ptr info)
{
  (*info->err->output_message)(info);
  longjmp(reinterpret_cast<JPEGERROR*>(info->err)->jump, 1);
}

// A file that ends before its last scanline is an error, not a picture padded with grey; other
// warnings (stray bytes and the like) do not stop the picture.
void EmitMessage(j_common_ptr info, int level)
{
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
    ErrorExit(info);
}

// The library's own text, handed to the trace as an argument.
void OutputMessage(j_common_ptr info)
{
  char text[JMSG_LENGTH_MAX] = {};
  (*info->err->format_message)(info, text);
  XSTRING message(text);
  XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("GRPFILEBITMAPJPG: libjpeg: %s"), message.Get());
}

struct DECODESTATE
{
  GRPFACTORY* factory;
  GRPBITMAP* bitmap;
  const XCHAR* refusal;
};

// Everything between setjmp and the library calls is plain data: the long jump skips no
// destructor, and what it must see afterwards lives in the state record.
void DecodeInto(const uint8_t* data, uint64_t size, DECODESTATE* state)
{
  jpeg_decompress_struct info;
  JPEGERROR error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = ErrorExit;
  error.manager.output_message = OutputMessage;
  error.manager.emit_message = EmitMessage;
  if (setjmp(error.jump))
  {
    jpeg_destroy_decompress(&info);
    if (!state->refusal)
      state->refusal = XT("the library refused the file");
    return;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);

  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
  {
    state->refusal = XT("CMYK pictures are not read");
    jpeg_destroy_decompress(&info);
    return;
  }
  const uint64_t pixels = static_cast<uint64_t>(info.image_width) * info.image_height;
  uint64_t buffersize;
  if (pixels > size * PIXELSPERFILEBYTE ||
      !GRPBITMAP::ComputeBufferSize(info.image_width, info.image_height, GRPPROPERTYMODE_RGB, buffersize))
  {
    state->refusal = XT("the image is too large for its file");
    jpeg_destroy_decompress(&info);
    return;
  }

  // Grey pictures come out as RGB too.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3)
  {
    state->refusal = XT("unsupported colour components");
    jpeg_destroy_decompress(&info);
    return;
  }

  state->bitmap = state->factory->CreateBitmap(info.output_width, info.output_height, GRPPROPERTYMODE_RGB);
  if (!state->bitmap || !state->bitmap->IsValid())
  {
    state->refusal = XT("out of memory");
    jpeg_destroy_decompress(&info);
    return;
  }
  JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                             info.output_width * info.output_components, 1);
  while (info.output_scanline < info.output_height)
  {
    const int32_t y = static_cast<int32_t>(info.output_scanline);
    jpeg_read_scanlines(&info, row, 1);
    for (uint32_t x = 0; x < info.output_width; x++)
    {
      const JSAMPLE* p = row[0] + x * 3;
      state->bitmap->PutPixel(static_cast<int32_t>(x), y, GRPBUFFERCOLORRGBA8(p[0], p[1], p[2], 255));
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

struct ENCODESTATE
{
  FILE* stream;
  GRPBITMAP* bitmap;
  uint8_t* row;
  bool done;
};

void EncodeInto(ENCODESTATE* state)
{
  jpeg_compress_struct info;
  JPEGERROR error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = ErrorExit;
  error.manager.output_message = OutputMessage;
  if (setjmp(error.jump))
  {
    jpeg_destroy_compress(&info);
    return;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, state->stream);
  info.image_width = state->bitmap->GetWidth();
  info.image_height = state->bitmap->GetHeight();
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, FALSE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height)
  {
    const int32_t y = static_cast<int32_t>(info.next_scanline);
    for (uint32_t x = 0; x < info.image_width; x++)
    {
      const GRPBUFFERCOLORRGBA8* c = state->bitmap->GetPixel(static_cast<int32_t>(x), y);
      state->row[x * 3] = c->r;
      state->row[x * 3 + 1] = c->g;
      state->row[x * 3 + 2] = c->b;
    }
    JSAMPROW rows[1] = {state->row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  state->done = true;
}
} // namespace

GRPBITMAP* GRPFILEBITMAPJPG::CreateBitmapFromFile(const XCHAR* path)
{
  std::vector<uint8_t> data;
  if (!ReadFile(path, XT("GRPFILEBITMAPJPG"), data))
    return nullptr;
  return Decode(data.data(), data.size());
}

GRPBITMAP* GRPFILEBITMAPJPG::Decode(const uint8_t* data, uint64_t size)
{
  DECODESTATE state = {GRPFACTORY::GetInstance(), nullptr, nullptr};
  if (!data || !size || size > 0xFFFFFFFFu)
    state.refusal = XT("no data");
  else if (!state.factory)
    state.refusal = XT("no graphics factory");
  else
    DecodeInto(data, size, &state);
  if (state.refusal)
  {
    if (state.bitmap)
      state.factory->DeleteBitmap(state.bitmap);
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE, XT("GRPFILEBITMAPJPG::CreateBitmapFromFile: %s"), state.refusal);
    return nullptr;
  }
  return state.bitmap;
}

bool GRPFILEBITMAPJPG::CreateFileFromBitmap(const XCHAR* path, GRPBITMAP* bitmap)
{
  // libjpeg takes sides up to 65500.
  if (!bitmap || !bitmap->GetWidth() || !bitmap->GetHeight() || bitmap->GetWidth() > 65500 ||
      bitmap->GetHeight() > 65500 || !Create(path))
    return false;
  FILE* stream = GetFileObject()->OpenCStream();
  std::vector<uint8_t> row(static_cast<size_t>(bitmap->GetWidth()) * 3);
  ENCODESTATE state = {stream, bitmap, row.data(), false};
  if (stream)
    EncodeInto(&state);
  const bool flushed = stream && fflush(stream) == 0;
  if (!state.done)
    XTRACE::PrintLevel(XTRACELEVEL_NOTICE,
                       XT("GRPFILEBITMAPJPG::CreateFileFromBitmap: the picture could not be written"));
  return Close() && state.done && flushed;
}
