// One background load: a 3D scene file loaded into an object through the front end, on the task's
// own worker thread. It relays the reader's progress (17, the reader as subject) and reports once,
// with itself as subject, failure (12) or success (20). It is done and finished only after its
// observers have heard 20; a failed task ends its thread, so waiting for the loader's tasks never
// hangs on it.
//
// Its observers hear it on the task's thread, where they must not delete the task or its loader (the
// deletion would wait for that very thread to leave the run): the run goes on after each of its
// publications.
#pragma once

#include "GRPFile3D.h"
#include "GRPObserver.h"
#include "GRPSubject.h"
#include "XLoaderTask.h"

#include <atomic>

class GRPOBJECT;

class GRPLOADERTASK : public XLOADERTASK, public GRPSUBJECT, public GRPOBSERVER
{
public:
  // Load flags GRPFILE3D_LOADFLAG_ALL, log flags 0, no object: the run makes one.
  explicit GRPLOADERTASK(const XCHAR* name);
  // Stops the thread, then deletes the target text and any reader; never the object.
  ~GRPLOADERTASK() override;

  // The load, on the task's thread; once per start.
  void Run() override;
  // Makes a copy of the path that the task owns and loads; false without memory.
  bool SetTargetCopy(const XCHAR* path);
  // Sets the done part, then the percent (within 0 to 100).
  void SetDone(float done) override;
  void UpdatePercent() override;
  // done += amount, then the percent, then 17 with the task as subject.
  void AddProgress(float amount) override;

  // The object to fill; null makes the run create one. An observer of the load's progress may delete
  // it: the load then fails. After success the object belongs to whoever takes it on GRPMSG_LOADED,
  // who may delete it: the task reads it no more, and the field names it only for that taker; after
  // failure the field is null.
  GRPOBJECT* GetObject() const { return object; }
  void SetObject(GRPOBJECT* target) { object = target; }
  uint32_t GetLoadFlags() const { return loadflags; }
  void SetLoadFlags(uint32_t flags) { loadflags = flags; }
  uint32_t GetLogFlags() const { return logflags; }
  void SetLogFlags(uint32_t flags) { logflags = flags; }
  // Whether the last run failed.
  bool HasFailed() const { return failed; }

  // Passes every notification on to the task's own observers with the subject as given; the reader's
  // progress also becomes the task's percent. True.
  bool Notify(int32_t code, GRPSUBJECT* subject) override;
  int32_t GetSubjectType() override { return GRPSUBJECTTYPE_FILE3D; }
  // Target, object and reader null, load flags 0, log flags 1: an explicit reset.
  void Clean() override;

private:
  XSTRING* owntarget;
  GRPOBJECT* object;
  GRPFILE3D* reader;
  uint32_t loadflags;
  uint32_t logflags;
  std::atomic<bool> failed;
};
