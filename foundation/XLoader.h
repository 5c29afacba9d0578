// Runs a set of background jobs (XLOADERTASK), one worker thread each, and adds up their progress.
// Derived loaders make their own task class and relay the tasks' events.
//
// Its loops over the tasks call virtuals of its own and of the tasks (CreateTask, Stop, GetTotal,
// GetDone), which make, answer or stop one task: an override publishes nothing, changes no task list
// and deletes neither a task nor the loader.
#pragma once

#include <atomic>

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
  // Makes a task for each name queued since the last Start (its target), then starts every task of
  // the list that has not been started yet: a task runs once, so a second Start leaves the tasks of
  // the first alone, finished or not.
  void Start();
  // Appends the task, makes this loader its owner and updates the progress.
  bool AddTask(XLOADERTASK* task);
  // Sums total and done over the tasks, percent = done / total x 100, and flags each task whose done
  // reached its total as finished. Safe to call from the tasks' threads.
  void UpdateProgress();
  // True when every task is finished (also for no tasks).
  bool AreAllFinished();
  // Sets the stop flag and stops every task.
  void StopAll();
  bool IsStopped() const { return stop; }

  float GetTotal() const { return total; }
  float GetDone() const { return done; }
  float GetPercent() const { return percent; }

private:
  void Clean();

  std::atomic<bool> stop;
  XSTRING name;
  std::atomic<float> total;
  std::atomic<float> done;
  std::atomic<float> percent;
  XVECTOR<XSTRING*> names;
  // How many of the queued names Start has made into tasks.
  uint32_t namesmade;
  XVECTOR<XLOADERTASK*> tasks;
};
