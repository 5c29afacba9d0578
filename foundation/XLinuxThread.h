// Linux worker thread on pthreads. Destroying it ends the worker first; when the function is still
// running after the ten-second wait, the destructor waits for it to return, so nothing the owner frees
// next is still in use by the function. Destroyed by its own function, it only asks the worker to end
// after the call and lets go of it (detached): the worker frees what it holds as it ends. The worker
// runs with a signal stack of its own (XLINUXSIGNALSTACK), so that a crash of its function, a stack
// overflow too, is reported.
#pragma once

#include "XThread.h"

struct XLINUXTHREADHANDLE;

class XLINUXTHREAD : public XTHREAD
{
public:
  XLINUXTHREAD(int32_t group, const XCHAR* name, XTHREADFUNCTION function, void* param);
  ~XLINUXTHREAD() override;

  // Starts the one worker of this object; false when it was started before, has ended or cannot be
  // created.
  bool Ini(bool run) override;
  bool Wait(uint32_t milliseconds) override;
  // Called by the function on its own thread, it returns false at once: the thread can end only after
  // the function has returned.
  bool End() override;
  bool IsWorker() const override;

private:
  void Clean();
  // Waits for a worker that has left its loop (or is about to), or lets go of it when the caller is
  // the worker itself.
  void CloseHandle();

  XLINUXTHREADHANDLE* handle; // null until started, and again once the worker has been waited for
  bool launched;
};
