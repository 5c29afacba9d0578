// What the tests that watch a subject share: an observer recording the codes it is sent, in order.
#pragma once

#include "GRPObserver.h"
#include "GRPSubject.h"

#include <cstdint>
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
