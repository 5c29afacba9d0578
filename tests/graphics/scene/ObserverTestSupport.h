// What the tests that watch a subject share: an observer recording the codes it is sent, in order, and
// one that runs an action once, inside the notification it waits for (deleting what it is told of, or
// anything else).
#pragma once

#include "GRPObserver.h"
#include "GRPSubject.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class RECORDER : public GRPOBSERVER
{
public:
  bool Notify(int32_t code, GRPSUBJECT*) override
  {
    codes.push_back(code);
    return true;
  }
  std::vector<int32_t> codes;
};

// Runs its action, once, when a subject it watches tells it the code.
class ONNOTIFY : public GRPOBSERVER
{
public:
  ONNOTIFY(int32_t value, std::function<void()> then) : code(value), action(std::move(then)) {}
  bool Notify(int32_t received, GRPSUBJECT*) override
  {
    if (received == code && action)
    {
      const std::function<void()> once = std::move(action);
      action = nullptr;
      once();
    }
    return true;
  }
  bool Ran() const { return !action; }

private:
  int32_t code;
  std::function<void()> action;
};
