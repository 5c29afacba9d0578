#include "GRPFrameLock.h"

#include "XFactory.h"
#include "XMutex.h"
#include "XThread.h"

#include <stop_token>
#include <utility>

GRPFRAMELOCK::GRPFRAMELOCK() : mutex(nullptr), frames(0), frameends(0), waiting(0), admitted(0), ended(false)
{
  if (XFACTORY* factory = XFACTORY::GetInstance())
    mutex = factory->CreateMutex();
}

GRPFRAMELOCK::~GRPFRAMELOCK()
{
  XFACTORY* factory = XFACTORY::GetInstance();
  if (mutex && factory)
    factory->DeleteMutex(mutex);
}

bool GRPFRAMELOCK::Lock()
{
  if (!mutex)
  {
    const std::lock_guard<std::mutex> hold(guard);
    return !ended;
  }
  const std::thread::id self = std::this_thread::get_id();
  const std::stop_token stop = XTHREAD::GetStopToken();
  // Let in by a frame's end: the next frame waits until this thread has had the lock or left.
  bool letin = false;
  for (;;)
  {
    // The mutex first: a frame begins under it, so no frame begins between the look and the hold.
    mutex->Lock();
    std::unique_lock<std::mutex> hold(guard);
    if (letin)
      LeaveAdmitted();
    letin = false;
    if (ended)
    {
      hold.unlock();
      mutex->UnLock();
      return false;
    }
    if (frames == 0 || drawing == self || stop.stop_requested())
      return true;
    // A frame of another thread is in progress: its end comes first.
    const uint64_t seen = frameends;
    waiting++;
    hold.unlock();
    mutex->UnLock();
    hold.lock();
    changed.wait(hold, stop, [this, seen]() { return ended || frameends != seen; });
    // The frame's end counted it among those let in; a stop or the end leaves it waiting no more.
    if (frameends != seen)
      letin = true;
    else
      waiting--;
  }
}

void GRPFRAMELOCK::Unlock()
{
  if (mutex)
    mutex->UnLock();
}

void GRPFRAMELOCK::End()
{
  const std::lock_guard<std::mutex> hold(guard);
  ended = true;
  changed.notify_all();
}

uint32_t GRPFRAMELOCK::GetWaitingCount() const
{
  const std::lock_guard<std::mutex> hold(guard);
  return waiting;
}

void GRPFRAMELOCK::LeaveAdmitted()
{
  if (admitted > 0 && --admitted == 0)
    changed.notify_all();
}

bool GRPFRAMELOCK::BeginFrame()
{
  if (!mutex)
    return false;
  // Those let in by the last frame's end go first, unless this thread holds the lock they wait for.
  if (!mutex->IsHeldByCaller())
  {
    std::unique_lock<std::mutex> hold(guard);
    changed.wait(hold, XTHREAD::GetStopToken(), [this]() { return admitted == 0 || ended; });
  }
  if (!Lock())
    return false;
  {
    const std::lock_guard<std::mutex> hold(guard);
    drawing = std::this_thread::get_id();
    frames++;
  }
  Unlock();
  XTHREAD::BeginWaitedFor();
  return true;
}

void GRPFRAMELOCK::EndFrame()
{
  XTHREAD::EndWaitedFor();
  const std::lock_guard<std::mutex> hold(guard);
  if (frames == 0 || --frames > 0)
    return;
  drawing = std::thread::id();
  frameends++;
  admitted += waiting;
  waiting = 0;
  changed.notify_all();
}

GRPFRAMELOCK::FRAME::FRAME(std::shared_ptr<GRPFRAMELOCK> value) : lock(std::move(value))
{
  begun = lock && lock->BeginFrame();
}

GRPFRAMELOCK::FRAME::~FRAME()
{
  if (begun)
    lock->EndFrame();
}
