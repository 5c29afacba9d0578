// Base of the animation logic's states and overlays: which states a state may go to, and which queued
// requests it discards outright.
#pragma once

#include "GRPSubject.h"
#include "XVector.h"

#include <cstdint>

namespace AI
{
class TRANSITION : public GRPSUBJECT
{
public:
  TRANSITION() = default;
  ~TRANSITION() override = default;

  // State ids this state may go to; readers fill it.
  XVECTOR<uint32_t>* GetAcceptList() { return &accept; }
  // State ids whose queued requests this state discards; readers fill it.
  XVECTOR<uint32_t>* GetRejectList() { return &reject; }

  bool IsAccepted(uint32_t id) const { return accept.Find(id) != -1; }
  bool IsRejected(uint32_t id) const { return reject.Find(id) != -1; }

private:
  XVECTOR<uint32_t> accept;
  XVECTOR<uint32_t> reject;
};
} // namespace AI
