// The sound system's front end: the one global instance through which the program loads, plays and
// stops sounds. The platform class forwards every operation to its back end; the front end itself keeps
// the active flag the frame loop tests, the registry of live sound instances and the queue of ended
// instances that the per-frame sweep deletes. The class also keeps the process-wide sound switch.
//
// A subscriber of the sound event may delete the front end (DelInstance) from its handler, after End or
// not, as an observer may delete the subject it is told of elsewhere in the engine: the sweep or the End
// that published the event stops there, and nothing of the front end or its back end is touched after.
// The instances still to be deleted when ended are deleted with it; the rest stay their callers', who
// may delete them after. Holders of its elements and its milestone listeners outlive it safely.
#pragma once

#include <atomic>
#include <memory>

#include "GRPWatchable.h"
#include "XBase.h"
#include "XList.h"
#include "XVector.h"

class SNDELEMENT;
class SNDFILE;
class SNDINSTANCE;
class SNDOPENAL;
class SNDRESAMPLER;
class SNDSTREAMELEMENT;
class XMUTEX;
class XPATH;
class XSTRING;

// Above this many live instances each sweep warns.
constexpr uint32_t SNDFACTORY_MAXINSTANCES = 100;

class SNDFACTORY : public GRPWATCHABLE
{
public:
  SNDFACTORY();
  // Deletes the instances still waiting in the deletion queue and still to be deleted when ended
  // (nothing sweeps them any more); the instances left (those of streams, and those kept, their
  // callers') forget it.
  virtual ~SNDFACTORY();
  SNDFACTORY(const SNDFACTORY&) = delete;
  SNDFACTORY& operator=(const SNDFACTORY&) = delete;

  // The global front end; null before the process entry makes it and after it is deleted.
  static SNDFACTORY* GetInstance();
  // Stores the global front end, which DelInstance deletes; one stored before stays its caller's.
  static void SetInstance(SNDFACTORY* factory);
  // Deletes the global front end, when there is one, and clears it. On the thread that sweeps (the main
  // thread), a handler of the sound events included.
  static void DelInstance();

  // The process-wide sound switch (on at load), kept here so that every sound user reads it, the
  // readers below the application included: the application sets it from its configuration, and
  // while it is off nothing loads sounds. Any thread.
  static bool GetGlobalSoundActive() { return globalsoundactive.load(); }
  static void SetGlobalSoundActive(bool active) { globalsoundactive.store(active); }

  // Loads the file of that name from the folder: decoded whole (static) or opened for streaming. A name
  // already registered gives the registered element unchanged. Null when it cannot be loaded. The
  // element is the sound system's: the pointer is good until the element is removed (by anyone) and the
  // sweep after that has run, unless a share of it (ShareFile) keeps it.
  // Calls out to nothing: the factory's own elements.
  virtual SNDELEMENT* AddFile(const XPATH& folder, const XCHAR* name, bool stream);
  SNDELEMENT* AddFile(const XPATH& folder, const XSTRING* name, bool stream);
  // The element registered under exactly that name in the static or stream registry, or null; removed,
  // an element is not found any more. Good as long as AddFile's.
  // Calls out to nothing: the factory's own elements.
  virtual SNDELEMENT* GetFile(const XCHAR* name, bool stream);
  SNDELEMENT* GetFile(const XSTRING* name, bool stream);
  // The element of that name, as GetFile finds it or else as AddFile loads it, shared with the caller:
  // it lives as long as the share, whoever removes it meanwhile, and once removed every operation of the
  // sound system and every setting refuses it. The share is taken under the sound mutex, so that a
  // removal on another thread cannot come between. Null when it cannot be loaded, or when another thread
  // removed it between its load and the share. Any thread.
  std::shared_ptr<SNDELEMENT> ShareFile(const XPATH& folder, const XCHAR* name, bool stream);
  // Stops the element and takes it out of its registry at once: its name is not found any more, and
  // loads again as a new element. The sweep after that deletes it, or lets go of its sound while a holder
  // shares it. False without a back end, and for an element removed already.
  virtual bool RemoveFile(SNDELEMENT* element);
  // An empty stream element the caller fills with AddData, and ends with EndData, registered with the
  // back end.
  virtual SNDSTREAMELEMENT* CreateStreamElement();
  // Starts a playing of the element on a free source. The instance of a static element is the sound
  // system's: valid until the end of the sweep in which its sound ends or is stopped (unless its caller
  // keeps it: SNDINSTANCE::SetDeleteWhenEnded), or until the front end is deleted. The instance of a
  // stream is the caller's, who deletes it when it likes: in a handler of the sound events (the ended
  // event that names it too), after End, after the front end is deleted. Null when no source is free,
  // between End and Ini, or when the element was removed.
  virtual SNDINSTANCE* PlaySound(SNDELEMENT* element);
  // Stops the element's current playing; the element can be played again at once. The ended event of a
  // playing stopped so names no instance: its caller deletes a kept instance itself.
  virtual void StopSound(SNDELEMENT* element);
  // Pauses the element's current playing; its instance, or null when it is not playing. A stream stays
  // paused in every state: in its pre-roll, playing, or run dry while its data is late.
  virtual SNDINSTANCE* PauseSound(SNDELEMENT* element);
  // Resumes the element's paused playing, heard on from where it paused; its instance, or null when it
  // is not paused.
  virtual SNDINSTANCE* ResumeSound(SNDELEMENT* element);
  virtual bool IsAnyPlaying();
  virtual void StopAll();
  virtual void SetMasterVolume(float volume);
  virtual float GetMasterVolume();
  // Starts the sound system (active from now on) and stops it (inactive: every playing ends, its end
  // published, and its source is free again; nothing pumps streams, and nothing plays, until the next
  // Ini).
  virtual void Ini();
  virtual void End();
  // Calls out to nothing: the platform's resampler object, made.
  virtual SNDRESAMPLER* CreateResampler() = 0;
  virtual SNDFILE* CreateFile() = 0;
  // Deletes a file made by CreateFile; null is ignored.
  virtual void DeleteFile(SNDFILE* file) = 0;
  // Releases the sources whose sounds ended and deletes removed elements.
  virtual void Update();
  // False when no audio device could be opened: the program runs without sound.
  virtual bool HasDevice();

  // The per-frame sweep of the main thread, called without the sound mutex held: Update (which publishes
  // with no lock held), then every ended instance is deleted that is still to be deleted when ended; warns
  // when more than SNDFACTORY_MAXINSTANCES instances live. Stops after Update when a subscriber of what it
  // published deleted the front end.
  void Sweep();
  bool IsActive() const { return active; }

  // Called by an instance whose sound ended; an instance queued twice is deleted once, and one kept
  // since (no longer to be deleted when ended) is left to its caller.
  void QueueForDeletion(SNDINSTANCE* instance);
  // Called by every instance when it is made and when it is deleted.
  void RegisterInstance(SNDINSTANCE* instance);
  void ForgetInstance(SNDINSTANCE* instance);
  uint32_t GetInstanceCount();
  // The back end is about to delete its sources and elements: every live instance forgets the ones it
  // played on, and plays no more.
  void ForgetSources();

  // The back end that serves this front end, from its construction to its deletion, End or not; it sets
  // itself here.
  SNDOPENAL* GetBackEnd() const { return backend; }
  void SetBackEnd(SNDOPENAL* openal) { backend = openal; }
  // The back end's sound mutex, which also guards the registry and the queue; null without back end (none
  // could be made, or it is deleted).
  XMUTEX* GetMutex() const;

protected:
  void SetActive(bool flag) { active = flag; }
  void Clean();

private:
  // Deletes each instance of the list that is still to be deleted when ended, and empties the list.
  static void DeleteEnded(XLIST<SNDINSTANCE*>& queued);

  SNDOPENAL* backend;
  XVECTOR<SNDINSTANCE*> instances;
  XLIST<SNDINSTANCE*> deletionqueue;
  bool active;

  static std::atomic<bool> globalsoundactive;
};
