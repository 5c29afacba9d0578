// The sample converter on libswresample.
#pragma once

#include "SNDResampler.h"

// Declared here so that includers need no libswresample headers.
struct SwrContext;

class SNDLINUXRESAMPLER : public SNDRESAMPLER
{
public:
  SNDLINUXRESAMPLER();
  ~SNDLINUXRESAMPLER() override;

  bool Setup(uint64_t outlayout, int32_t outcode, int32_t outrate, uint64_t inlayout, int32_t incode,
             int32_t inrate) override;
  int32_t AllocSamples(uint8_t*** data, int32_t* linesize, int32_t channels, int32_t samples,
                       int32_t code) override;
  void FreeSamples(uint8_t** data) override;
  int32_t Convert(uint8_t** output, int32_t outcount, const uint8_t** input, int32_t incount) override;
  int32_t FormatCode(int32_t sampleformat) override;

private:
  // Owned by this object: null until a Setup succeeds, and freed by the next Setup or the
  // destructor. Convert returns -1 while it is null.
  SwrContext* context;
};
