#include "SNDOpenAL.h"

#include "GRPWalk.h"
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

#include <algorithm>
#include <new> // Required for: std::nothrow
#include <utility>

namespace
{
// How often the stream thread, waiting for the sound mutex, looks whether the back end is ending, in
// milliseconds: how long a deletion of the back end may wait for it.
constexpr uint32_t STREAMTHREADWAIT = 10;

// Takes the element's share out of the registry; null when it is not there. The element is alive: the
// caller holds it, so no other element can stand at its address.
template <class ELEMENT>
std::shared_ptr<ELEMENT> TakeOut(std::vector<std::shared_ptr<ELEMENT>>& registry, const SNDELEMENT* element)
{
  auto found =
      std::find_if(registry.begin(), registry.end(),
                   [element](const std::shared_ptr<ELEMENT>& entry) { return entry.get() == element; });
  if (found == registry.end())
    return nullptr;
  std::shared_ptr<ELEMENT> share = std::move(*found);
  registry.erase(found);
  return share;
}
} // namespace

SNDOPENAL::SNDOPENAL(SNDFACTORY* newowner)
{
  Clean();
  XFACTORY* factory = XFACTORY::GetInstance();
  mutex = XFACTORY::CreateSharedMutex();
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
  ending = true;
  if (thread && factory)
    factory->DeleteThread(SNDOPENAL_THREADGROUP, thread);
  thread = nullptr;
  // Deleted by a subscriber of its event, with no End: nobody is to hear of it any more, and the
  // publication in progress calls no further subscriber.
  if (registered)
    DeRegisterEvent(SNDEVENT_TYPE);
  registered = false;

  StopAll();
  {
    XMUTEXLOCK lock(mutex.get());
    // Buffers still attached to a source could not be deleted.
    for (uint32_t index = 0; index < sources.GetSize(); index++)
      sources.FastGet(index)->ClearBuffer();
    // Elements a holder still shares outlive the back end: removed, without their sound, holding only
    // the mutex. Those an update was deleting when a subscriber deleted the back end are still queued.
    for (const std::shared_ptr<SNDOPENALELEMENT>& element : staticelements)
      ReleaseElement(element.get());
    for (const std::shared_ptr<SNDOPENALSTREAMELEMENT>& element : streamelements)
      ReleaseElement(element.get());
    for (const std::shared_ptr<SNDELEMENT>& element : removalqueue)
      ReleaseElement(element.get());
    staticelements.clear();
    streamelements.clear();
    removalqueue.clear();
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
  // Deleted once the elements and the calls in progress that hold it let go too.
  mutex.reset();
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
  registered = true;
  if (owner)
    owner->SetBackEnd(this);
  XMUTEXLOCK lock(mutex.get());
  active = true;
}

void SNDOPENAL::End()
{
  {
    // The stream thread runs on until the back end is deleted, but pumps nothing from here on, and
    // nothing plays: a subscriber of the ends published here may try. The front end keeps its back end
    // until then: an instance deleted meanwhile (a stream's, by its caller) still leaves its source
    // under the sound mutex.
    XMUTEXLOCK lock(mutex.get());
    active = false;
    StopAll();
  }
  // Every playing ends now, not at an update that only the next Ini lets come: its instance says so,
  // and its source is free for the first sound played after Ini. A subscriber may delete the back end.
  if (!ReleaseAll())
    return;
  DeRegisterEvent(SNDEVENT_TYPE);
  registered = false;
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

  XMUTEXLOCK lock(mutex.get());
  // Another thread may have loaded the same name meanwhile: the first one registered stays.
  SNDELEMENT* registered = FindElement(name, false);
  if (registered)
  {
    delete element;
    return registered;
  }
  staticelements.emplace_back(element);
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

  XMUTEXLOCK lock(mutex.get());
  SNDELEMENT* registered = FindElement(name, true);
  if (registered)
  {
    delete element;
    return registered;
  }
  streamelements.emplace_back(element);
  return element;
}

SNDELEMENT* SNDOPENAL::GetFile(const XCHAR* name, bool stream)
{
  XMUTEXLOCK lock(mutex.get());
  return FindElement(name, stream);
}

SNDELEMENT* SNDOPENAL::FindElement(const XCHAR* name, bool stream)
{
  if (!name)
    return nullptr;
  if (stream)
  {
    for (const std::shared_ptr<SNDOPENALSTREAMELEMENT>& element : streamelements)
    {
      if (!element->GetName().Compare(name))
        return element.get();
    }
    return nullptr;
  }
  for (const std::shared_ptr<SNDOPENALELEMENT>& element : staticelements)
  {
    if (!element->GetName().Compare(name))
      return element.get();
  }
  return nullptr;
}

bool SNDOPENAL::Refuses(SNDELEMENT* element, const XCHAR* method)
{
  if (!element || !element->IsRemoved())
    return false;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s : the element is not registered (removed)"), method);
  return true;
}

bool SNDOPENAL::RemoveFile(SNDELEMENT* element)
{
  if (!element)
    return true;
  XMUTEXLOCK lock(mutex.get());
  if (Refuses(element, XT("SNDOPENAL::RemoveFile")))
    return false;
  std::shared_ptr<SNDELEMENT> share = element->IsStream()
                                          ? std::shared_ptr<SNDELEMENT>(TakeOut(streamelements, element))
                                          : std::shared_ptr<SNDELEMENT>(TakeOut(staticelements, element));
  // Not this back end's.
  if (!share)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDOPENAL::RemoveFile : the element is not registered"));
    return false;
  }
  StopPlaying(element);
  // Found by name no more from now on; the sources still bound to it are released at the next Update.
  element->SetRemoved();
  removalqueue.push_back(std::move(share));
  return true;
}

SNDSTREAMELEMENT* SNDOPENAL::CreateStreamElement()
{
  SNDOPENALSTREAMELEMENT* element = new (std::nothrow) SNDOPENALSTREAMELEMENT(this);
  if (!element)
    return nullptr;
  XMUTEXLOCK lock(mutex.get());
  streamelements.emplace_back(element);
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
  XMUTEXLOCK lock(mutex.get());
  // Without a device the program runs silent: that was said once, at start-up.
  if (!HasDevice())
    return nullptr;
  if (!active)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDOPENAL::PlaySound : the sound system is not running"));
    return nullptr;
  }
  // Removed, it plays no more: a subscriber of the ended event that its removal publishes may try.
  if (Refuses(element, XT("SNDOPENAL::PlaySound")))
    return nullptr;
  // Every element this back end made is shared from its making; the instance shares it too.
  std::shared_ptr<SNDELEMENT> share = element->weak_from_this().lock();
  if (!share)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDOPENAL::PlaySound : the element is not registered"));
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
    instance = new (std::nothrow) SNDINSTANCE(owner, source, std::move(share));
  }
  else
  {
    stream->SetSource(source);
    source->SetElement(stream);
    source->SetVolume(stream->GetVolume());
    source->SetLoop(stream->IsLoop());
    source->SetPitch(stream->GetPitch());
    source->SetReserved(true);
    instance = new (std::nothrow) SNDSTREAMINSTANCE(owner, source, std::move(share));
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
  XMUTEXLOCK lock(mutex.get());
  if (!Refuses(element, XT("SNDOPENAL::StopSound")))
    StopPlaying(element);
}

void SNDOPENAL::StopPlaying(SNDELEMENT* element)
{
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
  XMUTEXLOCK lock(mutex.get());
  if (Refuses(element, XT("SNDOPENAL::PauseSound")))
    return nullptr;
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
  XMUTEXLOCK lock(mutex.get());
  if (Refuses(element, XT("SNDOPENAL::ResumeSound")))
    return nullptr;
  SNDOPENALSOURCE* source = FindCurrentSource(element);
  if (!source || !source->IsPaused())
    return nullptr;
  source->Play();
  return source->GetInstance();
}

bool SNDOPENAL::IsAnyPlaying()
{
  XMUTEXLOCK lock(mutex.get());
  // Calls out to nothing: a source's update tells only its instance, which marks itself ended.
  for (uint32_t index = 0; index < sources.GetSize(); index++)
  {
    if (sources.FastGet(index)->Update())
      return true;
  }
  return false;
}

void SNDOPENAL::StopAll()
{
  XMUTEXLOCK lock(mutex.get());
  for (uint32_t index = 0; index < sources.GetSize(); index++)
    sources.FastGet(index)->Stop();
}

void SNDOPENAL::SetMasterVolume(float volume)
{
  XMUTEXLOCK lock(mutex.get());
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
  // A subscriber of an end published here may delete the back end: the update stops at once.
  if (!ReleaseEach(true,
                   [](SNDOPENALSOURCE* source)
                   {
                     if (source->IsReserved())
                       return !source->IsInstancePlaying() && source->GetElement();
                     return !source->Update() && source->GetElement();
                   }))
    return;

  // Elements removed by the subscribers of what this update publishes wait for the next one. Each one
  // stays queued until it is let go of, where the back end's deletion by a subscriber reaches it.
  std::vector<std::shared_ptr<SNDELEMENT>> removed;
  {
    XMUTEXLOCK lock(mutex.get());
    removed = removalqueue;
  }
  for (const std::shared_ptr<SNDELEMENT>& element : removed)
  {
    if (!DeleteElement(element))
      return;
  }
}

bool SNDOPENAL::ReleaseAll()
{
  return ReleaseEach(true, [](SNDOPENALSOURCE* source) { return source->GetElement() != nullptr; });
}

template <class ENDED> bool SNDOPENAL::ReleaseEach(bool backwards, ENDED ended)
{
  // The pool is made with the back end and goes with it, unchanged: the walk reads it as it is, and
  // looks at each source under the sound mutex, which it releases before it publishes that source's
  // end. A subscriber may so wait for another thread that plays a sound, or delete the back end with its
  // mutex.
  GRPWALK<XVECTOR<SNDOPENALSOURCE*>> walk(this, sources, backwards);
  while (SNDOPENALSOURCE* source = walk.Next())
  {
    SNDELEMENT* element = nullptr;
    // Lives through the publication, whoever removes it meanwhile.
    std::shared_ptr<SNDELEMENT> share;
    SNDINSTANCE* instance = nullptr;
    {
      XMUTEXLOCK lock(mutex.get());
      if (!ended(source))
        continue;
      element = source->GetElement();
      share = element->weak_from_this().lock();
      instance = ReleaseSource(source);
    }
    SNDEVENT event(this, SNDEVENT_ENDED, element, instance);
    PostEvent(&event);
  }
  return !walk.IsOwnerGone();
}

SNDINSTANCE* SNDOPENAL::ReleaseSource(SNDOPENALSOURCE* source)
{
  if (source->IsReserved())
  {
    SNDOPENALSTREAMELEMENT* stream = static_cast<SNDOPENALSTREAMELEMENT*>(source->GetElement());
    // A stream played again straight after a stop has let go of this playing already.
    if (stream->GetSource() == source)
      EndPlaying(stream);
    source->SetReserved(false);
  }
  // The instance learns of its end (while its source still tells whether it was paused), and the source
  // is free, before the end is published: a subscriber may delete the instance it names, or remove the
  // element.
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
  return instance;
}

void SNDOPENAL::EndPlaying(SNDOPENALSTREAMELEMENT* stream)
{
  stream->ReleaseBuffers();
  stream->SetSource(nullptr);
  // The next playing starts from the beginning of the file.
  if (stream->GetFile())
    stream->GetFile()->Reset();
}

bool SNDOPENAL::DeleteElement(const std::shared_ptr<SNDELEMENT>& element)
{
  const auto queued = [this, &element]
  { return std::find(removalqueue.begin(), removalqueue.end(), element) != removalqueue.end(); };
  {
    // A subscriber's own sweep may have let go of it already.
    XMUTEXLOCK lock(mutex.get());
    if (!queued())
      return true;
  }
  // Out of its registry since its removal, so that nothing plays it again: every source still bound to
  // it (its playing, or one stopped and not yet released) lets go, each publishing its end to
  // subscribers, whose tries to play it again or remove it again it refuses.
  if (!ReleaseEach(false,
                   [&element](SNDOPENALSOURCE* source) { return source->GetElement() == element.get(); }))
    return false;
  XMUTEXLOCK lock(mutex.get());
  if (!queued())
    return true;
  // No source holds its buffers any more. A holder that shares it keeps an element without sound.
  ReleaseElement(element.get());
  removalqueue.erase(std::remove(removalqueue.begin(), removalqueue.end(), element), removalqueue.end());
  return true;
}

void SNDOPENAL::ReleaseElement(SNDELEMENT* element)
{
  element->SetRemoved();
  if (element->IsStream())
    static_cast<SNDOPENALSTREAMELEMENT*>(element)->Release();
  else
    static_cast<SNDOPENALELEMENT*>(element)->Release();
}

uint32_t SNDOPENAL::GetStaticCount()
{
  XMUTEXLOCK lock(mutex.get());
  return static_cast<uint32_t>(staticelements.size());
}

uint32_t SNDOPENAL::GetStreamCount()
{
  XMUTEXLOCK lock(mutex.get());
  return static_cast<uint32_t>(streamelements.size());
}

void SNDOPENAL::StreamThread(void* param)
{
  SNDOPENAL* openal = static_cast<SNDOPENAL*>(param);
  XMUTEX* mutex = openal->mutex.get();
  // Waited for in the queue, handed over once waited a millisecond however soon its holder takes it
  // again, until the back end goes: the thread that deletes it waits for this one to end, and may hold
  // the mutex while it does (a subscriber of the sound event deleting the front end from a sweep).
  if (mutex && !mutex->LockUnless(openal->ending, STREAMTHREADWAIT))
    return;
  // Only between Ini and End: after End nothing may be heard, and a stream left in its pre-roll would
  // start.
  if (openal->active)
  {
    for (const std::shared_ptr<SNDOPENALSTREAMELEMENT>& element : openal->streamelements)
    {
      SNDOPENALSOURCE* source = element->GetSource();
      // Stream sources are bound to stream instances only.
      if (source && source->IsInstancePlaying())
        static_cast<SNDSTREAMINSTANCE*>(source->GetInstance())->Pump();
    }
  }
  if (mutex)
    mutex->UnLock();
}

void SNDOPENAL::Clean()
{
  device = nullptr;
  context = nullptr;
  mastervolume = 0.0f;
  active = false;
  owner = nullptr;
  thread = nullptr;
  mutex.reset();
  registered = false;
  ending = false;
}
