// A stream on OpenAL: every decoded packet becomes a buffer of its own, queued on the source that plays
// the stream. Buffers the source has played are let go of as it plays on, the rest when the stream
// finishes. Used under the back end's sound mutex; a caller that writes the stream itself may call
// AddData and EndData from any thread.
#pragma once

#include "SNDStreamElement.h"
#include "XList.h"

#include <memory>

class SNDOPENAL;
class SNDOPENALBUFFER;
class SNDOPENALSOURCE;
class XMUTEX;

class SNDOPENALSTREAMELEMENT : public SNDSTREAMELEMENT
{
public:
  // The back end's mutex guards what a caller's thread writes. The element shares the mutex: it may
  // outlive the back end (a holder shares it), removed, and still takes the mutex to refuse what is
  // written.
  explicit SNDOPENALSTREAMELEMENT(SNDOPENAL* owner);
  // Deletes the file and releases the queued buffers, when Release has not.
  ~SNDOPENALSTREAMELEMENT() override;

  // The source plays what is queued, unless it is already active.
  void Play() override;
  // Nothing for 0 bytes. Otherwise the duration grows by the data's length and, when the element has a
  // source, a new buffer of the data is queued on it (without a source the data is not kept). Removed,
  // it refuses the data with one trace line.
  void AddData(uint32_t size, const uint8_t* data) override;
  // Removed, it refuses it with one trace line.
  void EndData() override;
  void ReleasePlayed() override;
  bool PlayOn() override;
  int64_t GetFramesAhead() override;
  // Stops the source, takes every buffer off it and deletes them.
  void ReleaseBuffers();
  // Removed: releases its buffers, forgets its source and deletes its file (the back end, under its
  // mutex). What a holder still shares of it plays nothing again.
  void Release();

  SNDOPENALSOURCE* GetSource() const { return source; }
  // A new playing, or none: an end said belongs to the playing it was said in, and a new playing's
  // duration counts from 0.
  void SetSource(SNDOPENALSOURCE* playing);
  uint32_t GetBufferCount() const { return buffers.GetSize(); }
  // The buffers on the source's queue, in queue order; null past the last.
  SNDOPENALBUFFER* GetBuffer(uint32_t index) const
  {
    return index < buffers.GetSize() ? buffers.Get(index) : nullptr;
  }

private:
  // Takes that many buffers off the front of the queue, which the source has played, and deletes them.
  void DeleteFirst(uint32_t count);

  std::shared_ptr<XMUTEX> mutex;
  // What is queued on the source, in queue order.
  XLIST<SNDOPENALBUFFER*> buffers;
  SNDOPENALSOURCE* source = nullptr;
  // The first buffers of the queue that the source plays before it stops by itself: those queued when
  // it was last played, and every one queued while it played. Stopped, OpenAL counts every buffer
  // processed, one queued after it ran dry too: only this count tells which of them it played.
  uint32_t heard = 0;
};
