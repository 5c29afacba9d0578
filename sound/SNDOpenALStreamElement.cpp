#include "SNDOpenALStreamElement.h"

#include "SNDFile.h"
#include "SNDOpenAL.h"
#include "SNDOpenALBuffer.h"
#include "SNDOpenALSource.h"
#include "XMutexLock.h"

#include <algorithm>
#include <new> // Required for: std::nothrow

SNDOPENALSTREAMELEMENT::SNDOPENALSTREAMELEMENT(SNDOPENAL* owner)
{
  if (owner)
    mutex = owner->ShareMutex();
}

SNDOPENALSTREAMELEMENT::~SNDOPENALSTREAMELEMENT()
{
  Release();
}

void SNDOPENALSTREAMELEMENT::Release()
{
  delete file;
  file = nullptr;
  ReleaseBuffers();
  source = nullptr;
}

void SNDOPENALSTREAMELEMENT::SetSource(SNDOPENALSOURCE* playing)
{
  source = playing;
  dataended = false;
  // The duration is that of one playing: a new one starts from nothing, a finished one keeps its own.
  if (playing)
    duration = 0.0f;
}

void SNDOPENALSTREAMELEMENT::Play()
{
  if (!source || source->IsActive())
    return;
  source->PlayIfIdle();
  heard = buffers.GetSize();
}

void SNDOPENALSTREAMELEMENT::AddData(uint32_t size, const uint8_t* data)
{
  XMUTEXLOCK lock(mutex.get());
  if (Refuses(XT("SNDOPENALSTREAMELEMENT::AddData")) || !size || !data || !channels || samplerate <= 0)
    return;
  duration.fetch_add(static_cast<float>(static_cast<double>(size) / (2.0 * channels * samplerate)));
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
  // Queued while the source plays (or is paused), it is part of what it plays before it stops; queued
  // before it is played, or after it ran dry, it waits for the next Play or PlayOn.
  if (source->IsActive() && !source->IsStopped())
    heard = buffers.GetSize();
}

void SNDOPENALSTREAMELEMENT::EndData()
{
  XMUTEXLOCK lock(mutex.get());
  if (!Refuses(XT("SNDOPENALSTREAMELEMENT::EndData")))
    SNDSTREAMELEMENT::EndData();
}

void SNDOPENALSTREAMELEMENT::ReleasePlayed()
{
  if (!source || !source->IsActive())
    return;
  // Only while it plays does OpenAL count exactly the buffers it is done with; stopped, it counts every
  // buffer, one queued after it ran dry too, and only those it was playing are played.
  if (source->IsStopped())
    DeleteFirst(heard);
  else
    DeleteFirst(std::min(heard, static_cast<uint32_t>(std::max(source->GetBuffersProcessed(), 0))));
}

int64_t SNDOPENALSTREAMELEMENT::GetFramesAhead()
{
  if (!source)
    return 0;
  // Stopped (not yet played, or run dry), the source plays from the first buffer it has not played;
  // playing or paused, from its position in the queue.
  const bool stopped = source->IsStopped();
  int64_t frames = 0;
  uint32_t index = 0;
  for (XLISTDATA<SNDOPENALBUFFER*>* node = buffers.GetFirstNode(); node; node = node->GetNext(), index++)
  {
    if (!stopped || index >= heard)
      frames += node->GetData()->GetFrames();
  }
  if (!stopped)
    frames -= source->GetSampleOffset();
  return std::max<int64_t>(frames, 0);
}

bool SNDOPENALSTREAMELEMENT::PlayOn()
{
  if (!source)
    return false;
  DeleteFirst(heard);
  if (buffers.IsEmpty())
    return false;
  // A stopped source starts again at the first buffer of its queue, now the first one it has not played.
  // Played as it is: it is active still.
  source->Play();
  heard = buffers.GetSize();
  return true;
}

void SNDOPENALSTREAMELEMENT::DeleteFirst(uint32_t count)
{
  for (; count > 0 && !buffers.IsEmpty(); count--)
  {
    SNDOPENALBUFFER* buffer = buffers.GetFirstNode()->GetData();
    // One OpenAL still holds stays queued, and is released with the rest when the stream finishes.
    if (!source->UnqueueBuffer(buffer))
      return;
    buffer->Delete();
    delete buffer;
    buffers.DeleteIndex(0);
    heard--;
  }
}

void SNDOPENALSTREAMELEMENT::ReleaseBuffers()
{
  // Stopped, or never played, a source lets go of its whole queue at once; a buffer still queued could
  // not be deleted.
  if (source)
  {
    source->Stop();
    source->ClearBuffer();
  }
  for (XLISTDATA<SNDOPENALBUFFER*>* node = buffers.GetFirstNode(); node; node = node->GetNext())
  {
    node->GetData()->Delete();
    delete node->GetData();
  }
  buffers.DeleteAll();
  heard = 0;
}
