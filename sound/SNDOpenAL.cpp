#include "SNDOpenAL.h"

#include "SNDEvent.h"
#include "SNDFactory.h"
#include "SNDFile.h"
#include "SNDInstance.h"
#include "SNDOpenALElement.h"
#include "SNDOpenALSource.h"
#include "SNDOpenALStreamElement.h"
#include "SNDStreamInstance.h"
#include "XFactory.h"
#include "XMutex.h"
#include "XMutexLock.h"
#include "XThread.h"
#include "XTrace.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <new> // Required for: std::nothrow
#include <vector>

namespace
{
// Where the element stands in the registry, found by its address alone: nothing is read of an element
// that may be gone already. -1 when it is not there.
template <class ELEMENT> int32_t IndexOf(const XVECTOR<ELEMENT*>& registry, const SNDELEMENT* element)
{
  for (uint32_t index = 0; index < registry.GetSize(); index++)
  {
    if (registry.FastGet(index) == element)
      return static_cast<int32_t>(index);
  }
  return -1;
}
} // namespace

SNDOPENAL::SNDOPENAL(SNDFACTORY* newowner)
{
  Clean();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (factory)
    mutex = factory->CreateMutex();
  owner = newowner;
  if (owner)
    owner->SetBackEnd(this);

  if (!OpenDevice())
    return;

  sources.SetStep(16);
  for (int32_t index = 0; index < SNDOPENAL_SOURCES; index++)
  {
    SNDOPENALSOURCE* source = new (std::nothrow) SNDOPENALSOURCE(this);
    if (!source || !source->IsValid() || !sources.Add(source))
    {
      delete source;
      return;
    }
  }
  mastervolume = 1.0f;

  thread =
      factory ? factory->CreateThread(SNDOPENAL_THREADGROUP, XT("SNDTHREAD"), StreamThread, this) : nullptr;
  if (thread && !thread->Ini(true))
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("SNDOPENAL::SNDOPENAL : the stream thread does not run; streams stay silent"));
}

SNDOPENAL::~SNDOPENAL()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (thread && factory)
    factory->DeleteThread(SNDOPENAL_THREADGROUP, thread);
  thread = nullptr;

  StopAll();
  {
    XMUTEXLOCK lock(mutex);
    // Buffers still attached to a source could not be deleted.
    for (uint32_t index = 0; index < sources.GetSize(); index++)
      sources.FastGet(index)->ClearBuffer();
    staticelements.DeleteContents();
    streamelements.DeleteContents();
    removalqueue.DeleteAll();
    // Instances that outlive the pool (queued for deletion, or a caller's stream instance) forget it.
    if (owner)
      owner->ForgetSources();
    for (uint32_t index = 0; index < sources.GetSize(); index++)
    {
      SNDOPENALSOURCE* source = sources.FastGet(index);
      SNDINSTANCE* instance = source->GetInstance();
      source->SetInstance(nullptr);
      // A stream's instance is its caller's to delete.
      if (instance && instance->IsDeleteWhenEnded())
        delete instance;
      delete source;
    }
    sources.DeleteAll();
  }
  CloseDevice();

  if (owner && owner->GetBackEnd() == this)
    owner->SetBackEnd(nullptr);
  if (mutex && factory)
    factory->DeleteMutex(mutex);
  Clean();
}

bool SNDOPENAL::OpenDevice()
{
  ALCdevice* opened = alcOpenDevice("");
  if (!opened)
    return false;
  alGetError();
  ALCcontext* made = alcCreateContext(opened, nullptr);
  alGetError();
  if (!made || !alcMakeContextCurrent(made))
  {
    if (made)
      alcDestroyContext(made);
    alcCloseDevice(opened);
    return false;
  }
  device = opened;
  context = made;
  return true;
}

void SNDOPENAL::CloseDevice()
{
  if (!device)
    return;
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context));
  alcCloseDevice(static_cast<ALCdevice*>(device));
  context = nullptr;
  device = nullptr;
}

void SNDOPENAL::Ini()
{
  RegisterEvent(SNDEVENT_TYPE);
  if (owner)
    owner->SetBackEnd(this);
  XMUTEXLOCK lock(mutex);
  active = true;
}

void SNDOPENAL::End()
{
  StopAll();
  DeRegisterEvent(SNDEVENT_TYPE);
  // The stream thread runs on until the back end is deleted, but pumps nothing from here on. The front
  // end keeps its back end until then: an instance deleted meanwhile (a stream's, by its caller) still
  // leaves its source under the sound mutex.
  XMUTEXLOCK lock(mutex);
  active = false;
}

SNDELEMENT* SNDOPENAL::AddFile(const XPATH& folder, const XCHAR* name, bool stream)
{
  if (!name || !*name)
    return nullptr;
  // A sound is named by its file name alone: a name with a folder in it would read outside the folder.
  const XSTRING text(name);
  if (text.FindCharacter(XCHAR('/')) >= 0 || text.FindCharacter(XCHAR('\\')) >= 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Couldn't load %s"), name);
    return nullptr;
  }

  SNDELEMENT* registered = GetFile(name, stream);
  if (registered)
    return registered;

  XPATH path(folder);
  if (!path.IsEmpty())
    path.Slash_Add();
  path += name;
  return stream ? AddStreamFile(path, name) : AddStaticFile(path, name);
}

SNDELEMENT* SNDOPENAL::AddStaticFile(const XPATH& path, const XCHAR* name)
{
  SNDFILE* file = owner ? owner->CreateFile() : nullptr;
  if (!file)
    return nullptr;
  // Decoded outside the mutex: a long file must not stall the frames of the main thread.
  if (!file->LoadFile(path, name, false))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Couldn't load %s"), name);
    owner->DeleteFile(file);
    return nullptr;
  }
  SNDOPENALELEMENT* element = new (std::nothrow) SNDOPENALELEMENT(this);
  if (!element)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Couldn't load %s"), path.Get());
    owner->DeleteFile(file);
    return nullptr;
  }
  element->SetFile(file);
  element->SetDuration(file->GetDuration());
  element->SetSampleCount(file->GetTotalSamples() / file->GetChannels());
  owner->DeleteFile(file);
  // Without a device nothing can be uploaded, and nothing will play: the element still stands for the
  // sound, so that the program runs on silent.
  if (HasDevice() && !element->IsUploaded())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Couldn't load %s"), name);
    delete element;
    return nullptr;
  }

  XMUTEXLOCK lock(mutex);
  // Another thread may have loaded the same name meanwhile: the first one registered stays.
  SNDELEMENT* registered = FindElement(name, false);
  if (registered || !staticelements.Add(element))
  {
    delete element;
    return registered;
  }
  return element;
}

SNDELEMENT* SNDOPENAL::AddStreamFile(const XPATH& path, const XCHAR* name)
{
  SNDOPENALSTREAMELEMENT* element = new (std::nothrow) SNDOPENALSTREAMELEMENT(this);
  SNDFILE* file = owner ? owner->CreateFile() : nullptr;
  if (!element || !file)
  {
    delete element;
    if (file)
      owner->DeleteFile(file);
    return nullptr;
  }
  if (!file->LoadFile(path, name, true))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("Couldn't load %s"), name);
    owner->DeleteFile(file);
    delete element;
    return nullptr;
  }
  element->SetFile(file);

  XMUTEXLOCK lock(mutex);
  SNDELEMENT* registered = FindElement(name, true);
  if (registered || !streamelements.Add(element))
  {
    delete element;
    return registered;
  }
  return element;
}

SNDELEMENT* SNDOPENAL::GetFile(const XCHAR* name, bool stream)
{
  XMUTEXLOCK lock(mutex);
  return FindElement(name, stream);
}

SNDELEMENT* SNDOPENAL::FindElement(const XCHAR* name, bool stream)
{
  if (!name)
    return nullptr;
  if (stream)
  {
    for (uint32_t index = 0; index < streamelements.GetSize(); index++)
    {
      if (!streamelements.FastGet(index)->GetName().Compare(name))
        return streamelements.FastGet(index);
    }
    return nullptr;
  }
  for (uint32_t index = 0; index < staticelements.GetSize(); index++)
  {
    if (!staticelements.FastGet(index)->GetName().Compare(name))
      return staticelements.FastGet(index);
  }
  return nullptr;
}

bool SNDOPENAL::RemoveFile(SNDELEMENT* element)
{
  XMUTEXLOCK lock(mutex);
  StopSound(element);
  if (element && removalqueue.Find(element) < 0)
    removalqueue.Add(element);
  return true;
}

SNDSTREAMELEMENT* SNDOPENAL::CreateStreamElement()
{
  SNDOPENALSTREAMELEMENT* element = new (std::nothrow) SNDOPENALSTREAMELEMENT(this);
  if (!element)
    return nullptr;
  XMUTEXLOCK lock(mutex);
  if (!streamelements.Add(element))
  {
    delete element;
    return nullptr;
  }
  return element;
}

SNDOPENALSOURCE* SNDOPENAL::FindFreeSource()
{
  for (uint32_t index = 0; index < sources.GetSize(); index++)
  {
    SNDOPENALSOURCE* source = sources.FastGet(index);
    if (source->IsStopped() && !source->GetElement())
      return source;
  }
  return nullptr;
}

SNDINSTANCE* SNDOPENAL::PlaySound(SNDELEMENT* element)
{
  if (!element)
    return nullptr;
  XMUTEXLOCK lock(mutex);
  // Without a device the program runs silent: that was said once, at start-up.
  if (!HasDevice())
    return nullptr;
  // Removed, it plays no more: a subscriber of the ended event that its removal publishes may try.
  if (IndexOf(staticelements, element) < 0 && IndexOf(streamelements, element) < 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("SNDOPENAL::PlaySound : the element is not registered (removed)"));
    return nullptr;
  }
  SNDOPENALSTREAMELEMENT* stream =
      element->IsStream() ? static_cast<SNDOPENALSTREAMELEMENT*>(element) : nullptr;
  if (stream && stream->GetSource())
  {
    // A second source for a stream that plays would never be pumped, nor ever freed.
    if (stream->GetSource()->IsInstancePlaying())
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDOPENAL::PlaySound : the stream %s is playing already"),
                         element->GetName().Get());
      return nullptr;
    }
    // Its last playing ended or was stopped, and its source waits for the next Update, which publishes
    // that end: the stream lets go of that playing now, to play again at once.
    EndPlaying(stream);
  }
  SNDOPENALSOURCE* source = FindFreeSource();
  if (!source)
  {
    if (!element->GetName().IsEmpty())
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("No available Source : %s"), element->GetName().Get());
    return nullptr;
  }

  SNDINSTANCE* instance = nullptr;
  if (!stream)
  {
    SNDOPENALELEMENT* sound = static_cast<SNDOPENALELEMENT*>(element);
    sound->RecordSource(source);
    source->SetElement(sound);
    source->SetVolume(sound->GetVolume());
    sound->PlayOnLastSource();
    source->SetLoop(sound->IsLoop());
    source->SetPitch(sound->GetPitch());
    instance = new (std::nothrow) SNDINSTANCE(owner, source, sound);
  }
  else
  {
    stream->SetSource(source);
    source->SetElement(stream);
    source->SetVolume(stream->GetVolume());
    source->SetLoop(stream->IsLoop());
    source->SetPitch(stream->GetPitch());
    source->SetReserved(true);
    instance = new (std::nothrow) SNDSTREAMINSTANCE(owner, source, stream);
    if (instance)
      instance->SetDeleteWhenEnded(false);
  }
  // Without an instance the bound source is released like any that ended.
  if (!instance)
    return nullptr;
  source->SetInstance(instance);
  SNDEVENT started(this, SNDEVENT_STARTED);
  instance->HandleEvent(&started);
  return instance;
}

SNDOPENALSOURCE* SNDOPENAL::FindCurrentSource(SNDELEMENT* element)
{
  if (!element)
    return nullptr;
  if (element->IsStream())
  {
    SNDOPENALSOURCE* source = static_cast<SNDOPENALSTREAMELEMENT*>(element)->GetSource();
    return source && source->GetElement() == element ? source : nullptr;
  }
  return static_cast<SNDOPENALELEMENT*>(element)->FindSource();
}

void SNDOPENAL::StopSound(SNDELEMENT* element)
{
  XMUTEXLOCK lock(mutex);
  SNDOPENALSOURCE* source = FindCurrentSource(element);
  if (!source)
    return;
  source->Stop();
  SNDINSTANCE* instance = source->GetInstance();
  if (instance)
  {
    SNDEVENT stopped(this, SNDEVENT_ENDED, element);
    instance->HandleEvent(&stopped);
  }
  source->SetInstance(nullptr);
}

SNDINSTANCE* SNDOPENAL::PauseSound(SNDELEMENT* element)
{
  XMUTEXLOCK lock(mutex);
  SNDOPENALSOURCE* source = FindCurrentSource(element);
  // A stream plays from PlaySound until its pump ends it, its source silent in its pre-roll and when it
  // ran dry; a static sound while its source plays.
  if (!source || !(source->IsReserved() ? source->IsInstancePlaying() : source->Update()))
    return nullptr;
  source->Pause();
  return source->GetInstance();
}

SNDINSTANCE* SNDOPENAL::ResumeSound(SNDELEMENT* element)
{
  XMUTEXLOCK lock(mutex);
  SNDOPENALSOURCE* source = FindCurrentSource(element);
  if (!source || !source->IsPaused())
    return nullptr;
  source->Play();
  return source->GetInstance();
}

bool SNDOPENAL::IsAnyPlaying()
{
  XMUTEXLOCK lock(mutex);
  for (uint32_t index = 0; index < sources.GetSize(); index++)
  {
    if (sources.FastGet(index)->Update())
      return true;
  }
  return false;
}

void SNDOPENAL::StopAll()
{
  XMUTEXLOCK lock(mutex);
  for (uint32_t index = 0; index < sources.GetSize(); index++)
    sources.FastGet(index)->Stop();
}

void SNDOPENAL::SetMasterVolume(float volume)
{
  XMUTEXLOCK lock(mutex);
  // Each source keeps its element volume: read against the old master, set against the new one.
  std::vector<float> volumes;
  for (uint32_t index = 0; index < sources.GetSize(); index++)
    volumes.push_back(sources.FastGet(index)->GetVolume());
  mastervolume = volume;
  for (uint32_t index = 0; index < sources.GetSize(); index++)
    sources.FastGet(index)->SetVolume(volumes[index]);
}

void SNDOPENAL::Update()
{
  XMUTEXLOCK lock(mutex);
  for (uint32_t index = sources.GetSize(); index > 0; index--)
  {
    SNDOPENALSOURCE* source = sources.FastGet(index - 1);
    if (source->IsReserved())
    {
      if (source->IsInstancePlaying() || !source->GetElement())
        continue;
      FinishStream(source);
      continue;
    }
    if (source->Update() || !source->GetElement())
      continue;
    ReleaseSource(source);
  }

  XVECTOR<SNDELEMENT*> removed = removalqueue;
  removalqueue.DeleteAll();
  for (uint32_t index = 0; index < removed.GetSize(); index++)
    DeleteElement(removed.FastGet(index));
}

void SNDOPENAL::ReleaseSource(SNDOPENALSOURCE* source)
{
  // The instance learns of its end (while its source still tells whether it was paused), and the source
  // is free, before the event is published: a subscriber may delete the instance it names, or remove the
  // element, and nothing here touches either after that.
  SNDINSTANCE* instance = source->GetInstance();
  SNDEVENT ended(this, SNDEVENT_ENDED, source->GetElement(), instance);
  source->SetInstance(nullptr);
  if (instance)
    instance->HandleEvent(&ended);
  source->SetLoop(false);
  source->SetPitch(1.0f);
  source->SetElement(nullptr);
  source->Stop();
  source->ClearBuffer();
  PostEvent(&ended);
}

void SNDOPENAL::FinishStream(SNDOPENALSOURCE* source)
{
  SNDOPENALSTREAMELEMENT* stream = static_cast<SNDOPENALSTREAMELEMENT*>(source->GetElement());
  // A stream played again straight after a stop has let go of this playing already.
  if (stream->GetSource() == source)
    EndPlaying(stream);
  source->SetReserved(false);
  ReleaseSource(source);
}

void SNDOPENAL::EndPlaying(SNDOPENALSTREAMELEMENT* stream)
{
  stream->ReleaseBuffers();
  stream->SetSource(nullptr);
  // The next playing starts from the beginning of the file.
  if (stream->GetFile())
    stream->GetFile()->Reset();
}

void SNDOPENAL::DeleteElement(SNDELEMENT* element)
{
  // Found by its address before anything of it is read: an element not registered (any more) is left
  // alone.
  const int32_t stream = IndexOf(streamelements, element);
  const int32_t sound = stream < 0 ? IndexOf(staticelements, element) : -1;
  if (stream < 0 && sound < 0)
    return;
  // Out of its registry first, so that nothing plays it again: every source still bound to it (its
  // playing, or one stopped and not yet released) lets go, each publishing its end to subscribers that
  // may try to play the element again or remove it again.
  if (stream >= 0)
    streamelements.DeleteIndex(static_cast<uint32_t>(stream));
  else
    staticelements.DeleteIndex(static_cast<uint32_t>(sound));
  for (uint32_t position = 0; position < sources.GetSize(); position++)
  {
    SNDOPENALSOURCE* source = sources.FastGet(position);
    if (source->GetElement() != element)
      continue;
    if (stream >= 0)
      FinishStream(source);
    else
      ReleaseSource(source);
  }
  // Removed again meanwhile, it waits in the queue for the next update: it is gone by then.
  removalqueue.Delete(element);
  delete element;
}

uint32_t SNDOPENAL::GetStaticCount()
{
  XMUTEXLOCK lock(mutex);
  return staticelements.GetSize();
}

uint32_t SNDOPENAL::GetStreamCount()
{
  XMUTEXLOCK lock(mutex);
  return streamelements.GetSize();
}

void SNDOPENAL::StreamThread(void* param)
{
  SNDOPENAL* openal = static_cast<SNDOPENAL*>(param);
  XMUTEXLOCK lock(openal->mutex);
  // Only between Ini and End: after End nothing may be heard, and a stream left in its pre-roll would
  // start.
  if (!openal->active)
    return;
  for (uint32_t index = 0; index < openal->streamelements.GetSize(); index++)
  {
    SNDOPENALSOURCE* source = openal->streamelements.FastGet(index)->GetSource();
    // Stream sources are bound to stream instances only.
    if (source && source->IsInstancePlaying())
      static_cast<SNDSTREAMINSTANCE*>(source->GetInstance())->Pump();
  }
}

void SNDOPENAL::Clean()
{
  device = nullptr;
  context = nullptr;
  mastervolume = 0.0f;
  active = false;
  owner = nullptr;
  thread = nullptr;
  mutex = nullptr;
  removalqueue.SetIsMulti(false);
}
