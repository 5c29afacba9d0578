#include "XLoader.h"

#include <new>
#include <thread>

#include "XLoaderTask.h"

XLOADER::XLOADER()
{
  Clean();
}

XLOADER::~XLOADER()
{
  // No worker may still be inside a task's Run while that task is destroyed.
  StopAll();
  tasks.DeleteContents();
  names.DeleteContents();
  tasks.DeleteAll();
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
  bool allfinished = true;
  for (uint32_t index = 0; index < tasks.GetSize(); index++)
  {
    XLOADERTASK* task = tasks.FastGet(index);
    while (task->IsWorking())
      std::this_thread::yield();
    if (!task->IsFinished())
      allfinished = false;
  }
  return allfinished;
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
  for (; namesmade < names.GetSize(); namesmade++)
  {
    XSTRING* queued = names.FastGet(namesmade);
    XLOADERTASK* task = CreateTask(queued->Get());
    if (!task)
      break;
    task->SetTarget(queued);
    if (!tasks.Add(task))
    {
      delete task;
      break;
    }
  }
  for (uint32_t index = 0; index < tasks.GetSize(); index++)
  {
    XLOADERTASK* task = tasks.FastGet(index);
    if (!task->IsStarted())
      task->Start();
  }
}

bool XLOADER::AddTask(XLOADERTASK* task)
{
  if (!task || !tasks.Add(task))
    return false;
  task->SetOwner(this);
  UpdateProgress();
  return true;
}

void XLOADER::UpdateProgress()
{
  // Summed in locals: tasks report from their own threads, and two updates at once must not add
  // into the same sums.
  float sumtotal = 0.0f;
  float sumdone = 0.0f;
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
  for (uint32_t index = 0; index < tasks.GetSize(); index++)
    tasks.FastGet(index)->Stop();
}
