// One playing of an element: the caller's handle, bound to the source that plays it. An ended event
// clears its playing flag and, unless it serves a stream, queues it on the front end, which deletes it at
// the end of that frame's sweep.
//
// Who deletes it: the sound system, when it is to be deleted when ended (the playing of a static sound)
// and still is when the sweep after its end runs, or the front end when it goes first. Otherwise (a
// stream's playing, or one whose caller cleared that flag to keep it, at any moment before that sweep)
// the caller that received it from PlaySound, and only the caller, whenever it likes: in a handler of the
// sound events, the ended event that names it included, after the front end's End, before the front end
// goes or after it.
//
// It shares its element: the element it played stays there for it, removed or not, until the instance
// goes or the back end does.
//
// Threads: the flags (playing, paused, delete when ended) are atomic, so that a caller may read them
// from any thread while the stream thread or the main thread changes them; that is how a caller learns
// that its stream ended. Source and element are the sound system's: read them under the sound mutex.
#pragma once

#include "XObserver.h"

#include <atomic>
#include <memory>

class SNDELEMENT;
class SNDFACTORY;
class SNDSOURCE;

class SNDINSTANCE : public XOBSERVER
{
public:
  // Playing, to be deleted when it ends; registered with the front end.
  SNDINSTANCE(SNDFACTORY* owner, SNDSOURCE* source, std::shared_ptr<SNDELEMENT> element);
  // Detaches, unless a derived destructor did already.
  ~SNDINSTANCE() override;

  // Sound events only, and of those only ended ones: playing ends, paused takes the source's state, and
  // the instance queues itself for deletion when it should.
  void HandleEvent(XEVENT* event) override;

  bool IsPlaying() const { return playing; }
  void SetPlaying(bool flag) { playing = flag; }
  // Its source was paused and not played since (PauseSound, ResumeSound); once ended, whether its source
  // was paused when it ended.
  bool IsPaused() const { return paused; }
  void SetPaused(bool flag) { paused = flag; }
  bool IsDeleteWhenEnded() const { return deletewhenended; }
  // Under the sound mutex, so that the sweep, which decides by the flag as it stands when it runs, is
  // either wholly before or wholly after it.
  void SetDeleteWhenEnded(bool flag);
  SNDFACTORY* GetOwner() const { return owner; }
  // Null once the back end deleted its sources and elements before the instance went.
  SNDSOURCE* GetSource() const { return source; }
  SNDELEMENT* GetElement() const { return element.get(); }
  // The back end deletes its sources and lets go of its elements: nothing plays any more.
  void ForgetPlaying();
  // The front end is deleted first: the instance's deletion no longer tells it.
  void ForgetOwner() { owner = nullptr; }

protected:
  // Leaves its source, when still bound to it, and the front end's registry and queue, under the sound
  // mutex; once only. A derived class calls it first thing in its own destructor: the stream thread and
  // the main thread reach an instance through its source, under that mutex, and must never find one
  // whose derived part is already being destroyed.
  void Detach();

private:
  SNDFACTORY* owner;
  SNDSOURCE* source;
  std::shared_ptr<SNDELEMENT> element;
  std::atomic<bool> playing;
  std::atomic<bool> paused;
  std::atomic<bool> deletewhenended;
};
