#include "GRPLoader.h"

#include "GRPConsole.h"
#include "GRPLoaderRelay.h"
#include "GRPLoaderTask.h"
#include "XTrace.h"

#include <memory>
#include <new>

GRPLOADER::GRPLOADER() : relay(new (std::nothrow) GRPLOADERRELAY()) {}

GRPLOADER::~GRPLOADER()
{
  // The tasks must stop notifying before the observer part goes.
  StopAll();
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
}

GRPOBJECTLIBRARYLOADER GRPLOADER::MakeForObjectLibrary()
{
  return GRPOBJECTLIBRARYLOADER(new (std::nothrow) GRPLOADER(), [](GRPLOADER* loader) { delete loader; });
}

GRPLOADERTASK* GRPLOADER::CreateTask(const XCHAR* path)
{
  GRPLOADERTASK* task = new (std::nothrow) GRPLOADERTASK(path, relay);
  if (task && !task->SetTargetCopy(path))
  {
    delete task;
    return nullptr;
  }
  if (task)
    task->AddObserver(this);
  return task;
}

bool GRPLOADER::BeginWaitingFor(const XTHREADSTATE* run)
{
  return relay && relay->Await(run);
}

void GRPLOADER::EndWaitingFor(const XTHREADSTATE* run)
{
  if (relay)
    relay->EndAwait(run);
}

void GRPLOADER::Output(int level, const XCHAR* text)
{
  if (!text)
    return;
  if (GRPCONSOLE* console = handler)
    console->PrintWithLevel(static_cast<uint32_t>(level), text);
  else
    XTRACE::PrintLevel(level, XT("%s"), text);
}

void GRPLOADER::SetHandler(GRPCONSOLE* console)
{
  GRPCONSOLE* old = handler.exchange(console);
  if (old == console)
    return;
  if (old)
    RemoveSubject(old);
  if (console)
    SubscribeTo(console);
}

bool GRPLOADER::Notify(int32_t code, GRPSUBJECT* subject)
{
  // Matched by address: the console is half destroyed.
  if (code == GRPMSG_DESTROYED && subject && subject == static_cast<GRPSUBJECT*>(handler.load()))
  {
    handler = nullptr;
    return true;
  }
  if (!subject || (code != GRPMSG_FINISHED && code != GRPMSG_PROGRESS && code != GRPMSG_LOADED))
    return true;
  if (subject->GetSubjectType() != GRPSUBJECTTYPE_FILE3D)
    return true;
  // The relay holds a share of the turn: an observer that deletes the loader leaves the turn to it,
  // and nothing else of the loader is touched after the publication.
  const std::shared_ptr<GRPLOADERRELAY> turn = relay;
  if (!turn || !turn->Take())
    return true;
  UpdateProgress();
  PublishWithParam(code, subject);
  turn->Leave();
  return true;
}
