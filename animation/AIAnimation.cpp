#include "AIAnimation.h"

namespace AI
{
ANIMATION::ANIMATION(uint32_t stackid, uint32_t loops, int32_t milestone)
    : stackid(stackid), loops(loops), done(false), milestone(milestone), startflags(ANIMATIONSTART_DEFAULT),
      endflags(0), acceptance(ACCEPTANCE_NEVER), ownerstate(nullptr)
{
}

ANIMATION::~ANIMATION()
{
  // Told while still whole: an observer may ask what is going.
  Publish(GRPMSG_DESTROYED);
  attached.DeleteContents();
}
} // namespace AI
