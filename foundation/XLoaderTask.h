// One background job of a loader: its work is the virtual Run, called again and again on the task's own
// worker thread until the run pauses or ends that thread, or until the task is finished (after a call
// since its start): finished work is not run again until the next Start, so whoever waited for it
// reads what the run made alone. It keeps its progress as done out of total.
#pragma once

#include <atomic>

#include "XBase.h"
#include "XString.h"
#include "XSubject.h"

class XLOADER;
class XMUTEX;
class XTHREAD;

// Thread group of every loader task's worker thread.
constexpr int32_t XLOADERTASK_THREADGROUP = 24;

// Progress, stop and finished values are shared with the worker thread without a lock, hence atomic.
// A task whose thread may still run is stopped (Stop) before it is deleted: the worker calls the
// virtual Run, so it must be out of it before a derived destructor starts. A loader does this for the
// tasks it owns.
//
// Its run may itself stop or delete the task, or its loader (which deletes it), on the task's own
// thread (an observer of what a derived run publishes does so): the stop then waits for nothing, since
// the run is the caller, and asks the thread to end after the run; the thread object is let go, the
// thread function touches nothing of the task after the run, and the thread ends on its own. The run
// itself must touch nothing of the task after such a call.
class XLOADERTASK : public XSUBJECT
{
public:
  explicit XLOADERTASK(const XCHAR* name);
  ~XLOADERTASK() override;

  XLOADERTASK(const XLOADERTASK&) = delete;
  XLOADERTASK& operator=(const XLOADERTASK&) = delete;

  // The work, on the task's worker thread; the base does nothing.
  virtual void Run();

  // What the task works on; the text stays owned by whoever queued it.
  virtual void SetTarget(XSTRING* target);
  // The target's text; null while no target is set.
  virtual const XCHAR* GetTarget();
  virtual void SetTotal(float total);
  virtual float GetTotal();
  virtual void SetDone(float done);
  virtual float GetDone();
  virtual void SetPercent(float percent);
  virtual float GetPercent();
  // Sets the stop flag; a running thread is asked to end and waited for, a paused one only until its
  // last call has returned (at most 1000 s). False when that wait ran out. Called from within the run,
  // on the task's own thread, it asks the thread to end after the run and answers false at once.
  virtual bool Stop();
  virtual bool IsStopped();
  // Hands the text to the owning loader's output; dropped without an owner.
  virtual void Output(int level, const XCHAR* text);
  // percent = done / total x 100; unchanged while total is 0.
  virtual void UpdatePercent();
  // done += amount, then UpdatePercent.
  virtual void AddProgress(float amount);

  // Clears the finished flag, so that the worker runs the task again, and sets the worker thread
  // running, making it (and the task's mutex) the first time. False only when the mutex cannot be
  // made; a thread that cannot be made leaves the task idle and unfinished.
  bool Start();
  // True once Start has given the task its worker thread (the run has begun or is about to).
  bool IsStarted() const { return thread != nullptr; }
  bool IsFinished() const { return finished; }
  void SetFinished(bool finished) { this->finished = finished; }
  // True while the worker may still call Run or is inside it: a call has not yet returned, or the
  // thread runs (or was asked to end and has not yet ended) and the task is not yet finished by a
  // call since its start. Once false for a finished task, no call follows until the next Start.
  bool IsWorking() const;
  // Output of a text formatted like XSTRING::Format.
  void OutputFormat(int level, const XCHAR* format, ...);

  XLOADER* GetOwner() const { return owner; }
  void SetOwner(XLOADER* owner) { this->owner = owner; }
  const XCHAR* GetName() const { return name.Get(); }

protected:
  // The worker thread, for a run that pauses or ends it; null before Start.
  XTHREAD* GetThread() const { return thread; }
  // Made by Start for the derived task's own data; nothing in the base locks it.
  XMUTEX* GetMutex() const { return mutex; }
  // Takes the task off its loader's list, if it is listed there. A listed task is deleted by its
  // loader, unless its class calls this first thing in its destructor: the loader reads its listed
  // tasks (their virtuals too) on other threads, so a task deleted by anyone else leaves the list
  // before any of it changes.
  void LeaveList();

private:
  friend class XLOADER;

  void Clean();
  static void ThreadFunction(void* param);
  // Waits until the worker is out of Run, at most timeout whole seconds.
  bool WaitForRunToReturn(uint32_t timeout);

  XLOADER* owner;
  std::atomic<bool> stop;
  std::atomic<float> total;
  std::atomic<float> done;
  std::atomic<float> percent;
  XSTRING* target;
  XSTRING name;
  XTHREAD* thread;
  XMUTEX* mutex;
  std::atomic<bool> finished;
  // Set by the worker while it is inside Run.
  std::atomic<bool> inrun;
  // Set by the worker before the first call since Start: a finished flag that a progress update set
  // before that call does not yet mean the work is done.
  std::atomic<bool> begun;
  // Whether a loader lists the task; written by that loader under its list's lock.
  std::atomic<bool> listed;
  // While the worker calls Run: where the task's deletion from within the run tells the thread
  // function so. Read and written on the worker only.
  bool* deletedinrun;
};
