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
    while (!task->IsFinished())
    {
      if (!task->IsWorking())
      {
        // The run may have set the flag just before its thread stopped running.
        if (!task->IsFinished())
          allfinished = false;
        break;
      }
      std::this_thread::yield();
    }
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
  for (uint32_t index = 0; index < names.GetSize(); index++)
  {
    XSTRING* queued = names.FastGet(index);
    XLOADERTASK* task = CreateTask(queued->Get());
    if (!task)
      continue;
    task->SetTarget(queued);
    if (!tasks.Add(task))
      delete task;
  }
  for (uint32_t index = 0; index < tasks.GetSize(); index++)
    tasks.FastGet(index)->Start();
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
