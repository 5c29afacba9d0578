#include "AIOverlay.h"

namespace AI
{
OVERLAY::OVERLAY()
{
  OVERLAY::Clean();
}

OVERLAY::~OVERLAY()
{
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
}

void OVERLAY::Clean()
{
  animationid = 0;
  status = OVERLAYSTATUS_NONE;
  controller = nullptr;
}
} // namespace AI
