// A scene's lock, which only the thread drawing a frame of the scene takes within that frame: any other
// thread (a loader that builds into the scene) waits for the frame to end, so that what it changes joins
// between two frames. The thread drawing holds the lock only while it reads its lists, never across a
// call out.
//
// The wait of another thread wakes for each way it can end:
// - the frame ends: the thread takes the lock. The next frame begins only once every thread that waited
//   for that end has had it, so that a thread drawing frames back to back never starves them (a lock
//   eventually fair between the drawing thread and the others);
// - the waiting thread is asked to stop (XTHREAD::GetStopToken: a loader task stopped or deleted, from a
//   call of the frame too): it waits for the frame no more and takes the lock as soon as the drawing
//   thread is out of its lists, so that its run can end while the frame waits for it. What it changes
//   then joins within the frame, whose walks read their lists again at each step;
// - the lock ends (End: the scene's deletion, from within its own frame too): the wait answers false,
//   touching nothing but its share of the lock.
//
// Held by shares (std::shared_ptr): the scene holds one, each Lock holds one while it waits, and each
// frame (FRAME) one until it ends, so that the scene may go meanwhile. The mutex it holds is the
// scene's, and goes with the last share.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class XMUTEX;

class GRPFRAMELOCK
{
public:
  // Makes the mutex through the platform factory; without one (no factory, no memory) Lock takes
  // nothing and answers true, and frames wait for nothing.
  GRPFRAMELOCK();
  ~GRPFRAMELOCK();
  GRPFRAMELOCK(const GRPFRAMELOCK&) = delete;
  GRPFRAMELOCK& operator=(const GRPFRAMELOCK&) = delete;

  // The mutex Lock takes, for the scene's own walks (which run within its frames); null without one.
  XMUTEX* GetMutex() const { return mutex; }

  // Takes the lock, waiting as said above; re-entrant for its holder. False, without the lock, once
  // the lock has ended (before or during the wait): the caller then touches nothing of the scene.
  bool Lock();
  // Releases one Lock that answered true.
  void Unlock();
  // The scene goes: every wait answers false, now and from now on. The scene's last step.
  void End();
  // How many threads wait for a frame to end; read from any thread.
  uint32_t GetWaitingCount() const;

  // One frame of the calling thread, for its scope: it begins under the lock (after the change another
  // thread is making, and after those that waited for the last frame's end), and marks the thread as
  // one that workers may wait for (XTHREAD::BeginWaitedFor) until it ends. It holds a share of the lock,
  // so it ends whether or not the scene is still there.
  class FRAME
  {
  public:
    explicit FRAME(std::shared_ptr<GRPFRAMELOCK> lock);
    ~FRAME();
    FRAME(const FRAME&) = delete;
    FRAME& operator=(const FRAME&) = delete;

  private:
    const std::shared_ptr<GRPFRAMELOCK> lock;
    bool begun;
  };

private:
  bool BeginFrame();
  void EndFrame();
  // Under the guard: one thread let in by a frame's end has taken the lock, or left without it.
  void LeaveAdmitted();

  XMUTEX* mutex;
  // Guards what follows; held for a few instructions at a time, and by the waits.
  mutable std::mutex guard;
  std::condition_variable_any changed;
  // The frames in progress, and the thread drawing them.
  uint32_t frames;
  std::thread::id drawing;
  // How many frames have ended: a waiter tells its own frame's end by it.
  uint64_t frameends;
  // Threads waiting for the end of the frame in progress, and threads let in by the last end that have
  // not yet taken the lock: the next frame waits for them.
  uint32_t waiting;
  uint32_t admitted;
  bool ended;
};
