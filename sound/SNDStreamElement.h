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
  // Calls out to nothing: the stream's own buffer.
  virtual void AddData(uint32_t size, const uint8_t* data) = 0;
  // Said by a caller that writes the stream with AddData: no more data comes in this playing, which
  // ends once its source has played what was written. Until then a source that played all it had only
  // waits for more.
  virtual void EndData() { dataended = true; }
  bool IsDataEnded() const { return dataended; }
  // Lets go of the data its source is done with: while it plays, what OpenAL has processed; once it
  // ran dry, all it played (the base keeps none).
  virtual void ReleasePlayed() {}
  // Only for a source that ran dry (it played all it had and stopped): lets go of what it played and
  // plays on with what was queued since. False when nothing was (the base plays nothing).
  virtual bool PlayOn() { return false; }
  // Sample frames queued on its source that the source has not played yet: what it plays before it
  // runs dry (the base queues nothing).
  virtual int64_t GetFramesAhead() { return 0; }

  uint16_t GetChannels() const { return channels; }
  void SetChannels(uint16_t count) { channels = count; }
  int32_t GetSampleRate() const { return samplerate; }
  void SetSampleRate(int32_t rate) { samplerate = rate; }

protected:
  uint16_t channels;
  int32_t samplerate;
  bool dataended;
};
