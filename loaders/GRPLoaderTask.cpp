#include "GRPLoaderTask.h"

#include "GRPLoaderRelay.h"
#include "GRPObject.h"
#include "GRPWatch.h"
#include "XLoader.h"
#include "XThread.h"
#include "XTrace.h"

#include <new>
#include <utility>

GRPLOADERTASK::GRPLOADERTASK(const XCHAR* name, std::shared_ptr<GRPLOADERRELAY> relay)
    : XLOADERTASK(name), relay(std::move(relay))
{
  owntarget = nullptr;
  object = nullptr;
  loadtarget = nullptr;
  reader = nullptr;
  loadflags = GRPFILE3D_LOADFLAG_ALL;
  logflags = 0;
  failed = false;
}

GRPLOADERTASK::~GRPLOADERTASK()
{
  // Off the list before anything of it changes: the loader reads its tasks on other threads.
  LeaveList();
  // The worker must be out of Run before the reader and the texts go, also when a frame deletes the
  // task (the stop ends the run's wait for the frame); on the run's own thread (an observer of it
  // deletes the task) the run stops once this publication returns.
  HaltInTurn(true);
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  // Deleted during its run's load: the object it loads into is nobody else's to have, and its going
  // stops the load. The front end, loading, is left to its Load.
  if (loadtarget && !loadtarget->IsGone())
    delete object;
  delete reader;
  reader = nullptr;
  XLOADERTASK::SetTarget(nullptr);
  delete owntarget;
  owntarget = nullptr;
}

void GRPLOADERTASK::Clean()
{
  XLOADERTASK::SetTarget(nullptr);
  delete owntarget;
  owntarget = nullptr;
  object = nullptr;
  loadtarget = nullptr;
  delete reader;
  reader = nullptr;
  loadflags = 0;
  logflags = 1;
}

bool GRPLOADERTASK::SetTargetCopy(const XCHAR* path)
{
  XSTRING* copy = new (std::nothrow) XSTRING(path);
  if (!copy)
    return false;
  XLOADERTASK::SetTarget(copy);
  delete owntarget;
  owntarget = copy;
  return true;
}

void GRPLOADERTASK::SetDone(float value)
{
  XLOADERTASK::SetDone(value);
  UpdatePercent();
}

void GRPLOADERTASK::UpdatePercent()
{
  const float total = GetTotal();
  if (total == 0.0f)
    return;
  float percent = GetDone() / total * 100.0f;
  if (!(percent > 0.0f))
    percent = 0.0f;
  SetPercent(percent < 100.0f ? percent : 100.0f);
}

void GRPLOADERTASK::AddProgress(float amount)
{
  XLOADERTASK::SetDone(GetDone() + amount);
  UpdatePercent();
  PublishInTurn(GRPMSG_PROGRESS, this);
}

bool GRPLOADERTASK::Stop()
{
  return HaltInTurn(!XTHREAD::IsWaitedFor());
}

bool GRPLOADERTASK::HaltInTurn(bool wait)
{
  // Stopped, or deleted, by the holder of the relay's turn, which then waits for this run: the run's
  // own publications, which wait for that turn, go unmade meanwhile.
  const std::shared_ptr<GRPLOADERRELAY> turn = relay;
  XTHREAD* thread = GetThread();
  const std::shared_ptr<XTHREADSTATE> run = thread ? thread->ShareState() : nullptr;
  const bool awaited = wait && turn && turn->Await(run.get());
  const bool stopped = Halt(wait);
  if (awaited)
    turn->EndAwait(run.get());
  return stopped;
}

void GRPLOADERTASK::Run()
{
  // An observer of the load's progress, of its end or of its failure may delete this task, or its
  // loader, which deletes it: the run stops there, touching nothing of it.
  GRPWATCH watch(this);
  failed = false;
  const bool created = !object;
  if (created)
    object = new (std::nothrow) GRPOBJECT();
  delete reader;
  reader = object ? new (std::nothrow) GRPFILE3D() : nullptr;
  bool ok = reader != nullptr;
  if (ok)
  {
    reader->SetObject(object);
    reader->SetLogFlags(logflags);
    reader->SetLoadFlags(loadflags);
    if (GetTarget())
    {
      // A copy: the target text goes with the task.
      const XSTRING target(GetTarget());
      reader->AddObserver(this);
      XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Starting Load"));
      // An observer of the progress may delete the object: the load stops, and it is nobody's to
      // delete any more. One that deletes the task deletes the object with it.
      GRPWATCH objectwatch(object);
      loadtarget = &objectwatch;
      ok = reader->Load(target.Get()) != nullptr;
      if (watch.IsGone())
        return;
      loadtarget = nullptr;
      if (objectwatch.IsGone())
        object = nullptr;
    }
  }
  delete reader;
  reader = nullptr;
  if (!ok)
  {
    DropObject(created);
    PublishInTurn(GRPMSG_FINISHED, this);
    if (watch.IsGone())
      return;
  }
  // Done, and finished, only once every observer has taken the object: whoever waits for the task
  // then finds it where the observers put it. Without the turn nobody hears of it, and it goes.
  else if (!PublishInTurn(GRPMSG_LOADED, this))
    DropObject(created);
  else
  {
    if (watch.IsGone())
      return;
    SetDone(GetTotal());
    if (XLOADER* owner = GetOwner())
      owner->UpdateProgress();
    SetFinished(true);
  }
  // One run per start: the thread's loop ends after this call.
  if (XTHREAD* thread = GetThread())
    thread->Exit();
}

void GRPLOADERTASK::DropObject(bool created)
{
  // A front end never deletes an object it was handed: the task deletes the one it made.
  if (created)
    delete object;
  object = nullptr;
  failed = true;
}

bool GRPLOADERTASK::PublishInTurn(int32_t code, GRPSUBJECT* subject)
{
  const std::shared_ptr<GRPLOADERRELAY> turn = relay;
  if (turn && !turn->Take())
    return false;
  PublishWithParam(code, subject);
  if (turn)
    turn->Leave();
  return true;
}

bool GRPLOADERTASK::Notify(int32_t code, GRPSUBJECT* subject)
{
  // The reader's progress shows in the task's percent; its done part stays until the run ends. The
  // front end relays its file's reader with that reader as subject.
  if (code == GRPMSG_PROGRESS && subject && reader && subject == reader->GetReader())
    SetPercent(reader->GetReader()->GetProgress());
  PublishInTurn(code, subject);
  return true;
}
