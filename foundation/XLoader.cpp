#include "XLoader.h"

#include <new>
#include <thread>

#include "XLoaderTask.h"
#include "XThread.h"
#include "XTrace.h"

XLOADER::XLOADER()
{
  Clean();
}

XLOADER::~XLOADER()
{
  // No worker may still be inside a task's Run while that task is destroyed.
  StopAll();
  // Each is taken off before it goes: a task's end may reach code that deletes another, which then
  // leaves the list itself.
  while (XLOADERTASK* task = TakeFirst())
    delete task;
  names.DeleteContents();
  names.DeleteAll();
  Clean();
}

void XLOADER::Clean()
{
  stop = false;
  total = 0.0f;
  done = 0.0f;
  percent = 0.0f;
  namesmade = 0;
  stoprounds = 0;
}

XLOADERTASK* XLOADER::CreateTask(const XCHAR* name)
{
  XLOADERTASK* task = new (std::nothrow) XLOADERTASK(name);
  if (task)
    task->SetOwner(this);
  return task;
}

XVECTOR<XLOADERTASK*>* XLOADER::GetTasks()
{
  return &tasks;
}

bool XLOADER::WaitAll()
{
  while (IsAnyWorking())
    std::this_thread::yield();
  return AreAllFinished();
}

bool XLOADER::IsAnyWorking()
{
  const std::lock_guard<std::mutex> hold(tasklock);
  for (uint32_t index = 0; index < tasks.GetSize(); index++)
  {
    if (tasks.FastGet(index)->IsWorking())
      return true;
  }
  return false;
}

void XLOADER::HandleEvent(XEVENT*) {}

void XLOADER::SetName(const XCHAR* name)
{
  this->name.Set(name);
}

bool XLOADER::AddName(const XCHAR* name)
{
  XSTRING* queued = new (std::nothrow) XSTRING(name);
  if (!queued)
    return false;
  if (!names.Add(queued))
  {
    delete queued;
    return false;
  }
  return true;
}

void XLOADER::Start()
{
  // A name whose task cannot be made now stays queued, with those after it, for the next Start.
  // Calls out to nothing: each task is new and unwatched: it is given its target, or deleted unlisted.
  for (; namesmade < names.GetSize(); namesmade++)
  {
    XSTRING* queued = names.FastGet(namesmade);
    XLOADERTASK* task = CreateTask(queued->Get());
    if (!task)
      break;
    task->SetTarget(queued);
    bool added = false;
    {
      const std::lock_guard<std::mutex> hold(tasklock);
      added = tasks.Add(task);
      if (added)
        List(task);
    }
    if (!added)
    {
      delete task;
      break;
    }
  }
  const std::lock_guard<std::mutex> hold(tasklock);
  for (uint32_t index = 0; index < tasks.GetSize(); index++)
  {
    XLOADERTASK* task = tasks.FastGet(index);
    if (!task->IsStarted())
      task->Start();
  }
}

bool XLOADER::AddTask(XLOADERTASK* task)
{
  if (!task)
    return false;
  {
    const std::lock_guard<std::mutex> hold(tasklock);
    if (task->listed && task->GetOwner() == this)
      return true;
    if (task->listed)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLOADER::AddTask : task %s is listed by another loader"),
                         task->GetName());
      return false;
    }
    if (!tasks.Add(task))
      return false;
    List(task);
  }
  UpdateProgress();
  return true;
}

void XLOADER::List(XLOADERTASK* task)
{
  // The owner first: a task that sees itself listed finds its loader.
  task->SetOwner(this);
  task->listed = true;
}

bool XLOADER::RemoveTask(XLOADERTASK* task)
{
  const std::lock_guard<std::mutex> hold(tasklock);
  if (!task || !tasks.Delete(task))
    return false;
  task->listed = false;
  return true;
}

void XLOADER::UpdateProgress()
{
  // Summed in locals: tasks report from their own threads, and two updates at once must not add
  // into the same sums.
  float sumtotal = 0.0f;
  float sumdone = 0.0f;
  const std::lock_guard<std::mutex> hold(tasklock);
  // Calls out to nothing: the tasks answer their counts, read under the list's lock.
  for (uint32_t index = 0; index < tasks.GetSize(); index++)
  {
    XLOADERTASK* task = tasks.FastGet(index);
    const float tasktotal = task->GetTotal();
    const float taskdone = task->GetDone();
    sumtotal += tasktotal;
    sumdone += taskdone;
    if (taskdone >= tasktotal)
      task->SetFinished(true);
  }
  total = sumtotal;
  done = sumdone;
  percent = (sumtotal != 0.0f) ? sumdone / sumtotal * 100.0f : 0.0f;
}

bool XLOADER::AreAllFinished()
{
  const std::lock_guard<std::mutex> hold(tasklock);
  for (uint32_t index = 0; index < tasks.GetSize(); index++)
  {
    if (!tasks.FastGet(index)->IsFinished())
      return false;
  }
  return true;
}

void XLOADER::StopAll()
{
  stop = true;
  uint64_t round = 0;
  {
    const std::lock_guard<std::mutex> hold(tasklock);
    round = ++stoprounds;
  }
  // A stop may wait for a run whose observers delete or stop tasks: the next is looked up again, and
  // nothing of a task is touched once the lock is released.
  std::shared_ptr<XTHREADSTATE> run;
  while (StopNext(round, run))
  {
    if (!run)
      continue;
    run->RequestExit();
    // Its own run cannot wait for itself; within a frame the runs may be waiting for its end.
    if (run->IsCurrent() || XTHREAD::IsWaitedFor())
      continue;
    const bool around = BeginWaitingFor(run.get());
    if (!run->WaitToEnd(1000))
      XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                         XT("XLOADER::StopAll : a task's thread has not ended within 1000 seconds"));
    if (around)
      EndWaitingFor(run.get());
  }
}

bool XLOADER::StopNext(uint64_t round, std::shared_ptr<XTHREADSTATE>& run)
{
  run.reset();
  const std::lock_guard<std::mutex> hold(tasklock);
  for (uint32_t index = 0; index < tasks.GetSize(); index++)
  {
    XLOADERTASK* task = tasks.FastGet(index);
    // A later StopAll (from a run's observer) stops it in its own round.
    if (task->stopround >= round)
      continue;
    task->stopround = round;
    task->stop = true;
    if (task->thread)
      run = task->thread->ShareState();
    return true;
  }
  return false;
}

XLOADERTASK* XLOADER::TakeFirst()
{
  const std::lock_guard<std::mutex> hold(tasklock);
  if (tasks.IsEmpty())
    return nullptr;
  XLOADERTASK* task = tasks.FastGet(0);
  tasks.DeleteIndex(0);
  task->listed = false;
  return task;
}
