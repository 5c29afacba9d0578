/*
 * Keeps one decoded sound in a single OpenAL buffer and steers the pooled source that currently
 * plays it. RecordSource notes a source and PlayOnLastSource starts the buffer on it, so the first
 * has to come before the second. The setters store their value under the shared mutex, then pass
 * it to the source FindSource picks, if there is one.
 */
#include "SNDOpenALElement.h"

#include "SNDFile.h"
#include "SNDOpenAL.h"
#include "SNDOpenALBuffer.h"
#include "SNDOpenALSource.h"
#include "XBuffer.h"
#include "XMutexLock.h"

#include <new> // Required for: std::nothrow

SNDOPENALELEMENT::SNDOPENALELEMENT(SNDOPENAL* owner)
{
  if (owner)
    mutex = owner->ShareMutex();
  lastsource = nullptr;
  uploaded = false;
  sources.SetIsMulti(false);
  buffer = new (std::nothrow) SNDOPENALBUFFER();
  if (buffer)
    buffer->Gen();
}

SNDOPENALELEMENT::~SNDOPENALELEMENT()
{
  Release();
}

void SNDOPENALELEMENT::Release()
{
  if (buffer)
  {
    buffer->Delete();
    delete buffer;
  }
  // Null here makes the destructor's later Release skip the deletion.
  buffer = nullptr;
  sources.DeleteAll();
  lastsource = nullptr;
}

void SNDOPENALELEMENT::SetLoop(bool flag)
{
  XMUTEXLOCK lock(mutex.get());
  if (Refuses(XT("SNDOPENALELEMENT::SetLoop")))
    return;
  loop = flag;
  SNDOPENALSOURCE* source = FindSource();
  if (source)
    source->SetLoop(flag);
}

void SNDOPENALELEMENT::SetVolume(float value)
{
  XMUTEXLOCK lock(mutex.get());
  if (Refuses(XT("SNDOPENALELEMENT::SetVolume")))
    return;
  volume = value;
  SNDOPENALSOURCE* source = FindSource();
  if (source)
    source->SetVolume(value);
}

void SNDOPENALELEMENT::SetPitch(float value)
{
  XMUTEXLOCK lock(mutex.get());
  if (Refuses(XT("SNDOPENALELEMENT::SetPitch")))
    return;
  pitch = value;
  SNDOPENALSOURCE* source = FindSource();
  if (source)
    source->SetPitch(value);
}

void SNDOPENALELEMENT::SetFile(SNDFILE* newfile)
{
  if (!newfile)
    return;
  XBUFFER* pcm = newfile->GetPCM();
  uploaded = buffer && pcm &&
             buffer->SetData(newfile->GetChannels(), pcm->Get(), static_cast<int32_t>(pcm->GetSize()),
                             newfile->GetSampleRate());
  // Both names are taken even when the upload failed; only uploaded tells the two cases apart.
  filename.Set(newfile->GetName());
  name.Set(newfile->GetName());
}

void SNDOPENALELEMENT::RecordSource(SNDOPENALSOURCE* source)
{
  sources.Add(source);
  lastsource = source;
}

SNDOPENALSOURCE* SNDOPENALELEMENT::FindSource()
{
  SNDOPENALSOURCE* stopped = nullptr;
  for (uint32_t index = 0; index < sources.GetSize(); index++)
  {
    SNDOPENALSOURCE* source = sources.FastGet(index);
    // A pooled source may since have been bound to another element, so a recorded one counts only
    // while it still points back here.
    if (!source || source->GetElement() != this)
      continue;
    if (source->IsActive())
      return source;
    if (!stopped)
      stopped = source;
  }
  return stopped;
}

void SNDOPENALELEMENT::PlayOnLastSource()
{
  if (lastsource)
    lastsource->PlayBuffer(buffer);
}
