#include "GRPPassManager.h"

#include "GRPDebuggerPass.h"
#include "GRPHighDinamicRangePass.h"
#include "GRPPass.h"
#include "GRPRenderTargetPass.h"
#include "XString.h"

#include <new>

namespace
{
// One pass class the manager makes by type name.
struct PASSROW
{
  const XCHAR* type;
  GRPPASS* (*make)();
};

template <class T> GRPPASS* Make()
{
  return new (std::nothrow) T();
}

// Matched in this order.
const PASSROW ROWS[] = {
    {XT("debug"), Make<GRPDEBUGGERPASS>},
    {XT("offscreen"), Make<GRPRENDERTARGETPASS>},
    {XT("hdr"), Make<GRPHIGHDINAMICRANGEPASS>},
};
} // namespace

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

GRPPASS* GRPPASSMANAGER::Create(const XCHAR* type, int32_t priority)
{
  GRPPASS* pass = nullptr;
  for (const PASSROW& row : ROWS)
    if (type && XSTRING::Compare(type, row.type, true) == 0)
    {
      pass = row.make();
      break;
    }
  // A type name of no known pass class gives a plain pass.
  if (!pass)
    pass = new (std::nothrow) GRPPASS(XT("pass"));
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
