#include "GRPPassManager.h"

#include "GRPPass.h"

#include <new>

GRPPASSMANAGER* GRPPASSMANAGER::instance = nullptr;

GRPPASSMANAGER* GRPPASSMANAGER::GetInstance()
{
  if (!instance)
    instance = new (std::nothrow) GRPPASSMANAGER();
  return instance;
}

void GRPPASSMANAGER::DelInstance()
{
  delete instance;
  instance = nullptr;
}

GRPPASSMANAGER::~GRPPASSMANAGER()
{
  for (uint32_t i = 0; i < passes.GetSize(); i++)
    delete passes.Get(i);
  passes.DeleteAll();
}

GRPPASS* GRPPASSMANAGER::Create(const XCHAR*, int32_t priority)
{
  // A type name of no known pass class gives a plain pass.
  GRPPASS* pass = new (std::nothrow) GRPPASS(XT("pass"));
  if (!pass)
    return nullptr;
  pass->SetPriority(priority);
  if (!passes.Add(pass))
  {
    delete pass;
    return nullptr;
  }
  return pass;
}

GRPPASS* GRPPASSMANAGER::FindPass(const XCHAR* name)
{
  if (!name)
    return nullptr;
  for (uint32_t i = 0; i < passes.GetSize(); i++)
    if (passes.Get(i)->GetName()->Compare(name) == 0)
      return passes.Get(i);
  return nullptr;
}
