/*
 * Replaces the global operator new and delete so that one chosen nothrow allocation can return
 * null, while the throwing forms are neither counted nor failed. Arm picks the request by number,
 * FailsNow counts nothrow requests across threads in shared atomics, and Disarm stops this and
 * tells whether the null was handed out. Blocks come from malloc or posix_memalign, so every
 * delete form releases them with free.
 */
#include "FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Zero means disarmed: requests are then neither counted nor failed.
std::atomic<uint64_t> armed{0};
std::atomic<uint64_t> counted{0};
std::atomic<bool> handedOut{false};

// Whether this allocation is the armed one.
bool FailsNow()
{
  const uint64_t n = armed.load(std::memory_order_relaxed);
  if (n == 0)
    return false;
  // With n = 3 the third request gets 2 from fetch_add, and 2 + 1 matches. Later requests still
  // count but no longer match.
  if (counted.fetch_add(1, std::memory_order_relaxed) + 1 != n)
    return false;
  handedOut.store(true, std::memory_order_relaxed);
  return true;
}

void* Allocate(size_t size)
{
  // malloc(0) may return null, which would look like a failure, so an empty request takes one
  // byte.
  return std::malloc(size ? size : 1);
}

void* AllocateAligned(size_t size, std::align_val_t alignment)
{
  size_t align = static_cast<size_t>(alignment);
  // posix_memalign refuses an alignment smaller than a pointer: 4 becomes 8 on a 64-bit machine.
  if (align < sizeof(void*))
    align = sizeof(void*);
  void* block = nullptr;
  return posix_memalign(&block, align, size ? size : 1) == 0 ? block : nullptr;
}
} // namespace

namespace failingallocator
{
void Arm(uint64_t n)
{
  counted.store(0, std::memory_order_relaxed);
  handedOut.store(false, std::memory_order_relaxed);
  armed.store(n, std::memory_order_relaxed);
}

bool Disarm()
{
  armed.store(0, std::memory_order_relaxed);
  return handedOut.load(std::memory_order_relaxed);
}

// The count survives Disarm until the next Arm, so arming with an unreachably high number measures
// how many nothrow requests a run makes.
uint64_t Counted()
{
  return counted.load(std::memory_order_relaxed);
}
} // namespace failingallocator

void* operator new(size_t size)
{
  if (void* block = Allocate(size))
    return block;
  throw std::bad_alloc();
}

void* operator new[](size_t size)
{
  return operator new(size);
}

void* operator new(size_t size, std::align_val_t alignment)
{
  if (void* block = AllocateAligned(size, alignment))
    return block;
  throw std::bad_alloc();
}

void* operator new[](size_t size, std::align_val_t alignment)
{
  return operator new(size, alignment);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
  return FailsNow() ? nullptr : Allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
  return FailsNow() ? nullptr : Allocate(size);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  return FailsNow() ? nullptr : AllocateAligned(size, alignment);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
  return FailsNow() ? nullptr : AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept
{
  std::free(block);
}

void operator delete[](void* block) noexcept
{
  std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
  std::free(block);
}

void operator delete[](void* block, size_t) noexcept
{
  std::free(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
  std::free(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
  std::free(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept
{
  std::free(block);
}

void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
  std::free(block);
}

// The language calls this form when a constructor throws after a nothrow new.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
  std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
  std::free(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
  std::free(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
  std::free(block);
}
