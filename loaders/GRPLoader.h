// The queue of background loads: it makes the load tasks, keeps their combined progress and passes
// their notifications (12 failed, 17 progress, 20 done) on to whoever watches it, such as the loading
// screen. The object library makes one and owns it.
//
// Threads: a task's notifications, and so the relay, reach the loader's observers on that task's
// thread. Tasks run at the same time, but the loader and its tasks publish one notification at a time,
// each in the turn of the loader's relay (GRPLoaderRelay.h), in which the relay also updates the
// combined progress. An observer there may delete anything: the loader (itself, or through the object
// library, GRPOBJECTLIBRARY::DelInstance), the task it is told of or another, or stop the tasks. The
// relay holds a share of the turn and touches nothing of the loader after the publication; nothing
// waits for its own thread, and a task deleted there lets its thread end on its own (GRPLoaderTask.h).
// The other tasks are stopped and waited for, as by any deletion: a task waited for from within the
// turn loses it, so nothing more of it is relayed, and it reports nothing. From any other thread the
// deletion waits for each task's run.
#pragma once

#include "GRPLoaderTask.h"
#include "GRPObjectLibrary.h"
#include "GRPObserver.h"
#include "GRPSubject.h"
#include "XLoader.h"

#include <atomic>
#include <memory>
#include <new>

class GRPCONSOLE;
class GRPLOADERRELAY;

class GRPLOADER : public XLOADER, public GRPOBSERVER, public GRPSUBJECT
{
public:
  GRPLOADER();
  // Stops and deletes every task; from within a task's notification too (see above).
  ~GRPLOADER() override;

  // A new loader for the object library, with the function that deletes it; empty without memory.
  static GRPOBJECTLIBRARYLOADER MakeForObjectLibrary();

  // A new load task for the path (its name and, as a copy the task owns, its target), watched by the
  // loader and publishing in the turn of its relay; not yet in the list and not started (AddTask,
  // then Start). Null without memory.
  GRPLOADERTASK* CreateTask(const XCHAR* path) override;
  // The tasks' text output: to the handler console when one is set, else to the trace channel. Any
  // thread (the console queues its lines under its own lock).
  void Output(int level, const XCHAR* text) override;
  // The console that receives the output from now on; not owned, null for none. The loader watches
  // it, and forgets it when it is deleted; since output comes from the tasks' threads, the caller
  // deletes it only while no task runs.
  void SetHandler(GRPCONSOLE* console);
  GRPCONSOLE* GetHandler() const { return handler; }

  // GRPMSG_FINISHED, GRPMSG_PROGRESS and GRPMSG_LOADED from a subject of type GRPSUBJECTTYPE_FILE3D (a
  // task, or a reader a task relays): in the relay's turn, the combined progress is updated and the
  // notification passed on; nothing, when the turn is not to be had (its holder waits for this thread).
  // GRPMSG_DESTROYED from the handler console: the output goes to the trace again. Others are ignored.
  // True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_LOADER; }

protected:
  // StopAll waiting for a task's thread in the relay's turn: that run's publications go unmade
  // meanwhile (GRPLOADERRELAY::Await).
  bool BeginWaitingFor(const XTHREADSTATE* run) override;
  void EndWaitingFor(const XTHREADSTATE* run) override;

private:
  // Shared with the tasks and with the relay in progress, which holds it across the publication; null
  // without memory, and then nothing is relayed.
  const std::shared_ptr<GRPLOADERRELAY> relay;
  std::atomic<GRPCONSOLE*> handler{nullptr};
};

// The object library, below this library, makes its queue with the maker handed over here before
// main. The hand-over sits in the header, not in GRPLoader.cpp, so that every program that names this
// class has it: a program that reaches the library's queue only through inline and virtual calls
// would otherwise link without GRPLoader.o, and its library would have no queue.
[[maybe_unused]] inline const bool GRPLOADER_MAKERHANDEDOVER =
    (GRPOBJECTLIBRARY::SetLoaderMaker(GRPLOADER::MakeForObjectLibrary), true);
