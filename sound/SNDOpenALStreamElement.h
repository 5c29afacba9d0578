// A stream on OpenAL: every decoded packet becomes a buffer of its own, queued on the source that plays
// the stream; the buffers are released together when the stream finishes, or, those it played, when its
// source ran dry and plays on. Used only under the back end's sound mutex.
#pragma once

#include "SNDStreamElement.h"
#include "XList.h"

class SNDOPENALBUFFER;
class SNDOPENALSOURCE;

class SNDOPENALSTREAMELEMENT : public SNDSTREAMELEMENT
{
public:
  SNDOPENALSTREAMELEMENT() = default;
  // Deletes the file and releases the queued buffers.
  ~SNDOPENALSTREAMELEMENT() override;

  // The source plays unless it is already active.
  void Play() override;
  // Nothing for 0 bytes. Otherwise the duration grows by the data's length and, when the element has a
  // source, a new buffer of the data is queued on it (without a source the data is not kept).
  void AddData(uint32_t size, const uint8_t* data) override;
  // Unqueues and deletes the buffers the stopped source played; the source plays the rest from their
  // start.
  bool PlayOn() override;
  // Stops the source and takes every queued buffer off it and deletes it.
  void ReleaseBuffers();

  SNDOPENALSOURCE* GetSource() const { return source; }
  void SetSource(SNDOPENALSOURCE* playing) { source = playing; }
  uint32_t GetBufferCount() const { return buffers.GetSize(); }

private:
  XLIST<SNDOPENALBUFFER*> buffers;
  SNDOPENALSOURCE* source = nullptr;
  // The first buffers of the queue that the source took on: they were queued while it played, so it
  // plays them before it stops. Not one queued in the instant it ran dry, which it never played: OpenAL
  // counts every buffer of a stopped source as processed, so only this count tells the two apart.
  uint32_t taken = 0;
};
