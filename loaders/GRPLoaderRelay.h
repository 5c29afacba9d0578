// The turn of a loader's relay: the loader and its tasks publish their notifications on the tasks'
// threads, one at a time, each in the turn, and the thread that has the turn may take it again within
// it (a publication that leads to another). The loader and each of its tasks hold a share of it, as
// does every publication in progress, so that the loader or a task deleted from within a publication
// leaves the turn whole to it.
//
// A thread that has the turn and waits for a task's run to end (an observer of the loader or of a
// task stops or deletes that task, or deletes the loader) would wait for ever for that run's own
// publications, which wait for the turn. While it waits (Await), the run's thread does not get the
// turn: Take answers false, at once or as soon as the wait begins, and that publication is not made.
// A thread asked to end (its stop token, XTHREAD::GetStopToken) does not wait for the turn either:
// whoever asked may hold it, or wait for its holder.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class XTHREADSTATE;

class GRPLOADERRELAY
{
public:
  // Waits for the calling thread's turn and takes it; true then. False, without the turn, when the
  // thread that has it waits for the calling thread (the worker of a thread it awaits), or when the
  // calling thread is asked to end while another has the turn.
  bool Take();
  // Ends one Take of the calling thread, which has the turn.
  void Leave();
  // The calling thread is about to wait for the worker of the thread whose state is given (the caller
  // holds a share of it until EndAwait) to leave its run: when the calling thread has the turn (and
  // the worker is not itself), that worker's Take answers false until EndAwait. False, and nothing to
  // end, otherwise.
  bool Await(const XTHREADSTATE* run);
  // Ends one Await of that thread.
  void EndAwait(const XTHREADSTATE* run);

private:
  // Under the lock: whether the calling thread is the worker of a thread the turn's holder awaits.
  bool IsAwaitedLocked() const;

  std::mutex mutex;
  std::condition_variable_any changed;
  std::thread::id holder;
  uint32_t depth = 0;
  std::vector<const XTHREADSTATE*> awaited;
};
