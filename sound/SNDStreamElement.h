// A sound that is decoded while it plays: it keeps its media file open (or receives its samples from a
// caller through AddData) and hands the decoded data to the source packet by packet.
#pragma once

#include "SNDElement.h"

class SNDSTREAMELEMENT : public SNDELEMENT
{
public:
  SNDSTREAMELEMENT();

  // Takes the file (owned from now on) with its name, channels and rate.
  void SetFile(SNDFILE* newfile) override;
  // Starts the source once data is queued; the base plays nothing.
  virtual void Play() {}
  // Queues that many bytes of 16-bit samples in the element's channels and rate on its source.
  virtual void AddData(uint32_t size, const uint8_t* data) = 0;

  uint16_t GetChannels() const { return channels; }
  void SetChannels(uint16_t count) { channels = count; }
  int32_t GetSampleRate() const { return samplerate; }
  void SetSampleRate(int32_t rate) { samplerate = rate; }

protected:
  uint16_t channels;
  int32_t samplerate;
};
