// Named playlists of sound elements, filled by the scene reader from a description's media section: a
// singleton that the reader's thread fills while the main thread may play from it, so it keeps its own
// lock. It shares the elements of its playlists: removed by another holder (the game, a caller), an
// element stays in its playlists, which no longer play it, saying so in one trace line, until its name is
// added to them again as a new element. It plays and loads through the front end there is at that
// moment: when the front end is deleted its elements go with it (removed), and added again they load
// from the next one.
#pragma once

#include "XString.h"

#include <memory>
#include <vector>

class SNDELEMENT;
class XMUTEX;
class XPATH;

class SNDANIMATIONMANAGER
{
public:
  // The manager, made on first use; null when that allocation fails, and while the manager is being
  // deleted.
  static SNDANIMATIONMANAGER* GetInstance();
  // Deletes the playlists (letting go of their elements) and the manager; false when there was none.
  static bool DelInstance();

  // Through DelInstance.
  ~SNDANIMATIONMANAGER();
  SNDANIMATIONMANAGER(const SNDANIMATIONMANAGER&) = delete;
  SNDANIMATIONMANAGER& operator=(const SNDANIMATIONMANAGER&) = delete;

  // Loads the file (static) through the sound front end into the playlist, made when new; a file already
  // in it is not added twice, unless its element was removed since, which the new one replaces. A file
  // that cannot be loaded leaves the playlist as it was ("SNDMANAGER::Add(%s,%s) : unable to add sound").
  void Add(const XPATH& folder, const XCHAR* file, const XCHAR* playlist);
  // Plays the playlist's element of that file at the volume; two trace lines when there is none, one
  // when it was removed.
  void Play(const XCHAR* file, const XCHAR* playlist, float volume);
  void Stop(const XCHAR* file, const XCHAR* playlist);
  // The elements of the playlist of that name, in the order added, or null when there is none; good
  // until the manager is deleted or the playlist changes.
  const std::vector<std::shared_ptr<SNDELEMENT>>* FindPlaylist(const XCHAR* playlist);

private:
  struct PLAYLIST
  {
    XSTRING name;
    std::vector<std::shared_ptr<SNDELEMENT>> elements;
  };

  SNDANIMATIONMANAGER();

  // The caller holds the lock.
  PLAYLIST* Find(const XCHAR* playlist);
  std::shared_ptr<SNDELEMENT> FindElement(const XCHAR* file, const XCHAR* playlist);

  // Each one held by the manager alone, at an address that stays while it lives.
  std::vector<std::unique_ptr<PLAYLIST>> playlists;
  XMUTEX* mutex;
};
