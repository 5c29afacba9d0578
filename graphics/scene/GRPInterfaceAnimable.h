// Something the animation system can drive: nodes, cameras, lights, materials, morph targets and the
// text classes take animated values through one call.
#pragma once

#include "GRPNamed.h"

class GRPINTERFACEANIMABLE : public virtual GRPNAMED
{
public:
  // Class tag GRPNAMEDCLASSTAG_INTERFACEANIMABLE.
  GRPINTERFACEANIMABLE();
  ~GRPINTERFACEANIMABLE() override = default;

  // Sets the animated property of that type (and channel, for the per-axis or per-colour ones); false
  // when the target does not take it.
  virtual bool SetAnimationValue(int32_t type, int32_t channel, double value, double base) = 0;
};
