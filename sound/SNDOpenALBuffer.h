// One OpenAL buffer of 16-bit samples. Its owner generates it and deletes its name before deleting it.
#pragma once

#include "XBase.h"

class SNDOPENALBUFFER
{
public:
  SNDOPENALBUFFER() = default;
  virtual ~SNDOPENALBUFFER() = default;
  SNDOPENALBUFFER(const SNDOPENALBUFFER&) = delete;
  SNDOPENALBUFFER& operator=(const SNDOPENALBUFFER&) = delete;

  // Makes the OpenAL buffer; false without a current context.
  bool Gen();
  void Delete();
  // Fills the buffer with mono (1 channel) or stereo (2 channels) 16-bit samples at their own rate;
  // any other channel count, and anything OpenAL refuses, is false.
  bool SetData(uint16_t channels, const void* data, int32_t size, int32_t rate);

  uint32_t GetName() const { return name; }
  // Sample frames (per channel) the last SetData filled it with.
  uint32_t GetFrames() const { return frames; }

private:
  uint32_t name = 0;
  uint32_t frames = 0;
};
