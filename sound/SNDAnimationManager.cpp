/*
 * Keeps named lists of shared sound elements and plays or stops one of them by file and playlist
 * name. Add searches the list under the manager's lock, loads without it and searches again before
 * storing. Play and Stop take their own share of the element under the lock, let the lock go and
 * only then turn to the front end, so the manager's lock is not held during a front end call.
 */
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
#include <utility>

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
  // The constructor is private; a lambda inside a member function may still call it, which lets
  // the guarded instance make the object.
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
  // Cleared by hand because members are destroyed after this body, when the mutex would already be
  // gone.
  playlists.clear();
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
  {
    XMUTEXLOCK lock(mutex);
    PLAYLIST* list = Find(playlist);
    if (!list)
    {
      // Held by pointer, so the address in list stays good when the vector grows. A playlist made
      // here stays, empty, if the load below fails; FindPlaylist then gives an empty list, not
      // null.
      std::unique_ptr<PLAYLIST> made(new (std::nothrow) PLAYLIST);
      if (!made)
        return;
      made->name.Set(playlist);
      list = made.get();
      playlists.push_back(std::move(made));
    }
    for (const std::shared_ptr<SNDELEMENT>& element : list->elements)
    {
      if (!element->IsRemoved() && !element->GetName().Compare(file))
        return;
    }
  }
  // Loaded without the manager's lock, which the sound system's calls must not hold: a subscriber of its
  // events may play from a playlist.
  SNDFACTORY* frontend = SNDFACTORY::GetInstance();
  std::shared_ptr<SNDELEMENT> loaded = frontend ? frontend->ShareFile(folder, file, false) : nullptr;
  if (!loaded)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDMANAGER::Add(%s,%s) : unable to add sound"), file, playlist);
    return;
  }
  XMUTEXLOCK lock(mutex);
  // Searched again because the lock was let go for the load.
  PLAYLIST* list = Find(playlist);
  if (!list)
    return;
  // Another thread may have added the file meanwhile; a removed element of the name gives its place.
  for (std::shared_ptr<SNDELEMENT>& element : list->elements)
  {
    if (element->GetName().Compare(file))
      continue;
    if (!element->IsRemoved())
      return;
    // Replaced in place, so the playlist keeps its order; the removed element lives on while
    // someone else shares it.
    element = std::move(loaded);
    return;
  }
  list->elements.push_back(std::move(loaded));
}

void SNDANIMATIONMANAGER::Play(const XCHAR* file, const XCHAR* playlist, float volume)
{
  // This share keeps the element alive after FindElement has let the lock go, even if Add replaces
  // it in the playlist meanwhile.
  const std::shared_ptr<SNDELEMENT> element = FindElement(file, playlist);
  if (!element)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDANIMATIONMANAGER::Play sonido desconocido"));
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("%s::%s"), playlist, file);
    return;
  }
  SNDFACTORY* frontend = SNDFACTORY::GetInstance();
  // Under the sound mutex, so that no removal comes between the test and the playing.
  XMUTEXLOCK lock(frontend ? frontend->GetMutex() : nullptr);
  if (element->IsRemoved())
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDANIMATIONMANAGER::Play : the sound %s::%s was removed"),
                       playlist, file);
    return;
  }
  element->SetVolume(volume);
  if (frontend)
    frontend->PlaySound(element.get());
}

void SNDANIMATIONMANAGER::Stop(const XCHAR* file, const XCHAR* playlist)
{
  const std::shared_ptr<SNDELEMENT> element = FindElement(file, playlist);
  if (!element)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDMANAGER::Stop sonido desconocido %s::%s"), playlist, file);
    return;
  }
  // A removed element is refused there.
  if (SNDFACTORY* frontend = SNDFACTORY::GetInstance())
    frontend->StopSound(element.get());
  // Without a front end, the element went with the one it was loaded from.
  else if (element->IsRemoved())
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("SNDANIMATIONMANAGER::Stop : the sound %s::%s was removed"),
                       playlist, file);
}

const std::vector<std::shared_ptr<SNDELEMENT>>* SNDANIMATIONMANAGER::FindPlaylist(const XCHAR* playlist)
{
  XMUTEXLOCK lock(mutex);
  PLAYLIST* list = Find(playlist);
  return list ? &list->elements : nullptr;
}

SNDANIMATIONMANAGER::PLAYLIST* SNDANIMATIONMANAGER::Find(const XCHAR* playlist)
{
  if (!playlist)
    return nullptr;
  // Names are unique, since Add makes a playlist only after this search failed under the same
  // lock.
  for (const std::unique_ptr<PLAYLIST>& list : playlists)
  {
    if (!list->name.Compare(playlist))
      return list.get();
  }
  return nullptr;
}

std::shared_ptr<SNDELEMENT> SNDANIMATIONMANAGER::FindElement(const XCHAR* file, const XCHAR* playlist)
{
  XMUTEXLOCK lock(mutex);
  PLAYLIST* list = Find(playlist);
  if (!list || !file)
    return nullptr;
  for (const std::shared_ptr<SNDELEMENT>& element : list->elements)
  {
    // Compare gives 0 for equal names. A removed element is returned too, which lets Play report
    // it as removed and not as unknown.
    if (!element->GetName().Compare(file))
      return element;
  }
  return nullptr;
}
