/*
 * Holds one shared factory pointer, null until SetInstance; replacing it deletes nothing.
 */
#include "GRPFactory.h"

namespace
{
GRPFACTORY* instance = nullptr;
}

GRPFACTORY::GRPFACTORY() : dpi(0.0f), textureformats(true) {}

GRPFACTORY* GRPFACTORY::GetInstance()
{
  return instance;
}

void GRPFACTORY::SetInstance(GRPFACTORY* factory)
{
  instance = factory;
}
