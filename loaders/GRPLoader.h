// The queue of background loads: it makes the load tasks, keeps their combined progress and passes
// their notifications (12 failed, 17 progress, 20 done) on to whoever watches it, such as the loading
// screen. Tasks notify it from their own threads at the same time: one lock serialises the update of
// the combined progress and the relay. The object library makes one and owns it.
//
// Threads: a task's notifications, and so the relay, reach the loader's observers on that task's
// thread. There they must not delete the loader or any of its tasks: a task's deletion stops it and
// waits for its thread to leave the run, which is the thread asking. On any other thread an observer
// may delete the loader (through the object library) while no task runs: the relay holds a share of
// its lock and touches nothing else of it after the publication.
#pragma once

#include "GRPLoaderTask.h"
#include "GRPObjectLibrary.h"
#include "GRPObserver.h"
#include "GRPSubject.h"
#include "XLoader.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>

class GRPCONSOLE;

class GRPLOADER : public XLOADER, public GRPOBSERVER, public GRPSUBJECT
{
public:
  GRPLOADER();
  // Stops and deletes every task.
  ~GRPLOADER() override;

  // A new loader for the object library, with the function that deletes it; empty without memory.
  static GRPOBJECTLIBRARYLOADER MakeForObjectLibrary();

  // A new load task for the path (its name and, as a copy the task owns, its target), watched by the
  // loader; not yet in the list and not started (AddTask, then Start). Null without memory.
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
  // task, or a reader a task relays): the combined progress is updated and the notification passed on,
  // one relay at a time.
  // GRPMSG_DESTROYED from the handler console: the output goes to the trace again. Others are ignored.
  // True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_LOADER; }

private:
  // Shared with the relay in progress, which holds it across the publication; null without memory,
  // and then nothing is relayed.
  const std::shared_ptr<std::recursive_mutex> mutex{new (std::nothrow) std::recursive_mutex()};
  std::atomic<GRPCONSOLE*> handler{nullptr};
};

// The object library, below this library, makes its queue with the maker handed over here before
// main. The hand-over sits in the header, not in GRPLoader.cpp, so that every program that names this
// class has it: a program that reaches the library's queue only through inline and virtual calls
// would otherwise link without GRPLoader.o, and its library would have no queue.
[[maybe_unused]] inline const bool GRPLOADER_MAKERHANDEDOVER =
    (GRPOBJECTLIBRARY::SetLoaderMaker(GRPLOADER::MakeForObjectLibrary), true);
