// Pseudo-random integers from the C runtime's process-wide generator; the platform class seeds it.
#pragma once

#include "XBase.h"

// Calls out to nothing: the platform's random numbers.
class XRAND
{
public:
  XRAND() = default;
  virtual ~XRAND() = default;
  XRAND(const XRAND&) = delete;
  XRAND& operator=(const XRAND&) = delete;

  // Seeds the generator.
  virtual bool Ini() = 0;
  // 0 to n - 1; 0 when n is below 1.
  virtual int32_t MaxExclusive(int32_t n);
  // 0 to n; 0 when n is negative.
  virtual int32_t Max(int32_t n);
  // a to b; a when b is below a.
  virtual int32_t Between(int32_t a, int32_t b);
};
