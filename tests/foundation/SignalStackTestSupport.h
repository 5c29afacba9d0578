// What the signal-stack tests look at: the calling thread's own stack and whether memory is still
// mapped, both asked of the system rather than of the code under test.
#pragma once

#include <pthread.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace signalstacktest
{
// The lowest address of the calling thread's stack, 0 when the system does not say.
inline uintptr_t LowestStackAddress()
{
  pthread_attr_t attributes;
  void* address = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0)
  {
    pthread_attr_getstack(&attributes, &address, &size);
    pthread_attr_destroy(&attributes);
  }
  return reinterpret_cast<uintptr_t>(address);
}

// Whether any page of the range is mapped.
inline bool IsMapped(void* address, size_t size)
{
  std::vector<unsigned char> pages(size / 4096 + 1);
  return mincore(address, size, pages.data()) == 0 || errno != ENOMEM;
}
} // namespace signalstacktest
