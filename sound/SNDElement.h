// One loaded sound, registered by its file name in the back end and played any number of times. It
// carries the loop flag, volume and pitch that each new playing copies to its source. Elements are
// shared by name: a loading thread may set them while the main thread plays, so the three are atomic;
// so is the duration, which a stream's thread sets while its caller may read it.
//
// Who holds it: the back end, from its load until its removal (RemoveFile) has been swept; besides, every
// holder that keeps it past a call (a milestone listener, a playlist, an instance, a caller through the
// front end's ShareFile) holds a share, and the element lives as long as a share of it does. Once removed
// it is no longer found by name, lets go of its sound at the next sweep, and refuses every setting and
// every operation of the sound system with one trace line: a holder that still has it reaches only that.
#pragma once

#include "XString.h"

#include <atomic>
#include <memory>

class SNDFILE;

class SNDELEMENT : public std::enable_shared_from_this<SNDELEMENT>
{
public:
  // Volume and pitch 1.
  SNDELEMENT();
  virtual ~SNDELEMENT() = default;
  SNDELEMENT(const SNDELEMENT&) = delete;
  SNDELEMENT& operator=(const SNDELEMENT&) = delete;

  // This base only stores the values; removed, it refuses them.
  virtual void SetLoop(bool flag);
  virtual bool IsLoop() { return loop; }
  virtual void SetVolume(float value);
  virtual float GetVolume() { return volume; }
  virtual void SetPitch(float value);
  virtual float GetPitch() { return pitch; }
  virtual void SetFile(SNDFILE* newfile) { file = newfile; }

  // The volume the next playing copies to its source; a copy already playing keeps its own. Removed, it
  // refuses it.
  void SetPlayVolume(float value);

  // Set once, by the back end that removes it (or that goes while a holder still shares it). Any thread.
  bool IsRemoved() const { return removed; }
  void SetRemoved() { removed = true; }

  // The file name it was loaded from, without folder: the registry key.
  const XSTRING& GetName() const { return name; }
  void SetName(const XSTRING& text) { name.Set(text); }
  SNDFILE* GetFile() const { return file; }
  // Seconds: a static sound's length; for a stream, what its current (or last) playing has queued.
  float GetDuration() const { return duration; }
  void SetDuration(float seconds) { duration = seconds; }
  // Sample frames (per channel).
  int32_t GetSampleCount() const { return samplecount; }
  void SetSampleCount(int32_t count) { samplecount = count; }
  bool IsStream() const { return stream; }

protected:
  void Clean();
  void SetStream(bool flag) { stream = flag; }
  // True, with one trace line naming the method and the sound, when the element was removed.
  bool Refuses(const XCHAR* method) const;

  XSTRING name;
  SNDFILE* file;
  std::atomic<bool> loop;
  std::atomic<float> volume;
  std::atomic<float> pitch;
  std::atomic<float> duration;
  int32_t samplecount;
  bool stream;

private:
  std::atomic<bool> removed;
};
