#include "SNDAnimationManager.h"

#include "SNDElement.h"
#include "SNDFactory.h"
#include "XFactory.h"
#include "XGuardedInstance.h"
#include "XMutex.h"
#include "XMutexLock.h"
#include "XPath.h"
#include "XTrace.h"

#include <new> // Required for: std::nothrow

namespace
{
XGUARDEDINSTANCE<SNDANIMATIONMANAGER>& Instance()
{
  static XGUARDEDINSTANCE<SNDANIMATIONMANAGER> instance;
  return instance;
}
} // namespace

SNDANIMATIONMANAGER* SNDANIMATIONMANAGER::GetInstance()
{
  return Instance().Get([] { return new (std::nothrow) SNDANIMATIONMANAGER(); });
}

bool SNDANIMATIONMANAGER::DelInstance()
{
  return Instance().Delete();
}

SNDANIMATIONMANAGER::SNDANIMATIONMANAGER()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  mutex = factory ? factory->CreateMutex() : nullptr;
}

SNDANIMATIONMANAGER::~SNDANIMATIONMANAGER()
{
  playlists.DeleteKeyContents();
  playlists.DeleteElementContents();
  playlists.DeleteAll();
  XFACTORY* factory = XFACTORY::GetInstance();
  if (mutex && factory)
    factory->DeleteMutex(mutex);
  else
    delete mutex;
}

void SNDANIMATIONMANAGER::Add(const XPATH& folder, const XCHAR* file, const XCHAR* playlist)
{
  if (!file || !playlist)
    return;
  XMUTEXLOCK lock(mutex);
  XVECTOR<SNDELEMENT*>* list = Find(playlist);
  if (!list)
  {
    XSTRING* name = new (std::nothrow) XSTRING(playlist);
    list = new (std::nothrow) XVECTOR<SNDELEMENT*>();
    if (!name || !list || !playlists.Add(name, list))
    {
      delete name;
      delete list;
      return;
    }
  }
  for (uint32_t index = 0; index < list->GetSize(); index++)
  {
    SNDELEMENT* element = list->FastGet(index);
    if (element && !element->GetName().Compare(file))
      return;
  }
  SNDFACTORY* frontend = SNDFACTORY::GetInstance();
  SNDELEMENT* element = frontend ? frontend->AddFile(folder, file, false) : nullptr;
  if (!element || !list->Add(element))
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDMANAGER::Add(%s,%s) : unable to add sound"), file, playlist);
}

void SNDANIMATIONMANAGER::Play(const XCHAR* file, const XCHAR* playlist, float volume)
{
  XMUTEXLOCK lock(mutex);
  SNDELEMENT* element = FindElement(file, playlist);
  if (!element)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDANIMATIONMANAGER::Play sonido desconocido"));
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s::%s"), playlist, file);
    return;
  }
  element->SetVolume(volume);
  SNDFACTORY* frontend = SNDFACTORY::GetInstance();
  if (frontend)
    frontend->PlaySound(element);
}

void SNDANIMATIONMANAGER::Stop(const XCHAR* file, const XCHAR* playlist)
{
  XMUTEXLOCK lock(mutex);
  SNDELEMENT* element = FindElement(file, playlist);
  if (!element)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDMANAGER::Stop sonido desconocido %s::%s"), playlist, file);
    return;
  }
  SNDFACTORY* frontend = SNDFACTORY::GetInstance();
  if (frontend)
    frontend->StopSound(element);
}

XVECTOR<SNDELEMENT*>* SNDANIMATIONMANAGER::FindPlaylist(const XCHAR* playlist)
{
  XMUTEXLOCK lock(mutex);
  return Find(playlist);
}

XVECTOR<SNDELEMENT*>* SNDANIMATIONMANAGER::Find(const XCHAR* playlist)
{
  if (!playlist)
    return nullptr;
  for (uint32_t index = 0; index < playlists.GetSize(); index++)
  {
    if (!playlists.GetKey(index)->Compare(playlist))
      return playlists.GetElement(index);
  }
  return nullptr;
}

SNDELEMENT* SNDANIMATIONMANAGER::FindElement(const XCHAR* file, const XCHAR* playlist)
{
  XVECTOR<SNDELEMENT*>* list = Find(playlist);
  if (!list || !file)
    return nullptr;
  for (uint32_t index = 0; index < list->GetSize(); index++)
  {
    SNDELEMENT* element = list->FastGet(index);
    if (element && !element->GetName().Compare(file))
      return element;
  }
  return nullptr;
}
