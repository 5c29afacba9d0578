// One background load: a 3D scene file loaded into an object through the front end, on the task's
// own worker thread. It relays the reader's progress (17, the reader as subject) and reports once,
// with itself as subject, failure (12) or success (20), unless it loses the turn (below). It is done
// and finished only after its observers have heard 20; a failed task ends its thread, so waiting for
// the loader's tasks never hangs on it.
//
// A task its loader made publishes in the turn of the loader's relay (GRPLoaderRelay.h), one
// notification at a time with the loader and its other tasks. Its observers, and the loader's, hear
// it on the task's thread, where they may delete the task, the loader (which deletes it) or another
// task, or stop the tasks: the run stops at that publication, touching nothing of what went. Deleted
// on its own thread, the task waits for nothing: it leaves its loader's list; during its load, the
// object it loads into goes with it, made or given (nobody else can have it while the load goes on,
// and its going stops the load at that publication, the reader saying so in one trace line: a giver
// that keeps the object watches it); and its thread ends on its own once the run has returned. A task
// that the holder of the turn stops or deletes while its run goes on (an observer of another task
// does) loses the turn until the run has ended: it publishes nothing more, and the object it made
// goes (a given one stays the giver's). Deleted on any other thread, the task waits for its run, also
// from a call of a frame the run waits for (the stop ends that wait: GRPFrameLock.h); stopped there, it
// waits for nothing and ends on its own.
#pragma once

#include "GRPFile3D.h"
#include "GRPObserver.h"
#include "GRPSubject.h"
#include "XLoaderTask.h"

#include <atomic>
#include <memory>

class GRPLOADERRELAY;
class GRPOBJECT;
class GRPWATCH;

class GRPLOADERTASK : public XLOADERTASK, public GRPSUBJECT, public GRPOBSERVER
{
public:
  // Load flags GRPFILE3D_LOADFLAG_ALL, log flags 0, no object: the run makes one. With a share of its
  // loader's relay, it publishes in that relay's turn; without, as any subject.
  explicit GRPLOADERTASK(const XCHAR* name, std::shared_ptr<GRPLOADERRELAY> relay = nullptr);
  // Leaves its loader's list, stops the thread (waiting for the run, unless this is the run's own
  // thread), then deletes the target text and any reader; the object only during its own run's load,
  // on this thread (see above).
  ~GRPLOADERTASK() override;

  // The load, on the task's thread; once per start.
  void Run() override;
  // As XLOADERTASK::Stop. Called in the relay's turn, its run loses the turn while it is waited for.
  bool Stop() override;
  // Makes a copy of the path that the task owns and loads; false without memory.
  bool SetTargetCopy(const XCHAR* path);
  // Sets the done part, then the percent (within 0 to 100).
  void SetDone(float done) override;
  void UpdatePercent() override;
  // done += amount, then the percent, then 17 with the task as subject, in the turn.
  void AddProgress(float amount) override;

  // The object to fill; null makes the run create one. An observer of the load's progress may delete
  // it, or the task, which deletes it too: the load then fails. After success the object belongs to
  // whoever takes it on GRPMSG_LOADED, who may delete it: the task reads it no more, and the field
  // names it only for that taker; after failure, or a run that lost the turn, the field is null.
  GRPOBJECT* GetObject() const { return object; }
  void SetObject(GRPOBJECT* target) { object = target; }
  uint32_t GetLoadFlags() const { return loadflags; }
  void SetLoadFlags(uint32_t flags) { loadflags = flags; }
  uint32_t GetLogFlags() const { return logflags; }
  void SetLogFlags(uint32_t flags) { logflags = flags; }
  // Whether the last run failed (or lost the turn).
  bool HasFailed() const { return failed; }

  // Passes every notification on to the task's own observers with the subject as given, in the turn;
  // the reader's progress also becomes the task's percent, before the turn is taken. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_FILE3D; }
  // Target, object and reader null, load flags 0, log flags 1: an explicit reset.
  void Clean() override;

private:
  // Publishes in the relay's turn: false, publishing nothing, when the turn is not to be had (its
  // holder waits for this run to end). The task may be gone when it returns.
  bool PublishInTurn(int32_t code, GRPSUBJECT* subject);
  // The failed run's clean-up: the object it made is deleted, a given one left to the giver.
  void DropObject(bool created);
  // XLOADERTASK::Halt, the run losing the relay's turn while it is waited for.
  bool HaltInTurn(bool wait);

  const std::shared_ptr<GRPLOADERRELAY> relay;
  XSTRING* owntarget;
  GRPOBJECT* object;
  // While the run loads: its watch on the object it loads into. Read and written on the run's thread
  // only.
  GRPWATCH* loadtarget;
  GRPFILE3D* reader;
  uint32_t loadflags;
  uint32_t logflags;
  std::atomic<bool> failed;
};
