#include "XLinuxSignalStack.h"

#include "XTrace.h"

#include <pthread.h>  // Required for: pthread_getattr_np(), pthread_attr_getstack()
#include <sys/mman.h> // Required for: mmap(), mprotect(), munmap()
#include <unistd.h>   // Required for: sysconf()

namespace
{
// The signal stack of this class the running thread has now; null on a thread without one. A plain
// pointer, so that a signal handler reads it without a call that could allocate.
thread_local const XLINUXSIGNALSTACK* current = nullptr;
} // namespace

XLINUXSIGNALSTACK::XLINUXSIGNALSTACK()
    : memory(MAP_FAILED), mapped(0), set(false), previous(), stacklow(0), outer(current)
{
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0)
  {
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0)
      stacklow = reinterpret_cast<uintptr_t>(address);
    pthread_attr_destroy(&attributes);
  }
  current = this;

  // Mapped rather than taken from the heap: a report that ran past its stack meets the guard page
  // instead of what lies below.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mapped = page + SIZE;
  memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED || mprotect(memory, page, PROT_NONE) != 0)
  {
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("XLINUXSIGNALSTACK::XLINUXSIGNALSTACK: no memory for a signal stack"));
    return;
  }
  stack_t stack = {};
  stack.ss_sp = static_cast<char*>(memory) + page;
  stack.ss_size = SIZE;
  set = sigaltstack(&stack, &previous) == 0;
  if (!set)
    XTRACE::PrintLevel(XTRACELEVEL_ERROR,
                       XT("XLINUXSIGNALSTACK::XLINUXSIGNALSTACK: the signal stack cannot be set"));
}

XLINUXSIGNALSTACK::~XLINUXSIGNALSTACK()
{
  // The signal stack goes out of use before its memory goes.
  if (set)
    sigaltstack(&previous, nullptr);
  if (memory != MAP_FAILED)
    munmap(memory, mapped);
  current = outer;
}

bool XLINUXSIGNALSTACK::IsStackOverflow(const void* address)
{
  const XLINUXSIGNALSTACK* stack = current;
  if (!stack || !stack->stacklow)
    return false;
  const uintptr_t fault = reinterpret_cast<uintptr_t>(address);
  return fault + EDGE >= stack->stacklow && fault < stack->stacklow + EDGE;
}
