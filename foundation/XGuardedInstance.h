// The single instance of a class shared between threads, made and taken away under one guard because two
// threads may ask for it first. Its deletion runs without the guard: what the instance's end calls out to
// (an observer of what it deletes) may ask for the instance or delete it again, and is given nothing
// while it goes.
//
// A deletion asked on another thread while one is in progress waits until the instance is gone, so that
// a shutdown that frees what the instance uses next never races its end. That wait also ends when the
// waiting thread is asked to stop (XTHREAD::GetStopToken: the deletion may be stopping and waiting for
// that very thread, a loader task whose run deletes the instance too), and answers false then.
#pragma once

#include "XThread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

template <class T> class XGUARDEDINSTANCE
{
public:
  // The instance, made by `make` on first use; null while `make` gives null, and while the instance is
  // being deleted.
  template <class MAKE> T* Get(MAKE make)
  {
    const std::lock_guard<std::mutex> lock(guard);
    if (!instance && !deleting)
      instance = make();
    return instance;
  }

  // Deletes the instance; false when there is none. While one is being deleted: on the thread deleting
  // it (a call from within its end) false at once; on any other thread, false once it is gone (or once
  // the calling thread is asked to stop).
  bool Delete()
  {
    T* going = nullptr;
    {
      std::unique_lock<std::mutex> lock(guard);
      if (deleting)
      {
        if (deleter != std::this_thread::get_id())
        {
          waiting++;
          ended.wait(lock, XTHREAD::GetStopToken(), [this]() { return !deleting; });
          waiting--;
        }
        return false;
      }
      if (!instance)
        return false;
      going = instance;
      instance = nullptr;
      deleting = true;
      deleter = std::this_thread::get_id();
    }
    delete going;
    const std::lock_guard<std::mutex> lock(guard);
    deleting = false;
    deleter = std::thread::id();
    ended.notify_all();
    return true;
  }

  // How many threads wait in Delete for the deletion in progress to end; any thread.
  uint32_t GetWaitingCount()
  {
    const std::lock_guard<std::mutex> lock(guard);
    return waiting;
  }

private:
  std::mutex guard;
  std::condition_variable_any ended;
  T* instance = nullptr;
  bool deleting = false;
  std::thread::id deleter;
  uint32_t waiting = 0;
};
