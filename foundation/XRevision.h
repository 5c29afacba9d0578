// How often a container's contents changed: a walk that calls out between its steps reads it to know
// at once whether the list it took its steps from is still as it was. Each container starts its count
// where no other container's can reach (2^32 changes apart), so that a container made where a freed one
// stood is not taken for it.
#pragma once

#include <atomic>
#include <cstdint>

class XREVISION
{
public:
  XREVISION() : value(Start()) {}
  // A copy is another container, with a count of its own.
  XREVISION(const XREVISION&) : value(Start()) {}
  // Assigned contents are a change.
  XREVISION& operator=(const XREVISION&)
  {
    value++;
    return *this;
  }

  void Step() { value++; }
  uint64_t Get() const { return value; }

private:
  static uint64_t Start()
  {
    static std::atomic<uint64_t> next{0};
    return next.fetch_add(static_cast<uint64_t>(1) << 32, std::memory_order_relaxed);
  }

  uint64_t value;
};
