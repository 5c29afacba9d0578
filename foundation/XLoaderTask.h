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
// A task whose thread may still run is halted (Halt) before it is deleted: the worker calls the
// virtual Run, so it must be out of it before a derived destructor starts. A loader does this for the
// tasks it owns.
//
// Its run may itself stop or delete the task, or its loader (which deletes it), on the task's own
// thread (an observer of what a derived run publishes does so): the stop then waits for nothing, since
// the run is the caller, and asks the thread to end after the run; the thread object is let go, the
// thread function touches nothing of the task after the run, and the thread ends on its own. The run
// itself must touch nothing of the task after such a call.
//
// Asking the thread to end also stops what its run waits for through the thread's stop token
// (XTHREAD::GetStopToken): a scene's frame (its lock), a guarded instance's deletion. So a thread that
// draws a frame may delete a task whose run waits for that frame: the run stops waiting, and the
// deletion waits for it to return.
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
  // Sets the stop flag and asks the thread, running or paused, to end (a later Start makes a new one);
  // then waits for it to end, at most 1000 s: true once it has, or when there is none. False at once,
  // without waiting, when called from within the run, on the task's own thread (the thread ends after
  // the run), and within a span that workers may wait for (XTHREAD::IsWaitedFor: a scene's frame, whose
  // end the run may be waiting for): the task then ends on its own. False too when the wait ran out.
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

  // The loader that lists the task, or the one that made it while it is not yet listed.
  XLOADER* GetOwner() const { return owner; }
  // Only for a task no loader lists (XLOADER::AddTask sets the owner of what it lists).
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
  // Sets the stop flag and asks the thread to end; then, when wait is true and the caller is not the
  // task's own worker, waits for that end (at most 1000 s), within a frame too: for a destructor, whose
  // task must outlive its run (the stop ends the run's waits for the frame). True once the thread has
  // ended, or when there is none.
  bool Halt(bool wait);

private:
  friend class XLOADER;

  void Clean();
  static void ThreadFunction(void* param);

  std::atomic<XLOADER*> owner;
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
  // The last of its loader's StopAll calls that stopped it; under that loader's list lock.
  uint64_t stopround;
  // While the worker calls Run: where the task's deletion from within the run tells the thread
  // function so. Read and written on the worker only.
  bool* deletedinrun;
};
