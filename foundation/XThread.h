// Worker thread that calls its function again and again while it is running, resting after each call;
// one-shot work pauses or ends its own thread when done. The platform class runs the operating-system
// thread.
#pragma once

#include "XBase.h"
#include "XFactory.h"
#include "XString.h"
#include "XThreadState.h"

#include <memory>
#include <stop_token>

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
  // (a thread that never began its loop counts as ended). False, with a trace line, when the time ran
  // out.
  virtual bool WaitToEnd(uint32_t timeout);
  // Whether the calling thread is this thread's worker (its function is what calls); the base has no
  // worker. A function may delete its own thread object: the worker ends once the function returns,
  // calling it no more, and nothing waits for it.
  // Calls out to nothing: the platform's thread, asked about itself.
  virtual bool IsWorker() const { return false; }

  // true: runs a thread that is not running (not an ended one); false: pauses a running thread.
  bool Run(bool run);
  // Asks the thread to end after the current call, without waiting; the function may call it. What
  // its worker waits for meanwhile through its stop token (GetStopToken) stops waiting.
  bool Exit();
  bool IsRunning() const;
  XTHREADSTATUS GetStatus() const;
  const XSTRING& GetName() const { return name; }
  XTHREADFUNCTION GetFunction() const { return function; }
  void* GetParam() const { return param; }
  // A share of what the thread object and its worker share, for one who waits for the worker's end
  // or asks it to end without the thread object, which may go meanwhile; null when it could not be
  // allocated (such a thread counts as ended).
  std::shared_ptr<XTHREADSTATE> ShareState() const { return state; }

  // The stop token of the worker running on the calling thread: asked to stop once its thread is asked
  // to end (Exit, End, the thread object's deletion, a loader task's Stop). On a thread no thread object
  // made, one that is never asked to stop. A wait that another thread's work may need to end (a scene's
  // frame, a deletion in progress) watches it, so that a worker being ended does not wait for ever.
  static std::stop_token GetStopToken();

  // Spans of the calling thread that workers may wait for the end of: a scene's frame, whose end a
  // loader's run waits for before it changes the scene. Nothing called within one waits for a worker
  // to end (XLOADERTASK::Stop answers at once there, and the task ends on its own): that worker may be
  // waiting for the span. They nest; each Begin is ended by one End, on the same thread.
  static void BeginWaitedFor();
  static void EndWaitedFor();
  static bool IsWaitedFor();

protected:
  // Null only when it could not be allocated; such a thread counts as ended.
  XTHREADSTATE* GetState() const { return state.get(); }
  // Sets the status to "exit requested"; false when the thread has already ended.
  bool RequestExit();

private:
  void Clean();

  int32_t group;
  XSTRING name;
  XTHREADFUNCTION function;
  void* param;
  std::shared_ptr<XTHREADSTATE> state;
};
