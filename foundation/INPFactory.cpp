/*
 * Keeps one owned global factory; SetInstance replaces the pointer without deleting the previous
 * factory.
 */
#include "INPFactory.h"

namespace
{
INPFACTORY* instance = nullptr;
}

INPFACTORY* INPFACTORY::GetInstance()
{
  return instance;
}

void INPFACTORY::SetInstance(INPFACTORY* factory)
{
  instance = factory;
}

void INPFACTORY::DelInstance()
{
  delete instance;
  instance = nullptr;
}
