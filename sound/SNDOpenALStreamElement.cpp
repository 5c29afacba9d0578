#include "SNDOpenALStreamElement.h"

#include "SNDFile.h"
#include "SNDOpenALBuffer.h"
#include "SNDOpenALSource.h"

#include <new> // Required for: std::nothrow

SNDOPENALSTREAMELEMENT::~SNDOPENALSTREAMELEMENT()
{
  delete file;
  file = nullptr;
  ReleaseBuffers();
}

void SNDOPENALSTREAMELEMENT::Play()
{
  if (source)
    source->PlayIfIdle();
}

void SNDOPENALSTREAMELEMENT::AddData(uint32_t size, const uint8_t* data)
{
  if (!size || !data || !channels || samplerate <= 0)
    return;
  duration += static_cast<float>(static_cast<double>(size) / (2.0 * channels * samplerate));
  if (!source)
    return;
  SNDOPENALBUFFER* buffer = new (std::nothrow) SNDOPENALBUFFER();
  if (!buffer)
    return;
  if (!buffer->Gen() || !buffer->SetData(channels, data, static_cast<int32_t>(size), samplerate) ||
      !buffers.Add(buffer))
  {
    buffer->Delete();
    delete buffer;
    return;
  }
  source->QueueBuffer(buffer);
  if (!source->IsStopped())
    taken = buffers.GetSize();
}

bool SNDOPENALSTREAMELEMENT::PlayOn()
{
  if (!source)
    return false;
  for (; taken > 0 && !buffers.IsEmpty(); taken--)
  {
    SNDOPENALBUFFER* buffer = buffers.GetFirstNode()->GetData();
    source->UnqueueBuffer();
    buffer->Delete();
    delete buffer;
    buffers.DeleteIndex(0);
  }
  taken = 0;
  if (buffers.IsEmpty())
    return false;
  // A stopped source starts again at the first buffer of its queue, now the first one it has not played.
  // Played as it is, not through PlayIfIdle, whose update would take the stop for the stream's end.
  source->Play();
  taken = buffers.GetSize();
  return true;
}

void SNDOPENALSTREAMELEMENT::ReleaseBuffers()
{
  for (XLISTDATA<SNDOPENALBUFFER*>* node = buffers.GetFirstNode(); node; node = node->GetNext())
  {
    SNDOPENALBUFFER* buffer = node->GetData();
    // A buffer still queued on the source cannot be deleted: stopped, every queued buffer is processed.
    if (source)
      source->UnqueueBuffer();
    buffer->Delete();
    delete buffer;
  }
  buffers.DeleteAll();
  taken = 0;
}
