// The alternate signal stack of one thread, with the bounds of that thread's own stack. A crash
// handler runs on it, so a thread whose stack has run out still gets its report, and it tells a stack
// overflow from those bounds, read before any crash since reading them then would allocate. Made and
// deleted on the thread it serves: making it sets it as that thread's signal stack, deleting it gives
// the thread back the signal stack it had before, then frees the memory. Every thread the platform
// layer starts has one while it runs; the process entry gives its own thread one with the crash report.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

class XLINUXSIGNALSTACK
{
public:
  // Room for the crash report: its lines, the walk of the call stack and the demangling of names.
  static constexpr size_t SIZE = 256 * 1024;
  // A fault this close to the lowest address of a thread's stack is taken for a stack overflow.
  static constexpr uintptr_t EDGE = 64 * 1024;

  XLINUXSIGNALSTACK();
  ~XLINUXSIGNALSTACK();
  XLINUXSIGNALSTACK(const XLINUXSIGNALSTACK&) = delete;
  XLINUXSIGNALSTACK& operator=(const XLINUXSIGNALSTACK&) = delete;

  // Whether the stack was made and set; false (and a trace line) when the system gave no memory.
  bool IsSet() const { return set; }

  // Whether a fault at the address is the calling thread's own stack running out: within EDGE of the
  // lowest address of that stack, below it (its guard page) or above. False on a thread that has no
  // signal stack of this class. Safe in a signal handler: it allocates nothing and takes no lock.
  static bool IsStackOverflow(const void* address);

private:
  // The mapping: a guard page, then the stack.
  void* memory;
  size_t mapped;
  bool set;
  stack_t previous;
  // The lowest address of the thread's own stack, 0 when unknown.
  uintptr_t stacklow;
  // The signal stack of this class the thread had before this one.
  const XLINUXSIGNALSTACK* outer;
};
