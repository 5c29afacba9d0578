// A test-only allocator for the failure sweeps of the readers. Every form of operator new and delete
// of a program that links it goes through it (only the sweep programs do: see ostrel_tests), and while
// a count n is armed the n-th allocation that may fail gets none.
//
// The allocations that may fail are the nothrow forms (plain, array, aligned): those are the ones whose
// null the engine checks and answers with a clean failure. A throwing form always succeeds: in an
// engine without exceptions its failure ends the program, so a sweep could only show that. malloc is
// not failed either: the C libraries under the readers (libpng, libjpeg, zlib, minizip, stb_truetype)
// call it directly, AddressSanitizer owns it, and the engine sets none of their allocator hooks.
#pragma once

#include <cstdint>

namespace failingallocator
{
// From now on, the n-th allocation that may fail returns null (n from 1); 0 fails none. Restarts the
// count.
void Arm(uint64_t n);
// Fails nothing any more; true when the armed failure was handed out.
bool Disarm();
// Allocations that could have failed since the last Arm.
uint64_t Counted();
} // namespace failingallocator
