#include "XLoaderTask.h"

#include <cstdarg>
#include <memory>

#include "XFactory.h"
#include "XLoader.h"
#include "XMutex.h"
#include "XThread.h"
#include "XTrace.h"

XLOADERTASK::XLOADERTASK(const XCHAR* name)
{
  Clean();
  this->name.Set(name);
}

XLOADERTASK::~XLOADERTASK()
{
  // Deleted from within its run: the thread function leaves the task alone once the run returns.
  if (thread && thread->IsWorker() && deletedinrun)
    *deletedinrun = true;
  XFACTORY* factory = XFACTORY::GetInstance();
  if (factory)
  {
    // Deleting the thread ends it before the mutex goes (from within the run: lets it end on its own).
    if (thread)
      factory->DeleteThread(XLOADERTASK_THREADGROUP, thread);
    if (mutex)
      factory->DeleteMutex(mutex);
  }
  Clean();
}

void XLOADERTASK::Clean()
{
  owner = nullptr;
  stop = false;
  total = 1.0f;
  done = 0.0f;
  percent = 0.0f;
  target = nullptr;
  thread = nullptr;
  mutex = nullptr;
  finished = false;
  inrun = false;
  begun = false;
  listed = false;
  stopround = 0;
  deletedinrun = nullptr;
}

void XLOADERTASK::Run() {}

void XLOADERTASK::SetTarget(XSTRING* target)
{
  this->target = target;
}

const XCHAR* XLOADERTASK::GetTarget()
{
  return target ? target->Get() : nullptr;
}

void XLOADERTASK::SetTotal(float total)
{
  this->total = total;
}

float XLOADERTASK::GetTotal()
{
  return total;
}

void XLOADERTASK::SetDone(float done)
{
  this->done = done;
}

float XLOADERTASK::GetDone()
{
  return done;
}

void XLOADERTASK::SetPercent(float percent)
{
  this->percent = percent;
}

float XLOADERTASK::GetPercent()
{
  return percent;
}

bool XLOADERTASK::Stop()
{
  // Within a frame, the run may be waiting for the frame's end: it ends on its own.
  return Halt(!XTHREAD::IsWaitedFor());
}

bool XLOADERTASK::Halt(bool wait)
{
  stop = true;
  if (!thread)
    return true;
  // A share: the thread object goes with the task, which the run may delete meanwhile.
  const std::shared_ptr<XTHREADSTATE> run = thread->ShareState();
  if (!run)
    return true;
  run->RequestExit();
  // From within the run, which cannot wait for itself to return: the thread ends after it.
  if (!wait || run->IsCurrent())
    return false;
  if (run->WaitToEnd(1000))
    return true;
  XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                     XT("XLOADERTASK::Halt: the thread of %s has not ended within 1000 seconds"), name.Get());
  return false;
}

void XLOADERTASK::LeaveList()
{
  XLOADER* loader = owner;
  if (listed && loader)
    loader->RemoveTask(this);
}

bool XLOADERTASK::IsStopped()
{
  return stop;
}

void XLOADERTASK::Output(int level, const XCHAR* text)
{
  if (XLOADER* loader = owner)
    loader->Output(level, text);
}

void XLOADERTASK::UpdatePercent()
{
  float currenttotal = total;
  if (currenttotal != 0.0f)
    percent = done / currenttotal * 100.0f;
}

void XLOADERTASK::AddProgress(float amount)
{
  done += amount;
  UpdatePercent();
}

bool XLOADERTASK::Start()
{
  // begun before finished: a worker reads them in that order, so whichever of the two it sees
  // cleared, it runs the task once more.
  begun = false;
  finished = false;

  XFACTORY* factory = XFACTORY::GetInstance();
  if (!mutex)
  {
    if (factory)
      mutex = factory->CreateMutex();
    if (!mutex)
    {
      XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLOADERTASK::Start : unable to create the mutex of %s"),
                         name.Get());
      return false;
    }
  }
  if (!factory)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLOADERTASK::Start : no platform factory for %s"), name.Get());
    return true;
  }

  if (thread)
  {
    // A started task keeps its one operating-system thread: a paused one is set running again.
    const XTHREADSTATUS status = thread->GetStatus();
    if (status == XTHREADSTATUS_RUNNING)
      return true;
    if (status == XTHREADSTATUS_PAUSED)
    {
      thread->Run(true);
      return true;
    }
    // Its thread has ended (or is ending): deleting it waits for the end, so only then a new one runs.
    factory->DeleteThread(XLOADERTASK_THREADGROUP, thread);
    thread = nullptr;
  }

  thread = factory->CreateThread(XLOADERTASK_THREADGROUP, name.Get(), ThreadFunction, this);
  if (!thread)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLOADERTASK::Start : unable to create the thread of %s"),
                       name.Get());
    return true;
  }
  if (!thread->Ini(true))
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR, XT("XLOADERTASK::Start : unable to start the thread of %s"),
                       name.Get());
    factory->DeleteThread(XLOADERTASK_THREADGROUP, thread);
    thread = nullptr;
  }
  return true;
}

bool XLOADERTASK::IsWorking() const
{
  if (!thread)
    return false;
  // Both read before inrun, as the worker sets inrun before it reads them (all sequentially
  // consistent): a call that begins after inrun is read clear finds the task finished and leaves it,
  // and a run that paused its thread was read inside Run unless it had returned.
  const bool done = begun && finished;
  const XTHREADSTATUS status = thread->GetStatus();
  if (inrun)
    return true;
  if (done)
    return false;
  return status == XTHREADSTATUS_RUNNING || status == XTHREADSTATUS_EXIT;
}

void XLOADERTASK::OutputFormat(int level, const XCHAR* format, ...)
{
  XSTRING text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatArg(format, &arguments, false);
  va_end(arguments);
  Output(level, text.Get());
}

void XLOADERTASK::ThreadFunction(void* param)
{
  XLOADERTASK* task = static_cast<XLOADERTASK*>(param);
  bool deleted = false;
  task->deletedinrun = &deleted;
  task->inrun = true;
  // Finished work is not run again: a loader's wait has handed what it made to the caller.
  if (!(task->begun && task->finished))
  {
    task->begun = true;
    task->Run();
  }
  // The run deleted the task (its destructor, on this thread, said so): nothing of it is left.
  if (deleted)
    return;
  task->deletedinrun = nullptr;
  task->inrun = false;
}
