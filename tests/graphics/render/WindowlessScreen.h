// A screen without a window or a platform: its size, its viewport list and its resize event, all that
// scenes, consoles, loaders and pages read of a screen.
#pragma once

#include "GRPScreen.h"

class WINDOWLESSSCREEN : public GRPSCREEN
{
public:
  bool Create(int32_t) override { return true; }
  bool Update() override { return true; }
  bool Delete() override { return true; }
};
