// The single instance of a class shared between threads, made and taken away under one guard because two
// threads may ask for it first. Its deletion runs without the guard: what the instance's end calls out to
// (an observer of what it deletes) may ask for the instance or delete it again, and is given nothing
// while it goes.
#pragma once
#include <mutex>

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

  // Deletes the instance; false when there is none, or while it is being deleted.
  bool Delete()
  {
    T* going = nullptr;
    {
      const std::lock_guard<std::mutex> lock(guard);
      if (!instance)
        return false;
      going = instance;
      instance = nullptr;
      deleting = true;
    }
    delete going;
    const std::lock_guard<std::mutex> lock(guard);
    deleting = false;
    return true;
  }

private:
  std::mutex guard;
  T* instance = nullptr;
  bool deleting = false;
};
