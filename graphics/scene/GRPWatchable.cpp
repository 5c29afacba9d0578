/*
 * Ends the object's watches last, after derived destructors have run.
 */
#include "GRPWatchable.h"

#include "GRPWatch.h"

GRPWATCHABLE::~GRPWATCHABLE()
{
  GRPWATCH::End(this);
}
