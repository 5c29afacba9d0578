// Converts decoded audio frames between sample formats, channel layouts and rates. Sample formats go by
// format codes, so that no media-library type appears here; made through the sound front end.
#pragma once

#include "XBase.h"

// Format codes: the media library's sample formats 0 to 9 are codes 1 to 10; any other format (the
// 64-bit ones among them) is code 0, which the converter refuses.
enum SNDSAMPLEFORMAT : int32_t
{
  SNDSAMPLEFORMAT_NONE = 0,
  SNDSAMPLEFORMAT_U8 = 1,
  SNDSAMPLEFORMAT_S16 = 2,
  SNDSAMPLEFORMAT_S32 = 3,
  SNDSAMPLEFORMAT_FLT = 4,
  SNDSAMPLEFORMAT_DBL = 5,
  SNDSAMPLEFORMAT_U8P = 6,
  SNDSAMPLEFORMAT_S16P = 7,
  SNDSAMPLEFORMAT_S32P = 8,
  SNDSAMPLEFORMAT_FLTP = 9,
  SNDSAMPLEFORMAT_DBLP = 10,
};

// Channel layouts as masks: front centre alone (mono) and front left plus right (stereo).
constexpr uint64_t SNDCHANNELLAYOUT_MONO = 0x4;
constexpr uint64_t SNDCHANNELLAYOUT_STEREO = 0x3;

// Calls out to nothing: the media library's resampling.
class SNDRESAMPLER
{
public:
  SNDRESAMPLER() = default;
  virtual ~SNDRESAMPLER() = default;
  SNDRESAMPLER(const SNDRESAMPLER&) = delete;
  SNDRESAMPLER& operator=(const SNDRESAMPLER&) = delete;

  // Prepares the conversion; false for a format code 0 or a setting the library refuses.
  virtual bool Setup(uint64_t outlayout, int32_t outcode, int32_t outrate, uint64_t inlayout, int32_t incode,
                     int32_t inrate) = 0;
  // A sample block for that many channels and samples in the format, its planes in data and its line
  // size in linesize; the block's size in bytes, or below 0 on failure (nothing to free then).
  virtual int32_t AllocSamples(uint8_t*** data, int32_t* linesize, int32_t channels, int32_t samples,
                               int32_t code) = 0;
  // Frees a block of AllocSamples; null does nothing.
  virtual void FreeSamples(uint8_t** data) = 0;
  // Converts up to incount input samples into at most outcount output samples; null input drains what
  // the converter holds. The samples written per channel, or below 0 on failure.
  virtual int32_t Convert(uint8_t** output, int32_t outcount, const uint8_t** input, int32_t incount) = 0;
  // The format code of one of the media library's sample formats.
  virtual int32_t FormatCode(int32_t sampleformat) = 0;
};
