// What a worker thread and those who deal with it share: its function, its status, the request to stop
// it and its end. Held by shares (std::shared_ptr): the thread object has one, its worker another, and
// so may anyone who waits for its end without the thread object (a loader stopping a task that its run
// deletes meanwhile), so that each of them may go first.
#pragma once

#include "XBase.h"
#include "XFactory.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

enum XTHREADSTATUS : int32_t
{
  XTHREADSTATUS_NEW = 0,
  XTHREADSTATUS_EXIT = 1, // exit requested: the loop ends after the current call
  XTHREADSTATUS_PAUSED = 2,
  XTHREADSTATUS_RUNNING = 3,
  XTHREADSTATUS_ENDED = 4,
};

class XTHREADSTATE
{
public:
  XTHREADSTATE(XTHREADFUNCTION function, void* param);
  XTHREADSTATE(const XTHREADSTATE&) = delete;
  XTHREADSTATE& operator=(const XTHREADSTATE&) = delete;

  XTHREADFUNCTION GetFunction() const { return function; }
  void* GetParam() const { return param; }
  // Milliseconds of rest after each turn of the loop.
  uint32_t GetRest() const { return rest; }

  XTHREADSTATUS GetStatus() const { return static_cast<XTHREADSTATUS>(status.load()); }
  // Sets the status unless the worker has ended; false then (an ended worker runs no loop again).
  bool SetStatusUnlessEnded(XTHREADSTATUS value);
  // From "running" to "paused"; false when it was not running.
  bool Pause();
  // From "running", "paused" or "new" to the value; false when the status was running already or
  // has ended.
  bool Resume();

  // Asks the worker to end after its current call ("exit requested"), and stops what it waits for
  // (GetStopToken): false when it had already ended. Any thread, the worker's own too.
  bool RequestExit();
  // What the worker's waits watch to learn that it is asked to end: requested by RequestExit, for
  // good (a thread asked to end is never asked to go on).
  std::stop_token GetStopToken() const { return stopsource.get_token(); }

  // The worker runs, or is about to run, its loop.
  void MarkStarted(bool value) { started.store(value); }
  bool IsStarted() const { return started.load(); }
  // The thread object has recorded the worker it started: a function that deletes its thread object
  // waits for this first.
  void MarkRecorded() { recorded.store(true); }
  bool IsRecorded() const { return recorded.load(); }

  // The worker has left its loop: the status becomes "ended" and every wait for the end returns.
  void MarkEnded();
  // Waits until the worker has left its loop, at most that many whole seconds; true when it has (a
  // worker that never began its loop counts as ended, and is marked so). Any thread but the worker. A
  // stop asked of the waiting thread does not end it: what follows the wait (a task's deletion) must
  // not meet a worker still in its run, which the request to end has asked to finish.
  bool WaitToEnd(uint32_t seconds);

  // Whether the calling thread is this state's worker.
  bool IsCurrent() const { return current == this; }
  // Marks the calling thread as this state's worker, for the worker itself as it begins; null when
  // it ends.
  static void SetCurrent(XTHREADSTATE* state) { current = state; }
  // The state of the worker running on the calling thread; null on threads no thread object made.
  static XTHREADSTATE* GetCurrent() { return current; }

private:
  static thread_local XTHREADSTATE* current;

  const XTHREADFUNCTION function;
  void* const param;
  const uint32_t rest = 10;
  std::atomic<int32_t> status{XTHREADSTATUS_NEW};
  std::atomic<bool> started{false};
  std::atomic<bool> recorded{false};
  std::stop_source stopsource;
  // The end, for those who wait for it.
  std::mutex endlock;
  std::condition_variable ended;
};
