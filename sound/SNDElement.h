// One loaded sound, registered by its file name in the back end and played any number of times. It
// carries the loop flag, volume and pitch that each new playing copies to its source. Elements are
// shared by name: a loading thread may set them while the main thread plays, so the three are atomic;
// so is the duration, which a stream's thread sets while its caller may read it.
#pragma once

#include "XString.h"

#include <atomic>

class SNDFILE;

class SNDELEMENT
{
public:
  // Volume and pitch 1.
  SNDELEMENT();
  virtual ~SNDELEMENT() = default;
  SNDELEMENT(const SNDELEMENT&) = delete;
  SNDELEMENT& operator=(const SNDELEMENT&) = delete;

  // This base only stores the values.
  virtual void SetLoop(bool flag) { loop = flag; }
  virtual bool IsLoop() { return loop; }
  virtual void SetVolume(float value) { volume = value; }
  virtual float GetVolume() { return volume; }
  virtual void SetPitch(float value) { pitch = value; }
  virtual float GetPitch() { return pitch; }
  virtual void SetFile(SNDFILE* newfile) { file = newfile; }

  // The volume the next playing copies to its source; a copy already playing keeps its own.
  void SetPlayVolume(float value) { volume = value; }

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

  XSTRING name;
  SNDFILE* file;
  std::atomic<bool> loop;
  std::atomic<float> volume;
  std::atomic<float> pitch;
  std::atomic<float> duration;
  int32_t samplecount;
  bool stream;
};
