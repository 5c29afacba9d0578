// Named playlists of sound elements, filled by the scene reader from a description's media section: a
// singleton that the reader's thread fills while the main thread may play from it, so it keeps its own
// lock. The elements belong to the sound back end.
#pragma once

#include "XMap.h"
#include "XString.h"
#include "XVector.h"

class SNDELEMENT;
class XMUTEX;
class XPATH;

class SNDANIMATIONMANAGER
{
public:
  // The manager, made on first use; null only when that allocation fails.
  static SNDANIMATIONMANAGER* GetInstance();
  // Deletes the playlists (not their elements) and the manager; false when there was none.
  static bool DelInstance();

  // Through DelInstance.
  ~SNDANIMATIONMANAGER();
  SNDANIMATIONMANAGER(const SNDANIMATIONMANAGER&) = delete;
  SNDANIMATIONMANAGER& operator=(const SNDANIMATIONMANAGER&) = delete;

  // Loads the file (static) through the sound front end into the playlist, made when new; a file already
  // in it is not added twice. A file that cannot be loaded leaves the playlist as it was
  // ("SNDMANAGER::Add(%s,%s) : unable to add sound").
  void Add(const XPATH& folder, const XCHAR* file, const XCHAR* playlist);
  // Plays the playlist's element of that file at the volume; two trace lines when there is none.
  void Play(const XCHAR* file, const XCHAR* playlist, float volume);
  void Stop(const XCHAR* file, const XCHAR* playlist);
  // The playlist of that name, or null.
  XVECTOR<SNDELEMENT*>* FindPlaylist(const XCHAR* playlist);

private:
  SNDANIMATIONMANAGER();

  // The caller holds the lock.
  XVECTOR<SNDELEMENT*>* Find(const XCHAR* playlist);
  SNDELEMENT* FindElement(const XCHAR* file, const XCHAR* playlist);

  XMAP<XSTRING*, XVECTOR<SNDELEMENT*>*> playlists;
  XMUTEX* mutex;
};
