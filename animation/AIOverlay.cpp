#include "AIOverlay.h"

namespace AI
{
OVERLAY::OVERLAY()
{
  OVERLAY::Clean();
}

void OVERLAY::Clean()
{
  animationid = 0;
  status = OVERLAYSTATUS_NONE;
  controller = nullptr;
}
} // namespace AI
