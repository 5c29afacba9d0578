// The single instance of a class shared between threads, made and deleted under one guard because two
// threads may ask for it first.
#pragma once
#include <mutex>

template <class T> class XGUARDEDINSTANCE
{
public:
  // The instance, made by `make` on first use; null while `make` gives null.
  template <class MAKE> T* Get(MAKE make)
  {
    const std::lock_guard<std::mutex> lock(guard);
    if (!instance)
      instance = make();
    return instance;
  }

  // Deletes the instance; false when there is none.
  bool Delete()
  {
    const std::lock_guard<std::mutex> lock(guard);
    if (!instance)
      return false;
    delete instance;
    instance = nullptr;
    return true;
  }

private:
  std::mutex guard;
  T* instance = nullptr;
};
