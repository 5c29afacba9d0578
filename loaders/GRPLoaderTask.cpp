#include "GRPLoaderTask.h"

#include "GRPObject.h"
#include "GRPWatch.h"
#include "XLoader.h"
#include "XThread.h"
#include "XTrace.h"

#include <new>

GRPLOADERTASK::GRPLOADERTASK(const XCHAR* name) : XLOADERTASK(name)
{
  owntarget = nullptr;
  object = nullptr;
  reader = nullptr;
  loadflags = GRPFILE3D_LOADFLAG_ALL;
  logflags = 0;
  failed = false;
}

GRPLOADERTASK::~GRPLOADERTASK()
{
  // The worker must be out of Run before the reader and the texts go.
  Stop();
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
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
  Publish(GRPMSG_PROGRESS);
}

void GRPLOADERTASK::Run()
{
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
    if (const XCHAR* target = GetTarget())
    {
      reader->AddObserver(this);
      XTRACE::PrintLevel(XTRACELEVEL_PROGRESS, XT("Starting Load"));
      // An observer of the progress may delete the object: the load stops, and it is nobody's to
      // delete any more.
      GRPWATCH objectwatch(object);
      ok = reader->Load(target) != nullptr;
      if (objectwatch.IsGone())
        object = nullptr;
    }
  }
  delete reader;
  reader = nullptr;
  if (!ok)
  {
    // A front end never deletes an object it was handed: the task deletes the one it made.
    if (created)
      delete object;
    object = nullptr;
    failed = true;
    Publish(GRPMSG_FINISHED);
  }
  else
  {
    // Done, and finished, only once every observer has taken the object: whoever waits for the task
    // then finds it where the observers put it.
    Publish(GRPMSG_LOADED);
    SetDone(GetTotal());
    if (XLOADER* owner = GetOwner())
      owner->UpdateProgress();
    SetFinished(true);
  }
  // One run per start: the thread's loop ends after this call.
  if (XTHREAD* thread = GetThread())
    thread->Exit();
}

bool GRPLOADERTASK::Notify(int32_t code, GRPSUBJECT* subject)
{
  // The reader's progress shows in the task's percent; its done part stays until the run ends. The
  // front end relays its file's reader with that reader as subject.
  if (code == GRPMSG_PROGRESS && subject && reader && subject == reader->GetReader())
    SetPercent(reader->GetReader()->GetProgress());
  PublishWithParam(code, subject);
  return true;
}
