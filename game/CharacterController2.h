// The girl's fighter controller: on the right of the arena, facing -x, with her own keys, reaches,
// damages and steps; the arena's bounds are checked on the mirrored sides.
#pragma once

#include "CharacterController.h"

class CHARACTERCONTROLLER2 : public CHARACTERCONTROLLER
{
public:
  bool IsBlocked(int32_t move) override;
  void Init() override;
};
