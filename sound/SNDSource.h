// One voice of the back end's pool: bound to at most one element (the sound it plays) and one instance
// (the caller's handle on that playing). This base plays nothing.
#pragma once

#include "XBase.h"

class SNDELEMENT;
class SNDINSTANCE;

class SNDSOURCE
{
public:
  SNDSOURCE();
  virtual ~SNDSOURCE() = default;
  SNDSOURCE(const SNDSOURCE&) = delete;
  SNDSOURCE& operator=(const SNDSOURCE&) = delete;

  // Calls out to nothing: the sound library's source.
  virtual void Stop() {}
  virtual void Pause() {}
  virtual void Play() {}
  virtual void SetLoop(bool) {}
  // Whether the source still counts as playing or paused; tells the instance when its sound ended.
  virtual bool Update() { return false; }
  // Counts as playing or paused (as the last update or play left it), without asking the sound library.
  // Calls out to nothing: the sound library's source.
  virtual bool IsActive() const { return false; }
  // Calls out to nothing: the sound library's source.
  virtual bool IsStopped() { return false; }
  virtual bool IsPaused() { return false; }
  // Calls out to nothing: the sound library's source.
  virtual void SetVolume(float) {}
  // Calls out to nothing: the sound library's source.
  virtual float GetVolume() { return 0.0f; }
  virtual void SetPitch(float) {}
  virtual float GetPitch() { return 0.0f; }
  void SetElement(SNDELEMENT* bound) { element = bound; }
  SNDELEMENT* GetElement() const { return element; }
  virtual void SetSecondOffset(float) {}
  virtual void SetSampleOffset(int32_t) {}

  void SetInstance(SNDINSTANCE* bound) { instance = bound; }
  SNDINSTANCE* GetInstance() const { return instance; }
  // The playing flag of the bound instance; false without one.
  bool IsInstancePlaying() const;

protected:
  void Clean();

private:
  SNDELEMENT* element;
  SNDINSTANCE* instance;
};
