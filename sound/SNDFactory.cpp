#include "SNDFactory.h"

#include "GRPWatch.h"
#include "SNDElement.h"
#include "SNDInstance.h"
#include "SNDOpenAL.h"
#include "XMutexLock.h"
#include "XString.h"
#include "XTrace.h"

namespace
{
SNDFACTORY* instance = nullptr;
} // namespace

std::atomic<bool> SNDFACTORY::globalsoundactive{true};

SNDFACTORY::SNDFACTORY()
{
  Clean();
}

SNDFACTORY::~SNDFACTORY()
{
  XLIST<SNDINSTANCE*> queued;
  {
    XMUTEXLOCK lock(GetMutex());
    queued = deletionqueue;
    deletionqueue.DeleteAll();
  }
  DeleteEnded(queued);
  // What is left belongs to callers (stream instances, kept ones), who may delete it after the front end
  // is gone.
  for (uint32_t index = 0; index < instances.GetSize(); index++)
    instances.FastGet(index)->ForgetOwner();
  instances.DeleteAll();
  Clean();
}

SNDFACTORY* SNDFACTORY::GetInstance()
{
  return instance;
}

void SNDFACTORY::SetInstance(SNDFACTORY* factory)
{
  instance = factory;
}

void SNDFACTORY::DelInstance()
{
  SNDFACTORY* factory = instance;
  instance = nullptr;
  delete factory;
}

SNDELEMENT* SNDFACTORY::AddFile(const XPATH&, const XCHAR*, bool)
{
  return nullptr;
}

SNDELEMENT* SNDFACTORY::AddFile(const XPATH& folder, const XSTRING* name, bool stream)
{
  return name ? AddFile(folder, name->Get(), stream) : nullptr;
}

SNDELEMENT* SNDFACTORY::GetFile(const XCHAR*, bool)
{
  return nullptr;
}

SNDELEMENT* SNDFACTORY::GetFile(const XSTRING* name, bool stream)
{
  return name ? GetFile(name->Get(), stream) : nullptr;
}

bool SNDFACTORY::RemoveFile(SNDELEMENT*)
{
  return false;
}

SNDSTREAMELEMENT* SNDFACTORY::CreateStreamElement()
{
  return nullptr;
}

SNDINSTANCE* SNDFACTORY::PlaySound(SNDELEMENT*)
{
  return nullptr;
}

void SNDFACTORY::StopSound(SNDELEMENT*) {}

SNDINSTANCE* SNDFACTORY::PauseSound(SNDELEMENT*)
{
  return nullptr;
}

SNDINSTANCE* SNDFACTORY::ResumeSound(SNDELEMENT*)
{
  return nullptr;
}

bool SNDFACTORY::IsAnyPlaying()
{
  return false;
}

void SNDFACTORY::StopAll() {}

void SNDFACTORY::SetMasterVolume(float) {}

float SNDFACTORY::GetMasterVolume()
{
  return 0.0f;
}

void SNDFACTORY::Ini() {}

void SNDFACTORY::End() {}

void SNDFACTORY::Update() {}

bool SNDFACTORY::HasDevice()
{
  return false;
}

void SNDFACTORY::Sweep()
{
  // The update publishes what ended without the sound mutex: a subscriber may delete the front end.
  const GRPWATCH watch(this);
  Update();
  if (watch.IsGone())
    return;
  // Under the mutex, which a caller keeping its instance takes too (SetDeleteWhenEnded): the sweep decides
  // by each flag as it stands, wholly before or after the caller. An instance still bound to a source
  // (its end noticed since the update) leaves it as it goes.
  XMUTEXLOCK lock(GetMutex());
  XLIST<SNDINSTANCE*> queued = deletionqueue;
  deletionqueue.DeleteAll();
  DeleteEnded(queued);
  if (instances.GetSize() > SNDFACTORY_MAXINSTANCES)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("WARNING: too many SNDINSTANCES"));
}

void SNDFACTORY::DeleteEnded(XLIST<SNDINSTANCE*>& queued)
{
  // A caller may have kept an instance after its end queued it: it decides by the flag as it is now.
  for (XLISTDATA<SNDINSTANCE*>* node = queued.GetFirstNode(); node; node = node->GetNext())
  {
    if (node->GetData()->IsDeleteWhenEnded())
      delete node->GetData();
  }
  queued.DeleteAll();
}

std::shared_ptr<SNDELEMENT> SNDFACTORY::ShareFile(const XPATH& folder, const XCHAR* name, bool stream)
{
  {
    XMUTEXLOCK lock(GetMutex());
    if (SNDELEMENT* registered = GetFile(name, stream))
      return registered->weak_from_this().lock();
  }
  // Loaded outside the mutex, which a long decoding must not hold against the main thread's frames; then
  // taken from the registry under it, where a removal since has left nothing (or a newer load).
  if (!AddFile(folder, name, stream))
    return nullptr;
  XMUTEXLOCK lock(GetMutex());
  SNDELEMENT* loaded = GetFile(name, stream);
  return loaded ? loaded->weak_from_this().lock() : nullptr;
}

void SNDFACTORY::QueueForDeletion(SNDINSTANCE* ended)
{
  if (!ended)
    return;
  XMUTEXLOCK lock(GetMutex());
  deletionqueue.Add(ended);
}

void SNDFACTORY::RegisterInstance(SNDINSTANCE* made)
{
  XMUTEXLOCK lock(GetMutex());
  instances.Add(made);
}

void SNDFACTORY::ForgetInstance(SNDINSTANCE* deleted)
{
  XMUTEXLOCK lock(GetMutex());
  instances.Delete(deleted);
  deletionqueue.Delete(deleted);
}

void SNDFACTORY::ForgetSources()
{
  XMUTEXLOCK lock(GetMutex());
  for (uint32_t index = 0; index < instances.GetSize(); index++)
    instances.FastGet(index)->ForgetPlaying();
}

uint32_t SNDFACTORY::GetInstanceCount()
{
  XMUTEXLOCK lock(GetMutex());
  return instances.GetSize();
}

XMUTEX* SNDFACTORY::GetMutex() const
{
  return backend ? backend->GetMutex() : nullptr;
}

void SNDFACTORY::Clean()
{
  backend = nullptr;
  deletionqueue.SetIsMulti(false);
  active = false;
}
