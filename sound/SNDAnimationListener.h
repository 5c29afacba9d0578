// An animation-stack milestone that plays or stops a sound as playback enters or leaves its frame
// range, by its type (SNDANIMATIONLISTENER_*): PLAY plays on entry, STOPONEXIT stops on exit, STOP
// stops on entry, PLAYLIST plays the sound of its key from a playlist on entry. It notifies its
// observers GRPMSG_STARTED (fired), GRPMSG_SOUNDPLAYED and GRPMSG_SOUNDSTOPPED; a character's logic
// controller observes the playlist listeners.
//
// It shares the elements of its sounds: removed by another holder (the game, a caller), an element stays
// there for the listener, which no longer plays nor stops it, saying so in one trace line each time.
//
// It plays and stops through the front end there is at that moment (SNDFACTORY::GetInstance), never one
// it kept: a listener may outlive the front end it loaded its sounds from. Their elements went with that
// front end (removed), so each entry or exit that would play or stop one of them says so in one trace
// line, with or without a front end now; LoadSound and AddSound load a removed sound again from the
// current front end, which plays it from then on.
#pragma once

#include "GRPAnimationStackMilestone.h"
#include "XString.h"

#include <map>
#include <memory>

class SNDELEMENT;

enum SNDANIMATIONLISTENERTYPE : int32_t
{
  SNDANIMATIONLISTENER_PLAY = 1,
  SNDANIMATIONLISTENER_STOPONEXIT = 2,
  SNDANIMATIONLISTENER_STOP = 3,
  SNDANIMATIONLISTENER_PLAYLIST = 8,
};

class SNDANIMATIONLISTENER : public GRPANIMATIONSTACKMILESTONE
{
public:
  // Enabled, type SNDANIMATIONLISTENER_PLAY, local, volume 1.
  SNDANIMATIONLISTENER();
  // Lets go of its shares of the elements.
  ~SNDANIMATIONLISTENER() override;

  int32_t GetSubjectType() override;
  void Clean() override;
  // Counts the entry; every passes-th entry (every one for passes 0 or 1) publishes GRPMSG_STARTED and
  // plays (PLAY and PLAYLIST) or stops (STOP).
  void OnEnter(int64_t ticks) override;
  // SNDANIMATIONLISTENER_STOPONEXIT stops its sound.
  void OnExit(int64_t ticks) override;
  // A listener cannot be disabled: it stays enabled whatever it is told.
  void OnActivate(bool disabled) override;

  // For every type but SNDANIMATIONLISTENER_PLAYLIST: the element of the file (registered, else loaded from
  // the sounds folder) under key 0, given the listener's loop flag and volume. False when it cannot be
  // loaded. An element the key holds already stays, unless it was removed.
  bool LoadSound();
  // A playlist's sample: the element of the file under the key; false when it cannot be loaded or the
  // key is taken by an element that was not removed.
  bool AddSound(uint32_t key, const XSTRING* file);

  const XSTRING& GetFile() const { return file; }
  void SetFile(const XCHAR* text) { file.Set(text); }
  // The sound's or the playlist's name in the description.
  const XSTRING& GetSoundName() const { return soundname; }
  void SetSoundName(const XCHAR* text) { soundname.Set(text); }
  int32_t GetSoundType() const override { return soundtype; }
  void SetSoundType(int32_t type) { soundtype = type; }
  bool IsLoop() const { return loop; }
  void SetLoop(bool flag) { loop = flag; }
  bool IsRemote() const { return isremote; }
  void SetIsRemote(bool flag) { isremote = flag; }
  // A listener that is not local notifies but plays nothing.
  bool IsLocal() const { return islocal; }
  void SetIsLocal(bool flag) { islocal = flag; }
  uint32_t GetKey() const { return key; }
  void SetKey(uint32_t value) { key = value; }
  float GetVolume() const { return volume; }
  void SetVolume(float value) { volume = value; }
  // The element of the key, or null; good as long as the listener.
  SNDELEMENT* GetSound(uint32_t soundkey) const;
  uint32_t GetSoundCount() const { return static_cast<uint32_t>(sounds.size()); }

private:
  void Play();
  void Stop();
  // The element of the file, registered or loaded from the sounds folder, shared; null when it cannot be
  // loaded.
  std::shared_ptr<SNDELEMENT> FindOrLoad(const XSTRING& name);
  // The element under the key, unless the key holds one that was not removed; false then.
  bool Keep(uint32_t soundkey, std::shared_ptr<SNDELEMENT> element);

  XSTRING file;
  XSTRING soundname;
  int32_t soundtype;
  bool loop;
  bool isremote;
  bool islocal;
  uint32_t key;
  float volume;
  // Its sounds by key (0 for a single sound, sample identifiers for a playlist).
  std::map<uint32_t, std::shared_ptr<SNDELEMENT>> sounds;
};
