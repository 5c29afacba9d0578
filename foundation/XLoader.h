// Runs a set of background jobs (XLOADERTASK), one worker thread each, and adds up their progress.
// Derived loaders make their own task class and relay the tasks' events.
//
// The list of tasks has a lock of its own: the tasks' threads read it (UpdateProgress) while others
// wait for them, and a task deleted by anyone but the loader leaves it (XLOADERTASK::LeaveList). The
// loops that only read the tasks (GetTotal, GetDone, whether a task works or is finished) hold the
// lock; an override of those publishes nothing, changes no task list and deletes nothing. Start holds
// it while it lists the tasks it made (CreateTask, without it) and starts them (a new thread each).
//
// Being listed is a fact: a task is listed at most once, by at most one loader, which GetOwner names.
//
// StopAll (and so the deletion) takes under the lock all it needs of each task: it sets the task's stop
// flag and takes a share of its thread's state (XTHREADSTATE); it then asks that thread to end and waits
// for it with the lock released, touching nothing of the task. So a task that its run (an observer on
// its thread) deletes meanwhile is never touched by a stop on another thread: its thread's state outlives
// it, and the wait ends when the thread does. Each task is stopped at most once a call, looked up again
// under the lock after each wait: a run's observers may delete or stop tasks meanwhile.
//
// A task is deleted or stopped by one thread at a time, and so is the loader; that thread may be the
// one of a task's run (an observer of what a derived task publishes), which then waits for nothing of
// its own (XLoaderTask.h); within a span that workers may wait for (XTHREAD::IsWaitedFor, a scene's
// frame) StopAll waits for no task: each ends on its own.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "XBase.h"
#include "XObserver.h"
#include "XString.h"
#include "XSubject.h"
#include "XVector.h"

class XLOADERTASK;
class XTHREADSTATE;

class XLOADER : public XSUBJECT, public XOBSERVER
{
public:
  XLOADER();
  // Stops every task, then deletes the tasks (each ends its thread) and the queued names.
  ~XLOADER() override;

  XLOADER(const XLOADER&) = delete;
  XLOADER& operator=(const XLOADER&) = delete;

  // A new task whose owner (for its output and progress) is this loader; its caller's until the loader
  // lists it (AddTask, or Start for a queued name), the loader's from then on. Null when the allocation
  // fails.
  virtual XLOADERTASK* CreateTask(const XCHAR* name);
  // The list itself, to be read while no task runs.
  virtual XVECTOR<XLOADERTASK*>* GetTasks();
  // Text output of the tasks; called on the task's worker thread.
  virtual void Output(int level, const XCHAR* text) = 0;
  // Waits, polling without sleeping, until no task's worker is in or about to call its run any more
  // (XLOADERTASK::IsWorking): a task is finished by a run since its start and out of that run, whatever
  // its thread does next, or its thread has paused or ended. The finished flag alone does not say so:
  // a progress update flags a task whose done reached its total while a run may still be going, or
  // before a restarted task's run has begun. Then true when every task is finished, false when one is
  // not (its run failed, or it never ran).
  virtual bool WaitAll();

  void HandleEvent(XEVENT* event) override;

  void SetName(const XCHAR* name);
  const XCHAR* GetName() const { return name.Get(); }
  // Queues a work name; Start makes one task for it.
  bool AddName(const XCHAR* name);
  // Makes a task for each name queued since the last Start (its target), listed as by AddTask, then
  // starts every task of the list that has not been started yet: a task runs once, so a second Start
  // leaves the tasks of the first alone, finished or not.
  void Start();
  // Appends the task, makes this loader its owner and updates the progress. A task the loader lists
  // already: true, and nothing changes. A task another loader lists is refused (false, a trace line):
  // it runs on, and reports to, that one.
  bool AddTask(XLOADERTASK* task);
  // Takes the task off the list without deleting it; false when it is not listed. Any thread.
  bool RemoveTask(XLOADERTASK* task);
  // Sums total and done over the tasks, percent = done / total x 100, and flags each task whose done
  // reached its total as finished. Safe to call from the tasks' threads.
  void UpdateProgress();
  // True when every task is finished (also for no tasks).
  bool AreAllFinished();
  // Sets the stop flag and stops every task, each once (see above): asks each thread to end, and waits
  // for it, but not from within a task's run for that run's own thread, nor within a frame (the tasks
  // end on their own).
  void StopAll();
  bool IsStopped() const { return stop; }

  float GetTotal() const { return total; }
  float GetDone() const { return done; }
  float GetPercent() const { return percent; }

protected:
  // Around StopAll's wait for the thread of a task (given by its state alone: the task may be gone):
  // a derived loader whose runs may wait for the caller lets them go on without it (GRPLOADER: the
  // relay's turn). Begin answers whether End must follow. The base does nothing.
  virtual bool BeginWaitingFor(const XTHREADSTATE*) { return false; }
  virtual void EndWaitingFor(const XTHREADSTATE*) {}

private:
  void Clean();
  // Under the list's lock, for a task just added: this loader becomes its owner, and it is listed.
  void List(XLOADERTASK* task);
  // Under the list's lock: whether a task's worker may still call or be in its run.
  bool IsAnyWorking();
  // Under the lock, the first listed task that no stop of that round or a later one stopped: marked
  // stopped in the round, its stop flag set; a share of its thread's state (null without a thread),
  // false when every task was stopped.
  bool StopNext(uint64_t round, std::shared_ptr<XTHREADSTATE>& run);
  // Takes the first task off the list; null when it is empty.
  XLOADERTASK* TakeFirst();

  std::atomic<bool> stop;
  XSTRING name;
  std::atomic<float> total;
  std::atomic<float> done;
  std::atomic<float> percent;
  XVECTOR<XSTRING*> names;
  // How many of the queued names Start has made into tasks.
  uint32_t namesmade;
  std::mutex tasklock;
  // The number of StopAll calls made, under the lock.
  uint64_t stoprounds;
  XVECTOR<XLOADERTASK*> tasks;
};
