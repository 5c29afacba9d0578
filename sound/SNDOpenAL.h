// The sound system on OpenAL: the audio device and context, a pool of 32 sources, the registries of
// static and stream elements, loading through the front end's file factory, playing on free sources
// with an instance per playing, and the per-frame release of sources whose sounds ended (publishing
// the sound event SNDEVENT_TYPE). The thread "SNDTHREAD" pumps the playing streams every 10 ms.
//
// Every operation takes the sound mutex (recursive): the game's load thread adds and plays sounds
// while the main thread updates, and the stream thread pumps. Decoding a static file runs outside it,
// and so does every publication of the sound event: the walks that release ended sources (Update, End,
// the release of removed elements) take the mutex for each source and release it before they publish
// its end, so that a subscriber may wait for another thread that plays a sound, or delete the back end.
// The stream thread's work (pumping the playing streams) is all under the mutex and publishes nothing.
// The mutex is shared: every element the back end makes holds it, so that it can still take it once the
// back end has gone. The stream thread waits for it in the mutex's queue, handed it at the first release
// after it has waited a millisecond however soon its holder takes it again, so that a thread holding it
// back to back cannot starve a stream. It stops waiting once the back end is ending (it looks every
// 10 ms), so that a deletion made by a thread that holds the mutex can still end the stream thread.
//
// A subscriber of the sound event may delete the front end, and the back end with it, from its handler
// (it may as well end the sound system first): the sweep, or End, that published the event stops there,
// as a subject's publication does. No further subscriber hears of that event, nothing of the back end is
// touched after, and what the sweep had still to do (other ended sounds, removed elements) is done by the
// deletion: instances are deleted or left to their callers, elements released, as when the front end is
// deleted at any other time. The back end is deleted on the thread that sweeps (the main thread): the
// walks learn of a deletion made by their own thread only.
#pragma once

#include "GRPWatchable.h"
#include "XPath.h"
#include "XSubject.h"
#include "XVector.h"

#include <atomic>
#include <memory>
#include <vector>

class SNDELEMENT;
class SNDFACTORY;
class SNDINSTANCE;
class SNDOPENALELEMENT;
class SNDOPENALSOURCE;
class SNDOPENALSTREAMELEMENT;
class SNDSTREAMELEMENT;
class XMUTEX;
class XTHREAD;

constexpr int32_t SNDOPENAL_SOURCES = 32;
// The stream thread's group.
constexpr int32_t SNDOPENAL_THREADGROUP = 1;

class SNDOPENAL : public XSUBJECT, public GRPWATCHABLE
{
public:
  // Opens the default audio device and its context, makes the sources and starts the stream thread.
  // Without a device (or context) there are no sources and the system runs silent: HasDevice is false.
  explicit SNDOPENAL(SNDFACTORY* owner);
  // Ends the thread, stops and deletes everything (the instances of static sounds still bound to a
  // source among it), closes the device. A stream's instance stays its caller's: it forgets its source
  // and element. An element a holder still shares, registered, waiting for the sweep or swept already, is
  // removed and without its sound: it keeps the sound mutex alone, and refuses everything. Withdraws the
  // sound event when End has not.
  ~SNDOPENAL() override;

  // Registers the sound event with the publisher; active: the stream thread pumps the playing streams,
  // and PlaySound plays.
  void Ini();
  // Inactive: nothing pumps and nothing plays until the next Ini. Every playing ends as an update would
  // end it: its instance is told (it plays no more), its end is published (a subscriber may delete the
  // instance the event names, or the front end), its source is free again; then the sound event is
  // withdrawn. The back end stays its front end's until it is deleted.
  void End();

  // Loads "folder/name" as a static element (decoded whole) or a stream element (opened); an element
  // already registered under the name is returned unchanged. Null, with "Couldn't load %s", when it
  // cannot be loaded.
  SNDELEMENT* AddFile(const XPATH& folder, const XCHAR* name, bool stream);
  // The first element registered under exactly that name, or null.
  SNDELEMENT* GetFile(const XCHAR* name, bool stream);
  // Stops the element and takes it out of its registry at once (its name is free for a new load); the
  // next Update releases every source still bound to it and lets go of it: deleted, unless a holder
  // shares it, which keeps it removed and without its sound. True; false, with one trace line, for an
  // element that is not registered (removed already). True for null, which changes nothing.
  bool RemoveFile(SNDELEMENT* element);
  SNDSTREAMELEMENT* CreateStreamElement();
  // Plays the element on the first free source (stopped, nothing bound): a static one at once, a stream
  // once the stream thread has queued its pre-roll. Null when none is free ("No available Source : %s";
  // silent without a device), when a stream is already playing, outside Ini and End (one trace line), or
  // when the element is not registered (removed; one trace line).
  SNDINSTANCE* PlaySound(SNDELEMENT* element);
  // Stops the element's current playing and hands its instance the ended event; the next Update
  // publishes it, naming no instance. The element can be played again at once: a stream lets go of the
  // stopped playing's data, and a later StopSound, PauseSound or setting reaches the new playing.
  // Nothing, with one trace line, for an element that is not registered.
  void StopSound(SNDELEMENT* element);
  // Pauses the element's current playing: a static sound while its source plays, a stream from its
  // PlaySound to its end (in its pre-roll, playing, or run dry). Its instance, marked paused; null when
  // there is no such playing, or (with one trace line) when the element is not registered.
  SNDINSTANCE* PauseSound(SNDELEMENT* element);
  // Resumes the element's paused playing where it paused; its instance, no longer marked paused; null
  // when it is not paused, or (with one trace line) when the element is not registered.
  SNDINSTANCE* ResumeSound(SNDELEMENT* element);
  bool IsAnyPlaying();
  void StopAll();
  void SetMasterVolume(float volume);
  float GetMasterVolume() const { return mastervolume; }
  // Main thread, once a frame, without the sound mutex held: releases every source whose sound ended or
  // was stopped (handing its instance the ended event, then publishing it), finishes ended streams, lets
  // go of removed elements. A subscriber may delete the instance an ended event names (a stream's, or one
  // its caller keeps) or any other, remove the element or any other, or play it again while it is
  // registered; or delete the front end, which ends the update there. Each source is released at most
  // once an update, and each end published once.
  void Update();

  bool HasDevice() const { return device != nullptr; }
  bool IsActive() const { return active; }
  XMUTEX* GetMutex() const { return mutex.get(); }
  // For what may outlive the back end (its elements), or hold the mutex through a call that deletes it.
  const std::shared_ptr<XMUTEX>& ShareMutex() const { return mutex; }
  // The pool (empty without a device); a test looks at it under the mutex.
  XVECTOR<SNDOPENALSOURCE*>& GetSources() { return sources; }
  uint32_t GetStaticCount();
  uint32_t GetStreamCount();

private:
  void Clean();
  bool OpenDevice();
  void CloseDevice();
  SNDELEMENT* AddStaticFile(const XPATH& path, const XCHAR* name);
  SNDELEMENT* AddStreamFile(const XPATH& path, const XCHAR* name);
  SNDELEMENT* FindElement(const XCHAR* name, bool stream);
  // True, with one trace line naming the method, for a removed element (registered no longer).
  static bool Refuses(SNDELEMENT* element, const XCHAR* method);
  // Stops the element's current playing, handing its instance the ended event.
  void StopPlaying(SNDELEMENT* element);
  // Releases every source that is bound (End): each one's playing ends as in Update. False when a
  // subscriber deleted the back end meanwhile.
  bool ReleaseAll();
  // Walks the pool, backwards or forwards, releasing each source whose playing has ended as `ended`
  // (called under the sound mutex) says: the source is freed under the mutex, then its end is published
  // without it. False, the walk stopped untouched, once a subscriber deleted the back end.
  template <class ENDED> bool ReleaseEach(bool backwards, ENDED ended);
  SNDOPENALSOURCE* FindFreeSource();
  // The source the element currently plays on, or null.
  SNDOPENALSOURCE* FindCurrentSource(SNDELEMENT* element);
  // Under the sound mutex: the source is free again (a stream's lets go of its playing first), the ended
  // event handed to its instance, nothing bound; the instance, or null, for the end its caller publishes.
  SNDINSTANCE* ReleaseSource(SNDOPENALSOURCE* source);
  // The stream lets go of its playing: its buffers are released, its source forgotten, its file starts
  // over.
  void EndPlaying(SNDOPENALSTREAMELEMENT* stream);
  // A removed element: every source still bound to it lets go, then it lets go of its sound. False when a
  // subscriber deleted the back end meanwhile.
  bool DeleteElement(const std::shared_ptr<SNDELEMENT>& element);
  // Marks the element removed and lets go of its sound, once no source holds it.
  static void ReleaseElement(SNDELEMENT* element);
  static void StreamThread(void* param);

  void* device;
  void* context;
  float mastervolume;
  // Between Ini and End; read by the stream thread under the mutex.
  std::atomic<bool> active;
  SNDFACTORY* owner;
  XVECTOR<SNDOPENALSOURCE*> sources;
  // The registries hold a share of each element from its load to its removal, the removal queue from its
  // removal until the Update after has let go of it.
  std::vector<std::shared_ptr<SNDOPENALELEMENT>> staticelements;
  std::vector<std::shared_ptr<SNDOPENALSTREAMELEMENT>> streamelements;
  std::vector<std::shared_ptr<SNDELEMENT>> removalqueue;
  XTHREAD* thread;
  // Set by the destructor before it ends the stream thread: the thread stops waiting for the mutex.
  std::atomic<bool> ending;
  std::shared_ptr<XMUTEX> mutex;
  // The sound event is registered (from Ini to End).
  bool registered;
};
