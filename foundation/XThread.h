// Worker thread that calls its function again and again while it is running, resting after each call;
// one-shot work pauses or ends its own thread when done. The platform class runs the operating-system
// thread.
#pragma once

#include "XBase.h"
#include "XFactory.h"
#include "XString.h"

#include <atomic>

enum XTHREADSTATUS : int32_t
{
  XTHREADSTATUS_NEW = 0,
  XTHREADSTATUS_EXIT = 1, // exit requested: the loop ends after the current call
  XTHREADSTATUS_PAUSED = 2,
  XTHREADSTATUS_RUNNING = 3,
  XTHREADSTATUS_ENDED = 4,
};

// What the worker needs. It lives until both the thread object and its worker have let go of it, so a
// worker that is still inside its function when the object is destroyed never touches freed memory.
struct XTHREADSTATE
{
  XTHREADFUNCTION function = nullptr;
  void* param = nullptr;
  uint32_t wait = 10; // milliseconds of rest after each turn of the loop
  std::atomic<int32_t> status{XTHREADSTATUS_NEW};
  std::atomic<bool> started{false}; // a worker runs, or is about to run, the loop
  std::atomic<bool> recorded{false}; // the thread object has recorded the worker it started
  std::atomic<int32_t> references{1};

  void Acquire() { references.fetch_add(1); }
  // Drops one reference; the last one deletes the state.
  void Release()
  {
    if (references.fetch_sub(1) == 1)
    {
      delete this;
    }
  }
};

class XTHREAD
{
public:
  // The group and the name are only carried (groups: 0 the game's load thread, 1 the sound stream,
  // 24 loader tasks); the function is called with the parameter, which is the caller's: it outlives
  // the thread (its owner deletes the thread, which waits for the function, before it goes), unless
  // the function itself deletes the thread (below), and with it what the parameter is, which it then
  // touches no more.
  XTHREAD(int32_t group, const XCHAR* name, XTHREADFUNCTION function, void* param);
  virtual ~XTHREAD();
  XTHREAD(const XTHREAD&) = delete;
  XTHREAD& operator=(const XTHREAD&) = delete;

  // Starts the operating-system thread, running (true) or paused (false); the base has none and fails.
  virtual bool Ini(bool) { return false; }
  // Sleeps the calling thread that long, at least 1 ms; the base cannot sleep and fails.
  // Calls out to nothing: the platform's sleep of the calling thread.
  virtual bool Wait(uint32_t) { return false; }
  // Asks the thread to end and waits up to ten seconds for it; false when it had already ended or
  // did not end in time. The base has no thread and fails.
  virtual bool End() { return false; }
  // Waits until the worker has left its loop, at most timeout whole seconds; true when it has ended
  // (a thread that never began its loop counts as ended).
  virtual bool WaitToEnd(uint32_t timeout);
  // Whether the calling thread is this thread's worker (its function is what calls); the base has no
  // worker. A function may delete its own thread object: the worker ends once the function returns,
  // calling it no more, and nothing waits for it.
  // Calls out to nothing: the platform's thread, asked about itself.
  virtual bool IsWorker() const { return false; }

  // true: runs a thread that is not running (not an ended one); false: pauses a running thread.
  bool Run(bool run);
  // Asks the thread to end after the current call, without waiting; the function may call it.
  bool Exit();
  bool IsRunning() const;
  XTHREADSTATUS GetStatus() const;
  const XSTRING& GetName() const { return name; }
  XTHREADFUNCTION GetFunction() const { return function; }
  void* GetParam() const { return param; }

protected:
  // Null only when it could not be allocated; such a thread counts as ended.
  XTHREADSTATE* GetState() const { return state; }
  // Sets the status to "exit requested"; false when the thread has already ended.
  bool RequestExit();

private:
  void Clean();

  int32_t group;
  XSTRING name;
  XTHREADFUNCTION function;
  void* param;
  XTHREADSTATE* state;
};
