#include "XFactory.h"

namespace
{
XFACTORY* instance = nullptr;
}

XFACTORY* XFACTORY::GetInstance()
{
  return instance;
}

void XFACTORY::SetInstance(XFACTORY* factory)
{
  instance = factory;
}
