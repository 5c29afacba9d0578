// Runs a set of background jobs (XLOADERTASK), one worker thread each, and adds up their progress.
// Derived loaders make their own task class and relay the tasks' events.
//
// The list of tasks has a lock of its own: the tasks' threads read it (UpdateProgress) while others
// wait for them, and a task deleted by anyone but the loader leaves it (XLOADERTASK::LeaveList). The
// loops that only read the tasks (GetTotal, GetDone, whether a task works or is finished) hold the
// lock; an override of those publishes nothing, changes no task list and deletes nothing. Start holds
// it while it lists the tasks it made (CreateTask, without it) and starts them (a new thread each).
// StopAll and the deletion do not hold it across a task's Stop, which may wait for a run whose
// observers delete or stop tasks: each looks the next task up again, and stops each at most once.
//
// A task is deleted or stopped by one thread at a time, and so is the loader; that thread may be the
// one of a task's run (an observer of what a derived task publishes), which then waits for nothing of
// its own (XLoaderTask.h).
#pragma once

#include <atomic>
#include <mutex>

#include "XBase.h"
#include "XObserver.h"
#include "XString.h"
#include "XSubject.h"
#include "XVector.h"

class XLOADERTASK;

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
  // Appends the task, makes this loader its owner and updates the progress.
  bool AddTask(XLOADERTASK* task);
  // Takes the task off the list without deleting it; false when it is not listed. Any thread.
  bool RemoveTask(XLOADERTASK* task);
  // Sums total and done over the tasks, percent = done / total x 100, and flags each task whose done
  // reached its total as finished. Safe to call from the tasks' threads.
  void UpdateProgress();
  // True when every task is finished (also for no tasks).
  bool AreAllFinished();
  // Sets the stop flag and stops every task, each once, also from within a task's run (whose own
  // thread is asked to end, not waited for).
  void StopAll();
  bool IsStopped() const { return stop; }

  float GetTotal() const { return total; }
  float GetDone() const { return done; }
  float GetPercent() const { return percent; }

private:
  void Clean();
  // Under the list's lock, for a task just added: this loader becomes its owner, and it is listed.
  void List(XLOADERTASK* task);
  // Under the list's lock: whether a task's worker may still call or be in its run.
  bool IsAnyWorking();
  // The first listed task that is not among those given; null when none is left.
  XLOADERTASK* NextNotIn(const XVECTOR<XLOADERTASK*>& done);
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
  XVECTOR<XLOADERTASK*> tasks;
};
