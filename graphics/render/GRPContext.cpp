/*
 * Create, Destroy and Update merely report success here and IsLost says no; subclasses override
 * them.
 */
#include "GRPContext.h"

GRPCONTEXT::GRPCONTEXT()
{
  Clean();
}

bool GRPCONTEXT::Create(int32_t)
{
  return true;
}

bool GRPCONTEXT::Destroy()
{
  return true;
}

bool GRPCONTEXT::IsLost()
{
  return false;
}

bool GRPCONTEXT::Update()
{
  return true;
}

void GRPCONTEXT::Clean()
{
  screen = nullptr;
  samples = 0;
}
