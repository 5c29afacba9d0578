#include "GRPInterfaceAnimable.h"

GRPINTERFACEANIMABLE::GRPINTERFACEANIMABLE()
{
  SetClassTag(9);
}
