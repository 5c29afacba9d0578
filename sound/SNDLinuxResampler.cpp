/*
 * Converts audio between sample formats, rates and channel layouts through libswresample. Setup
 * builds the converter that Convert then runs. Callers name formats by the program's own codes,
 * which FormatCode makes from the library's values and FromCode turns back.
 */
#include "SNDLinuxResampler.h"

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace
{
// The media library's format of a code; none for code 0 or an unknown code.
AVSampleFormat FromCode(int32_t code)
{
  if (code < SNDSAMPLEFORMAT_U8 || code > SNDSAMPLEFORMAT_DBLP)
    return AV_SAMPLE_FMT_NONE;
  // Codes sit one above the library's values, leaving 0 for none: AV_SAMPLE_FMT_S16 is 1, its code
  // is 2.
  return static_cast<AVSampleFormat>(code - 1);
}
} // namespace

SNDLINUXRESAMPLER::SNDLINUXRESAMPLER()
{
  context = nullptr;
}

SNDLINUXRESAMPLER::~SNDLINUXRESAMPLER()
{
  swr_free(&context);
}

bool SNDLINUXRESAMPLER::Setup(uint64_t outlayout, int32_t outcode, int32_t outrate, uint64_t inlayout,
                              int32_t incode, int32_t inrate)
{
  // Freed first, so that a failed Setup leaves no converter behind, not even the previous one.
  swr_free(&context);
  const AVSampleFormat outformat = FromCode(outcode);
  const AVSampleFormat informat = FromCode(incode);
  if (outformat == AV_SAMPLE_FMT_NONE || informat == AV_SAMPLE_FMT_NONE || outrate <= 0 || inrate <= 0)
    return false;

  AVChannelLayout out = {};
  AVChannelLayout in = {};
  if (av_channel_layout_from_mask(&out, outlayout) < 0 || av_channel_layout_from_mask(&in, inlayout) < 0)
    return false;
  const bool made =
      swr_alloc_set_opts2(&context, &out, outformat, outrate, &in, informat, inrate, 0, nullptr) >= 0 &&
      swr_init(context) >= 0;
  av_channel_layout_uninit(&out);
  av_channel_layout_uninit(&in);
  // swr_init can fail after the context was allocated, and Convert tests only for null.
  if (!made)
    swr_free(&context);
  return made;
}

int32_t SNDLINUXRESAMPLER::AllocSamples(uint8_t*** data, int32_t* linesize, int32_t channels, int32_t samples,
                                        int32_t code)
{
  const AVSampleFormat format = FromCode(code);
  if (!data || format == AV_SAMPLE_FMT_NONE)
    return -1;
  *data = nullptr;
  int size = 0;
  const int result = av_samples_alloc_array_and_samples(data, &size, channels, samples, format, 0);
  if (linesize)
    *linesize = size;
  return result;
}

void SNDLINUXRESAMPLER::FreeSamples(uint8_t** data)
{
  if (!data)
    return;
  // One block holds the samples of every plane, so freeing the first pointer frees them all; the
  // pointer array goes last.
  av_freep(&data[0]);
  av_freep(&data);
}

int32_t SNDLINUXRESAMPLER::Convert(uint8_t** output, int32_t outcount, const uint8_t** input, int32_t incount)
{
  if (!context)
    return -1;
  return swr_convert(context, output, outcount, input, incount);
}

int32_t SNDLINUXRESAMPLER::FormatCode(int32_t sampleformat)
{
  // Formats past AV_SAMPLE_FMT_DBLP, such as AV_SAMPLE_FMT_S64, have no code.
  if (sampleformat < AV_SAMPLE_FMT_U8 || sampleformat > AV_SAMPLE_FMT_DBLP)
    return SNDSAMPLEFORMAT_NONE;
  return sampleformat + 1;
}
