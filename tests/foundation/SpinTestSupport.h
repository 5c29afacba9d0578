// Waiting for another thread of a test to reach a point, without sleeping between looks.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once the condition holds; false only past a guard against a hang.
inline bool SpinUntil(const std::function<bool()>& condition)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::yield();
  }
  return true;
}
